#pragma once
// The hand-over between the request threads and the application thread: a
// first-in first-out queue that blocks its reader until a job comes, as a
// desktop application's main thread sleeps until its next event.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace web {

template <class Job>
class JobQueue {
 public:
  // False, and the job left with the caller, once the queue is closed.
  bool push(Job& job) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
  }

  // The next job; waits while there is none. Absent once closed and empty.
  std::optional<Job> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
    if (jobs_.empty()) return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  // Waits until a job is there or the queue is closed (true), or until
  // `deadline` (false).
  bool waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return ready_.wait_until(lock, deadline, [&] { return closed_ || !jobs_.empty(); });
  }

  // Takes no more jobs; returns those still waiting.
  std::vector<Job> close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    std::vector<Job> left(std::make_move_iterator(jobs_.begin()),
                          std::make_move_iterator(jobs_.end()));
    jobs_.clear();
    ready_.notify_all();
    return left;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool closed_ = false;
};

}  // namespace web
