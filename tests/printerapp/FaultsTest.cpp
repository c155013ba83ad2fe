// The application when things go wrong: a stage that fails, the program killed while it
// saves a change of its settings, printers reached over IPP, and many clients printing
// at once.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "PrinterAppServer.h"

namespace fs = std::filesystem;

namespace {

// Stands in for jobfilter: fails as a filter fails, with its reason on standard error,
// after reading the job or (for a title that asks) without reading it.
const std::string kFailingFilter =
    "#!/bin/sh\n"
    "case \"$3\" in *unread*) ;; *) cat >/dev/null ;; esac\n"
    "echo 'ERROR: The toner door is open' >&2\n"
    "exit 1\n";

// How jobfilter ends a job.
const std::string kJobEnd = "\x1B%-12345X@PJL EOJ";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string stateFile(const PrinterAppServer& server) {
  return readFile(server.stateDirectory() + "/quorin-printer-app.state");
}

// True once condition holds, checked every 50 ms until the time is up.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  for (auto waited = std::chrono::milliseconds(0); waited < timeout; waited += std::chrono::milliseconds(50)) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

class Faults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    administrator = ThrowawayAdministrator::make(startError);
    if (!administrator) return;
    const ServerSettings withAdministrator{
        .options = {"auth-service=login", "admin-group=" + administrator->group()}};
    app = PrinterAppServer::start(withAdministrator, startError);
    if (!app || !app->addPrinter("Quorin", startError)) return;
    startError = makeDocuments(app->file(""));
    if (!startError.empty()) return;
    std::ofstream(app->file("broken.pdf"), std::ios::binary) << "%PDF-1.4\nnot a document at all\n";

    // The filter lives where the filters' account (lp) may run it and nobody else may change it.
    const std::string filter = app->file("failing-jobfilter");
    std::ofstream(filter, std::ios::binary) << kFailingFilter;
    ::chmod(filter.c_str(), 0755);
    failing = PrinterAppServer::start({.jobfilter = filter, .options = {}}, startError);
    if (failing) failing->addPrinter("Quorin", startError);
  }

  static void TearDownTestSuite() {
    for (auto* server : {&app, &failing}) {
      if (*server) {
        std::string why;
        EXPECT_TRUE((*server)->shutdown(why)) << why;
      }
      server->reset();
    }
    administrator.reset();
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the application runs its filters as lp and accounts need root";
    ASSERT_TRUE(app && failing && startError.empty()) << startError;
  }

  static inline std::unique_ptr<ThrowawayAdministrator> administrator;
  static inline std::unique_ptr<PrinterAppServer> app;
  static inline std::unique_ptr<PrinterAppServer> failing;
  static inline std::string startError;
};

TEST_F(Faults, AFailingStageAbortsTheJobWithItsError) {
  struct Failure {
    std::string name;
    PrinterAppServer* server;
    std::string document;
    std::string format;
    std::string message;  // the job-state-message; empty: any stage's own ERROR text
  };
  const std::vector<Failure> failures = {
      {"JobfilterFailsAfterReading", failing.get(), "pages.pdf", "application/pdf", "The toner door is open"},
      {"JobfilterFailsUnread", failing.get(), "pages.pdf", "application/pdf", "The toner door is open"},
      {"DocumentTheStagesCannotRead", app.get(), "broken.pdf", "application/pdf", ""},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.name);
    const IppAnswer answer = failure.server->printJob("Quorin", "alice", "fails-" + failure.name,
                                                      app->file(failure.document), failure.format, {});
    ASSERT_EQ(answer.status, IPP_STATUS_OK) << answer.message;
    const JobEnd end = failure.server->waitForJob("Quorin", answer.jobId);
    EXPECT_EQ(end.state, IPP_JSTATE_ABORTED) << end.message;
    if (!failure.message.empty()) {
      EXPECT_EQ(end.message, failure.message);
    } else {
      EXPECT_FALSE(end.message.empty());
      EXPECT_EQ(end.message.find("Job"), std::string::npos) << "PAPPL's own words, not the stage's: " << end.message;
    }
  }
}

// PAPPL saves the state when its main loop next wakes, into a new file renamed over the
// old one: a kill at any moment leaves every printer and, for each default, the value
// before the change or after it, never a state the program cannot start from.
TEST_F(Faults, AKillAtAnyMomentLeavesTheOldOrTheNewDefaults) {
  std::string why;
  auto server = PrinterAppServer::start({.options = {"auth-service=login", "admin-group=" + administrator->group()}},
                                        why);
  ASSERT_TRUE(server) << why;
  for (const char* printer : {"First", "Second"}) ASSERT_TRUE(server->addPrinter(printer, why)) << why;
  // The printers are in the state once it names them both.
  ASSERT_TRUE(waitUntil([&] { return count(stateFile(*server), "<Printer ") == 2; })) << stateFile(*server);

  const std::vector<std::string> values = {"graph", "office", "gray", "auto", "graph", "office"};
  std::mt19937 random(std::random_device{}());
  std::string before = "auto";
  for (std::size_t round = 0; round < values.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ": " + before + " -> " + values[round]);
    const IppAnswer set =
        server->setPrinterAttributes("Second", {keyword("qx-control-default", values[round])}, administrator->login());
    ASSERT_EQ(set.status, IPP_STATUS_OK) << set.message;
    // Any moment up to well after the main loop's next wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
    server->kill();

    ASSERT_TRUE(server->restart(why)) << why;
    const CommandResult printers = server->command({"printers"});
    EXPECT_NE(printers.output.find("First"), std::string::npos) << printers.output;
    EXPECT_NE(printers.output.find("Second"), std::string::npos) << printers.output;
    const std::string after = server->printerAttribute("Second", "qx-control-default");
    EXPECT_TRUE(after == before || after == values[round]) << "after the restart: " << after;
    EXPECT_EQ(server->printerAttribute("First", "qx-control-default"), "auto");
    before = after;
  }
  EXPECT_TRUE(server->shutdown(why)) << why;
}

TEST_F(Faults, AKillAfterTheSaveKeepsTheChange) {
  std::string why;
  auto server = PrinterAppServer::start({.options = {"auth-service=login", "admin-group=" + administrator->group()}},
                                        why);
  ASSERT_TRUE(server) << why;
  for (const char* printer : {"First", "Second"}) ASSERT_TRUE(server->addPrinter(printer, why)) << why;
  const IppAnswer set =
      server->setPrinterAttributes("Second", {keyword("qx-control-default", "graph")}, administrator->login());
  ASSERT_EQ(set.status, IPP_STATUS_OK) << set.message;
  // Saved once the main loop next wakes, which must come soon after a change on its
  // own; a connection wakes it for sure.
  const auto saved = [&] { return stateFile(*server).find("qx-control-default graph\n") != std::string::npos; };
  EXPECT_TRUE(waitUntil(saved, std::chrono::seconds(5))) << "not saved within 5 s of the change";
  if (!saved()) server->printerAttribute("First", "printer-state");
  ASSERT_TRUE(waitUntil(saved, std::chrono::seconds(5))) << "the change never reached the state:\n" << stateFile(*server);
  server->kill();

  ASSERT_TRUE(server->restart(why)) << why;
  const CommandResult printers = server->command({"printers"});
  EXPECT_NE(printers.output.find("First"), std::string::npos) << printers.output;
  EXPECT_NE(printers.output.find("Second"), std::string::npos) << printers.output;
  EXPECT_EQ(server->printerAttribute("Second", "qx-control-default"), "graph");
  EXPECT_EQ(server->printerAttribute("First", "qx-control-default"), "auto");
  EXPECT_TRUE(server->shutdown(why)) << why;
}

// Printers of the application reached over IPP: a job goes on to the printer at the
// device's address (here another printer of the same application, which writes it into
// its folder), and is aborted saying so when nothing answers there.
// A printer on IPP that keeps the document of every Print-Job it gets, answering each
// as a printer does, on 127.0.0.1 (libcups serves the requests).
class KeepingIppPrinter {
 public:
  KeepingIppPrinter() {
    http_addrlist_t* address = httpAddrGetList("127.0.0.1", AF_INET, "0");
    listener_ = address != nullptr ? httpAddrListen(&address->addr, 0) : -1;
    if (listener_ >= 0) {
      http_addr_t bound{};
      socklen_t length = sizeof bound;
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
      port_ = httpAddrPort(&bound);
      server_ = std::thread([this] { serve(); });
    }
    httpAddrFreeList(address);
  }
  ~KeepingIppPrinter() {
    if (listener_ >= 0) {
      ::shutdown(listener_, SHUT_RDWR);
      ::close(listener_);
    }
    if (server_.joinable()) server_.join();
  }
  KeepingIppPrinter(const KeepingIppPrinter&) = delete;
  KeepingIppPrinter& operator=(const KeepingIppPrinter&) = delete;
  std::string uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }
  std::string kept() {
    const std::lock_guard guard(lock_);
    return kept_;
  }

 private:
  void serve() {
    for (;;) {
      http_t* http = httpAcceptConnection(listener_, 1);
      if (http == nullptr) return;
      char uri[1024];
      while (httpReadRequest(http, uri, sizeof uri) == HTTP_STATE_POST) {
        http_status_t fields;
        while ((fields = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        if (fields != HTTP_STATUS_OK) break;
        if (httpGetExpect(http) == HTTP_STATUS_CONTINUE) httpWriteResponse(http, HTTP_STATUS_CONTINUE);
        ipp_t* request = ippNew();
        if (ippRead(http, request) != IPP_STATE_DATA) {
          ippDelete(request);
          break;
        }
        std::string document;
        char buffer[8192];
        for (ssize_t n; (n = httpRead2(http, buffer, sizeof buffer)) > 0;) document.append(buffer, static_cast<std::size_t>(n));
        {
          const std::lock_guard guard(lock_);
          kept_ += document;
        }
        ipp_t* response = ippNewResponse(request);
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 1);
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(response));
        httpWriteResponse(http, HTTP_STATUS_OK);
        ippWrite(http, response);
        ippDelete(response);
        ippDelete(request);
      }
      httpClose(http);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread server_;
  std::mutex lock_;
  std::string kept_;
};

TEST_F(Faults, PrintersReachedOverIpp) {
  KeepingIppPrinter keeper;
  struct Queue {
    std::string name;
    std::string device;
  };
  for (const Queue& queue : {Queue{"Relay", keeper.uri()}, Queue{"Nowhere", "ipp://127.0.0.1:1/ipp/print"}}) {
    const CommandResult added = app->command({"add", "-d", queue.name, "-m", "quorin", "-v", queue.device});
    ASSERT_EQ(added.status, 0) << queue.name << ": " << added.output;
  }

  const IppAnswer relayed =
      app->printJob("Relay", "alice", "over-ipp", app->file("pages.pdf"), "application/pdf", {keyword("qx-control", "graph")});
  ASSERT_EQ(relayed.status, IPP_STATUS_OK) << relayed.message;
  const JobEnd end = app->waitForJob("Relay", relayed.jobId);
  EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
  EXPECT_EQ(end.impressions, 2);
  const std::string output = keeper.kept();
  EXPECT_EQ(count(output, "@PJL JOB NAME=\"over-ipp\""), 1u) << "the printer on IPP did not get the job";
  EXPECT_NE(output.find("%%BeginFeature: *QXControl Graph\n"), std::string::npos);
  EXPECT_TRUE(output.ends_with(kJobEnd + "\n@PJL EOJ\n\x1B%-12345X")) << "the stream is not whole";

  const IppAnswer lost =
      app->printJob("Nowhere", "alice", "to-nowhere", app->file("pages.pdf"), "application/pdf", {});
  ASSERT_EQ(lost.status, IPP_STATUS_OK) << lost.message;
  const JobEnd failed = app->waitForJob("Nowhere", lost.jobId);
  EXPECT_EQ(failed.state, IPP_JSTATE_ABORTED) << failed.message;
  EXPECT_NE(failed.message.find("Cannot reach the printer at ipp://127.0.0.1:1/ipp/print"), std::string::npos)
      << failed.message;
}

// Twenty clients send ten jobs each at the same time: every job prints once, into its
// own output, with its own name.
TEST_F(Faults, ManyClientsAtOnceEachJobPrintsOnceAndAlone) {
  constexpr int kClients = 20;
  constexpr int kJobsEach = 10;
  std::string why;
  ASSERT_TRUE(app->addPrinter("Busy", why)) << why;
  std::mutex lock;
  std::vector<std::pair<std::string, int>> accepted;  // job name, job id
  std::vector<std::string> refused;
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client)
    clients.emplace_back([&, client] {
      for (int job = 0; job < kJobsEach; ++job) {
        const std::string name = "client" + std::to_string(client) + "-job" + std::to_string(job);
        const IppAnswer answer = app->printJob("Busy", "client" + std::to_string(client), name,
                                               app->file("pages.ps"), "application/postscript", {});
        const std::lock_guard guard(lock);
        if (answer.status == IPP_STATUS_OK) accepted.emplace_back(name, answer.jobId);
        else refused.push_back(name + ": " + answer.message);
      }
    });
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(refused, std::vector<std::string>{});
  ASSERT_EQ(accepted.size(), static_cast<std::size_t>(kClients * kJobsEach));

  // Every job's end as Get-Jobs shows them all at once: PAPPL keeps only its latest
  // hundred ended jobs, so one job waited for after another may be gone when its turn
  // comes.
  std::map<int, int> ends;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (ends.size() < accepted.size() && std::chrono::steady_clock::now() < deadline) {
    if (const auto states = app->jobStates("Busy"))
      for (const auto& [id, state] : *states)
        if (state >= IPP_JSTATE_CANCELED) ends.emplace(id, state);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::set<int> ids;
  for (const auto& [name, id] : accepted) {
    ids.insert(id);
    const auto end = ends.find(id);
    EXPECT_TRUE(end != ends.end() && end->second == IPP_JSTATE_COMPLETED)
        << name << " (job " << id << "): " << (end == ends.end() ? "did not end" : "ended in state " + std::to_string(end->second));
  }
  EXPECT_EQ(ids.size(), accepted.size()) << "job ids given twice";
  EXPECT_EQ(app->deviceFiles("Busy").size(), accepted.size());
  for (const auto& [name, id] : accepted) {
    const auto output = app->deviceOutput("Busy", name);
    ASSERT_TRUE(output.has_value()) << name << " never reached the device";
    EXPECT_EQ(count(*output, "@PJL JOB NAME=\""), 1u) << name << " holds more than one job";
    EXPECT_EQ(count(*output, "@PJL JOB NAME=\"" + name + "\"\n"), 1u) << name << " holds another job";
    EXPECT_EQ(count(*output, kJobEnd), 1u) << name << " does not hold exactly one job's end";
    EXPECT_TRUE(output->ends_with(kJobEnd + "\n@PJL EOJ\n\x1B%-12345X")) << name << " is not whole";
  }
}

}  // namespace
