// What the printer gets from the application must be what it gets from a CUPS queue of
// the same PPD and jobfilter, for every kind of document and for the choices made with
// IPP attributes on one side and with the PPD's names (lp -o) on the other: same queue
// name, user and title, so that only the times of the run can differ.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PrinterAppServer.h"

namespace {

const std::string kPrinter = "Quorin";
const std::string kUser = "alice";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Document {
  std::string name;
  std::string file;
  std::string format;
};

const std::vector<Document> kDocuments = {
    {"Pdf", "pages.pdf", "application/pdf"},
    {"PostScriptDsc", "pages.ps", "application/postscript"},
    {"PostScriptNoDsc", "plain.ps", "application/postscript"},
    {"Text", "notes.txt", "text/plain"},
    {"Png", "picture.png", "image/png"},
    {"Jpeg", "photo.jpg", "image/jpeg"},
    {"PwgRaster", "page.pwg", "image/pwg-raster"},
};

// The same choices twice: as an IPP client sends them, and as lp gives them to a queue.
struct Choices {
  std::string name;
  IppAttributes ipp;
  std::vector<std::string> lp;
  int copies = 0;  // lp -n; the IPP side sends "copies" among its attributes
};

const std::vector<Choices> kChoices = {
    {"Defaults", {}, {}},
    // High quality stands for the PPD's highest resolution.
    {"ColorQualityDuplexCopies",
     {keyword("print-color-mode", "color"), keyword("qx-control", "office"), enumeration("print-quality", 5),
      keyword("sides", "two-sided-long-edge"), integer("copies", 2)},
     {"print-color-mode=color", "QXControl=Office", "print-quality=5", "QXResolution=1200dpi",
      "sides=two-sided-long-edge"},
     2},
    // Monochrome stands for the PPD's grey choice; pstops reads orientation as a number.
    {"GreyTwoUpLandscape",
     {keyword("print-color-mode", "monochrome"), integer("number-up", 2), enumeration("orientation-requested", 4)},
     {"print-color-mode=monochrome", "QXControl=Gray", "number-up=2", "orientation-requested=4"}},
    {"CalibrationProfilesShortEdgeFourUp",
     {keyword("qx-control", "graph"), keyword("qx-tone", "curve-1"), keyword("qx-rgb-profile", "adobe-rgb"),
      keyword("qx-cmyk-input-profile", "coated-fogra-39"), keyword("sides", "two-sided-short-edge"),
      integer("number-up", 4)},
     {"QXControl=Graph", "QXTone=Curve1", "QXRGBProfile=AdobeRGB", "QXCMYKInputProfile=CoatedFOGRA39",
      "sides=two-sided-short-edge", "number-up=4"}},
};

void PrintTo(const Document& document, std::ostream* out) { *out << document.name; }
void PrintTo(const Choices& choices, std::ostream* out) { *out << choices.name; }

// Where two streams first part, with the lines there; empty when they are the same.
std::string firstDifference(const std::string& app, const std::string& queue) {
  if (app == queue) return "";
  std::istringstream a(app), q(queue);
  std::string lineA, lineQ;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreQ = static_cast<bool>(std::getline(q, lineQ));
    if (!moreA && !moreQ) return "the streams differ only in their last line ending";
    if (!moreA || !moreQ || lineA != lineQ)
      return "line " + std::to_string(line) + "\n  application: " + (moreA ? lineA.substr(0, 300) : "(ended)") +
             "\n  cupsd queue: " + (moreQ ? lineQ.substr(0, 300) : "(ended)") + "\n  sizes " +
             std::to_string(app.size()) + " and " + std::to_string(queue.size());
  }
}

class ByteIdentity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skipReason = "the application and cupsd run their filters as lp and need root";
      return;
    }
    cupsd = PrivateCupsd::start(QX_JOBFILTER, startError);
    if (!cupsd) return;
    if (const auto failed = cupsd->addQueue(kPrinter, QX_EXAMPLE_PPD)) {
      startError = *failed;
      return;
    }
    documents = cupsd->file("documents");
    std::filesystem::create_directories(documents);
    startError = makeDocuments(documents);
    if (!startError.empty()) return;
    app = PrinterAppServer::start({}, startError);
    if (app) app->addPrinter(kPrinter, startError);
  }

  static void TearDownTestSuite() {
    if (app) {
      std::string why;
      EXPECT_TRUE(app->shutdown(why)) << why;
    }
    app.reset();
    cupsd.reset();
  }

  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    ASSERT_TRUE(app && cupsd && startError.empty()) << startError;
    // A case that brought the server down has failed; the next ones get it back, and
    // its fault is still reported when the server is shut down at the end.
    if (!app->running()) {
      std::string why;
      ASSERT_TRUE(app->restart(why)) << why;
    }
  }

  // The device's stream for the job sent over IPP; empty, with a failure, when it did not print.
  static std::string printWithApp(const std::string& jobName, const Document& document, const IppAttributes& ipp) {
    const IppAnswer answer =
        app->printJob(kPrinter, kUser, jobName, documents + "/" + document.file, document.format, ipp);
    if (answer.status != IPP_STATUS_OK) {
      ADD_FAILURE() << "Print-Job refused: " << ippErrorString(answer.status) << ": " << answer.message;
      return "";
    }
    const JobEnd end = app->waitForJob(kPrinter, answer.jobId);
    if (end.state != IPP_JSTATE_COMPLETED) {
      ADD_FAILURE() << "application job " << answer.jobId << " ended in state " << end.state << ": " << end.message;
      return "";
    }
    return app->deviceOutput(kPrinter, jobName).value_or("");
  }

  // The queue's stream for the job sent with lp; empty, with a failure, when it did not print.
  static std::string printWithQueue(const std::string& jobName, const Document& document,
                                    const std::vector<std::string>& options, int copies, int& jobId) {
    Job job{kPrinter, kUser, jobName, options};
    job.copies = copies;
    std::string lpOutput;
    const auto id = cupsd->print(job, documents + "/" + document.file, lpOutput);
    if (!id) {
      ADD_FAILURE() << "lp refused the job: " << lpOutput;
      return "";
    }
    jobId = *id;
    const JobStatus status = cupsd->waitForJob(*id);
    if (status.state != IPP_JSTATE_COMPLETED) {
      ADD_FAILURE() << "queue job " << *id << " ended in state " << status.state << ": " << status.message;
      return "";
    }
    return readFile(cupsd->outputPath(kPrinter));
  }

  // The options each side gave the filters, to tell why two streams differ.
  static std::string optionsGiven(const std::string& jobName, int queueJobId) {
    std::string given;
    std::istringstream lines(app->log());
    for (std::string line; std::getline(lines, line);)
      if (line.find("Options for the filters:") != std::string::npos) given = line;
    const auto argv = cupsd->loggedList(queueJobId, "argv");
    return "job " + jobName + "\n  application: " + given +
           "\n  cupsd queue: " + (argv.size() > 5 ? argv[5] : "(not logged)");
  }

  static inline std::unique_ptr<PrivateCupsd> cupsd;
  static inline std::unique_ptr<PrinterAppServer> app;
  static inline std::string documents;
  static inline std::string skipReason;
  static inline std::string startError;
};

class ByteIdentityCase : public ByteIdentity,
                         public ::testing::WithParamInterface<std::tuple<Document, Choices>> {};

TEST_P(ByteIdentityCase, PrinterGetsWhatTheQueueGives) {
  const auto& [document, choices] = GetParam();
  const std::string jobName = "identity-" + document.name + "-" + choices.name;
  const std::string fromApp = printWithApp(jobName, document, choices.ipp);
  int queueJobId = 0;
  const std::string fromQueue = printWithQueue(jobName, document, choices.lp, choices.copies, queueJobId);
  ASSERT_FALSE(fromApp.empty());
  ASSERT_FALSE(fromQueue.empty());
  EXPECT_EQ(firstDifference(withoutRunTimes(fromApp), withoutRunTimes(fromQueue)), "")
      << optionsGiven(jobName, queueJobId);
}

INSTANTIATE_TEST_SUITE_P(DocumentsAndChoices, ByteIdentityCase,
                         ::testing::Combine(::testing::ValuesIn(kDocuments), ::testing::ValuesIn(kChoices)),
                         [](const auto& test) {
                           return std::get<0>(test.param).name + "_" + std::get<1>(test.param).name;
                         });

// The comparison sees a real difference: landscape, or a colour mode, chosen on one side
// only. Landscape sent as a keyword is refused rather than printed as portrait.
TEST_F(ByteIdentity, ComparisonSeesAChoiceMadeOnOneSideOnly) {
  const Document& pdf = kDocuments.front();
  const std::vector<Choices> differing = {
      {"LandscapeOnOneSideOnly", {enumeration("orientation-requested", 4)}, {}},
      {"ColourModeOnOneSideOnly", {keyword("qx-control", "graph")}, {}},
  };
  for (const Choices& choices : differing) {
    SCOPED_TRACE(choices.name);
    const std::string jobName = "guard-" + choices.name;
    const std::string fromApp = printWithApp(jobName, pdf, choices.ipp);
    int queueJobId = 0;
    const std::string fromQueue = printWithQueue(jobName, pdf, choices.lp, 0, queueJobId);
    ASSERT_FALSE(fromApp.empty());
    ASSERT_FALSE(fromQueue.empty());
    EXPECT_NE(firstDifference(withoutRunTimes(fromApp), withoutRunTimes(fromQueue)), "");
  }
  const IppAnswer keywordTyped = app->printJob(kPrinter, kUser, "guard-LandscapeAsKeyword", documents + "/pages.pdf",
                                               pdf.format, {keyword("orientation-requested", "landscape")});
  EXPECT_EQ(keywordTyped.status, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES) << keywordTyped.message;
  EXPECT_FALSE(app->deviceOutput(kPrinter, "guard-LandscapeAsKeyword").has_value());
}

}  // namespace
