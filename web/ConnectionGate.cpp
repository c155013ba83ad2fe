/*
 * Keeps a bounded list of connections that have not yet shown the token, in the order they opened,
 * and closes them through the given callback when they are overdue or when the list overflows.
 * GateWatch runs closeOverdue on a timer thread until it is stopped.
 */
#include "ConnectionGate.h"

namespace web {

ConnectionGate::ConnectionGate(std::size_t strangerPlaces, Clock::duration toShowToken, Close close)
    : strangerPlaces_(strangerPlaces), toShowToken_(toShowToken), close_(std::move(close)) {}

void ConnectionGate::opened(const void* connection, int socket, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Every entry gets the same wait added to its open time, so the list stays ordered by due time
  // and the front is always the oldest entry.
  byConnection_[connection] = strangers_.insert(strangers_.end(), {connection, socket, now + toShowToken_});
  if (strangers_.size() > strangerPlaces_) closeStranger(strangers_.begin());
}

void ConnectionGate::showedToken(const void* connection) {
  std::lock_guard lock(mutex_);
  const auto found = byConnection_.find(connection);
  if (found == byConnection_.end()) return;
  strangers_.erase(found->second);
  byConnection_.erase(found);
}

void ConnectionGate::closed(const void* connection) { showedToken(connection); }

void ConnectionGate::closeOverdue(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  while (!strangers_.empty() && strangers_.front().due <= now) closeStranger(strangers_.begin());
}

std::size_t ConnectionGate::strangers() const {
  std::lock_guard lock(mutex_);
  return strangers_.size();
}

// With the lock held. The connection stays the server's until it has closed
// it; it is only no longer counted.
void ConnectionGate::closeStranger(Strangers::iterator stranger) {
  close_(stranger->socket);
  byConnection_.erase(stranger->connection);
  strangers_.erase(stranger);
}

GateWatch::GateWatch(ConnectionGate& gate, ConnectionGate::Clock::duration every)
    : thread_([this, &gate, every](std::stop_token stop) {
        std::unique_lock lock(mutex_);
        // wait_for returns true only when a stop is requested; each timeout returns false and runs
        // one sweep.
        while (!wake_.wait_for(lock, stop, every, [&stop] { return stop.stop_requested(); }))
          gate.closeOverdue(ConnectionGate::Clock::now());
      }) {}

}  // namespace web
