#pragma once
// The HTTP side: serves the page and hands every API request to the dialog
// as a job, on 127.0.0.1 only. Every request passes the RequestGuard first;
// bodies over kMaxBody bytes are refused (413), malformed ones get 400 with
// a message and never reach the dialog. Each answer carries its server-side
// time as a Server-Timing header ("app;dur=0.42", milliseconds).
//
//   GET  /<token>/                 the page (also app.js, style.css)
//   GET  /<token>/api/state        the dialog's state
//   POST /<token>/api/event        user input: {"type":"click","target":NAME} ...
//   POST /<token>/api/elsewhere    a change in another pane: {"option","choice"}
//   POST /<token>/api/save         {"to": "user"|"printer"}
//   POST /<token>/api/close        ends the dialog
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace web {

class Dialog;
class RequestGuard;

inline constexpr std::size_t kMaxBody = 16 * 1024;

class WebServer {
 public:
  // Binds 127.0.0.1:port (0: a free port). Null with the reason in *error.
  static std::unique_ptr<WebServer> bind(Dialog& dialog, std::uint16_t port, std::string* error);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // The address to open, token included.
  std::string url() const;
  // Serves on threads of its own until stop().
  void start();
  void stop();

 private:
  WebServer(Dialog& dialog);
  void route();

  Dialog& dialog_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<RequestGuard> guard_;
  std::uint16_t port_ = 0;
  std::thread listener_;
};

}  // namespace web
