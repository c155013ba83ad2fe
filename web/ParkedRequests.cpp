/*
 * One watcher thread, started by the constructor, wakes at least every kSlice and resumes each
 * parked connection whose version has moved past `since` or whose deadline has passed. stop(),
 * also run by the destructor, resumes everything under the lock, then joins the watcher.
 */
#include "ParkedRequests.h"

#include <microhttpd.h>

#include <algorithm>

#include "Dialog.h"

namespace web {
namespace {

// How often a parked request's time limit is checked while nothing changes.
constexpr std::chrono::milliseconds kSlice{200};

}  // namespace

ParkedRequests::ParkedRequests(Dialog& dialog)
    : dialog_(dialog), watcher_([this] { watch(); }) {}

ParkedRequests::~ParkedRequests() { stop(); }

void ParkedRequests::park(MHD_Connection* connection, long since) {
  std::lock_guard lock(mutex_);
  // Once stopping, the connection is not suspended, so the handler answers it at once.
  if (stopping_) return;
  MHD_suspend_connection(connection);
  parked_.push_back({connection, since, std::chrono::steady_clock::now() + kLongPoll});
}

void ParkedRequests::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (const Parked& request : parked_) MHD_resume_connection(request.connection);
    parked_.clear();
  }
  if (watcher_.joinable()) watcher_.join();
}

void ParkedRequests::watch() {
  long seen = dialog_.version();
  while (true) {
    seen = dialog_.waitForChange(seen, kSlice);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(parked_, [&](const Parked& request) {
      // A request stays parked only while its `since` is at least the version seen and its
      // deadline lies ahead; for example, since 7 with version 8 resumes it.
      if (request.since >= seen && request.until > now) return false;
      MHD_resume_connection(request.connection);
      return true;
    });
  }
}

}  // namespace web
