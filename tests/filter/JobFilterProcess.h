#pragma once
// Starts the built jobfilter the way the CUPS scheduler does: argv, the PPD variable,
// the CUPS folders, the job on standard input or as a file, and collects what it wrote.
// A run can also be given the faults of a broken machine: closed or unusable standard
// streams, a printer side that has gone away, a file size limit, another host name.

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct FilterRun {
  std::string out;
  std::string err;
  int status = -1;         // exit status, or -1 when it did not exit normally
  off_t inputOffset = -1;  // how far the filter read its standard input
};

struct FilterInvocation {
  std::vector<std::string> args;  // argv[0] (queue) .. argv[5] or argv[6]
  std::optional<std::string> ppd;
  std::string serverRoot;
  std::string cacheDir;
  std::string input;                   // standard input
  std::string inputPath;               // open this as standard input instead, with inputFlags
  int inputFlags = O_RDONLY;
  bool inputThroughPipe = false;       // standard input is a pipe fed with input, not a file
  std::string stdoutPath;              // write standard output here instead of capturing it
  bool stdoutThroughPipe = false;      // capture standard output through a pipe, not a file
  bool stdoutBrokenPipe = false;       // standard output is a pipe whose reader has gone
  std::vector<int> closedStreams;      // standard descriptors closed when the filter starts
  std::string hostName;                // run in a host-name namespace of its own with this name
                                       // (exit status 126 when none can be made)
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A started filter; finish() waits for it and collects its output.
class FilterProcess {
 public:
  // The filter execs only once gate (a pipe's read end) reaches its end, or at once without one.
  FilterProcess(const FilterInvocation& call, const std::filesystem::path& workDir, int gate = -1, int gateWriter = -1)
      : captureOut_(call.stdoutPath.empty() && !call.stdoutBrokenPipe && !call.stdoutThroughPipe),
        outPath_(call.stdoutPath.empty() ? workDir / "stdout" : std::filesystem::path(call.stdoutPath)),
        errPath_(workDir / "stderr") {
    const auto inPath = workDir / "stdin";
    int inputWriter = -1;
    if (call.inputThroughPipe) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) == 0) {
        input_ = ends[0];
        inputWriter = ends[1];
      }
    } else {
      std::ofstream(inPath, std::ios::binary) << call.input;
      input_ = ::open(call.inputPath.empty() ? inPath.c_str() : call.inputPath.c_str(),
                      (call.inputPath.empty() ? O_RDONLY : call.inputFlags) | O_CLOEXEC);
    }
    int output = -1;
    if (call.stdoutThroughPipe) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) == 0) {
        outputReader_ = ends[0];
        output = ends[1];
      }
    } else if (call.stdoutBrokenPipe) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::close(ends[0]);
        output = ends[1];
      }
    } else {
      output = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    const int error = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    std::vector<std::string> env = {"CUPS_SERVERROOT=" + call.serverRoot, "CUPS_CACHEDIR=" + call.cacheDir,
                                     "TZ=UTC"};
    if (call.ppd) env.push_back("PPD=" + *call.ppd);
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.starts_with("ASAN_") || entry.starts_with("UBSAN_") || entry.starts_with("LSAN_"))
        env.push_back(entry);
    }
    std::vector<char*> argv;
    for (const auto& a : call.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const rlimit sizeLimit{call.fileSizeLimit, call.fileSizeLimit};

    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here on.
      if (gateWriter >= 0) ::close(gateWriter);
      if (gate >= 0) {
        char byte;
        while (::read(gate, &byte, 1) > 0) {
        }
      }
      if (!call.hostName.empty() &&
          (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(call.hostName.data(), call.hostName.size()) != 0))
        ::_exit(126);
      if (call.fileSizeLimit != RLIM_INFINITY) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &sizeLimit);
      }
      ::dup2(input_, STDIN_FILENO);
      ::dup2(output, STDOUT_FILENO);
      ::dup2(error, STDERR_FILENO);
      for (int fd : call.closedStreams) ::close(fd);
      ::execve(JOBFILTER_PATH, argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(output);
    ::close(error);
    if (inputWriter >= 0) {
      // Only the filter may hold the read end, so that the feeder sees it stop reading.
      ::close(input_);
      input_ = -1;
      // A filter that stops reading must not take the test down with it.
      ::signal(SIGPIPE, SIG_IGN);
      feeder_ = std::thread([inputWriter, &input = call.input] {
        for (std::size_t done = 0; done < input.size();) {
          const ssize_t n = ::write(inputWriter, input.data() + done, input.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        ::close(inputWriter);
      });
    }
  }
  FilterProcess(const FilterProcess&) = delete;
  FilterProcess& operator=(const FilterProcess&) = delete;
  ~FilterProcess() {
    if (input_ >= 0) ::close(input_);
  }

  // The invocation must outlive finish() when its input goes through a pipe.
  FilterRun finish() {
    FilterRun run;
    if (outputReader_ >= 0) {
      char buffer[1 << 16];
      for (ssize_t n; (n = ::read(outputReader_, buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<std::size_t>(n));
      ::close(outputReader_);
      outputReader_ = -1;
    }
    if (feeder_.joinable()) feeder_.join();
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.inputOffset = ::lseek(input_, 0, SEEK_CUR);
    if (captureOut_) run.out = readWholeFile(outPath_);
    run.err = readWholeFile(errPath_);
    return run;
  }

 private:
  bool captureOut_;
  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  int input_ = -1;
  int outputReader_ = -1;
  std::thread feeder_;
  pid_t pid_ = -1;
};

inline FilterRun runFilterProcess(const FilterInvocation& call, const std::filesystem::path& workDir) {
  return FilterProcess(call, workDir).finish();
}
