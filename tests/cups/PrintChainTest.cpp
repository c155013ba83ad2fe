// Documents of every kind a Linux program prints, sent with lp to a private cupsd whose
// queue runs CUPS's own filters (pstops; pdftopdf and pdftops; texttopdf, imagetopdf and
// bannertopdf before them) in front of jobfilter, with settings chosen for the job,
// saved as the user's defaults or as the printer's. What the printer gets must be the job
// as jobfilter wraps it, around a prepared document that carries the setup code of every
// chosen choice, the copies and the pages.

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "PrivateCupsdSuite.h"
#include "web/queue/QueueDefaults.h"

using namespace std::chrono_literals;
using cupsqueue::OptionValue;

namespace {

const std::string kUEL = "\x1B%-12345X";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The job's time of reception is the one part of the header that differs between runs.
std::string withoutReceptionTime(std::string stream) {
  const std::string key = "ReceptionTime=";
  const std::size_t at = stream.find(key);
  if (at != std::string::npos) stream.erase(at + key.size(), stream.find('"', at) - at - key.size());
  return stream;
}

// The copies the prepared document asks the printer for.
int copiesOf(const std::string& document) {
  const std::string feature = "%RBIBeginNonPPDFeature: *NumCopies ";
  const std::size_t at = document.find(feature);
  return at == std::string::npos ? 1 : std::stoi(document.substr(at + feature.size()));
}

// Two pages that tell which is which, with and without the comments that let CUPS see them.
const std::string kTwoPagesDsc =
    "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\n"
    "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page one) show showpage\n"
    "%%Page: 2 2\n/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page two) show showpage\n%%EOF\n";
const std::string kTwoPagesNoDsc =
    "/Helvetica findfont 24 scalefont setfont 72 720 moveto (First) show showpage\n"
    "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Second) show showpage\n";

enum class Saved { Nowhere, UserDefaults, PrinterDefaults };

struct Choice {
  std::string option;
  std::string choice;
};

struct ChainCase {
  std::string name;
  std::string document;  // one of the suite's documents
  std::vector<std::string> jobOptions = {};
  int requestedCopies = 0;  // lp -n
  Saved saved = Saved::Nowhere;
  std::vector<OptionValue> savedChoices = {};
  std::vector<Choice> expected = {};  // each must reach the printer as its setup code
  int pages = 0;                 // pages in the prepared document
  int copies = 1;
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class PrintChain : public PrivateCupsdSuite<PrintChain> {
 protected:
  static void SetUpTestSuite() {
    if (!startScheduler(QX_JOBFILTER, Home::Private)) return;
    documentsError = makeDocuments();
  }

  void SetUp() override {
    PrivateCupsdSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(documentsError, "");
  }

  // The documents, made the way applications and users make them; what went wrong, if anything.
  static std::string makeDocuments() {
    std::ofstream(document("pages.ps"), std::ios::binary) << kTwoPagesDsc;
    std::ofstream(document("plain.ps"), std::ios::binary) << kTwoPagesNoDsc;
    std::ofstream(document("notes.txt"), std::ios::binary) << "Notes\n\nA plain text file, one page.\n";
    for (const auto& [device, file] : std::map<std::string, std::string>{{"pdfwrite", "pages.pdf"},
                                                                         {"png16m", "picture.png"}}) {
      const CommandResult made = run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-r30", "-dLastPage=" +
                                          std::string(device == "png16m" ? "1" : "2"),
                                      "-sDEVICE=" + device, "-o", document(file), document("pages.ps")});
      if (made.status != 0) return "Ghostscript could not make " + file + ": " + made.output;
    }
    return "";
  }

  static std::string document(const std::string& name) {
    return name == "testprint" ? std::string(QX_CUPS_DATADIR) + "/data/testprint" : server->file(name);
  }

  // The document between the header and the trailer of the printed stream. Both must be
  // exactly those jobfilter writes when started by hand as the scheduler started it.
  static std::optional<std::string> wrappedDocument(int jobId, const std::string& printed) {
    const std::string marker = "\n--- the job data ---\n%%EOF\n";
    const std::string markerFile = server->file("marker");
    std::ofstream(markerFile, std::ios::binary) << marker;
    const CommandResult byHand = run(server->filterByHand(jobId, markerFile));
    EXPECT_EQ(byHand.status, 0) << byHand.output;
    const std::string expected = withoutReceptionTime(byHand.output);
    const std::size_t at = expected.find(marker);
    if (at == std::string::npos) {
      ADD_FAILURE() << "jobfilter by hand wrote no job data: " << byHand.output;
      return std::nullopt;
    }
    const std::string header = expected.substr(0, at);
    const std::string trailer = expected.substr(at + marker.size());
    const std::string stream = withoutReceptionTime(printed);
    EXPECT_TRUE(header.starts_with(kUEL));
    if (stream.size() < header.size() + trailer.size()) {
      ADD_FAILURE() << "the printed stream is shorter than jobfilter's header and trailer: " << stream;
      return std::nullopt;
    }
    EXPECT_EQ(stream.substr(0, header.size()), header);
    EXPECT_EQ(stream.substr(stream.size() - trailer.size()), trailer);
    return stream.substr(header.size(), stream.size() - header.size() - trailer.size());
  }

  // Prints and waits for the job to complete; the printed stream, empty when it did not.
  static std::string printCompleted(const Job& job, const std::string& file, int& jobId) {
    std::string lpOutput;
    const auto id = server->print(job, file, lpOutput);
    if (!id) {
      ADD_FAILURE() << "lp refused the job: " << lpOutput;
      return "";
    }
    jobId = *id;
    const JobStatus status = server->waitForJob(*id);
    if (status.state != IPP_JSTATE_COMPLETED) {
      ADD_FAILURE() << "job " << *id << " ended in state " << status.state << ": " << status.reasons << " / "
                    << status.message << "\n"
                    << server->errorLog();
      return "";
    }
    return readFile(server->outputPath(job.queue));
  }

  static inline std::string documentsError;
};

class PrintChainCase : public PrintChain, public ::testing::WithParamInterface<ChainCase> {};

// The choice's setup code is in the document once, no other choice of the option is,
// and the code of the PPD's default choice it replaced is nowhere.
void expectSetupCode(const std::string& document, ppd_file_t* ppd, const Choice& wanted) {
  SCOPED_TRACE(wanted.option + "=" + wanted.choice);
  ppd_option_t* option = ppdFindOption(ppd, wanted.option.c_str());
  ASSERT_NE(option, nullptr);
  const ppd_choice_t* choice = ppdFindChoice(option, wanted.choice.c_str());
  ASSERT_NE(choice, nullptr);
  const std::string feature = "%%BeginFeature: *" + wanted.option + " ";
  EXPECT_EQ(count(document, feature), 1u);
  EXPECT_EQ(count(document, feature + wanted.choice + "\n" + choice->code + "\n%%EndFeature\n"), 1u);
  const ppd_choice_t* replaced = ppdFindChoice(option, option->defchoice);
  ASSERT_NE(replaced, nullptr);
  const std::string replacedCode = replaced->code;
  if (replaced != choice && !replacedCode.empty() && std::string(choice->code).find(replacedCode) == std::string::npos) {
    EXPECT_EQ(count(document, replacedCode), 0u) << "the default's code is still there: " << replacedCode;
  }
}

TEST_P(PrintChainCase, ReachesThePrinterPreparedAndWrapped) {
  const ChainCase& c = GetParam();
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  std::string error;
  if (c.saved == Saved::UserDefaults) {
    ASSERT_TRUE(cupsqueue::saveUserDefaults(queue, c.savedChoices, &error)) << error;
  } else if (c.saved == Saved::PrinterDefaults) {
    ASSERT_TRUE(cupsqueue::savePrinterDefaults(queue, c.savedChoices, &error)) << error;
  }

  Job job{queue, "", c.name, c.jobOptions};
  job.copies = c.requestedCopies;
  int id = 0;
  const std::string printed = printCompleted(job, document(c.document), id);
  ASSERT_FALSE(printed.empty());
  const auto prepared = wrappedDocument(id, printed);
  ASSERT_TRUE(prepared.has_value());

  // CUPS's PostScript stage made it: conforming PostScript with the options' setup code.
  EXPECT_TRUE(prepared->starts_with("%!PS-Adobe-3.0\n")) << prepared->substr(0, 200);
  const std::unique_ptr<ppd_file_t, decltype(&ppdClose)> ppd(ppdOpenFile(QX_EXAMPLE_PPD), &ppdClose);
  ASSERT_NE(ppd, nullptr);
  for (const Choice& choice : c.expected) expectSetupCode(*prepared, ppd.get(), choice);
  EXPECT_EQ(count(*prepared, "\n%%Page: "), static_cast<std::size_t>(c.pages));
  EXPECT_EQ(copiesOf(*prepared), c.copies);
}

const std::vector<ChainCase> kCases = {
    // Documents, each with a setting of its own.
    {.name = "PostScriptOfficeColor", .document = "pages.ps", .jobOptions = {"QXControl=Office"},
     .expected = {{"QXControl", "Office"}}, .pages = 2},
    {.name = "PdfGraphicProTwoCopies", .document = "pages.pdf", .jobOptions = {"QXControl=Graph"},
     .requestedCopies = 2, .expected = {{"QXControl", "Graph"}}, .pages = 2, .copies = 2},
    {.name = "TextGrayscale", .document = "notes.txt", .jobOptions = {"QXControl=Gray"},
     .expected = {{"QXControl", "Gray"}}, .pages = 1},
    {.name = "ImageCalibrationCurve", .document = "picture.png", .jobOptions = {"QXTone=Curve2"},
     .expected = {{"QXTone", "Curve2"}}, .pages = 1},
    {.name = "TestPagePrintQuality", .document = "testprint", .jobOptions = {"QXResolution=1200dpi"},
     .expected = {{"QXResolution", "1200dpi"}}, .pages = 1},
    // Without its comments CUPS cannot see the pages: the document is one page to it.
    {.name = "PostScriptWithoutCommentsPageSizeAndTray", .document = "plain.ps",
     .jobOptions = {"PageSize=Letter", "InputSlot=Tray2"},
     .expected = {{"PageSize", "Letter"}, {"InputSlot", "Tray2"}}, .pages = 1},
    {.name = "TextMediaAndCopies", .document = "notes.txt", .jobOptions = {"media=Letter"}, .requestedCopies = 3,
     .expected = {{"PageSize", "Letter"}}, .pages = 1, .copies = 3},
    // Duplex, as the PPD's option and as IPP's sides, on two pages; one page is printed simplex.
    {.name = "PdfDuplexOption", .document = "pages.pdf", .jobOptions = {"Duplex=DuplexNoTumble"},
     .expected = {{"Duplex", "DuplexNoTumble"}}, .pages = 2},
    {.name = "PostScriptSidesShortEdge", .document = "pages.ps", .jobOptions = {"sides=two-sided-short-edge"},
     .expected = {{"Duplex", "DuplexTumble"}}, .pages = 2},
    {.name = "PdfSidesLongEdge", .document = "pages.pdf", .jobOptions = {"sides=two-sided-long-edge"},
     .expected = {{"Duplex", "DuplexNoTumble"}}, .pages = 2},
    {.name = "OnePageDuplexIsSimplex", .document = "notes.txt", .jobOptions = {"Duplex=DuplexNoTumble"},
     .expected = {{"Duplex", "None"}}, .pages = 1},
    // Layout done by CUPS.
    {.name = "PostScriptTwoUp", .document = "pages.ps", .jobOptions = {"number-up=2"}, .pages = 1},
    {.name = "PdfTwoUpThreeCopies", .document = "pages.pdf", .jobOptions = {"number-up=2"}, .requestedCopies = 3,
     .pages = 1, .copies = 3},
    {.name = "PostScriptPageRange", .document = "pages.ps", .jobOptions = {"page-ranges=2"}, .pages = 1},
    {.name = "PdfPageRange", .document = "pages.pdf", .jobOptions = {"page-ranges=2"}, .pages = 1},
    // Settings saved as the user's defaults (lpoptions) and as the printer's (its PPD).
    {.name = "PdfWithUserDefaults", .document = "pages.pdf", .saved = Saved::UserDefaults,
     .savedChoices = {{"QXControl", "Graph"}, {"QXResolution", "1200dpi"}, {"Duplex", "DuplexTumble"}},
     .expected = {{"QXControl", "Graph"}, {"QXResolution", "1200dpi"}, {"Duplex", "DuplexTumble"}}, .pages = 2},
    {.name = "TextWithUserDefaults", .document = "notes.txt", .saved = Saved::UserDefaults,
     .savedChoices = {{"QXTone", "Curve1"}, {"QXControl", "Office"}},
     .expected = {{"QXTone", "Curve1"}, {"QXControl", "Office"}}, .pages = 1},
    {.name = "PdfWithPrinterDefaults", .document = "pages.pdf", .saved = Saved::PrinterDefaults,
     .savedChoices = {{"QXControl", "Graph"}, {"InputSlot", "Bypass"}},
     .expected = {{"QXControl", "Graph"}, {"InputSlot", "Bypass"}}, .pages = 2},
    {.name = "PostScriptWithPrinterDefaults", .document = "pages.ps", .saved = Saved::PrinterDefaults,
     .savedChoices = {{"QXResolution", "GRADATION"}, {"Duplex", "DuplexNoTumble"}},
     .expected = {{"QXResolution", "GRADATION"}, {"Duplex", "DuplexNoTumble"}}, .pages = 2},
    // The job's own choice wins over saved ones.
    {.name = "JobOptionOverUserDefault", .document = "pages.pdf", .jobOptions = {"QXControl=Gray"},
     .saved = Saved::UserDefaults, .savedChoices = {{"QXControl", "Graph"}},
     .expected = {{"QXControl", "Gray"}}, .pages = 2},
    {.name = "JobOptionOverPrinterDefault", .document = "pages.ps", .jobOptions = {"QXResolution=600dpi"},
     .saved = Saved::PrinterDefaults, .savedChoices = {{"QXResolution", "1200dpi"}},
     .expected = {{"QXResolution", "600dpi"}}, .pages = 2},
};

INSTANTIATE_TEST_SUITE_P(Documents, PrintChainCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChainCase>& test) { return test.param.name; });

// User authentication and secure printing are jobfilter's own, whatever the document: a
// PDF job stores the user's credentials and the user's next PDF job reuses them.
TEST_F(PrintChain, UserAuthenticationAndSecurePrintOnPdfJobs) {
  const std::string queue = newQueue(QX_EXAMPLE_PPD);
  const std::vector<std::string> secure = {"com.corvalt.print.SecurePrint.Type=Secure",
                                           "com.corvalt.print.SecurePrint.Name=Payroll",
                                           "com.corvalt.print.SecurePrint.Password=4711"};
  const std::string account = "@PJL ZUBACCESSCONTROL ACCOUNT=\"acct7\" PASSWORD=\"Pw-7731x\" TYPE=2\n";
  const std::string securePrint = "@PJL ZUBSECURE PASSWORD=4711\n@PJL JOB NAME=\"Payroll\"\n";

  std::vector<std::string> first = secure;
  first.insert(first.end(), {"QXUseUserAuth=1", "QXUAUserName=acct7", "QXUAPassword=Pw-7731x"});
  for (const auto& options : {first, secure}) {
    SCOPED_TRACE(options.size() == secure.size() ? "stored credentials" : "credentials in the job");
    int id = 0;
    const std::string printed = printCompleted({queue, "alice", "Payroll", options}, document("pages.pdf"), id);
    ASSERT_FALSE(printed.empty());
    const auto prepared = wrappedDocument(id, printed);
    ASSERT_TRUE(prepared.has_value());
    const std::size_t postScript = printed.find("@PJL ENTER LANGUAGE=POSTSCRIPT\n");
    ASSERT_NE(postScript, std::string::npos);
    EXPECT_LT(printed.find(account), postScript) << printed.substr(0, postScript);
    EXPECT_LT(printed.find(securePrint), postScript) << printed.substr(0, postScript);
    EXPECT_EQ(count(*prepared, "\n%%Page: "), 2u);

    // The scheduler stores the credentials in the queue's PPD once the job has ended.
    for (auto waited = 0ms; waited < 5s && readFile(server->ppdPath(queue)).find("*UADataalice: v2.") ==
                                               std::string::npos;
         waited += 50ms)
      std::this_thread::sleep_for(50ms);
    EXPECT_NE(readFile(server->ppdPath(queue)).find("*UADataalice: v2."), std::string::npos);
  }
}

// A stage before jobfilter that stops early, whether it exits 0 or is killed, leaves a
// document without its end; the scheduler would call such a job complete, so jobfilter
// fails it.
TEST_F(PrintChain, ADocumentCutBeforeJobfilterFailsTheJob) {
  const std::map<std::string, std::string> stages = {
      {"qxcut-exits", "#!/bin/sh\nhead -c 2000\nexit 0\n"},
      {"qxcut-killed", "#!/bin/sh\nhead -c 2000\nkill -KILL $$\n"}};
  for (const auto& [stage, script] : stages) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(server->installFilter(stage, script));
    const std::string ppd = server->file(stage + ".ppd");
    std::ofstream(ppd, std::ios::binary)
        << readFile(QX_EXAMPLE_PPD) << "*cupsPreFilter: \"application/vnd.cups-postscript 0 " << stage << "\"\n";
    const std::string queue = newQueue(ppd);
    std::string lpOutput;
    const auto id = server->print({queue, "", "Cut", {}}, document("pages.pdf"), lpOutput);
    ASSERT_TRUE(id.has_value()) << lpOutput;
    const JobStatus status = server->waitForJob(*id);
    EXPECT_NE(status.state, IPP_JSTATE_COMPLETED) << status.reasons << " / " << status.message;
    const std::string log = server->errorLog();
    EXPECT_NE(log.find("[Job " + std::to_string(*id) + "] The document ends without "), std::string::npos)
        << log;
  }
}

}  // namespace
