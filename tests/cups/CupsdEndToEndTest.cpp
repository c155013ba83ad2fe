// jobfilter started by a real CUPS scheduler: jobs submitted with lp to a private cupsd,
// their output read from the file device, the queue's PPD read back with libcups.

#include "PrivateCupsdSuite.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kUEL = "\x1B%-12345X";

// The 28 options of the adjustment chain, in chain order.
const std::vector<std::string> kChain = {
    "QXAdjMode",        "QXNoPrtAdj",       "QXAPResetAdj",     "QXScaleAdjSimX1",  "QXScaleAdjSimY1",
    "QXPosAdjSimX1",    "QXPosAdjSimY1",    "QXSkewAdjSim1",    "QXScaleAdjDupLX1", "QXScaleAdjDupLY1",
    "QXPosAdjDupLX1",   "QXPosAdjDupLY1",   "QXSkewAdjDupL1",   "QXScaleAdjDupLX2", "QXScaleAdjDupLY2",
    "QXPosAdjDupLX2",   "QXPosAdjDupLY2",   "QXSkewAdjDupL2",   "QXScaleAdjDupSX1", "QXScaleAdjDupSY1",
    "QXPosAdjDupSX1",   "QXPosAdjDupSY1",   "QXSkewAdjDupS1",   "QXScaleAdjDupSX2", "QXScaleAdjDupSY2",
    "QXPosAdjDupSX2",   "QXPosAdjDupSY2",   "QXSkewAdjDupS2"};

// A value for each of the 25 adjustment values (chain positions 4 to 28).
std::string adjustmentValue(std::size_t position) {
  return (position % 3 == 0 ? "-" : "") + std::to_string(position) + ".5";
}

std::vector<std::string> adjustmentOptions() {
  std::vector<std::string> options = {"QXAdjMode=1", "QXNoPrtAdj=false", "QXAPResetAdj=0"};
  for (std::size_t i = 3; i < kChain.size(); ++i) options.push_back(kChain[i] + "=" + adjustmentValue(i + 1));
  options.insert(options.end(), {"QXWhiteAdjX=3", "QXWhiteAdjY=-2"});
  return options;
}

std::string expectedPosAdj() {
  std::string list = "1";
  for (std::size_t position = 4; position <= kChain.size(); ++position) list += "," + adjustmentValue(position);
  return list + ",0";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every main keyword of a PPD file, as the scheduler's line removal sees them.
std::set<std::string> ppdKeywords(const std::string& path) {
  std::set<std::string> keywords;
  std::istringstream lines(readFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
    keywords.insert(line.substr(1, line.find_first_of(": \t/") - 1));
  }
  return keywords;
}

struct Ppd {
  explicit Ppd(const std::string& path) : file(ppdOpenFile(path.c_str())) {}
  ~Ppd() {
    if (file != nullptr) ppdClose(file);
  }
  Ppd(const Ppd&) = delete;
  Ppd& operator=(const Ppd&) = delete;
  std::optional<std::string> attribute(const std::string& name) const {
    ppd_attr_t* attr = file != nullptr ? ppdFindAttr(file, name.c_str(), nullptr) : nullptr;
    if (attr == nullptr || attr->value == nullptr) return std::nullopt;
    return std::string(attr->value);
  }
  ppd_file_t* file;
};

// The job's time of reception is the one part of the stream that differs between runs.
std::string withoutReceptionTime(std::string stream) {
  return std::regex_replace(stream, std::regex("ReceptionTime=[^\"]*"), "ReceptionTime=");
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

uid_t ownerOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

class CupsdEndToEnd : public PrivateCupsdSuite<CupsdEndToEnd> {
 protected:
  static void SetUpTestSuite() {
    if (!startScheduler(QX_JOBFILTER)) return;
    jobFile = server->file("job.ps");
    // PostScript as an application writes it, with every byte value in it and a size
    // that is not a multiple of the filter's block size.
    jobData = "%!PS-Adobe-3.0\n%%Title: end to end\n%%EndComments\n";
    for (int i = 0; jobData.size() < 3 * 4096 + 777; ++i) jobData += static_cast<char>(i % 256);
    jobData += "\r\nshowpage\n%%EOF\n";
    std::ofstream(jobFile, std::ios::binary) << jobData;
  }
  // Prints and waits; the job's id, or 0 when lp refused it. The job is sent as
  // PostScript that CUPS's PostScript stage has already prepared, so the scheduler hands
  // it to the filter as it is and the job data can be compared byte for byte (the
  // stages before the filter have a suite of their own).
  static int print(Job job, JobStatus& status) {
    job.options.push_back("document-format=application/vnd.cups-postscript");
    std::string lpOutput;
    const auto id = server->print(job, jobFile, lpOutput);
    if (!id) return 0;
    status = server->waitForJob(*id);
    return *id;
  }

  static int printCompleted(const Job& job) {
    JobStatus status;
    const int id = print(job, status);
    EXPECT_NE(id, 0) << "lp refused the job";
    EXPECT_EQ(status.state, IPP_JSTATE_COMPLETED) << status.reasons << " / " << status.message << "\n"
                                                  << server->errorLog();
    return id;
  }

  // The scheduler stores a job's "PPD:" keywords after the job has ended. The value once
  // it begins with prefix; the last value read when it never does.
  static std::optional<std::string> awaitAttribute(const std::string& queue, const std::string& name,
                                                   const std::string& prefix = "") {
    std::optional<std::string> value;
    for (auto waited = 0ms; waited < 5s; waited += 50ms) {
      value = Ppd(server->ppdPath(queue)).attribute(name);
      if (value && value->starts_with(prefix)) return value;
      std::this_thread::sleep_for(50ms);
    }
    return value;
  }

  static std::string output(const std::string& queue) { return readFile(server->outputPath(queue)); }

  static inline std::string jobFile;
  static inline std::string jobData;
};

// What reaches the printer is exactly what the filter writes when started the same way
// by hand, with the job data in it unchanged.
TEST_F(CupsdEndToEnd, OutputIsExactlyTheFilterStream) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const int id = printCompleted({queue, "", "End to end", {"QXDrumClean=true", "QXRotateSort=true"}});
  const std::string printed = output(queue);

  const std::size_t dataAt = printed.find(jobData);
  ASSERT_NE(dataAt, std::string::npos) << "job data missing or altered";
  EXPECT_TRUE(printed.starts_with(kUEL));
  EXPECT_EQ(printed.substr(dataAt + jobData.size()), "\x04" + kUEL + "@PJL EOJ\n@PJL EOJ\n" + kUEL);
  EXPECT_NE(printed.find("@PJL SET ZUBDRUMCLEANINGMODE = ON\n"), std::string::npos);

  const Command byHand = server->filterByHand(id, jobFile);
  ASSERT_EQ(byHand.argv.size(), 6u) << server->errorLog();
  ASSERT_FALSE(byHand.environment->empty()) << server->errorLog();
  EXPECT_EQ(byHand.argv[2], "root");
  EXPECT_EQ(byHand.argv[3], "End to end");
  const CommandResult direct = run(byHand);
  EXPECT_EQ(direct.status, 0);
  EXPECT_EQ(withoutReceptionTime(printed), withoutReceptionTime(direct.output));
}

TEST_F(CupsdEndToEnd, StoredValuesReachThePpdAndTheNextJobsOfTheUser) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::string password = "Pw-7731x";
  std::vector<std::string> options = adjustmentOptions();
  options.insert(options.end(), {"QXUseUserAuth=1", "QXUAUserName=acct7", "QXUAPassword=" + password});
  printCompleted({queue, "alice", "", options});
  const std::string block = "@PJL ZUBACCESSCONTROL ACCOUNT=\"acct7\" PASSWORD=\"" + password + "\" TYPE=2\n";
  EXPECT_NE(output(queue).find(block), std::string::npos) << output(queue);

  EXPECT_EQ(awaitAttribute(queue, "PosAdjalice"), expectedPosAdj());
  EXPECT_EQ(awaitAttribute(queue, "WhiteAdjalice"), "3,-2");
  const auto stored = awaitAttribute(queue, "UADataalice");
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->starts_with("v2.")) << *stored;
  // The PPD is readable by every local user: neither it nor its backup holds the secret.
  for (const std::string& file : {server->ppdPath(queue), server->ppdPath(queue) + ".O"}) {
    EXPECT_EQ(readFile(file).find(password), std::string::npos) << file;
    EXPECT_EQ(readFile(file).find("acct7"), std::string::npos) << file;
  }

  const passwd* lp = ::getpwnam("lp");
  ASSERT_NE(lp, nullptr);
  const std::string credentials = server->cacheDir() + "/Quorin/credentials";
  EXPECT_EQ(modeOf(credentials), 0700u);
  EXPECT_EQ(ownerOf(credentials), lp->pw_uid);
  EXPECT_EQ(modeOf(credentials + "/uadata.key"), 0600u);
  EXPECT_EQ(ownerOf(credentials + "/uadata.key"), lp->pw_uid);

  // The next job of alice carries her stored block without any authentication option;
  // the stored value is bound to her, not to a user whose name differs only in case.
  printCompleted({queue, "alice", "", {}});
  EXPECT_NE(output(queue).find(block), std::string::npos) << output(queue);
  for (const char* other : {"bob", "Alice"}) {
    printCompleted({queue, other, "", {}});
    EXPECT_EQ(output(queue).find(password), std::string::npos) << other;
    EXPECT_NE(output(queue).find("@PJL ZUBACCESSCONTROL ID=\""), std::string::npos) << other;
  }
}

// A value an earlier version stored in the clear serves only its user, whose next job has
// the scheduler replace it sealed: the password leaves the PPD.
TEST_F(CupsdEndToEnd, ClearStoredValueIsReplacedSealed) {
  const std::string queue = unusedQueueName();
  const std::string source = server->file(queue + "-clear.ppd");
  std::ofstream(source, std::ios::binary) << readFile(QX_EXAMPLE_PPD) << "*UADataalice: carol,pw1,0a0b,1\n";
  ASSERT_EQ(server->addQueue(queue, source), std::nullopt);

  printCompleted({queue, "ALICE", "", {}});
  EXPECT_EQ(output(queue).find("pw1"), std::string::npos);
  EXPECT_EQ(awaitAttribute(queue, "UADataalice"), "carol,pw1,0a0b,1");

  printCompleted({queue, "alice", "", {}});
  const std::string block = "@PJL ZUBACCESSCONTROL ACCOUNT=\"carol\" PASSWORD=\"pw1\" TYPE=2\n";
  EXPECT_NE(output(queue).find(block), std::string::npos) << output(queue);
  const auto stored = awaitAttribute(queue, "UADataalice", "v2.");
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->starts_with("v2.")) << *stored;
  EXPECT_EQ(readFile(server->ppdPath(queue)).find("pw1"), std::string::npos);

  printCompleted({queue, "alice", "", {}});
  EXPECT_NE(output(queue).find(block), std::string::npos) << output(queue);
}

// Under CUPS's default policy a job's user is whatever name the client claims, so any
// local account can print with alice's stored credentials. Under the "authenticated"
// operation policy a local user printing through the socket is authenticated by the
// socket's peer credentials, without a password, and can print only as themselves.
TEST_F(CupsdEndToEnd, AuthenticatedPolicyKeepsStoredCredentialsToTheirUser) {
  if (::getpwnam("nobody") == nullptr) GTEST_SKIP() << "needs the local account nobody";
  ::chmod(jobFile.c_str(), 0644);
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::string password = "Pw-alice-42";
  printCompleted({queue, "alice", "", {"QXUseUserAuth=1", "QXUAUserName=acct-a", "QXUAPassword=" + password}});
  ASSERT_TRUE(awaitAttribute(queue, "UADataalice").has_value());

  const int claimed = printCompleted({queue, "alice", "", {}, "nobody"});
  EXPECT_NE(output(queue).find(password), std::string::npos) << "the default policy let nobody print as alice";
  EXPECT_EQ(server->loggedList(claimed, "argv").at(2), "alice");

  ASSERT_EQ(run({"lpadmin", "-p", queue, "-o", "printer-op-policy=authenticated"}).status, 0);
  std::string lpOutput;
  EXPECT_EQ(server->print({queue, "alice", "", {}, "nobody"}, jobFile, lpOutput), std::nullopt);
  EXPECT_NE(lpOutput.find("Unauthorized"), std::string::npos) << lpOutput;

  // Without a name of their own choosing, nobody prints as nobody, with no password asked,
  // and can store and reuse credentials of their own.
  const int own = printCompleted({queue, "", "", {}, "nobody"});
  EXPECT_EQ(server->loggedList(own, "argv").at(2), "nobody");
  EXPECT_EQ(output(queue).find(password), std::string::npos);
  EXPECT_NE(output(queue).find("@PJL ZUBACCESSCONTROL ID=\""), std::string::npos);
  printCompleted({queue, "nobody", "", {"QXUseUserAuth=1", "QXUAUserName=acct-n", "QXUAPassword=pw-n"}, "nobody"});
  ASSERT_TRUE(awaitAttribute(queue, "UADatanobody").has_value());
  printCompleted({queue, "", "", {}, "nobody"});
  EXPECT_NE(output(queue).find("ACCOUNT=\"acct-n\" PASSWORD=\"pw-n\""), std::string::npos) << output(queue);

  // Root's claim to be alice is refused the same way.
  EXPECT_EQ(server->print({queue, "alice", "", {}}, jobFile, lpOutput), std::nullopt);
  EXPECT_NE(lpOutput.find("Unauthorized"), std::string::npos) << lpOutput;
}

// Option values and user names come from whoever submits a job. Whatever they hold,
// the PPD gains no keyword but the job user's own, stays readable, and the queue goes
// on printing.
TEST_F(CupsdEndToEnd, HostileJobsNeverAddKeywordsOrBreakThePpd) {
  struct Case {
    const char* what;
    std::string user;
    std::vector<std::string> options;
  };
  const std::vector<std::string> all = [] {
    std::vector<std::string> o = adjustmentOptions();
    o.insert(o.end(), {"QXUseUserAuth=1", "QXUAUserName=acct", "QXUAPassword=pw"});
    return o;
  }();
  const std::string longValue(300, '9');
  std::vector<std::string> longChain;
  for (const std::string& name : kChain) longChain.push_back(name + "=123456789.25");
  const std::vector<Case> cases = {
      {"blank in a value", "mallory", {"QXWhiteAdjX='1 Injected=1'", "QXWhiteAdjY=2"}},
      {"quote in a value", "mallory", {"QXWhiteAdjX=1\"2", "QXWhiteAdjY=2"}},
      {"single quote in a value", "mallory", {"QXWhiteAdjX=1'2", "QXWhiteAdjY=2"}},
      {"newline in a value", "mallory", {"QXWhiteAdjX='1\nInjected=1'", "QXWhiteAdjY=2"}},
      {"over-long value", "mallory", {"QXWhiteAdjX=" + longValue, "QXWhiteAdjY=2"}},
      {"over-long adjustment list", "mallory", longChain},
      {"hostile authentication values", "mallory",
       {"QXUseUserAuth=1", "QXUAUserName='a b\" Injected=1'", "QXUAPassword='p\"w\nInjected=2'"}},
      {"blank in the user name", "a b", all},
      {"quote in the user name", "a\"b", all},
      {"colon in the user name", "co:lon", all},
      {"slash in the user name", "a/b", all},
      {"newline in the user name", "x\nInjected", all},
      {"non-ASCII user name", "j\xC3\xBCrgen", all},
      {"user name over 34 bytes", std::string(40, 'u'), all},
      {"user name over 127 bytes", std::string(200, 'v'), all},
  };

  // Queues first: the scheduler rereads a PPD only when it is newer than its cache,
  // and a broken PPD must show in the queue, not only in the file.
  std::vector<std::string> queueOf;
  std::vector<std::set<std::string>> keywordsBefore;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    queueOf.push_back(newQueue(QX_EXAMPLE_PPD));
    keywordsBefore.push_back(ppdKeywords(server->ppdPath(queueOf.back())));
  }
  std::this_thread::sleep_for(1100ms);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string& queue = queueOf[i];
    JobStatus status;
    const int hostile = print({queue, c.user, "", c.options}, status);
    if (hostile != 0 && status.state != IPP_JSTATE_COMPLETED) server->cancelJob(hostile);

    printCompleted({queue, "", "", {}});
    EXPECT_NE(output(queue).find(jobData), std::string::npos) << "the queue no longer prints";

    const Ppd ppd(server->ppdPath(queue));
    EXPECT_NE(ppd.file, nullptr) << "libcups can no longer read the PPD";
    // The scheduler may hand the filter another name (a name with a newline becomes
    // "anonymous"); the keys are the filter's user's.
    std::string user = c.user;
    if (const auto argv = server->loggedList(hostile, "argv"); argv.size() > 2) user = argv[2];
    const std::set<std::string> own = {"PosAdj" + user, "WhiteAdj" + user, "UAData" + user};
    for (const std::string& keyword : ppdKeywords(server->ppdPath(queue)))
      EXPECT_TRUE(keywordsBefore[i].contains(keyword) || own.contains(keyword)) << "added *" << keyword;
  }
}

TEST_F(CupsdEndToEnd, SavedJobLandsInTheCacheFolder) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::string folder = server->cacheDir() + "/Quorin";
  std::set<fs::path> before;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) before.insert(entry.path());

  printCompleted({queue, "", "", {"QXFileOutput=Save"}});
  EXPECT_EQ(output(queue), kUEL) << "a saved job sends only the closing UEL";

  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (!before.contains(entry.path()) && entry.path().extension() == ".ps") saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(modeOf(saved[0].string()), 0644u);
  const std::string stream = readFile(saved[0].string());
  EXPECT_TRUE(stream.starts_with(kUEL));
  EXPECT_TRUE(stream.ends_with("\x04" + kUEL + "@PJL EOJ\n@PJL EOJ\n" + kUEL));
  EXPECT_NE(stream.find(jobData), std::string::npos);
}

// A job that is only saved and cannot be saved went nowhere: it must not end as done,
// and the filter's error must be where the admin looks.
TEST_F(CupsdEndToEnd, FailedSaveIsNotReportedAsDone) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::string folder = server->cacheDir() + "/Quorin";
  const bool existed = fs::exists(folder);
  const mode_t mode = existed ? modeOf(folder) : 0;
  if (!existed) fs::create_directory(folder);
  ::chmod(folder.c_str(), 0555);  // lp can no longer create files there

  JobStatus status;
  const int id = print({queue, "", "", {"QXFileOutput=Save"}}, status);
  if (existed)
    ::chmod(folder.c_str(), mode);
  else
    fs::remove_all(folder);
  ASSERT_NE(id, 0);
  EXPECT_NE(status.state, IPP_JSTATE_COMPLETED);
  if (status.state != IPP_JSTATE_COMPLETED) server->cancelJob(id);

  // The scheduler logs each "ERROR:" line of a job at error level without its prefix.
  std::vector<std::string> errors;
  std::istringstream lines(server->errorLog());
  const std::string marker = "[Job " + std::to_string(id) + "] ";
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("E ") && line.find(marker) != std::string::npos)
      errors.push_back(unescapeLogText(std::string_view(line).substr(line.find(marker) + marker.size())));
  ASSERT_FALSE(errors.empty()) << server->errorLog();
  EXPECT_NE(std::find(errors.begin(), errors.end(), status.message), errors.end())
      << "state message: " << status.message;
}

}  // namespace
