// quorin-printer-app against a private cupsd queue with the same PPD and jobfilter, timed
// from a client as users meet them: the application through IPP Print-Job over TCP, the
// queue through lp. Both run CUPS's stages before jobfilter, as user lp, and each logs at
// the level its Debian package sets (the application info, cupsd warn).
//  1. A 20-page PDF, one job at a time, the two alternating: from submitting until the
//     job is completed and its output is whole at the device; median of several runs.
//  2. Clients at once (20), each sending its 1-page PDFs (5) one after the other: jobs
//     per minute from the first submission until the last job is completed. Then each
//     of the application's outputs must be whole at the device (cupsd's file device
//     keeps only the last job).
// An output is whole when it ends as jobfilter ends every job. Only prints figures; no
// pass or fail.
//
// Usage: printerapp_bench [RUNS] [JOBS_PER_CLIENT] [CLIENTS]

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/printerapp/PrinterAppServer.h"
#include "tests/cups/PrivateCupsd.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPrinter = "bench";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 1, 5 and 15 minute load averages: how busy the machine was.
std::string loadAverages() {
  std::istringstream in(readFile("/proc/loadavg"));
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Pages of text, lines and colour fills, made into a PDF by Ghostscript.
bool makePdf(const std::string& path, int pages) {
  const std::string program = path + ".ps";
  std::ofstream(program) << "%!PS\n/Helvetica findfont 11 scalefont setfont\n"
                            "1 1 " << pages << " { /page exch def\n"
                            "  0 1 9 { /band exch def band 0.1 mul 0.5 1 band 0.1 mul sub setrgbcolor\n"
                            "    50 band 70 mul add 60 60 400 rectfill } for\n"
                            "  0 setgray 60 12 760 { 50 exch moveto (Page ) show page 4 string cvs show\n"
                            "    ( of the benchmark document: text and colour fills.) show } for\n"
                            "  showpage } for\n";
  return run({"gs", "-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path, program}).status == 0;
}

// The job's state from a Get-Job-Attributes answer, which is deleted; 0 without one.
int jobStateIn(ipp_t* response) {
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  const int value = state != nullptr ? ippGetInteger(state, 0) : 0;
  ippDelete(response);
  return value;
}

ipp_t* jobRequest(const std::string& printerUri, int jobId) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  return request;
}

// One way to a printer: how a client submits a job (the title names it at the device),
// asks for its state, and finds what the device got.
struct Target {
  std::string name;
  std::function<std::optional<int>(const std::string& document, const std::string& title)> submit;
  std::function<int(int jobId)> jobState;
  std::function<std::string(const std::string& title)> output;
  bool keepsEveryOutput;  // else only the last job's
  pid_t server;
};

// False once the server process has ended (a zombie until its holder reaps it).
bool isRunning(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z' && stat[name + 2] != 'X';
}

// How every job's output ends, from the document's %%EOF on (the PJL end of job), when
// the two outputs of the same job end alike; empty otherwise.
std::string jobEnd(const std::string& a, const std::string& b) {
  const std::size_t at = a.rfind("%%EOF");
  if (at == std::string::npos || b.size() < a.size() - at || b.compare(b.size() - (a.size() - at), a.size() - at, a, at) != 0)
    return "";
  return a.substr(at);
}

// Polls every 20 ms until the job has ended; its last state (0 when it was never seen or
// the server is gone).
int waitForEnd(const Target& target, int jobId, std::chrono::seconds timeout) {
  const auto start = Clock::now();
  int state = 0;
  while ((state = target.jobState(jobId)) < IPP_JSTATE_CANCELED && Clock::now() - start < timeout) {
    if (!isRunning(target.server)) return 0;
    std::this_thread::sleep_for(20ms);
  }
  return state;
}

// Polls every 20 ms until the output of the title reaches the end of a whole job.
bool waitForOutput(const Target& target, const std::string& title, const std::string& end) {
  const auto start = Clock::now();
  while (target.output(title).find(end) == std::string::npos) {
    if (Clock::now() - start > 10s || !isRunning(target.server)) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Seconds from submitting until completed and written; absent, with a line on standard
// error, when the job was refused, failed or never reached the device whole.
std::optional<double> timeOneJob(const Target& target, const std::string& document, const std::string& title,
                                 const std::string& end) {
  const auto start = Clock::now();
  const std::optional<int> id = target.submit(document, title);
  if (!id) return std::nullopt;
  const int state = waitForEnd(target, *id, 600s);
  if (state != IPP_JSTATE_COMPLETED || !waitForOutput(target, title, end)) {
    std::fprintf(stderr, "%s: job %d ended in state %d\n", target.name.c_str(), *id, state);
    return std::nullopt;
  }
  return secondsSince(start);
}

struct Throughput {
  int sent = 0, refused = 0, completed = 0, failed = 0, written = 0;
  double seconds = 0;
  std::vector<double> submitSeconds;
};

std::string titleOf(int client, int job) {
  char title[32];
  std::snprintf(title, sizeof title, "c%02d-j%02d", client, job);
  return title;
}

Throughput measureThroughput(const Target& target, const std::string& document, int clientCount, int jobsPerClient,
                             const std::string& end) {
  Throughput result;
  std::mutex lock;
  std::vector<int> ids;
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int client = 0; client < clientCount; ++client)
    clients.emplace_back([&, client] {
      for (int job = 0; job < jobsPerClient; ++job) {
        const auto sent = Clock::now();
        const std::optional<int> id = target.submit(document, titleOf(client, job));
        const double took = secondsSince(sent);
        const std::lock_guard guard(lock);
        ++result.sent;
        result.submitSeconds.push_back(took);
        if (id)
          ids.push_back(*id);
        else
          ++result.refused;
      }
    });
  for (std::thread& client : clients) client.join();
  // A printer works through its jobs in order: each is looked at soon after it ended.
  std::sort(ids.begin(), ids.end());
  for (const int id : ids) {
    const int state = waitForEnd(target, id, 600s);
    if (state == IPP_JSTATE_COMPLETED)
      ++result.completed;
    else
      std::fprintf(stderr, "%s: job %d ended in state %d\n", target.name.c_str(), id, state);
  }
  result.seconds = secondsSince(start);
  result.failed = static_cast<int>(ids.size()) - result.completed;
  for (int client = 0; client < clientCount && target.keepsEveryOutput; ++client)
    for (int job = 0; job < jobsPerClient; ++job)
      if (waitForOutput(target, titleOf(client, job), end)) ++result.written;
  return result;
}

void reportThroughput(const Target& target, const Throughput& t) {
  if (!isRunning(target.server)) {
    std::printf("  %-20s ended during the run: %d of %d jobs seen completed", target.name.c_str(), t.completed, t.sent);
    if (target.keepsEveryOutput) std::printf(", %d outputs whole at the device", t.written);
    std::printf("\n");
    return;
  }
  std::printf("  %-20s %6.1f jobs/min  %3d of %3d completed in %5.1f s  submit %.2f s median, %.2f s max\n",
              target.name.c_str(), 60.0 * t.completed / t.seconds, t.completed, t.sent, t.seconds,
              median(t.submitSeconds),
              t.submitSeconds.empty() ? 0.0 : *std::max_element(t.submitSeconds.begin(), t.submitSeconds.end()));
  if (t.refused > 0 || t.failed > 0) std::printf("  %-20s %d refused, %d not completed\n", "", t.refused, t.failed);
  if (target.keepsEveryOutput && t.written != t.completed)
    std::printf("  %-20s only %d outputs whole at the device\n", "", t.written);
}

// When the file was made (its inode's change time; its number may be used again).
std::optional<std::pair<long, long>> madeAt(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return std::nullopt;
  return std::make_pair(static_cast<long>(info.st_ctim.tv_sec), info.st_ctim.tv_nsec);
}

// cupsd at the log level of Debian's configuration instead of the tests' debug. On SIGHUP
// it reads its configuration again and makes its socket anew. False when it does not.
bool quietCupsd(PrivateCupsd& cupsd) {
  const std::string path = cupsd.serverRoot() + "/cupsd.conf";
  std::string conf = readFile(path);
  const std::string debug = "LogLevel debug";
  const std::size_t at = conf.find(debug);
  if (at == std::string::npos) return false;
  std::ofstream(path, std::ios::trunc) << conf.replace(at, debug.size(), "LogLevel warn");
  const auto before = madeAt(cupsServer());
  ::kill(cupsd.pid(), SIGHUP);
  for (auto waited = 0ms; waited < 20s; waited += 20ms) {
    std::this_thread::sleep_for(20ms);
    const auto now = madeAt(cupsServer());
    if (now && now != before) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 7;
  const int jobsPerClient = argc > 2 ? std::stoi(argv[2]) : 5;
  const int clientCount = argc > 3 ? std::stoi(argv[3]) : 20;
  if (::geteuid() != 0) {
    std::fprintf(stderr, "printerapp_bench: run as root (both run their filters as lp)\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string why;
  const auto cupsd = PrivateCupsd::start(QX_JOBFILTER, why);
  if (!cupsd || !quietCupsd(*cupsd)) {
    std::fprintf(stderr, "printerapp_bench: cupsd: %s\n", why.empty() ? "does not come back at warn" : why.c_str());
    return 1;
  }
  if (const auto failure = cupsd->addQueue(kPrinter, QX_EXAMPLE_PPD)) {
    std::fprintf(stderr, "printerapp_bench: %s\n", failure->c_str());
    return 1;
  }
  const auto app = PrinterAppServer::start({QX_JOBFILTER, {"log-level=info"}}, why);
  if (!app || !app->addPrinter(kPrinter, why)) {
    std::fprintf(stderr, "printerapp_bench: quorin-printer-app: %s\n", why.c_str());
    return 1;
  }
  const std::string pages = cupsd->file("pages.pdf");
  const std::string page = cupsd->file("page.pdf");
  if (!makePdf(pages, 20) || !makePdf(page, 1)) {
    std::fprintf(stderr, "printerapp_bench: Ghostscript cannot make the documents\n");
    return 1;
  }

  const Target application{
      "quorin-printer-app",
      [&app](const std::string& document, const std::string& title) -> std::optional<int> {
        const IppAnswer answer = app->printJob(kPrinter, "root", title, document, "application/pdf", {});
        if (answer.status <= IPP_STATUS_OK_EVENTS_COMPLETE && answer.jobId > 0) return answer.jobId;
        std::fprintf(stderr, "quorin-printer-app: %s refused: %s (%s)\n", title.c_str(), ippErrorString(answer.status),
                     answer.message.c_str());
        return std::nullopt;
      },
      // Over TCP it wants a login even for the client's own job: watched over its socket.
      [&app](int jobId) {
        return jobStateIn(app->sendLocally(jobRequest(app->printerUri(kPrinter), jobId), "/ipp/print/" + kPrinter));
      },
      [&app](const std::string& title) { return app->deviceOutput(kPrinter, title).value_or(""); },
      true,
      app->pid()};
  // cupsd writes each job over the last in the queue's one output file.
  const Target queue{
      "cupsd",
      [](const std::string& document, const std::string& title) -> std::optional<int> {
        const CommandResult lp = run({"lp", "-d", kPrinter, "-t", title, document});
        const std::string marker = "request id is " + kPrinter + "-";
        const std::size_t at = lp.output.find(marker);
        if (lp.status == 0 && at != std::string::npos) return std::stoi(lp.output.substr(at + marker.size()));
        std::fprintf(stderr, "cupsd: %s refused: %s\n", title.c_str(), lp.output.c_str());
        return std::nullopt;
      },
      [](int jobId) {
        return jobStateIn(cupsDoRequest(CUPS_HTTP_DEFAULT, jobRequest("ipp://localhost/printers/bench", jobId), "/"));
      },
      [&cupsd](const std::string& title) {
        const std::string all = readFile(cupsd->outputPath(kPrinter));
        const std::size_t at = all.find("JOBNAME=\"" + title + "\"");
        return at == std::string::npos ? std::string() : all.substr(at);
      },
      false,
      cupsd->pid()};

  // A first job each, untimed, warms the caches and shows how a whole job's output ends.
  const auto warmUp = [&](const Target& target) {
    const std::optional<int> id = target.submit(pages, "warm-up");
    return id && waitForEnd(target, *id, 600s) == IPP_JSTATE_COMPLETED ? target.output("warm-up") : "";
  };
  const std::string end = jobEnd(warmUp(application), warmUp(queue));
  if (end.empty()) {
    std::fprintf(stderr, "printerapp_bench: the warm-up jobs failed or their outputs end differently\n");
    return 1;
  }

  std::printf("quorin-printer-app against a private cupsd queue (same PPD and jobfilter)\n");
  std::printf("load average at the start: %s\n\n", loadAverages().c_str());
  std::vector<double> appSeconds, queueSeconds;
  for (int i = 0; i < runs; ++i)
    for (const Target* target : {&application, &queue}) {
      if (target == &queue) std::ofstream(cupsd->outputPath(kPrinter), std::ios::trunc);
      const auto seconds = timeOneJob(*target, pages, "pages", end);
      if (seconds) (target == &application ? appSeconds : queueSeconds).push_back(*seconds);
    }
  const auto row = [](const char* name, const std::vector<double>& s) {
    std::printf("  %-34s %6.2f s   (%.2f to %.2f, %zu runs)\n", name, median(s),
                s.empty() ? 0.0 : *std::min_element(s.begin(), s.end()),
                s.empty() ? 0.0 : *std::max_element(s.begin(), s.end()), s.size());
  };
  std::printf("20-page PDF, submitted until completed and written, median:\n");
  row("quorin-printer-app, IPP Print-Job", appSeconds);
  row("cupsd, lp", queueSeconds);
  std::printf("  ratio application/cupsd: %.2f\n\n", median(appSeconds) / median(queueSeconds));

  const Throughput appRate = measureThroughput(application, page, clientCount, jobsPerClient, end);
  const Throughput queueRate = measureThroughput(queue, page, clientCount, jobsPerClient, end);
  std::printf("1-page PDFs, %d clients at once, %d jobs each:\n", clientCount, jobsPerClient);
  reportThroughput(application, appRate);
  reportThroughput(queue, queueRate);
  if (appRate.completed == appRate.sent && queueRate.completed == queueRate.sent)
    std::printf("  ratio application/cupsd: %.2f\n",
                (appRate.completed / appRate.seconds) / (queueRate.completed / queueRate.seconds));
  else
    std::printf("  no ratio: not every job completed\n");
  return 0;
}
