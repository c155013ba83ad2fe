// The printer's defaults, set over IPP by an administrator (a local account of the run's
// own, checked with PAM), apply to every job that does not choose otherwise: jobs sent
// over IPP, and jobs of a CUPS queue made for the application with "-m everywhere",
// which sends no vendor option at all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "PrinterAppServer.h"

namespace {

const std::string kPrinter = "Quorin";
const std::string kGraph = "%%BeginFeature: *QXControl Graph\n";
const std::string kOffice = "%%BeginFeature: *QXControl Office\n";
const std::string kLongEdge = "%%BeginFeature: *Duplex DuplexNoTumble\n";

// The lines of the scheduler's log that tell what the application answered the queue.
std::string relayLines(const std::string& log) {
  std::istringstream lines(log);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("E ") || line.find(": client-error") != std::string::npos ||
        line.find(": server-error") != std::string::npos)
      kept += line + "\n";
  return kept;
}

class Defaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    administrator = ThrowawayAdministrator::make(startError);
    if (!administrator) return;
    app = PrinterAppServer::start({.options = {"auth-service=login", "admin-group=" + administrator->group()}},
                                  startError);
    if (!app || !app->addPrinter(kPrinter, startError)) return;
    startError = makeDocuments(app->file(""));
  }

  static void TearDownTestSuite() {
    cupsd.reset();
    if (app) {
      std::string why;
      EXPECT_TRUE(app->shutdown(why)) << why;
    }
    app.reset();
    administrator.reset();
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the application runs its filters as lp and accounts need root";
    ASSERT_TRUE(app && startError.empty()) << startError;
  }

  static IppAnswer setControlDefault(const std::string& value, const std::optional<Login>& login) {
    return app->setPrinterAttributes(kPrinter, {keyword("qx-control-default", value)}, login);
  }

  // The device's stream for a job sent over IPP; empty, with a failure, when it did not print.
  static std::string printed(const std::string& jobName, const IppAttributes& attributes) {
    const IppAnswer answer =
        app->printJob(kPrinter, "alice", jobName, app->file("pages.pdf"), "application/pdf", attributes);
    if (answer.status != IPP_STATUS_OK) {
      ADD_FAILURE() << "Print-Job refused: " << answer.message;
      return "";
    }
    const JobEnd end = app->waitForJob(kPrinter, answer.jobId);
    EXPECT_EQ(end.state, IPP_JSTATE_COMPLETED) << end.message;
    return app->deviceOutput(kPrinter, jobName).value_or("");
  }

  static inline std::unique_ptr<ThrowawayAdministrator> administrator;
  static inline std::unique_ptr<PrinterAppServer> app;
  static inline std::unique_ptr<PrivateCupsd> cupsd;
  static inline std::string startError;
};

TEST_F(Defaults, OnlyTheAdministratorSetsThemAndOnlyToChoices) {
  struct Attempt {
    std::string name;
    std::string value;
    std::optional<Login> login;
    bool taken;
  };
  const Login wrong{administrator->login().user, administrator->login().password + "x"};
  const std::vector<Attempt> attempts = {
      {"WithoutLogin", "graph", std::nullopt, false},
      {"WrongPassword", "graph", wrong, false},
      {"NotAChoice", "bogus", administrator->login(), false},
      {"Administrator", "graph", administrator->login(), true},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    const IppAnswer answer = setControlDefault(attempt.value, attempt.login);
    EXPECT_EQ(answer.status == IPP_STATUS_OK, attempt.taken) << ippErrorString(answer.status) << ": " << answer.message;
    EXPECT_EQ(app->printerAttribute(kPrinter, "qx-control-default"), attempt.taken ? "graph" : "auto");
  }
}

TEST_F(Defaults, ApplyToIppJobsThatDoNotChoose) {
  ASSERT_EQ(setControlDefault("graph", administrator->login()).status, IPP_STATUS_OK);
  // PAPPL itself takes no sides-default over IPP.
  const IppAnswer sides = app->setPrinterAttributes(kPrinter, {keyword("sides-default", "two-sided-long-edge")},
                                                    administrator->login());
  ASSERT_EQ(sides.status, IPP_STATUS_OK) << sides.message;
  EXPECT_EQ(app->printerAttribute(kPrinter, "sides-default"), "two-sided-long-edge");
  const std::string byDefault = printed("default-not-chosen", {});
  EXPECT_NE(byDefault.find(kGraph), std::string::npos);
  EXPECT_NE(byDefault.find(kLongEdge), std::string::npos);
  const std::string chosen = printed("default-overridden", {keyword("qx-control", "office")});
  EXPECT_NE(chosen.find(kOffice), std::string::npos);
  EXPECT_EQ(chosen.find(kGraph), std::string::npos);
}

TEST_F(Defaults, ApplyToJobsOfAnEverywhereQueue) {
  ASSERT_EQ(setControlDefault("graph", administrator->login()).status, IPP_STATUS_OK);
  std::string why;
  cupsd = PrivateCupsd::start(QX_JOBFILTER, why);
  ASSERT_TRUE(cupsd) << why;
  const CommandResult added = run({"lpadmin", "-p", "Relay", "-E", "-v", app->printerUri(kPrinter), "-m", "everywhere"});
  ASSERT_EQ(added.status, 0) << added.output;
  // cupsd makes the queue's PPD from the printer's answers after lpadmin has returned; a
  // job sent before it is there goes out with generic options (monochrome, one-sided).
  const auto queueReady = [] {
    return run({"lpoptions", "-p", "Relay", "-l"}).output.find("ColorModel") != std::string::npos;
  };
  for (int tries = 0; tries < 300 && !queueReady(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(queueReady()) << "cupsd made no PPD for the queue within 30 s";

  const std::string document = cupsd->file("pages.pdf");
  std::filesystem::copy_file(app->file("pages.pdf"), document);
  std::string lpOutput;
  const auto id = cupsd->print({"Relay", "alice", "relayed-job", {}}, document, lpOutput);
  ASSERT_TRUE(id.has_value()) << lpOutput;
  const JobStatus status = cupsd->waitForJob(*id, std::chrono::seconds(120));
  EXPECT_EQ(status.state, IPP_JSTATE_COMPLETED) << status.reasons << " / " << status.message;
  const auto relayed = app->deviceOutput(kPrinter, "relayed-job");
  ASSERT_TRUE(relayed.has_value()) << "the queue's errors and the application's answers:\n" << relayLines(cupsd->errorLog());
  EXPECT_NE(relayed->find(kGraph), std::string::npos);
}

}  // namespace
