// Stands in for jobfilter in the chain benchmark's scheduler: runs the real program,
// which the benchmark puts beside it as jobfilter-measured, with the same arguments,
// standard streams and environment, and adds the CPU time the kernel accounted to it
// ("user system", in seconds) as one line to $TMPDIR/jobfilter-cpu. Its exit status is
// the real program's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

}  // namespace

int main(int, char* argv[]) {
  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  const char* temporary = std::getenv("TMPDIR");
  if (serverBin == nullptr || temporary == nullptr) {
    std::fputs("ERROR: measure_filter runs only as a CUPS filter (no CUPS_SERVERBIN or TMPDIR)\n", stderr);
    return 1;
  }
  const std::string program = std::string(serverBin) + "/filter/jobfilter-measured";
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  if (std::FILE* log = std::fopen((std::string(temporary) + "/jobfilter-cpu").c_str(), "a")) {
    std::fprintf(log, "%.6f %.6f\n", seconds(usage.ru_utime), seconds(usage.ru_stime));
    std::fclose(log);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
