// Reading queues and saving defaults against a real scheduler: a private cupsd with
// queues made from the example PPD, checked with the CUPS tools a user would run
// (lpoptions, lp) and with the queue's PPD as the scheduler keeps it.

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/cups/PrivateCupsdSuite.h"
#include "web/queue/QueueDefaults.h"
#include "web/queue/QueueSource.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cupsqueue::OptionValue;

namespace {

// Reads the whole file as bytes. A path that cannot be opened gives an empty string rather than an
// error, so the wait loop in the printer-defaults test can poll a PPD that is not yet written.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits on newlines with the newline dropped. A final line without a newline is still kept, and a
// trailing newline adds no empty entry, so two PPDs can be compared line by line by index.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// All tests share one private scheduler started once for the suite, so queues, saved lpoptions and
// the scheduler's policy carry from test to test unless a test restores them.
class QueueCupsd : public PrivateCupsdSuite<QueueCupsd> {
 protected:
  static void SetUpTestSuite() {
    // If the scheduler does not start, the job file is not written and jobFile stays empty.
    if (!startScheduler(QX_JOBFILTER, Home::Private)) return;
    jobFile = server->file("job.ps");
    std::ofstream(jobFile) << "%!PS-Adobe-3.0\n%%EndComments\nshowpage\n%%EOF\n";
  }

  // Prints the test file as lp does with the user's saved options; the job's id.
  static int printCompleted(const Job& job) {
    std::string lpOutput;
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
    // returning void. A failed submission therefore returns 0 in place of a job id.
    const auto id = server->print(job, jobFile, lpOutput);
    EXPECT_TRUE(id.has_value()) << lpOutput;
    if (!id) return 0;
    // Blocks until the scheduler reports the job's final state. The error log is printed only if
    // the job did not complete.
    EXPECT_EQ(server->waitForJob(*id).state, IPP_JSTATE_COMPLETED) << server->errorLog();
    return *id;
  }

  // Written once in SetUpTestSuite and reused by every print in the suite.
  static inline std::string jobFile;
};

TEST_F(QueueCupsd, FetchGivesTheQueuesPpdAndTheChoicesSavedForIt) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  lpoptions({"-p", queue, "-o", "QXControl=Graph", "-o", "number-up=2"});

  std::string error;
  std::optional<cupsqueue::QueueSnapshot> snapshot = cupsqueue::fetchQueue(queue, &error);
  ASSERT_TRUE(snapshot.has_value()) << error;
  EXPECT_EQ(snapshot->queue, queue);
  // The snapshot holds its own copy of the PPD, which must match byte for byte the file the
  // scheduler keeps for the queue.
  EXPECT_EQ(readFile(snapshot->ppd.path()), readFile(server->ppdPath(queue)));
  // number-up is not an option of the PPD, nor are the scheduler's printer attributes.
  EXPECT_EQ(snapshot->savedChoices, (std::vector<OptionValue>{{"QXControl", "Graph"}}));

  // The path is taken before the snapshot is destroyed, so the check can show that the snapshot
  // owns the temporary copy and removes it.
  const fs::path copy = snapshot->ppd.path();
  snapshot.reset();
  EXPECT_FALSE(fs::exists(copy)) << "the fetched PPD outlives its snapshot";
}

TEST_F(QueueCupsd, UnknownQueueAndUnreachableSchedulerGiveAMessage) {
  std::string error;
  EXPECT_FALSE(cupsqueue::fetchQueue("nosuchqueue", &error).has_value());
  // The message begins with the queue name and a colon, and must carry some explanation after it.
  EXPECT_TRUE(error.starts_with("nosuchqueue: ")) << error;
  EXPECT_GT(error.size(), std::string("nosuchqueue: ").size()) << error;
  error.clear();
  EXPECT_FALSE(cupsqueue::saveUserDefaults("nosuchqueue", {{"QXControl", "Graph"}}, &error));
  EXPECT_EQ(error, "nosuchqueue: the print scheduler has no such queue");

  // Kept so the scheduler's socket can be restored. Only EXPECT checks follow, so the restore at
  // the end always runs and later tests reach the scheduler.
  const std::string socket = server->file("cups.sock");
  // Points libcups at a socket nobody listens on, so every call that follows fails to connect.
  cupsSetServer(server->file("nothere.sock").c_str());
  error.clear();
  EXPECT_FALSE(cupsqueue::fetchQueue("qx1", &error).has_value());
  EXPECT_TRUE(error.starts_with("cannot reach the print scheduler at " + server->file("nothere.sock"))) << error;
  error.clear();
  EXPECT_FALSE(cupsqueue::findPanelQueues({"QXControl"}, &error).has_value());
  EXPECT_TRUE(error.starts_with("cannot reach the print scheduler")) << error;
  cupsSetServer(socket.c_str());
}

TEST_F(QueueCupsd, FindsTheQueuesWithThePanelsOptionsAndTheDefault) {
  const std::string panelQueue = newQueue(QX_EXAMPLE_PPD);
  // A queue made without a PPD, printing to /dev/null; it has none of the panel's options.
  ASSERT_EQ(run({"lpadmin", "-p", "plain", "-E", "-v", "file:///dev/null"}).status, 0);
  ASSERT_EQ(run({"lpadmin", "-d", "plain"}).status, 0);

  std::string error;
  std::optional<cupsqueue::PanelQueues> found = cupsqueue::findPanelQueues({"QXControl", "QXTone"}, &error);
  ASSERT_TRUE(found.has_value()) << error;
  EXPECT_NE(std::ranges::find(found->queues, panelQueue), found->queues.end());
  EXPECT_EQ(std::ranges::find(found->queues, "plain"), found->queues.end());
  // The default is reported even when it is not among the panel queues.
  EXPECT_EQ(found->defaultQueue, "plain");

  // The user's own default comes before the scheduler's.
  lpoptions({"-d", panelQueue});
  found = cupsqueue::findPanelQueues({"QXControl", "QXTone"}, &error);
  ASSERT_TRUE(found.has_value()) << error;
  EXPECT_EQ(found->defaultQueue, panelQueue);

  // A queue must offer every requested option. One option no PPD has leaves the list empty.
  found = cupsqueue::findPanelQueues({"QXControl", "QXNotAnOption"}, &error);
  ASSERT_TRUE(found.has_value()) << error;
  EXPECT_TRUE(found->queues.empty());
}

TEST_F(QueueCupsd, MyDefaultsReachLpoptionsAndTheNextJob) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::string other = newQueue(QX_EXAMPLE_PPD);
  // Seeds a non-panel option and an old panel choice, so the save can be seen to keep the first
  // and replace the second.
  lpoptions({"-p", queue, "-o", "QXControl=Office", "-o", "number-up=1"});
  lpoptions({"-p", other, "-o", "QXTone=Curve3"});

  std::string error;
  ASSERT_TRUE(cupsqueue::saveUserDefaults(queue, {{"QXControl", "Graph"}, {"QXDrumClean", "true"}}, &error))
      << error;

  const std::string saved = lpoptions({"-p", queue});
  EXPECT_TRUE(contains(saved, "QXControl=Graph")) << saved;
  EXPECT_TRUE(contains(saved, "QXDrumClean=true")) << saved;
  EXPECT_TRUE(contains(saved, "number-up=1")) << saved;
  EXPECT_FALSE(contains(saved, "QXControl=Office")) << saved;
  // A save touches only the named queue's saved options.
  EXPECT_TRUE(contains(lpoptions({"-p", other}), "QXTone=Curve3"));

  // Reopened, the queue shows what was saved.
  const auto snapshot = cupsqueue::fetchQueue(queue, &error);
  ASSERT_TRUE(snapshot.has_value()) << error;
  EXPECT_EQ(snapshot->savedChoices,
            (std::vector<OptionValue>{{"QXControl", "Graph"}, {"QXDrumClean", "true"}}));

  // lp with no options prints with them.
  const int id = printCompleted({queue, "", "", {}});
  EXPECT_EQ(server->jobAttribute(id, "QXControl"), "Graph");
  // The filter's output for the queue shows that the saved drum-clean choice reached the device
  // data.
  EXPECT_TRUE(contains(readFile(server->outputPath(queue)), "@PJL SET ZUBDRUMCLEANINGMODE = ON"));
}

TEST_F(QueueCupsd, PrinterDefaultsChangeOnlyTheDefaultLinesOfTheQueuesPpd) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  // The filter stores alice's authentication data in the queue's PPD.
  const std::string block = "@PJL ZUBACCESSCONTROL ACCOUNT=\"acct7\" PASSWORD=\"Pw-7731x\" TYPE=2\n";
  // Printing as alice with the user-authentication options makes the filter record her data in the
  // queue's PPD.
  printCompleted({queue, "alice", "", {"QXUseUserAuth=1", "QXUAUserName=acct7", "QXUAPassword=Pw-7731x"}});
  // The filter writes the PPD after the job, so this polls every 50 ms for up to 5 s. A missing or
  // unwritten file reads as empty and keeps the loop going.
  for (auto waited = 0ms; waited < 5s && !contains(readFile(server->ppdPath(queue)), "*UADataalice:");
       waited += 50ms) {
    std::this_thread::sleep_for(50ms);
  }
  const std::string before = readFile(server->ppdPath(queue));
  ASSERT_TRUE(contains(before, "*UADataalice:")) << before;

  std::string error;
  // Lower-case names and choices are given on purpose; the expected lines show them written in the
  // PPD's own spelling, "QXControl" and "Graph".
  ASSERT_TRUE(cupsqueue::savePrinterDefaults(queue, {{"qxcontrol", "graph"}, {"PageSize", "Letter"}}, &error))
      << error;

  // Setting PageSize to Letter also moves the three default lines tied to the page size, so five
  // lines in all are expected to change.
  const std::map<std::string, std::string> changed = {{"*DefaultQXControl:", "*DefaultQXControl: Graph"},
                                                      {"*DefaultPageSize:", "*DefaultPageSize: Letter"},
                                                      {"*DefaultPageRegion:", "*DefaultPageRegion: Letter"},
                                                      {"*DefaultImageableArea:", "*DefaultImageableArea: Letter"},
                                                      {"*DefaultPaperDimension:", "*DefaultPaperDimension: Letter"}};
  const std::vector<std::string> oldLines = lines(before);
  const std::vector<std::string> newLines = lines(readFile(server->ppdPath(queue)));
  // Equal line counts show that no line was added or removed, so lines can be paired by index.
  ASSERT_EQ(newLines.size(), oldLines.size());
  std::size_t changedCount = 0;
  for (std::size_t i = 0; i < oldLines.size(); ++i) {
    // The key is the line up to and including its first colon: "*DefaultPageSize: A4" gives
    // "*DefaultPageSize:". A line with no colon gives npos + 1 = 0, an empty key that matches no
    // entry.
    const auto entry = changed.find(oldLines[i].substr(0, oldLines[i].find(':') + 1));
    const bool isChanged = entry != changed.end();
    changedCount += isChanged;
    EXPECT_EQ(newLines[i], isChanged ? entry->second : oldLines[i]) << "line " << i + 1;
  }
  // The number of changed lines must equal the number of expected entries.
  EXPECT_EQ(changedCount, changed.size());

  // lpoptions marks the new defaults, and alice's next job still carries her stored data.
  const std::string listed = lpoptions({"-p", queue, "-l"});
  // lpoptions -l marks each option's default with an asterisk.
  EXPECT_TRUE(contains(listed, "Office *Graph Gray")) << listed;
  EXPECT_TRUE(contains(listed, "A4 *Letter Legal")) << listed;
  printCompleted({queue, "alice", "", {}});
  // The rewrite of the default lines kept alice's stored data, so her next job still sends her
  // block.
  EXPECT_TRUE(contains(readFile(server->outputPath(queue)), block));

  // A choice the PPD lacks is refused before anything is sent.
  EXPECT_FALSE(cupsqueue::savePrinterDefaults(queue, {{"QXControl", "Sepia"}}, &error));
  EXPECT_EQ(error, queue + ": the printer's option QXControl has no choice Sepia");
  EXPECT_FALSE(cupsqueue::savePrinterDefaults(queue, {{"QXNoSuch", "On"}}, &error));
  EXPECT_EQ(error, queue + ": the printer has no option QXNoSuch");
  // Neither refused save changed the default written earlier.
  EXPECT_TRUE(contains(readFile(server->ppdPath(queue)), "*DefaultQXControl: Graph\n"));
}

TEST_F(QueueCupsd, RefusalsComeBackInTheSchedulersWords) {
  const std::string gone = newQueue(QX_EXAMPLE_PPD);
  const std::string kept = newQueue(QX_EXAMPLE_PPD);
  ASSERT_EQ(run({"lpadmin", "-x", gone}).status, 0);
  std::string error;
  EXPECT_FALSE(cupsqueue::savePrinterDefaults(gone, {{"QXControl", "Graph"}}, &error));
  // The scheduler's own message is passed on after the queue name.
  EXPECT_EQ(error, gone + ": The printer or class does not exist.");

  const std::string before = readFile(server->ppdPath(kept));
  std::string why;
  // Restarts the scheduler with a policy that lets only user nobody modify printers, so the save
  // is refused by the scheduler itself.
  ASSERT_TRUE(server->restartWithPolicy(
      "  <Limit CUPS-Add-Modify-Printer>\n    AuthType Basic\n    Require user nobody\n  </Limit>\n", why))
      << why;
  EXPECT_FALSE(cupsqueue::savePrinterDefaults(kept, {{"QXControl", "Graph"}}, &error));
  EXPECT_EQ(error, kept + ": Forbidden");
  // The refused save left the PPD untouched.
  EXPECT_EQ(readFile(server->ppdPath(kept)), before);
  // An empty policy restores the scheduler for the rest of the suite.
  ASSERT_TRUE(server->restartWithPolicy("", why)) << why;
}

}  // namespace
