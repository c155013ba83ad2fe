#pragma once
// Which connections keep their place. The page's own requests carry the
// token; anyone else on the machine can open connections too, and a client
// that sends a request's head one byte now and then is never silent long
// enough to be timed out. So a connection that has not shown the token (a
// whole request head that passed the guard) within the time it is given from
// its start is closed then, however it trickles. Those that have not shown it
// share a fixed number of places; one more pushes out the oldest of them, so
// the rest of the server's connections stay free for the page, whose
// connections keep their places once they have shown the token.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>

namespace web {

class ConnectionGate {
 public:
  using Clock = std::chrono::steady_clock;
  // Ends a connection from outside the server's threads: its socket is shut
  // down, so the server sees it end and closes it.
  using Close = std::function<void(int socket)>;

  ConnectionGate(std::size_t strangerPlaces, Clock::duration toShowToken, Close close);

  // The server's threads tell it about each connection, named by any value
  // unique while the connection lives. A connection is closed through
  // `close` only between opened() and closed(), so its socket is still its own.
  void opened(const void* connection, int socket, Clock::time_point now);
  void showedToken(const void* connection);
  void closed(const void* connection);

  // Closes the connections whose time to show the token is over.
  void closeOverdue(Clock::time_point now);

  // How many connections have not shown the token.
  std::size_t strangers() const;

 private:
  struct Stranger {
    const void* connection;
    int socket;
    Clock::time_point due;
  };
  // Oldest first: every connection is given the same time.
  using Strangers = std::list<Stranger>;
  void closeStranger(Strangers::iterator stranger);

  const std::size_t strangerPlaces_;
  const Clock::duration toShowToken_;
  const Close close_;
  mutable std::mutex mutex_;
  Strangers strangers_;
  std::unordered_map<const void*, Strangers::iterator> byConnection_;
};

// Closes a gate's overdue connections every `every`, on a thread of its own,
// until it is destroyed.
class GateWatch {
 public:
  GateWatch(ConnectionGate& gate, ConnectionGate::Clock::duration every);

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: it stops and is joined first
};

}  // namespace web
