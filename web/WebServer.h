#pragma once
// The HTTP side: serves the page and hands every API request to the dialog
// as a job, on 127.0.0.1 only.
//
// A request is held to fixed limits while it is read, before any other work:
// its request line and headers together must fit the connection's memory
// (414 for a request line, 431 for headers that do not; just below the
// limit, where no room is left for an answer, the library closes the
// connection without one), its body must stay
// within kMaxBody bytes whatever its transfer encoding (413), a connection
// that sends nothing for kIdleSeconds is closed, and at most kMaxConnections
// are open at once. A connection that has not shown the token within
// kTokenDeadline of its start is closed however slowly it sends, and those
// that have not share kStrangerPlaces of the places (ConnectionGate.h).
// Connections are read without blocking by a few polling threads, so clients
// that send slowly hold no thread and cannot keep others waiting. Then every request passes the RequestGuard; malformed bodies get
// 400 with a message and never reach the dialog. Each answer leaves in one
// write, and carries its server-side time as a Server-Timing header
// ("app;dur=0.42", milliseconds).
//
//   GET  /<token>/                 the page (also app.js, style.css)
//   GET  /<token>/api/state        the dialog's state; with ?since=VERSION
//                                  once its version has passed VERSION
//                                  (ParkedRequests.h)
//   POST /<token>/api/event        user input: {"type":"click","target":NAME} ...
//   POST /<token>/api/elsewhere    a change in another pane: {"option","choice"}
//   POST /<token>/api/save         {"to": "user"|"printer"[, "user", "password"]},
//                                  answered when the save is done (Dialog.h)
//   POST /<token>/api/revert       back to the queue's saved choices
//   POST /<token>/api/close        ends the dialog
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct MHD_Daemon;

namespace web {

class ConnectionGate;
class Dialog;
class GateWatch;
class ParkedRequests;
class RequestGuard;

inline constexpr std::size_t kMaxBody = 16 * 1024;
// Per connection, for the request line, the headers and the answer's head.
inline constexpr std::size_t kConnectionMemory = 16 * 1024;
inline constexpr unsigned kIdleSeconds = 10;
// Well above what a browser opens, and above a crowd of stalled clients.
inline constexpr unsigned kMaxConnections = 400;
inline constexpr std::chrono::seconds kTokenDeadline{5};
// The rest is kept for the page's own connections.
inline constexpr unsigned kStrangerPlaces = kMaxConnections - 80;
// How long stop() lets the requests under way finish.
inline constexpr std::chrono::seconds kDrain{2};

class WebServer {
 public:
  // Listens on 127.0.0.1:port (0: a free port) and serves on threads of its
  // own until stop(). Null with the reason in *error.
  static std::unique_ptr<WebServer> bind(Dialog& dialog, std::uint16_t port, std::string* error);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // The address to open, token included.
  std::string url() const;
  // Closes every connection and waits for the serving threads.
  void stop();

 private:
  explicit WebServer(Dialog& dialog);
  // A request passed the guard; its answer has gone (or its connection).
  void started();
  void finished();
  // The library's side: reads requests and answers them.
  friend struct Transport;

  Dialog& dialog_;
  std::unique_ptr<RequestGuard> guard_;
  std::unique_ptr<ParkedRequests> parked_;
  std::unique_ptr<ConnectionGate> gate_;
  std::unique_ptr<GateWatch> gateWatch_;
  MHD_Daemon* daemon_ = nullptr;
  std::mutex mutex_;
  std::condition_variable allAnswered_;
  int answering_ = 0;
  std::uint16_t port_ = 0;
};

}  // namespace web
