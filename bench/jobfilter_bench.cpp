// Measures jobfilter as CUPS runs it, side by side with cat in the same arrangement:
//   spool file to a pipe (jobfilter ... FILE | reader against cat FILE | reader);
//   pipe to pipe (generator | jobfilter | reader against generator | cat | reader);
//   both again with a saved copy of the job, against cat, against tee writing the same copy and
//   against cat writing only the copy (cat > FILE), which feeds no reader and sees no byte;
//   peak resident memory for a small and a large job in each arrangement;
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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 5;

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the program
  long peakRssKiB = 0;
  bool ok = false;
};

struct Program {
  std::string path;
  std::vector<std::string> argv;
};

std::vector<char*> cStrings(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

// A page description that looks like a job: text lines, as applications write them.
const std::string& jobBlock() {
  static const std::string block = [] {
    std::string b = "%!PS-Adobe-3.0\n";
    const std::string line = "72 720 moveto (Quorin benchmark page, line of text) show 0.5 setgray\n";
    while (b.size() + line.size() <= kMiB) b += line;
    b.resize(kMiB, '\n');
    return b;
  }();
  return block;
}

// bytes of job, ended with "%%EOF" as CUPS's PostScript stage ends a prepared document.
bool writeJob(int fd, std::uint64_t bytes) {
  static constexpr std::string_view kEnd = "\n%%EOF\n";
  const std::uint64_t body = bytes > kEnd.size() ? bytes - kEnd.size() : 0;
  for (std::uint64_t left = body; left > 0;) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, jobBlock().size()));
    const ssize_t n = ::write(fd, jobBlock().data(), chunk);
    if (n <= 0) return false;
    left -= static_cast<std::uint64_t>(n);
  }
  return ::write(fd, kEnd.data(), kEnd.size()) == static_cast<ssize_t>(kEnd.size());
}

// Runs the program with its standard output read and dropped, as the next stage of a CUPS
// pipeline does. Its standard input is the spool file when given, else a pipe fed with
// inputBytes of generated job.
Run runOnce(const Program& program, const std::vector<std::string>& env, const std::optional<std::string>& spoolFile,
            std::uint64_t inputBytes, std::uint64_t expectedOut) {
  Run run;
  int in[2] = {-1, -1};
  int out[2];
  if (::pipe(out) != 0) return run;
  if (!spoolFile && ::pipe(in) != 0) return run;
  const int input = spoolFile ? ::open(spoolFile->c_str(), O_RDONLY) : in[0];
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    for (const int fd : {input, in[1], out[0], out[1], null})
      if (fd > STDERR_FILENO) ::close(fd);
    std::vector<char*> args = cStrings(program.argv);
    std::vector<char*> envp = cStrings(env);
    ::execve(program.path.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(input);
  ::close(out[1]);
  std::uint64_t bytesOut = 0;
  std::thread sink([&bytesOut, fd = out[0]] {
    std::vector<char> buffer(kMiB);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytesOut += static_cast<std::uint64_t>(n);
    ::close(fd);
  });
  if (!spoolFile) {
    writeJob(in[1], inputBytes);
    ::close(in[1]);
  }
  sink.join();
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakRssKiB = usage.ru_maxrss;
  // The whole job must have come through, not just a clean exit.
  run.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && bytesOut >= expectedOut;
  return run;
}

// A program measured beside jobfilter; one that only writes a file sends the reader nothing.
struct Reference {
  const char* label;
  Program program;
  bool toReader = true;
};

struct Best {
  double seconds = 1e30;
  double cpuSeconds = 1e30;
  long peakRssKiB = 0;
  bool ok = true;
  void add(const Run& r) {
    seconds = std::min(seconds, r.seconds);
    cpuSeconds = std::min(cpuSeconds, r.cpuSeconds);
    peakRssKiB = std::max(peakRssKiB, r.peakRssKiB);
    ok = ok && r.ok;
  }
};

void printLine(const char* label, const Best& b, double mib) {
  std::printf("  %-26s %7.3f s  %6.0f MiB/s  cpu %6.3f s  peak %6ld KiB%s\n", label, b.seconds, mib / b.seconds,
              b.cpuSeconds, b.peakRssKiB, b.ok ? "" : "  (failed)");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

  // The filter's folders, empty: no prefs file, nothing stored; saved copies are removed.
  std::string folder = (fs::temp_directory_path() / "qx-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  const std::vector<std::string> env = {"PPD=" + ppd, "CUPS_SERVERROOT=" + folder, "CUPS_CACHEDIR=" + folder,
                                        "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  const std::string savedFolder = folder + "/Quorin";
  const std::string teeCopy = folder + "/tee-copy";
  auto removeCopies = [&] {
    std::error_code ec;
    fs::remove_all(savedFolder, ec);
    fs::remove(teeCopy, ec);
  };

  const std::uint64_t large = largeMiB * kMiB;
  const double mib = static_cast<double>(largeMiB);
  const std::string spool = folder + "/spool.ps";
  {
    const int fd = ::open(spool.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || !writeJob(fd, large)) return 1;
    ::close(fd);
  }

  const std::vector<std::string> jobArgs = {"bench", "1", "bench", "Benchmark job", "1"};
  auto filterProgram = [&](const std::string& options, bool withFile) {
    Program p{filter, jobArgs};
    p.argv.push_back(options);
    if (withFile) p.argv.push_back(spool);
    return p;
  };
  const Program cat{"/bin/cat", {"cat"}};
  const Program catFile{"/bin/cat", {"cat", spool}};
  const Program tee{"/usr/bin/tee", {"tee", teeCopy}};
  const Program catToFile{"/bin/sh", {"sh", "-c", "exec cat >\"$0\"", teeCopy}};

  std::printf("jobfilter benchmark (%s), %llu MiB job, best of %d\n", filter.c_str(),
              static_cast<unsigned long long>(largeMiB), kRounds);
  int failures = 0;
  // The references run in the same arrangement, each round running every program once, so
  // that a change in the machine's load falls on all of them, and starting one program later
  // than the round before, so that none always follows the same one (a program that writes a
  // file right after a large saved copy was removed took up to four times its CPU time).
  // Saved copies are removed. Each ratio is shown from the best runs and as the median of
  // the rounds' own.
  auto report = [&](const char* title, std::vector<Reference> programs, const Program& measured,
                    const std::optional<std::string>& spoolFile) {
    std::printf("\n%s:\n", title);
    const std::size_t references = programs.size();
    programs.push_back({"jobfilter", measured});
    std::vector<Best> best(programs.size());
    std::vector<std::vector<double>> roundRatios(references);
    for (int round = 0; round < kRounds; ++round) {
      std::vector<double> seconds(programs.size());
      for (std::size_t k = 0; k < programs.size(); ++k) {
        const std::size_t i = (k + static_cast<std::size_t>(round)) % programs.size();
        const Run run = runOnce(programs[i].program, env, spoolFile, large, programs[i].toReader ? large : 0);
        best[i].add(run);
        seconds[i] = run.seconds;
        removeCopies();
      }
      for (std::size_t i = 0; i < references; ++i) roundRatios[i].push_back(seconds[i] / seconds[references]);
    }
    for (std::size_t i = 0; i < programs.size(); ++i) printLine(programs[i].label, best[i], mib);
    for (std::size_t i = 0; i < references; ++i)
      std::printf("  ratio jobfilter/%s throughput: %.2f best, %.2f median of rounds\n", programs[i].label,
                  best[i].seconds / best[references].seconds, median(roundRatios[i]));
    for (const Best& b : best) failures += b.ok ? 0 : 1;
  };
  report("Spool file to a pipe", {{"cat", catFile}}, filterProgram("", true), spool);
  report("Pipe to pipe", {{"cat", cat}}, filterProgram("", false), std::nullopt);
  report("Spool file to a pipe, saved copy",
         {{"cat", catFile}, {"tee FILE", tee}, {"cat > FILE", catToFile, false}},
         filterProgram("QXFileOutput=PrintSave", true), spool);
  report("Pipe to pipe, saved copy", {{"cat", cat}, {"tee FILE", tee}, {"cat > FILE", catToFile, false}},
         filterProgram("QXFileOutput=PrintSave", false), std::nullopt);

  std::printf("\nPeak resident memory of jobfilter, 10 MiB job against %llu MiB:\n",
              static_cast<unsigned long long>(largeMiB));
  struct MemoryShape {
    const char* label;
    std::string options;
    bool spoolFile;
  };
  const MemoryShape shapes[] = {{"spool file to a pipe", "", true},
                                {"pipe to pipe", "", false},
                                {"pipe to pipe, saved copy", "QXFileOutput=PrintSave", false}};
  const std::string smallSpool = folder + "/small.ps";
  {
    const int fd = ::open(smallSpool.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || !writeJob(fd, 10 * kMiB)) return 1;
    ::close(fd);
  }
  for (const auto& shape : shapes) {
    Program small{filter, jobArgs};
    small.argv.push_back(shape.options);
    Program big = small;
    if (shape.spoolFile) {
      small.argv.push_back(smallSpool);
      big.argv.push_back(spool);
    }
    const Run s = runOnce(small, env, shape.spoolFile ? std::optional(smallSpool) : std::nullopt, 10 * kMiB, 10 * kMiB);
    removeCopies();
    const Run l = runOnce(big, env, shape.spoolFile ? std::optional(spool) : std::nullopt, large, large);
    removeCopies();
    std::printf("  %-26s %6ld KiB  %6ld KiB%s\n", shape.label, s.peakRssKiB, l.peakRssKiB,
                s.ok && l.ok ? "" : "  (failed)");
    failures += s.ok && l.ok ? 0 : 1;
  }

  constexpr int kStarts = 200;
  std::vector<Run> filterStarts;
  std::vector<Run> baselineStarts;
  const Program empty = filterProgram("", false);
  const Program openOnly{baseline, {"ppd_open_baseline", ppd}};
  for (int i = 0; i < kStarts; ++i) {
    filterStarts.push_back(runOnce(empty, env, std::nullopt, 0, 0));
    baselineStarts.push_back(runOnce(openOnly, env, std::nullopt, 0, 0));
  }
  const double filterStart = mean(filterStarts);
  const double baselineStart = mean(baselineStarts);
  std::printf("\nStart-up per job, empty job, example PPD (mean of %d):\n", kStarts);
  std::printf("  open the PPD only  %7.2f ms%s\n", baselineStart * 1000, allOk(baselineStarts) ? "" : "  (failed)");
  std::printf("  jobfilter          %7.2f ms%s\n", filterStart * 1000, allOk(filterStarts) ? "" : "  (failed)");
  std::printf("  ratio jobfilter/open-only: %.2f\n", filterStart / baselineStart);
  failures += allOk(filterStarts) && allOk(baselineStarts) ? 0 : 1;

  std::error_code ec;
  fs::remove_all(folder, ec);
  return failures == 0 ? 0 : 1;
}
