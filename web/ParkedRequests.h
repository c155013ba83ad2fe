#pragma once
// Requests for the state that wait for the dialog to change (GET
// api/state?since=VERSION): the connection is suspended, so no serving
// thread is held, and resumed when the dialog's version passes VERSION, when
// kLongPoll has passed, or when the server stops. The library then calls the
// request handler again, which answers with the state as it is.
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

struct MHD_Connection;

namespace web {

class Dialog;

inline constexpr std::chrono::seconds kLongPoll{25};

class ParkedRequests {
 public:
  explicit ParkedRequests(Dialog& dialog);
  ~ParkedRequests();
  ParkedRequests(const ParkedRequests&) = delete;
  ParkedRequests& operator=(const ParkedRequests&) = delete;

  // Suspends the connection until the version passes `since`.
  void park(MHD_Connection* connection, long since);
  // Resumes every parked connection and parks no more.
  void stop();

 private:
  struct Parked {
    MHD_Connection* connection;
    long since;
    std::chrono::steady_clock::time_point until;
  };
  void watch();

  Dialog& dialog_;
  std::mutex mutex_;
  std::vector<Parked> parked_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace web
