// Measures jobfilter as CUPS runs it, side by side with its physical limits:
//   throughput of a large generated job from standard input to a pipe, against cat;
//   peak resident memory for a small and a large job;
//   start-up cost per job, against a program that only opens the same PPD with libcups.
// Prints the figures; it judges nothing.
//
// Usage: jobfilter_bench JOBFILTER PPD_OPEN_BASELINE PPD [LARGE_MIB]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

struct Run {
  double seconds = 0;
  long peakRssKiB = 0;
  bool ok = false;
  std::uint64_t bytesOut = 0;
};

std::vector<char*> cStrings(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

// A page description that looks like a job: text lines, as applications write them.
std::string jobBlock() {
  std::string block = "%!PS-Adobe-3.0\n";
  const std::string line = "72 720 moveto (Quorin benchmark page, line of text) show 0.5 setgray\n";
  while (block.size() + line.size() <= kMiB) block += line;
  block.resize(kMiB, '\n');
  return block;
}

// Runs the program with inputBytes of generated job on standard input and its standard
// output read and dropped, as the next stage of a CUPS pipeline does.
Run runPiped(const std::string& program, const std::vector<std::string>& argv,
             const std::vector<std::string>& env, std::uint64_t inputBytes) {
  static const std::string block = jobBlock();
  Run run;
  int in[2];
  int out[2];
  if (::pipe(in) != 0) return run;
  if (::pipe(out) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return run;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    for (const int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
    std::vector<char*> args = cStrings(argv);
    std::vector<char*> envp = cStrings(env);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return run;
  }
  std::thread sink([&run, fd = out[0]] {
    std::vector<char> buffer(kMiB);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) run.bytesOut += static_cast<std::uint64_t>(n);
    ::close(fd);
  });
  for (std::uint64_t left = inputBytes; left > 0;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    const ssize_t n = ::write(in[1], block.data(), chunk);
    if (n <= 0) break;
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(in[1]);
  sink.join();
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakRssKiB = usage.ru_maxrss;
  // The whole job must have come through, not just a clean exit.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.bytesOut >= inputBytes;
  return run;
}

double best(const std::vector<Run>& runs) {
  double result = runs.front().seconds;
  for (const Run& r : runs) result = std::min(result, r.seconds);
  return result;
}

double mean(const std::vector<Run>& runs) {
  double sum = 0;
  for (const Run& r : runs) sum += r.seconds;
  return sum / static_cast<double>(runs.size());
}

bool allOk(const std::vector<Run>& runs) {
  return std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.ok; });
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "Usage: jobfilter_bench JOBFILTER PPD_OPEN_BASELINE PPD [LARGE_MIB]\n");
    return 2;
  }
  const std::string filter = argv[1];
  const std::string baseline = argv[2];
  const std::string ppd = fs::absolute(argv[3]).string();
  const std::uint64_t largeMiB = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1024;
  ::signal(SIGPIPE, SIG_IGN);

  // The filter's folders, empty: no prefs file, nothing stored, nothing saved.
  std::string folder = (fs::temp_directory_path() / "qx-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::vector<std::string> env = {"PPD=" + ppd, "CUPS_SERVERROOT=" + folder, "CUPS_CACHEDIR=" + folder,
                                        "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  const std::vector<std::string> filterArgs = {"bench", "1", "bench", "Benchmark job", "1", ""};
  const std::uint64_t large = largeMiB * kMiB;

  std::printf("jobfilter benchmark (%s)\n", filter.c_str());
  std::printf("\nThroughput, %llu MiB generated job, standard input to a pipe (best of 3):\n",
              static_cast<unsigned long long>(largeMiB));
  std::vector<Run> catRuns;
  std::vector<Run> filterRuns;
  for (int i = 0; i < 3; ++i) {
    catRuns.push_back(runPiped("/bin/cat", {"cat"}, env, large));
    filterRuns.push_back(runPiped(filter, filterArgs, env, large));
  }
  const double catSeconds = best(catRuns);
  const double filterSeconds = best(filterRuns);
  const double mib = static_cast<double>(large) / static_cast<double>(kMiB);
  std::printf("  cat        %8.3f s  %8.0f MiB/s%s\n", catSeconds, mib / catSeconds, allOk(catRuns) ? "" : "  (failed)");
  std::printf("  jobfilter  %8.3f s  %8.0f MiB/s%s\n", filterSeconds, mib / filterSeconds,
              allOk(filterRuns) ? "" : "  (failed)");
  std::printf("  ratio jobfilter/cat throughput: %.2f\n", catSeconds / filterSeconds);

  const Run small = runPiped(filter, filterArgs, env, 10 * kMiB);
  long largeRss = 0;
  for (const Run& r : filterRuns) largeRss = std::max(largeRss, r.peakRssKiB);
  std::printf("\nPeak resident memory of jobfilter:\n");
  std::printf("  10 MiB job     %6ld KiB%s\n", small.peakRssKiB, small.ok ? "" : "  (failed)");
  std::printf("  %llu MiB job  %6ld KiB\n", static_cast<unsigned long long>(largeMiB), largeRss);

  constexpr int kStarts = 200;
  std::vector<Run> filterStarts;
  std::vector<Run> baselineStarts;
  for (int i = 0; i < kStarts; ++i) {
    filterStarts.push_back(runPiped(filter, filterArgs, env, 0));
    baselineStarts.push_back(runPiped(baseline, {"ppd_open_baseline", ppd}, env, 0));
  }
  const double filterStart = mean(filterStarts);
  const double baselineStart = mean(baselineStarts);
  std::printf("\nStart-up per job, empty job, example PPD (mean of %d):\n", kStarts);
  std::printf("  open the PPD only  %7.2f ms%s\n", baselineStart * 1000, allOk(baselineStarts) ? "" : "  (failed)");
  std::printf("  jobfilter          %7.2f ms%s\n", filterStart * 1000, allOk(filterStarts) ? "" : "  (failed)");
  std::printf("  ratio jobfilter/open-only: %.2f\n", filterStart / baselineStart);

  std::error_code ec;
  fs::remove_all(folder, ec);
  return allOk(filterRuns) && small.ok && allOk(filterStarts) && allOk(baselineStarts) ? 0 : 1;
}
