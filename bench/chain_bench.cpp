// The whole print chain, from lp to a completed job, through a private cupsd whose queue
// runs CUPS's own stages in front of jobfilter: a 50-page PDF and a large PostScript job
// (1 GiB unless told otherwise). For each it prints, over several runs, the median and the
// fastest wall time, the median of the two's wall-time ratio run by run, and the medians of
// the CPU time of the scheduler itself, of every process it started for the job (the
// chain: CUPS's filters, what they started, jobfilter) and of jobfilter alone, and
// jobfilter's share of the chain; each beside the same with cat in jobfilter's place, the
// runs of the two taking turns. The CPU times are the kernel's accounting: the scheduler's
// own and its reaped children's (/proc/PID/stat), and jobfilter's as a stand-in program
// measured it (wait4). Only prints figures; no pass or fail.
//
// Usage: chain_bench MEASURE_FILTER JOBFILTER PPD [LARGE_JOB_MIB]

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cups/PrivateCupsd.h"

namespace fs = std::filesystem;

namespace {

struct CpuTimes {
  double own = 0;       // the scheduler's user and system time
  double children = 0;  // the same of its children it has reaped, and of theirs
};

CpuTimes schedulerCpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The fields after the program's name, which is in parentheses and may hold blanks:
  // state is field 3, utime 14, stime 15, cutime 16, cstime 17.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  if (values.size() < 15) return {};
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const auto at = [&](std::size_t field) { return std::stod(values[field - 3]) / tick; };
  return {at(14) + at(15), at(16) + at(17)};
}

// The CPU seconds of the last jobfilter run the stand-in measured.
double lastFilterCpu(const std::string& log) {
  std::ifstream in(log);
  double user = 0, system = 0, lastUser = 0, lastSystem = 0;
  while (in >> user >> system) {
    lastUser = user;
    lastSystem = system;
  }
  return lastUser + lastSystem;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool install(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return !ec && ::chown(to.c_str(), 0, 0) == 0 && ::chmod(to.c_str(), 0755) == 0;
}

// 50 pages of text, lines and colour fills, as an office document has them, made into a
// PDF by Ghostscript.
bool makePdf(const std::string& path, const std::string& scratch) {
  const std::string program = scratch + "/pages.ps";
  std::ofstream(program) << "%!PS\n/Helvetica findfont 11 scalefont setfont\n"
                            "1 1 50 { /page exch def\n"
                            "  0 1 9 { /band exch def band 0.1 mul 0.5 1 band 0.1 mul sub setrgbcolor\n"
                            "    50 band 70 mul add 60 60 400 rectfill } for\n"
                            "  0 setgray 0.2 setlinewidth 60 20 760 { /y exch def 40 y moveto 520 y lineto } for stroke\n"
                            "  60 12 760 { 50 exch moveto (Page ) show page 4 string cvs show\n"
                            "    ( of the benchmark document: text, lines and colour fills.) show } for\n"
                            "  showpage } for\n";
  return run({"gs", "-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path, program}).status == 0;
}

// A DSC-conforming PostScript job of about the given size, made of pages of hex image
// data, the bulk of any large job.
bool makeLargePostScript(const std::string& path, std::size_t mebibytes) {
  std::string page = "gsave 50 100 translate 500 500 scale\n";
  const std::string row(128, 'a');
  while (page.size() < (1u << 20) - 4096) {
    page += "256 256 8 [256 0 0 256 0 0] {currentfile 64 string readhexstring pop} image\n";
    for (int i = 0; i < 256 * 256 / 64; ++i) page += row + "\n";
  }
  page += "grestore showpage\n";
  std::ofstream out(path, std::ios::binary);
  out << "%!PS-Adobe-3.0\n%%Pages: " << mebibytes << "\n%%EndComments\n";
  for (std::size_t i = 1; i <= mebibytes; ++i) out << "%%Page: " << i << " " << i << "\n" << page;
  out << "%%EOF\n";
  return static_cast<bool>(out);
}

struct Figures {
  std::vector<double> wall, scheduler, chain, filter;
};

// What stands in the last stage's place: the program, or a script; each is installed once
// under its own name.
struct LastStage {
  std::string name;
  std::string program;
  std::string script;
};

bool installStage(const PrivateCupsd& server, const LastStage& stage) {
  const std::string path = server.serverBin() + "/filter/" + stage.name;
  if (stage.script.empty()) return install(stage.program, path);
  std::ofstream(path) << stage.script;
  return ::chown(path.c_str(), 0, 0) == 0 && ::chmod(path.c_str(), 0755) == 0;
}

// A link to it takes the measured stage's name at once, so that no run waits for a copy
// of the program to be written.
bool place(const PrivateCupsd& server, const LastStage& stage) {
  const std::string folder = server.serverBin() + "/filter/";
  const std::string next = folder + "jobfilter-measured.next";
  std::error_code ec;
  fs::remove(next, ec);
  return ::link((folder + stage.name).c_str(), next.c_str()) == 0 &&
         ::rename(next.c_str(), (folder + "jobfilter-measured").c_str()) == 0;
}

// Each run prints the file once with each last stage in turn, so that a change in the
// machine's load falls on all of them.
bool measure(PrivateCupsd& server, const std::string& queue, const std::string& file, int runs,
             const std::vector<LastStage>& stages, std::vector<Figures>& figures) {
  const std::string log = server.file("spool/tmp/jobfilter-cpu");
  figures.resize(stages.size());
  for (int i = 0; i < runs * static_cast<int>(stages.size()); ++i) {
    const std::size_t which = static_cast<std::size_t>(i) % stages.size();
    if (!place(server, stages[which])) {
      std::fprintf(stderr, "chain_bench: cannot install the last stage\n");
      return false;
    }
    const CpuTimes before = schedulerCpu(server.pid());
    const auto start = std::chrono::steady_clock::now();
    std::string lpOutput;
    const auto id = server.print({queue, "", "", {}}, file, lpOutput);
    if (!id) {
      std::fprintf(stderr, "chain_bench: lp refused the job: %s\n", lpOutput.c_str());
      return false;
    }
    const JobStatus status = server.waitForJob(*id, std::chrono::seconds(1800));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const CpuTimes after = schedulerCpu(server.pid());
    if (status.state != IPP_JSTATE_COMPLETED) {
      std::fprintf(stderr, "chain_bench: job %d ended in state %d: %s\n", *id, status.state, status.message.c_str());
      return false;
    }
    Figures& these = figures[which];
    these.wall.push_back(wall);
    these.scheduler.push_back(after.own - before.own);
    these.chain.push_back(after.children - before.children);
    these.filter.push_back(lastFilterCpu(log));
  }
  return true;
}

// amount is the job's size in unit (pages, MiB), for its rate; the figures of jobfilter
// and of cat in its place side by side.
void report(const std::string& what, const std::vector<Figures>& figures, double amount, const char* unit) {
  const Figures& filter = figures[0];
  const Figures& cat = figures[1];
  std::printf("%s, median of %zu runs:\n", what.c_str(), filter.wall.size());
  std::printf("                                jobfilter         cat in its place\n");
  std::printf("  lp to completed          %8.2f s %6.1f %s/s  %8.2f s %6.1f %s/s\n", median(filter.wall),
              amount / median(filter.wall), unit, median(cat.wall), amount / median(cat.wall), unit);
  const auto fastest = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
  std::printf("  fastest run              %8.2f s             %8.2f s\n", fastest(filter.wall), fastest(cat.wall));
  // Each run with jobfilter and the run with cat that followed it met about the same load.
  std::vector<double> pairs;
  for (std::size_t i = 0; i < filter.wall.size() && i < cat.wall.size(); ++i) pairs.push_back(filter.wall[i] / cat.wall[i]);
  std::printf("  wall time jobfilter/cat, median of the pairs: %.2f\n", median(pairs));
  std::printf("  cupsd itself, CPU        %8.3f s             %8.3f s\n", median(filter.scheduler),
              median(cat.scheduler));
  std::printf("  whole chain, CPU         %8.3f s             %8.3f s\n", median(filter.chain), median(cat.chain));
  std::printf("  the last stage, CPU      %8.3f s             %8.3f s\n", median(filter.filter),
              median(cat.filter));
  const auto share = [](const Figures& f) {
    return median(f.chain) > 0 ? 100 * median(f.filter) / median(f.chain) : 0.0;
  };
  std::printf("  its share of the chain's CPU %6.1f %%             %6.1f %%\n\n", share(filter), share(cat));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: chain_bench MEASURE_FILTER JOBFILTER PPD [LARGE_JOB_MIB]\n");
    return 2;
  }
  if (::geteuid() != 0) {
    std::fprintf(stderr, "chain_bench: run as root (the private cupsd runs its filters as lp)\n");
    return 1;
  }
  const std::size_t mebibytes = argc > 4 ? std::stoul(argv[4]) : 1024;
  std::string why;
  const auto server = PrivateCupsd::start(argv[1], why);
  if (!server) {
    std::fprintf(stderr, "chain_bench: %s\n", why.c_str());
    return 1;
  }
  // cat copies the job as the filter's last stage would, without the job's header and
  // trailer: the least any last stage costs.
  const std::vector<LastStage> stages = {
      {"jobfilter-program", argv[2], ""},
      {"cat-stage", "", "#!/bin/sh\n# job-id user title copies options [file]\n[ $# -ge 6 ] && exec cat \"$6\"\nexec cat\n"}};
  for (const LastStage& stage : stages)
    if (!installStage(*server, stage) || !place(*server, stage)) {
      std::fprintf(stderr, "chain_bench: cannot install %s\n", stage.name.c_str());
      return 1;
    }
  if (const auto failure = server->addQueue("bench", argv[3])) {
    std::fprintf(stderr, "chain_bench: %s\n", failure->c_str());
    return 1;
  }
  const std::string pdf = server->file("pages.pdf");
  const std::string large = server->file("large.ps");
  if (!makePdf(pdf, server->file("")) || !makeLargePostScript(large, mebibytes)) {
    std::fprintf(stderr, "chain_bench: cannot make the documents\n");
    return 1;
  }
  std::printf("Print chain benchmark: lp -> cupsd -> CUPS's stages -> jobfilter -> file\n\n");
  std::vector<Figures> pdfFigures, largeFigures;
  if (!measure(*server, "bench", pdf, 15, stages, pdfFigures)) return 1;
  report("50-page PDF (pdftopdf, pdftops with Ghostscript and pstops, jobfilter)", pdfFigures, 50, "pages");
  if (!measure(*server, "bench", large, 3, stages, largeFigures)) return 1;
  report(std::to_string(mebibytes) + " MiB PostScript (pstops, jobfilter)", largeFigures,
         static_cast<double>(fs::file_size(large)) / (1 << 20), "MiB");
  return 0;
}
