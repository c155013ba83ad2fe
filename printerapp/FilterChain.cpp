/*
 * Runs one document through two child processes joined by a pipe. cupsfilter converts the document
 * to PostScript for the PPD, and jobfilter turns that into the printer's stream; both are started
 * by fork and execve with argument and environment arrays built beforehand. The parent polls three
 * pipes at once: it passes jobfilter's output to the write callback while counting its pages, and
 * splits both stages' standard error into lines that parseStatusLine sorts into the first error of
 * each stage and the PPD updates. Once every pipe is at end of file, it reaps both children and
 * picks a single outcome, with cancellation checked first and a device failure last.
 */
#include "FilterChain.h"

#include "PageCount.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// argv or envp as execve wants it, built before fork: the child may only call
// async-signal-safe functions.
class CStrings {
 public:
  // Pointers are taken only after the strings are moved into strings_, so they point into storage
  // this object owns. The trailing null pointer ends the array for execve.
  explicit CStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    // Both ends are close-on-exec, so a child keeps only the descriptors dup2 places on 0, 1 and
    // 2, whose copies lose the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

// Setting fd to -1 makes a second call harmless.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Starts program with in, out and err as its standard streams; -1 when fork fails.
pid_t start(const std::string& program, CStrings& argv, CStrings& envp, int in, int out, int err,
            const std::optional<std::pair<uid_t, gid_t>>& runAs) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A child that cannot set up its streams, switch to runAs or exec exits with 127, which
  // exitDescription reports as "could not be started".
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  // Supplementary groups are dropped first and the user is changed last, because once the process
  // is no longer root it may not change its groups or group id.
  if (runAs && (setgroups(0, nullptr) != 0 || setgid(runAs->second) != 0 || setuid(runAs->first) != 0)) _exit(127);
  execve(program.c_str(), argv.get(), envp.get());
  _exit(127);
}

std::string exitDescription(const std::string& name, int status) {
  if (WIFSIGNALED(status)) return name + " was stopped by signal " + std::to_string(WTERMSIG(status));
  // An exit status of 127 is read as a failed start; a program that itself exits 127 is described
  // the same way.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return name + " could not be started";
  return name + " failed with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Lines of one stream, as they complete.
class LineReader {
 public:
  template <typename Take>
  void add(const char* data, std::size_t size, Take take) {
    pending_.append(data, size);
    // Each complete line is handed over without its newline, and whatever follows the last newline
    // waits for the next chunk: "ERR" then "OR: x\nab" yields "ERROR: x" and keeps "ab".
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      take(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    // A line that never ends is not a status line; keep memory bounded.
    if (pending_.size() > 65536) pending_.clear();
  }

 private:
  std::string pending_;
};

std::string pathOf(const char* program) {
  // A name with a slash is used as given. Otherwise each PATH folder is tried in order: PATH
  // "/a:/b" tries "/a/cupsfilter" then "/b/cupsfilter", and an empty entry, such as one after a
  // trailing colon, gives a path from the root. When none is executable the bare name is returned,
  // so execve fails and the child exits 127.
  if (std::strchr(program, '/') != nullptr) return program;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    const std::string candidate = folders.substr(at, end - at) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return program;
}

}  // namespace

StatusLine parseStatusLine(const std::string& line) {
  // The prefix must start the line; spaces after it are skipped and the rest, possibly empty, is
  // returned.
  auto after = [&line](std::string_view prefix) -> std::optional<std::string> {
    if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::size_t at = prefix.size();
    while (at < line.size() && line[at] == ' ') ++at;
    return line.substr(at);
  };
  StatusLine status;
  if (auto text = after("ERROR:")) {
    status.kind = StatusLine::Kind::Error;
    status.text = *text;
  } else if (auto update = after("PPD:")) {
    const std::size_t equals = update->find('=');
    if (equals != std::string::npos && equals > 0) {
      status.kind = StatusLine::Kind::PpdUpdate;
      status.text = update->substr(0, equals);
      status.value = update->substr(equals + 1);
    }
  }
  return status;
}

ChainOutcome runFilterChain(const ChainJob& job, const std::function<bool(const char*, std::size_t)>& write,
                            const std::function<bool()>& cancelled) {
  ChainOutcome outcome;
  Pipe stages, stagesErr, printer, filterErr;
  if (!stages.open() || !stagesErr.open() || !printer.open() || !filterErr.open()) {
    outcome.error = std::string("Cannot make pipes: ") + std::strerror(errno);
    return outcome;
  }
  // Standard input for cupsfilter, which is given the document as a file argument instead.
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);

  // No scheduler is asked about anything: the queue named here exists only for the filters.
  // cupsfilter reads its configuration and MIME types from the system's CUPS folders;
  // jobfilter's folders are the application's.
  const std::vector<std::string> commonEnv = {
      "PATH=/usr/lib/cups/filter:/usr/sbin:/usr/bin:/sbin:/bin", "TMPDIR=" + job.tempDir,
      "CUPS_SERVER=/nonexistent/quorin-printer-app.sock", "LANG=C", "CHARSET=utf-8", "PPD=" + job.ppd,
      "PRINTER=" + job.queue, "CUPS_DATADIR=/usr/share/cups", "USER=" + job.user};
  // cupsfilter is asked for application/vnd.cups-postscript, the type jobfilter's CONTENT_TYPE
  // names.
  CStrings stageArgv({"cupsfilter", "-p", job.ppd, "-m", "application/vnd.cups-postscript",
                      "-i", job.format, "-d", job.queue, "-U", job.user, "-t", job.title, "-n",
                      std::to_string(job.copies), "-o", job.stageOptions, job.document});
  CStrings stageEnvp(commonEnv);
  // The arguments follow cupsd's order: queue, job id, user, title, copies and options. No file
  // name is given, so jobfilter reads the stages' output from standard input.
  CStrings filterArgv({job.queue, std::to_string(job.jobId), job.user, job.title, std::to_string(job.copies),
                       job.filterOptions});
  std::vector<std::string> filterEnv = commonEnv;
  filterEnv.insert(filterEnv.end(), {"CUPS_SERVERROOT=" + job.serverRoot, "CUPS_CACHEDIR=" + job.cacheDir,
                                     "CONTENT_TYPE=application/vnd.cups-postscript",
                                     "FINAL_CONTENT_TYPE=application/vnd.cups-postscript"});
  CStrings filterEnvp(filterEnv);

  const std::string cupsfilter = pathOf(job.cupsfilter.c_str());
  const pid_t stagePid = start(cupsfilter, stageArgv, stageEnvp, devNull, stages.write, stagesErr.write, job.runAs);
  // The parent's copies of the write ends are closed right after the start; otherwise the readers
  // would never see end of file after the child exits.
  closeFd(stages.write);
  closeFd(stagesErr.write);
  // jobfilter's argv[0] is the queue name, as cupsd gives it; the program is named apart.
  const pid_t filterPid = start(job.jobfilter, filterArgv, filterEnvp, stages.read, printer.write, filterErr.write, job.runAs);
  // jobfilter is now the only reader of the stage pipe. If the parent kept it open, cupsfilter
  // could block on a full pipe once jobfilter had exited.
  closeFd(stages.read);
  closeFd(printer.write);
  closeFd(filterErr.write);
  // A copy is used because closeFd takes a reference and devNull is const.
  int devNullFd = devNull;
  closeFd(devNullFd);

  std::string stageError, filterError;
  bool deviceFailed = false, stopped = false;
  LineReader stageLines, filterLines;
  PageCount pages;
  auto takeStageLine = [&](const std::string& line) {
    const StatusLine status = parseStatusLine(line);
    if (status.kind == StatusLine::Kind::Error && stageError.empty()) stageError = status.text;
  };
  auto takeFilterLine = [&](const std::string& line) {
    const StatusLine status = parseStatusLine(line);
    if (status.kind == StatusLine::Kind::Error && filterError.empty()) filterError = status.text;
    if (status.kind == StatusLine::Kind::PpdUpdate) outcome.ppdUpdates.emplace_back(status.text, status.value);
  };

  std::array<pollfd, 3> fds = {pollfd{printer.read, POLLIN, 0}, pollfd{stagesErr.read, POLLIN, 0},
                               pollfd{filterErr.read, POLLIN, 0}};
  std::array<char, 65536> buffer;
  // The loop runs until all three pipes reach end of file, which happens once every process
  // holding their write ends has closed them.
  while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
    // Cancellation is checked on every pass, and poll waits at most 500 ms, so a cancel is noticed
    // within about half a second even without output. SIGTERM is sent only once.
    if (!stopped && cancelled()) {
      stopped = true;
      if (stagePid > 0) kill(stagePid, SIGTERM);
      if (filterPid > 0) kill(filterPid, SIGTERM);
    }
    // An interrupted poll just repeats the pass. Any other poll failure leaves the loop, and the
    // children are still waited for.
    if (poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // End of file or a read error retires that descriptor; a negative fd makes poll skip the
      // entry.
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      const auto size = static_cast<std::size_t>(got);
      if (i == 0) {
        // After a failed write the rest is drained, so that jobfilter ends instead of blocking.
        pages.add(buffer.data(), size);
        // The write callback is skipped once it has failed or the job is stopped, but the output
        // is still counted.
        if (!deviceFailed && !stopped && !write(buffer.data(), size)) deviceFailed = true;
      } else if (i == 1) {
        stageLines.add(buffer.data(), size, takeStageLine);
      } else {
        filterLines.add(buffer.data(), size, takeFilterLine);
      }
    }
  }
  // Impressions count everything jobfilter wrote, even when the device or a cancel cut the job
  // short.
  outcome.impressions = pages.impressions();
  int stageStatus = -1, filterStatus = -1;
  if (stagePid > 0) waitpid(stagePid, &stageStatus, 0);
  if (filterPid > 0) waitpid(filterPid, &filterStatus, 0);

  // Only one reason is kept, in this order: cancellation, a start failure, cupsfilter, jobfilter,
  // then the device. A job counts as printed only when both stages exited 0 and every write went
  // through.
  if (stopped) {
    outcome.error = "The job was cancelled.";
  } else if (filterPid < 0 || stagePid < 0) {
    outcome.error = std::string("Cannot start the filters: ") + std::strerror(errno);
  } else if (stageStatus != 0) {
    // A stage that failed is why jobfilter found the document cut: say the first.
    outcome.error = !stageError.empty() ? stageError : exitDescription("cupsfilter", stageStatus);
  } else if (filterStatus != 0) {
    outcome.error = !filterError.empty() ? filterError : exitDescription("jobfilter", filterStatus);
  } else if (deviceFailed) {
    outcome.error = "The printer did not take the job.";
  } else {
    outcome.printed = true;
  }
  return outcome;
}
