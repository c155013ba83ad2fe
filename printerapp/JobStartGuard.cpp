#include "JobStartGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using LookForJob = void (*)(pappl_printer_t*);

// PAPPL's own look, found after the program's in the lookup order.
LookForJob pappls() {
  static const LookForJob found = reinterpret_cast<LookForJob>(dlsym(RTLD_NEXT, "_papplPrinterCheckJobs"));
  return found;
}

// Per printer: one look at a time, and the job threads still alive.
struct Printer {
  std::mutex looking;
  int jobThreads = 0;
  int jobsBegun = 0;
};

// Left in place at exit: PAPPL's detached job threads may still end after main returns.
std::mutex& lock = *new std::mutex;
std::condition_variable& threadEnded = *new std::condition_variable;
std::map<pappl_printer_t*, Printer>& printers = *new std::map<pappl_printer_t*, Printer>;

Printer& stateOf(pappl_printer_t* printer) {
  const std::lock_guard guard(lock);
  return printers[printer];
}

// The printer whose job the calling thread prints, if it is a job thread.
thread_local pappl_printer_t* printingFor = nullptr;
// Set while the calling thread looks: the looks PAPPL makes as jobs are let go again
// within it have nothing to add.
thread_local bool lookingNow = false;

void jobThreadEnds(void* data) {
  const std::lock_guard guard(lock);
  --printers[static_cast<pappl_printer_t*>(data)].jobThreads;
  threadEnded.notify_all();
}

pthread_key_t jobThreadKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    pthread_key_create(&made, jobThreadEnds);
    return made;
  }();
  return key;
}

int otherJobThreads(pappl_printer_t* printer) {
  return printers[printer].jobThreads - (printingFor == printer ? 1 : 0);
}

struct Queue {
  std::vector<int> pending;  // oldest first
  bool busy = false;
};

Queue queueOf(pappl_printer_t* printer) {
  Queue queue;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* data) {
        Queue& seen = *static_cast<Queue*>(data);
        const ipp_jstate_t state = papplJobGetState(job);
        if (state == IPP_JSTATE_PROCESSING || state == IPP_JSTATE_STOPPED) seen.busy = true;
        else if (state == IPP_JSTATE_PENDING) seen.pending.push_back(papplJobGetID(job));
      },
      &queue, 1, 0);
  std::sort(queue.pending.begin(), queue.pending.end());
  return queue;
}

bool stillPending(pappl_printer_t* printer, int jobId) {
  pappl_job_t* job = papplPrinterFindJob(printer, jobId);
  return job != nullptr && papplJobGetState(job) == IPP_JSTATE_PENDING;
}

int jobsBegun(Printer& state) {
  const std::lock_guard guard(lock);
  return state.jobsBegun;
}

// PAPPL 1.3.1 starts the newest pending job first, so that under a steady stream of
// jobs the oldest waits for ever: all others are held while it looks.
std::vector<pappl_job_t*> holdAllBut(pappl_printer_t* printer, const std::vector<int>& pending, int oldest) {
  std::vector<pappl_job_t*> held;
  for (const int id : pending) {
    pappl_job_t* job = papplPrinterFindJob(printer, id);
    if (id != oldest && job != nullptr && papplJobHold(job, nullptr, "indefinite", 0)) held.push_back(job);
  }
  return held;
}

// A printer being deleted or paused starts nothing; a job that arrived as PAPPL looked
// may start in the oldest one's place.
constexpr auto kLongestStart = std::chrono::seconds(5);

void waitUntilBegun(pappl_printer_t* printer, Printer& state, int jobId, int begunBefore) {
  const auto giveUp = std::chrono::steady_clock::now() + kLongestStart;
  auto pause = std::chrono::microseconds(200);
  while (stillPending(printer, jobId) && jobsBegun(state) == begunBefore && !queueOf(printer).busy &&
         !papplPrinterIsDeleted(printer) && papplPrinterGetState(printer) != IPP_PSTATE_STOPPED) {
    if (std::chrono::steady_clock::now() > giveUp) {
      papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN, "Job %d has not begun; looking for jobs again.", jobId);
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10'000));
  }
}

}  // namespace

// The name PAPPL's library calls through its procedure linkage table, so that this
// definition in the program is the one it reaches.
extern "C" void lookForJobToStart(pappl_printer_t* printer) __asm__("_papplPrinterCheckJobs");

extern "C" void lookForJobToStart(pappl_printer_t* printer) {
  if (lookingNow) return;
  Printer& state = stateOf(printer);
  for (;;) {
    {
      const std::lock_guard oneAtATime(state.looking);
      const Queue before = queueOf(printer);
      // A job under way looks for the next itself when it ends.
      if (before.busy) return;
      bool threadsLeft;
      {
        const std::lock_guard guard(lock);
        threadsLeft = otherJobThreads(printer) > 0;
      }
      if (!threadsLeft) {
        if (before.pending.empty()) {
          pappls()(printer);
          return;
        }
        const int oldest = before.pending.front();
        const int begunBefore = jobsBegun(state);
        lookingNow = true;
        const std::vector<pappl_job_t*> held = holdAllBut(printer, before.pending, oldest);
        pappls()(printer);
        for (pappl_job_t* job : held) papplJobRelease(job, nullptr);
        lookingNow = false;
        waitUntilBegun(printer, state, oldest, begunBefore);
        return;
      }
    }
    // PAPPL closes a file: device, or the device of a printer left without jobs, after
    // the job has ended and the printer is free: a job started before the last one's
    // thread is gone would be given the device being closed.
    std::unique_lock guard(lock);
    threadEnded.wait_for(guard, std::chrono::milliseconds(50), [&] { return otherJobThreads(printer) <= 0; });
  }
}

bool guardJobStarts() { return pappls() != nullptr; }

void countJobThread(pappl_printer_t* printer) {
  const std::lock_guard guard(lock);
  Printer& state = printers[printer];
  ++state.jobThreads;
  ++state.jobsBegun;
  printingFor = printer;
  pthread_setspecific(jobThreadKey(), printer);
}
