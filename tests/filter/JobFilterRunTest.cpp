// The built jobfilter started as the scheduler starts it; whole job streams compared byte for byte.
#include "FilterTestSupport.h"
#include "JobFilterFixture.h"
#include "filter/UADataSeal.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Expected accounting values; the defaults are those of a job for alice on queue "office" titled
// "Report" with no prefs entry: account 0 and the login name as user ID.
struct Accounting {
  std::string user = "alice";
  std::string port = "office";
  std::string document = "Report";
  std::string nup = "1";
  std::string application;
  std::string accountId = "0";
  std::string userId = "alice";
  bool userAuth = false;
};

// Builds the expected accounting part: seven ZUBAUXJOBINFO lines, then one ZUBJOBACCOUNTJOB line;
// ReceptionTime is written as "T" because tests compare against output passed through
// withoutReceptionTime.
std::string accountingLines(const Accounting& a) {
  std::string lines = "@PJL ZUBAUXJOBINFO DATA=\"ComputerName=" + expectedComputerName() + "\"\n" +
                      "@PJL ZUBAUXJOBINFO DATA=\"UserName=" + a.user + "\"\n" +
                      "@PJL ZUBAUXJOBINFO DATA=\"PortName=" + a.port + "\"\n" +
                      "@PJL ZUBAUXJOBINFO DATA=\"ReceptionTime=T\"\n" +
                      "@PJL ZUBAUXJOBINFO DATA=\"DocumentName=" + a.document + "\"\n" +
                      "@PJL ZUBAUXJOBINFO DATA=\"MultiPage=" + a.nup + "\"\n" +
                      "@PJL ZUBAUXJOBINFO DATA=\"ApplicationName=" + a.application + "\"\n";
  // With user authentication the JOBACCOUNTID parameter is left out and the line goes straight to
  // USERID.
  lines += a.userAuth ? "@PJL ZUBJOBACCOUNTJOB USERID=\""
                      : "@PJL ZUBJOBACCOUNTJOB JOBACCOUNTID=" + a.accountId + " USERID=\"";
  // The document name appears twice: in DocumentName above and here as JOBNAME.
  return lines + a.userId + "\" JOBNAME=\"" + a.document + "\"\n";
}

// Builds the expected PostScript setup block; dictionaryLines sit between the N-up entry and
// setpagedevice, so adjustment and colour values can be checked in place.
std::string setupBlock(const std::string& dictionaryLines = "", int orientation = 0, const std::string& nup = "1") {
  return "@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS-Adobe-3.0\n[{\nglobaldict /QX@Orientation " +
         std::to_string(orientation) + " put\nglobaldict /QX@NupNumber " + nup + " put\n" + dictionaryLines +
         "<</ProcessColorModel /DeviceCMYK>> setpagedevice \n} stopped cleartomark\n";
}

// Ctrl-D (0x04) ends the PostScript part, then a UEL, one "@PJL EOJ" per job opened, and a closing
// UEL; streams with a user-authentication block open two jobs and so need two.
std::string trailer(int eojCount = 1) {
  std::string t = "\x04" + kUel;
  for (int i = 0; i < eojCount; ++i) t += "@PJL EOJ\n";
  return t + kUel;
}

// The stream of a job with no special options: spool line, job name, accounting, block.
std::string plainStream(const Accounting& a = {}, const std::string& dictionaryLines = "",
                        const std::string& jobLines = "@PJL\n@PJL JOB NAME=\"Report\"\n") {
  // The whole expected stream of a plain job; tests that change only one part pass their own
  // accounting, dictionary or job lines.
  return kUel + jobLines + accountingLines(a) + setupBlock(dictionaryLines) + kData + trailer();
}

TEST_F(JobFilterRun, PlainJobFromStandardInputOrFile) {
  const auto fromStdin = runJob("");
  EXPECT_EQ(fromStdin.status, 0);
  EXPECT_EQ(fromStdin.err, "");
  EXPECT_EQ(withoutReceptionTime(fromStdin.out), plainStream());

  const auto file = work.write("job.ps", kData);
  // The job file is the seventh argument and standard input is empty, so the stream can come only
  // from the file.
  const auto fromFile = run({"office", "7", "alice", "Report", "1", "", file.string()}, fixture("plain.ppd"), "");
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(withoutReceptionTime(fromFile.out), plainStream());
}

// The shapes the scheduler runs a filter in; each sees the job data its own way.
struct Shape {
  const char* name;
  // True when the spool file is passed as the seventh argument rather than fed on standard input.
  bool spoolFileArgument;
  // True when standard input is a pipe fed by a thread, false when it is a file.
  bool inputThroughPipe;
  const char* options;
};
// Two of the five shapes also save a copy, which is why the tests below expect saved files in
// multiples of two.
const Shape kShapes[] = {{"spool file to a pipe", true, false, ""},
                         {"spool file to a pipe with a saved copy", true, false, "QXFileOutput=PrintSave"},
                         {"standard input file to a pipe", false, false, ""},
                         {"pipe to pipe", false, true, ""},
                         {"pipe to pipe with a saved copy", false, true, "QXFileOutput=PrintSave"}};

// The shapes the scheduler runs a filter in: the spool file or a pipe in, a pipe out; the
// job data, every byte value in blocks of odd sizes, must arrive unchanged. A document cut
// before jobfilter (no "%%EOF" at its end) still arrives and is ended, but fails the job and
// keeps no saved copy.
TEST_F(JobFilterRun, JobDataArrivesByteForByteInEveryShape) {
  // 3 MiB plus 12345 bytes, a size that falls on no power-of-two block boundary.
  std::string cut(3 * (1 << 20) + 12345, '\0');
  // Byte i is (7i + i / 65536) mod 256; since 7 and 256 share no factor, each 256 bytes hold every
  // value, and the extra term shifts the pattern every 64 KiB, so a misplaced block shows: i =
  // 65536 gives (458752 + 1) mod 256 = 1.
  for (std::size_t i = 0; i < cut.size(); ++i) cut[i] = static_cast<char>((i * 7 + i / 65536) % 256);
  // The finished document ends as the PostScript stage ends it: "%%EOF", a line end and a Ctrl-D.
  const std::string finished = cut + "\n%%EOF\n\x04";
  const std::string stream = plainStream();
  const std::size_t dataAt = stream.find(kData);
  // dataAt is where kData starts in the expected stream and trailerSize counts the bytes after it,
  // which are the trailer alone.
  const std::size_t trailerSize = stream.size() - dataAt - kData.size();
  for (const bool isCut : {false, true}) {
    const std::string& data = isCut ? cut : finished;
    const auto spoolFile = work.write("spool.ps", data);
    for (const auto& shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + (isCut ? ", cut" : ", finished"));
      std::vector<std::string> args = {"office", "7", "alice", "Report", "1", shape.options};
      if (shape.spoolFileArgument) args.push_back(spoolFile.string());
      FilterInvocation call = invocation(args, fixture("plain.ppd"), data);
      call.inputThroughPipe = shape.inputThroughPipe;
      call.stdoutThroughPipe = true;
      // FilterProcess is built directly here, so the invocation stays alive until finish() has
      // joined the thread that feeds the input pipe.
      FilterProcess process(call, work.path());
      const auto result = process.finish();
      EXPECT_EQ(result.status, isCut ? 1 : 0) << result.err;
      EXPECT_EQ(result.err.find("ERROR: The document ends without \"%%EOF\"") != std::string::npos, isCut)
          << result.err;
      ASSERT_GE(result.out.size(), data.size() + trailerSize);
      // The data is located from the end because the header before it can differ in length once
      // the reception time is in it.
      const std::size_t outDataAt = result.out.size() - data.size() - trailerSize;
      EXPECT_EQ(withoutReceptionTime(result.out.substr(0, outDataAt)), stream.substr(0, dataAt));
      // compare() is used because a failed EXPECT_EQ would print megabytes of binary data.
      EXPECT_TRUE(result.out.compare(outDataAt, data.size(), data) == 0);
      EXPECT_EQ(result.out.substr(outDataAt + data.size()), stream.substr(dataAt + kData.size()));
    }
    // The cut jobs add no saved file to the finished jobs' two.
    ASSERT_EQ(savedFiles().size(), 2u);
  }
  for (const auto& file : savedFiles()) {
    const std::string saved = readWholeFile(file);
    ASSERT_GE(saved.size(), finished.size() + trailerSize);
    // Each saved copy must end with the whole finished document followed by the trailer.
    EXPECT_TRUE(saved.compare(saved.size() - finished.size() - trailerSize, finished.size(), finished) == 0);
  }
}

// What may follow "%%EOF" has no length limit, and a universal exit does not end the
// checking: a document cut in a later PJL part fails. The ends come after a long page, so
// that they arrive in a later read, stretch or block than the page's start.
TEST_F(JobFilterRun, DocumentEndsAfterLongOrSeveralPjlParts) {
  // A 3 MiB page makes the document's end arrive in a later read than its start.
  const std::string page = "%!PS-Adobe-3.0\n" + std::string(3 * (1 << 20), 'x') + "\nshowpage\n";
  std::string longJclEnd = kUel + "@PJL\n@PJL RDYMSG DISPLAY = \"\"\n";
  // Two hundred SET lines with CRLF endings make a JCL end far longer than any single line.
  for (int i = 0; i < 200; ++i) longJclEnd += "@PJL SET JOBATTR=\"@LINE" + std::to_string(i) + " = some value\"\r\n";
  longJclEnd += "@PJL EOJ\n" + kUel;
  const std::string secondPart = kUel + "@PJL JOB\n@PJL ENTER LANGUAGE=POSTSCRIPT\n" + page;
  // One ending of the document, and whether the filter must fail it as cut.
  const struct {
    const char* name;
    std::string data;
    bool cut;
  } ends[] = {
      {"many line ends", page + "%%EOF" + std::string(200000, '\n'), false},
      {"a long JCL end", page + "%%EOF\n\x04" + longJclEnd, false},
      {"a second PJL part, whole", page + "%%EOF\n" + secondPart + "%%EOF\n" + longJclEnd, false},
      {"a second PJL part, cut", page + "%%EOF\n" + secondPart, true},
      {"a second PJL part, cut before its document", page + "%%EOF\n" + kUel + "@PJL ENTER LANGUAGE=POSTSCRIPT\n", true},
  };
  for (const auto& end : ends) {
    const auto spoolFile = work.write("spool.ps", end.data);
    for (const auto& shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + ", " + end.name);
      std::vector<std::string> args = {"office", "7", "alice", "Report", "1", shape.options};
      if (shape.spoolFileArgument) args.push_back(spoolFile.string());
      FilterInvocation call = invocation(args, fixture("plain.ppd"), end.data);
      call.inputThroughPipe = shape.inputThroughPipe;
      call.stdoutThroughPipe = true;
      FilterProcess process(call, work.path());
      const auto result = process.finish();
      EXPECT_EQ(result.status, end.cut ? 1 : 0) << result.err;
      EXPECT_EQ(result.err.find("ERROR: The document ends without \"%%EOF\"") != std::string::npos, end.cut)
          << result.err;
      // Even a cut document reaches the printer side unchanged.
      EXPECT_NE(result.out.find(end.data), std::string::npos);
    }
  }
  // Only the whole documents' saved copies are kept.
  EXPECT_EQ(savedFiles().size(), 3u * 2u);
}

TEST_F(JobFilterRun, CommandLineAndInputFailures) {
  const auto missing = run({"office", "7", "alice", "Report", "1", "", "/nonexistent/job.ps"});
  // A missing print file gives status 255 with nothing sent to the printer.
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "ERROR: unable to open print file - : No such file or directory\n");

  // Only five arguments, one short of the minimum the usage line names.
  const auto tooFew = run({"office", "7", "alice", "Report", "1"});
  EXPECT_EQ(tooFew.status, 1);
  EXPECT_EQ(tooFew.out, "");
  EXPECT_EQ(tooFew.err, "Usage: jobfilter job-id user title copies options [file]\n");
}

TEST_F(JobFilterRun, MissingOrBrokenPPDStillPrintsTheJob) {
  // std::nullopt leaves PPD unset; the job is still printed with status 0, and only the two error
  // lines tell of it.
  const auto unset = runJob("", "alice", std::nullopt);
  EXPECT_EQ(unset.status, 0);
  EXPECT_EQ(unset.err, "ERROR: PPD environment variable not set!\nERROR: Unable to load PPD file \"(none)\"!\n");
  EXPECT_EQ(withoutReceptionTime(unset.out), plainStream());

  const auto broken = runJob("", "alice", work.write("broken.ppd", "not a PPD\n").string());
  EXPECT_EQ(broken.err, "ERROR: Unable to load PPD file \"" + (work.path() / "broken.ppd").string() + "\"!\n");
  EXPECT_EQ(withoutReceptionTime(broken.out), plainStream());
}

// All 28 adjustment options, values chosen so each stored position is visible.
std::string completeChain() {
  // The first three of the 28 options; the loop adds the other 25, numbered from 2 so each
  // position in the stored list is distinct.
  std::string options = "QXAdjMode=1 QXNoPrtAdj=false QXAPResetAdj=true";
  const char* names[] = {"QXScaleAdjSimX1",  "QXScaleAdjSimY1",  "QXPosAdjSimX1",    "QXPosAdjSimY1",
                         "QXSkewAdjSim1",    "QXScaleAdjDupLX1", "QXScaleAdjDupLY1", "QXPosAdjDupLX1",
                         "QXPosAdjDupLY1",   "QXSkewAdjDupL1",   "QXScaleAdjDupLX2", "QXScaleAdjDupLY2",
                         "QXPosAdjDupLX2",   "QXPosAdjDupLY2",   "QXSkewAdjDupL2",   "QXScaleAdjDupSX1",
                         "QXScaleAdjDupSY1", "QXPosAdjDupSX1",   "QXPosAdjDupSY1",   "QXSkewAdjDupS1",
                         "QXScaleAdjDupSX2", "QXScaleAdjDupSY2", "QXPosAdjDupSX2",   "QXPosAdjDupSY2",
                         "QXSkewAdjDupS2"};
  int value = 2;
  // value runs from 2 to 26, one number per name, in the order the stored list expects them.
  for (const char* name : names) options += std::string(" ") + name + "=" + std::to_string(value++);
  return options;
}

std::string adjustmentGroup(bool withValues) {
  // Each pair is a dictionary key and the PostScript that converts its value; the order follows
  // the names in completeChain, so the values 2 to 26 line up.
  const char* lines[][2] = {
      {"ScaleSimXFront", " 100 div put"},   {"ScaleSimYFront", " 100 div put"},
      {"OffsetSimXFront", " 72 mul 25.4 div put"}, {"OffsetSimYFront", " -72 mul 25.4 div put"},
      {"SkewSimFront", " neg put"},          {"ScaleLXFront", " 100 div put"},
      {"ScaleLYFront", " 100 div put"},      {"OffsetLXFront", " 72 mul 25.4 div put"},
      {"OffsetLYFront", " -72 mul 25.4 div put"}, {"SkewLFront", " neg put"},
      {"ScaleLXBack", " 100 div put"},       {"ScaleLYBack", " 100 div put"},
      {"OffsetLXBack", " 72 mul 25.4 div put"}, {"OffsetLYBack", " -72 mul 25.4 div put"},
      {"SkewLBack", " neg put"},             {"ScaleSXFront", " 100 div put"},
      {"ScaleSYFront", " 100 div put"},      {"OffsetSXFront", " 72 mul 25.4 div put"},
      {"OffsetSYFront", " -72 mul 25.4 div put"}, {"SkewSFront", " neg put"},
      {"ScaleSXBack", " 100 div put"},       {"ScaleSYBack", " 100 div put"},
      {"OffsetSXBack", " 72 mul 25.4 div put"}, {"OffsetSYBack", " -72 mul 25.4 div put"},
      {"SkewSBack", " neg put"}};
  // The adjustment mode line is always 1, with or without the other values.
  std::string group = "globaldict /QX@_AdjustMode 1 put\n";
  int value = 2;
  for (const auto& line : lines)
    group += std::string("globaldict /QX@_") + line[0] + " " + (withValues ? std::to_string(value++) : "") +
             line[1] + "\n";
  return group + "globaldict /QX@_APResetAdj " + (withValues ? "true" : "") + " put\n";
}

TEST_F(JobFilterRun, AdjustmentValuesGoToThePPDAndTheSetupBlock) {
  const auto result = runJob(completeChain() + " QXWhiteAdjX=0.5 QXWhiteAdjY=-1 "
                             "com.corvalt.print.SpecialColor.Quantitiy=3",
                             "user1");
  EXPECT_EQ(result.status, 0);
  // The stored list is QXAdjMode 1, the values 2 to 26 and QXAPResetAdj true, 27 fields;
  // QXNoPrtAdj is not among them.
  EXPECT_EQ(result.err,
            "PPD:PosAdjuser1=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,true\n"
            "PPD:WhiteAdjuser1=0.5,-1\n");
  Accounting a;
  a.user = a.userId = "user1";
  EXPECT_EQ(withoutReceptionTime(result.out),
            plainStream(a, adjustmentGroup(true) +
                               "globaldict /QX@_2passX 0.5 put\nglobaldict /QX@_2passY -1 put\n"
                               "globaldict /QX@_SpecialColorQuantity 3 put\n"));
}

TEST_F(JobFilterRun, ABrokenChainLeavesLaterValuesEmptyAndStoresNothing) {
  std::string options = completeChain();
  // Dropping QXNoPrtAdj breaks the chain after QXAdjMode.
  options.erase(options.find(" QXNoPrtAdj=false"), std::string(" QXNoPrtAdj=false").size());
  // QXWhiteAdjY without QXWhiteAdjX must not lead to a WhiteAdj request either, so standard error
  // stays empty.
  const auto result = runJob(options + " QXWhiteAdjY=3");
  EXPECT_EQ(result.err, "");
  // The adjustment group is still sent, but with every value empty.
  EXPECT_EQ(withoutReceptionTime(result.out), plainStream({}, adjustmentGroup(false)));
}

TEST_F(JobFilterRun, NoPrintAdjustmentSendsOnlyTheLastUEL) {
  // QXNoPrtAdj=false with Save: this job sends only the closing UEL because its output went to the
  // saved file.
  const auto result = runJob(completeChain() + " QXFileOutput=Save", "alice");
  std::string options = completeChain();
  // 16 is the length of "QXNoPrtAdj=false", so the flag is switched to true in place.
  const auto suppressed = runJob(options.replace(options.find("QXNoPrtAdj=false"), 16, "QXNoPrtAdj=true") +
                                 " QXFileOutput=Save");
  EXPECT_EQ(suppressed.status, 0);
  EXPECT_EQ(suppressed.out, kUel);
  // An rfind at position 0 checks the prefix: the suppressed job still stores its adjustments.
  EXPECT_EQ(suppressed.err.rfind("PPD:PosAdjalice=1,2,", 0), 0u) << suppressed.err;
  // Only the first job, not the suppressed one, left a saved file.
  EXPECT_EQ(savedFiles().size(), 1u);
  EXPECT_EQ(result.out, kUel);

  // Without the adjustment mode the flag means nothing.
  EXPECT_EQ(withoutReceptionTime(runJob("QXNoPrtAdj=true").out), plainStream());
}

TEST_F(JobFilterRun, SavedJobHoldsTheWholeStream) {
  const auto result = runJob("QXFileOutput=Save");
  EXPECT_EQ(result.status, 0);
  // Only the closing UEL reaches the printer side when the job goes only to the saved file.
  EXPECT_EQ(result.out, kUel);
  const auto files = savedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(withoutReceptionTime(readWholeFile(files[0])), plainStream());
  struct stat info {};
  stat(files[0].c_str(), &info);
  // The saved file must be readable by others and writable only by its owner.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The name is the date and time, with an optional " - n" counter when a name is taken.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d( - \d+)?\.ps)")));

  // Both prints the stream and saves a second copy; Off only prints.
  const auto both = runJob("QXFileOutput=Both");
  EXPECT_EQ(withoutReceptionTime(both.out), plainStream());
  EXPECT_EQ(savedFiles().size(), 2u);
  EXPECT_EQ(withoutReceptionTime(runJob("QXFileOutput=Off").out), plainStream());
  EXPECT_EQ(savedFiles().size(), 2u);
}

TEST_F(JobFilterRun, AFailedSaveIsAnErrorAndFailsTheJobWhenItWasTheOnlyDestination) {
  // A plain file where the saved-jobs subfolder should be, so creating it fails.
  caches.write("Quorin", "a plain file where the folder belongs");
  const auto save = runJob("QXFileOutput=Save");
  EXPECT_EQ(save.status, 1);
  EXPECT_EQ(save.out, kUel);
  EXPECT_NE(save.err.find("ERROR: Unable to save the job"), std::string::npos) << save.err;

  const auto both = runJob("QXFileOutput=Both");
  // With the printer still a target, the failed save is reported but the job succeeds.
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(withoutReceptionTime(both.out), plainStream());
  EXPECT_NE(both.err.find("ERROR: Unable to save the job"), std::string::npos);
}

// A disk that fills up during the save: the file size limit makes writes fail the same way.
TEST_F(JobFilterRun, AFailedSaveRemovesItsPartialFile) {
  FilterInvocation call = invocation({"office", "7", "alice", "Report", "1", "QXFileOutput=Save"}, fixture("plain.ppd"),
                                     std::string(4 << 20, 'x'));
  call.fileSizeLimit = 256 << 10;
  const auto result = runFilterProcess(call, work.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kUel);
  EXPECT_TRUE(std::regex_match(result.err, std::regex("ERROR: Unable to save the job to \"[^\"]+\\.ps\": "
                                                      "[^\n]+; the partial file was removed\n")))
      << result.err;
  EXPECT_TRUE(savedFiles().empty());
}

TEST_F(JobFilterRun, AWriteErrorOnStandardOutputFailsTheJob) {
  FilterInvocation call = invocation({"office", "7", "alice", "Report", "1", ""});
  call.stdoutPath = "/dev/full";
  const auto result = runFilterProcess(call, work.path());
  EXPECT_EQ(result.status, 1);
  // /dev/full fails the copy to the printer, and the filter stops copying rather than going on.
  EXPECT_EQ(result.err, "ERROR: Unable to write the job to the printer: No space left on device; stopping copy\n");
}

// With standard error closed at start, the saved job must not take its number and
// receive the scheduler's lines (the stored credentials are requested after it is open).
TEST_F(JobFilterRun, AClosedStandardErrorIsNotReusedForTheSavedJob) {
  FilterInvocation call = invocation(
      {"office", "7", "alice", "Report", "1", "QXFileOutput=Save QXUseUserAuth=1 QXUAUserName=a QXUAPassword=p"});
  // Descriptor 2 is closed before exec, so the first file the filter opens could get that number
  // unless the filter keeps it from being reused.
  call.closedStreams = {STDERR_FILENO};
  const auto result = runFilterProcess(call, work.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kUel);
  const auto files = savedFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string saved = readWholeFile(files[0]);
  // The saved job must start with the user-authentication block; had it taken descriptor 2, the
  // "PPD:" request for the stored credentials would have landed in it.
  EXPECT_TRUE(saved.starts_with(kUel + "@PJL JOB\n")) << saved.substr(0, 80);
  EXPECT_EQ(saved.find("PPD:"), std::string::npos);
}

TEST_F(JobFilterRun, JobHeaderOptions) {
  struct Case {
    std::string options;
    std::string jobLines;     // between the first UEL and the accounting lines
    std::string afterAccounting;  // between the accounting lines and the PostScript part
  };
  const std::string name = "@PJL JOB NAME=\"Report\"\n";
  // Sent after the accounting lines when rotate-sort meets 3 uncollated copies; with collation on,
  // the row below expects nothing there.
  const std::string rotate3 =
      "@PJL SET ZUBROTATESORTABLE=ENABLE\n@PJL SET ZUBROTATESORTMODE=TRANCEMITONCE\n@PJL SET QTY=3 \n"
      "@PJL SET COPIES=1\n";
  // Secure print with Type=Spool and a spool request puts ZUBSECURE first and replaces the job
  // name; an unknown Type is ignored, and a drum-clean value other than true gives OFF.
  const std::vector<Case> cases = {
      {"com.corvalt.print.Quality2.JobSpool=true", "@PJL ZUBSPOOL MODE=ALL\n" + name, ""},
      {"com.corvalt.print.SecurePrint.Type=Spool com.corvalt.print.SecurePrint.Name=Mine "
       "com.corvalt.print.SecurePrint.Password=0042 com.corvalt.print.Quality2.JobSpool=true",
       "@PJL ZUBSECURE PASSWORD=0042 PERMANENT=ON\n@PJL JOB NAME=\"Mine\"\n", ""},
      {"com.corvalt.print.SecurePrint.Type=Other com.corvalt.print.SecurePrint.Name=Mine", "@PJL\n" + name, ""},
      {"QXRotateSort=true com.apple.print.PrintSettings.PMCopies..n.=3", "@PJL\n" + name, rotate3},
      {"QXRotateSort=true com.apple.print.PrintSettings.PMCopyCollate..b.=true "
       "com.apple.print.PrintSettings.PMCopies..n.=3",
       "@PJL\n" + name, ""},
      {"QXDrumClean=true QXRotateSort=true com.apple.print.PrintSettings.PMCopies..n.=3", "@PJL\n" + name,
       rotate3 + "@PJL SET ZUBDRUMCLEANINGMODE = ON\n"},
      {"QXDrumClean=no", "@PJL\n" + name, "@PJL SET ZUBDRUMCLEANINGMODE = OFF\n"},
  };
  for (const auto& c : cases) {
    const auto result = runJob(c.options);
    // Only the job lines and the part after the accounting vary from row to row.
    const std::string expected = kUel + c.jobLines + accountingLines({}) + c.afterAccounting + setupBlock() + kData +
                                 trailer();
    EXPECT_EQ(withoutReceptionTime(result.out), expected) << c.options;
  }
}

TEST_F(JobFilterRun, LayoutValuesAndApplicationName) {
  // orientation-requested=4 is the IPP value for landscape and becomes QX@Orientation 1;
  // number-up=16 fills both MultiPage and QX@NupNumber.
  const auto result = runJob("orientation-requested=4 number-up=16 "
                             "com.apple.print.JobInfo.PMApplicationName=Editor");
  Accounting a;
  a.nup = "16";
  a.application = "Editor";
  EXPECT_EQ(withoutReceptionTime(result.out), kUel + "@PJL\n@PJL JOB NAME=\"Report\"\n" + accountingLines(a) +
                                        setupBlock("", 1, "16") + kData + trailer());
}

TEST_F(JobFilterRun, AccountingIdentityFromThePrefsFile) {
  // CRLF lines, with alice in the second entry, so the line end must be stripped and the search
  // must not stop at the first entry.
  serverRoot.write("Preferences/Quorin/QXJA.prefs", "bob,77,B-1\r\nalice,1234,AL-9\r\n");
  Accounting a;
  a.accountId = "1234";
  a.userId = "AL-9";
  EXPECT_EQ(withoutReceptionTime(runJob("").out), plainStream(a));
}

// Values that stand unquoted in a PJL line must be one token, or they could add parameters.
TEST_F(JobFilterRun, ASecurePrintPasswordThatIsNotOneTokenFailsTheJob) {
  for (const std::string password : {"'1234 PERMANENT=ON'", "'12\n@PJL INJECTED'", "'\"12\"'", "''", "'12\t'",
                                     "'12\xC3\xA9'", "PERMANENT=ON"}) {
    SCOPED_TRACE(password);
    const auto result = runJob("com.corvalt.print.SecurePrint.Type=Secure com.corvalt.print.SecurePrint.Name=Mine "
                               "QXFileOutput=PrintSave QXWhiteAdjX=1 QXWhiteAdjY=2 "
                               "com.corvalt.print.SecurePrint.Password=" + password);
    // Nothing is sent, and the error is the only line on standard error, so the white-adjust
    // values these options ask to store are not stored either.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "ERROR: The secure-print password (com.corvalt.print.SecurePrint.Password) is not one word of "
              "printable ASCII; the job is not printed\n");
  }
  // PrintSave was asked for, yet no saved copy may remain.
  EXPECT_TRUE(savedFiles().empty());
}

// A document sent as secure or stored must never come out of the printer unprotected: a
// job without its password or name is failed before anything is sent, saved or stored.
TEST_F(JobFilterRun, ASecurePrintWithoutPasswordOrNameFailsTheJob) {
  const std::string password = "com.corvalt.print.SecurePrint.Password";
  const std::string name = "com.corvalt.print.SecurePrint.Name";
  struct Case {
    std::string options;
    std::string missing;
  };
  // In the last row the bad password is not named: the missing name is the only cause reported.
  const std::vector<Case> cases = {
      {"Type=Secure " + name + "=Mine", "password (" + password + ")"},
      {"Type=Spool " + name + "=Mine", "password (" + password + ")"},
      {"Type=Secure " + password + "=0042", "name (" + name + ")"},
      {"Type=Spool " + password + "=0042 " + name + "=''", "name (" + name + ")"},
      {"Type=Secure", "password (" + password + ") and no name (" + name + ")"},
      {"Type=Spool " + password + "='1 2'", "name (" + name + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // User authentication, white adjustment and PrintSave are all asked for, so any credentials or
    // values sent, stored or saved before the check would show.
    const auto result = runJob("QXFileOutput=PrintSave QXWhiteAdjX=1 QXWhiteAdjY=2 "
                               "QXUseUserAuth=1 QXUAUserName=carol QXUAPassword=pw1 "
                               "com.corvalt.print.SecurePrint." + c.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ERROR: Secure printing has no " + c.missing + "; the job is not printed\n");
  }
  EXPECT_TRUE(savedFiles().empty());
}

TEST_F(JobFilterRun, AnAccountIDThatIsNotOneTokenIsReplacedByAccountZero) {
  // Each value holds a space, a tab, quotes, a DEL, or a second parameter name.
  for (const std::string account : {"12 JOBNAME=X", "1\t2", "\"12\"", "12\x7F", "USERID=12"}) {
    SCOPED_TRACE(account);
    serverRoot.write("Preferences/Quorin/QXJA.prefs", "alice," + account + ",AL-9\n");
    const auto result = runJob("");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "ERROR: The account ID of the QXJA.prefs entry of \"alice\" is not one word of printable ASCII; the "
              "job is accounted to account 0\n");
    // The expected stream is the default one: account 0 and the login name as user ID, so the
    // entry's own user ID is dropped too.
    EXPECT_EQ(withoutReceptionTime(result.out), plainStream());
  }
}

TEST_F(JobFilterRun, TheHostNameIsCleanedLikeEveryOtherText) {
  FilterInvocation call = invocation({"office", "7", "alice", "Report", "1", ""});
  // A quote and a line break in the host name would otherwise end the ComputerName value and start
  // a new PJL line.
  call.hostName = "printhost\"\n@PJL INJECTED";
  const auto result = runFilterProcess(call, work.path());
  // FilterProcess exits with 126 when no UTS namespace can be made, as without the needed
  // privilege.
  if (result.status == 126) GTEST_SKIP() << "no host-name namespace of its own here";
  ASSERT_EQ(result.status, 0);
  const std::string expected = plainStream();
  const std::string name = "ComputerName=" + expectedComputerName();
  std::string withHost = expected;
  // The expected name keeps "printhost" followed by one space and nothing of the rest.
  withHost.replace(withHost.find(name), name.size(), "ComputerName=printhost ");
  EXPECT_EQ(withoutReceptionTime(result.out), withHost);
}

TEST_F(JobFilterRun, UserAuthenticationFromOptionsIsStoredSealed) {
  const auto result = runJob("QXUseUserAuth=1 QXUAUserName=carol QXUAPassword=pw1");
  const std::string block = kUel + "@PJL JOB\n@PJL ZUBUSERREQUIREMENT LANGUAGE=MJL\n"
                            "@PJL ZUBACCESSCONTROL ACCOUNT=\"carol\" PASSWORD=\"pw1\" TYPE=2\n"
                            "@PJL ZUBMFPJOB TYPE=PCPRINTJOB\n@PJL ZUBENDOFSYSTEMCOMMAND\n";
  Accounting a;
  a.userAuth = true;
  EXPECT_EQ(withoutReceptionTime(result.out),
            block + kUel + "@PJL\n@PJL JOB NAME=\"Report\"\n" + accountingLines(a) + setupBlock() + kData + trailer(2));
  std::smatch match;
  // Standard error holds exactly one line: a "v2." token made only of letters, digits, '_' and
  // '-'.
  ASSERT_TRUE(std::regex_match(result.err, match, std::regex("PPD:UADataalice=(v2\\.[A-Za-z0-9_-]+)\n")))
      << result.err;
  // The password must not appear in the request the scheduler writes to the PPD.
  EXPECT_EQ(result.err.find("pw1"), std::string::npos);
  // The account ID "0" obfuscated is "bf"; the stored value opens only for alice.
  EXPECT_EQ(openUAData(match[1].str(), "alice", caches.path().string()), (StoredUAData{"carol", "pw1", "bf", "1"}));
  // The same token opened for another user yields nothing.
  EXPECT_FALSE(openUAData(match[1].str(), "mallory", caches.path().string()));
}

TEST_F(JobFilterRun, StoredUserAuthenticationOnPrintersThatRequireIt) {
  const std::string head = kUel + "@PJL JOB\n@PJL ZUBUSERREQUIREMENT LANGUAGE=MJL\n";
  const std::string tail = "@PJL ZUBMFPJOB TYPE=PCPRINTJOB\n@PJL ZUBENDOFSYSTEMCOMMAND\n" + kUel +
                           "@PJL\n@PJL JOB NAME=\"Report\"\n";
  Accounting a;
  a.userAuth = true;
  const std::string rest = accountingLines(a) + setupBlock() + kData + trailer(2);

  // Clear value of earlier versions, read back in the order it was stored.
  EXPECT_EQ(withoutReceptionTime(runJob("QXUAUserName=x QXUAPassword=y", "alice", fixture("userauth.ppd")).out),
            head + "@PJL ZUBACCESSCONTROL ACCOUNT=\"carol\" PASSWORD=\"pw1\" TYPE=2\n" + tail + rest);

  // Nothing stored for bob: the ID form with his obfuscated account ID.
  Accounting b = a;
  b.user = b.userId = "bob";
  EXPECT_EQ(withoutReceptionTime(runJob("", "bob", fixture("userauth.ppd")).out),
            head + "@PJL ZUBACCESSCONTROL ID=\"bf\" TYPE=2\n" + tail + accountingLines(b) + setupBlock() + kData +
                trailer(2));

  // A value sealed for alice, as the scheduler stores it after her first job; commas in
  // the values come back where they were.
  const auto sealedPPD = ppdStoring(runJob("QXUseUserAuth=1 QXUAUserName=dave QXUAPassword=pw2"), "sealed.ppd");
  // After ppdStoring puts the sealed token in place of the clear value, a job with no credential
  // options sends dave's account and password from it.
  EXPECT_EQ(withoutReceptionTime(runJob("", "alice", sealedPPD).out),
            head + "@PJL ZUBACCESSCONTROL ACCOUNT=\"dave\" PASSWORD=\"pw2\" TYPE=2\n" + tail + rest);
  const auto commasPPD =
      ppdStoring(runJob("QXUseUserAuth=1 QXUAUserName=',da,ve' QXUAPassword='pa,ss,'"), "commas.ppd");
  EXPECT_EQ(withoutReceptionTime(runJob("", "alice", commasPPD).out),
            head + "@PJL ZUBACCESSCONTROL ACCOUNT=\",da,ve\" PASSWORD=\"pa,ss,\" TYPE=2\n" + tail + rest);

  // A sealed value that does not open counts as absent.
  std::string tampered = readWholeFile(sealedPPD);
  // "*UADataalice: v2." is 17 characters, so offset 30 flips the low bit of the 14th character of
  // the token body.
  tampered[tampered.find("*UADataalice: v2.") + 30] ^= 1;
  EXPECT_EQ(withoutReceptionTime(runJob("", "alice", work.write("tampered.ppd", tampered).string()).out),
            head + "@PJL ZUBACCESSCONTROL ID=\"bf\" TYPE=2\n" + tail + rest);

  // Relabelled as an earlier version's token and stored for a user named "v2.alice", her
  // sealed value gives that user nothing of hers.
  std::string relabelled = readWholeFile(sealedPPD);
  // Replaces the 17 characters of "*UADataalice: v2." so the same token body is stored for the
  // user "v2.alice" under the "v1." label.
  relabelled.replace(relabelled.find("*UADataalice: v2."), 17, "*UADatav2.alice: v1.");
  const auto labelled = runJob("", "v2.alice", work.write("relabelled.ppd", relabelled).string());
  EXPECT_EQ(labelled.status, 0);
  EXPECT_EQ(labelled.out.find("dave"), std::string::npos) << labelled.out;
  // The job still goes out, with the ID form in place of any stored credentials.
  EXPECT_NE(labelled.out.find(head + "@PJL ZUBACCESSCONTROL ID=\"bf\" TYPE=2\n" + tail), std::string::npos)
      << labelled.out;
}

// A clear value of an earlier version serves only the user stored under exactly that
// name, and that user's job stores it again sealed.
TEST_F(JobFilterRun, ClearStoredValueIsSealedAgainAndServesOnlyItsExactUser) {
  const std::string carol = "@PJL ZUBACCESSCONTROL ACCOUNT=\"carol\" PASSWORD=\"pw1\" TYPE=2\n";
  // The fixture holds a clear value for alice, which is sent and, as the regex below shows,
  // requested for storage again sealed.
  const auto alice = runJob("", "alice", fixture("userauth.ppd"));
  EXPECT_EQ(alice.status, 0);
  EXPECT_NE(alice.out.find(carol), std::string::npos);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(alice.err, match, std::regex("PPD:UADataalice=(v2\\.[A-Za-z0-9_-]+)\n")))
      << alice.err;
  // Sealing keeps the clear value's stored account ID "0a0b" rather than the "bf" a fresh store
  // would give.
  EXPECT_EQ(openUAData(match[1].str(), "alice", caches.path().string()), (StoredUAData{"carol", "pw1", "0a0b", "1"}));
  // Once sealed, the same block, and nothing more to store.
  const auto resealed = runJob("", "alice", ppdStoring(alice, "resealed.ppd"));
  EXPECT_EQ(withoutReceptionTime(resealed.out), withoutReceptionTime(alice.out));
  // With the sealed value in place, the job asks to store nothing.
  EXPECT_EQ(resealed.err, "");

  // Names that differ from "alice" only in case get the ID form, and no request to store.
  for (const char* other : {"Alice", "ALICE"}) {
    const auto result = runJob("", other, fixture("userauth.ppd"));
    EXPECT_EQ(result.out.find("pw1"), std::string::npos) << other;
    EXPECT_NE(result.out.find("@PJL ZUBACCESSCONTROL ID=\"bf\" TYPE=2\n"), std::string::npos) << other;
    EXPECT_EQ(result.err, "") << other;
  }

  // ALICE's own sealed value beside alice's clear one: each user gets their own.
  const auto stored = runJob("QXUseUserAuth=1 QXUAUserName=erin QXUAPassword=pw3", "ALICE");
  ASSERT_TRUE(stored.err.starts_with("PPD:UADataALICE=")) << stored.err;
  const std::string both = readWholeFile(fixture("userauth.ppd")) + "*UADataALICE: " +
                           stored.err.substr(16, stored.err.size() - 17) + "\n";
  const auto bothPPD = work.write("both.ppd", both).string();
  EXPECT_NE(runJob("", "ALICE", bothPPD).out.find("ACCOUNT=\"erin\" PASSWORD=\"pw3\""), std::string::npos);
  EXPECT_NE(runJob("", "alice", bothPPD).out.find(carol), std::string::npos);
}

// An unsafe key is never used, and the job's log says which file and why.
TEST_F(JobFilterRun, RefusedCredentialsKeyIsReported) {
  const auto sealedPPD = ppdStoring(runJob("QXUseUserAuth=1 QXUAUserName=carol QXUAPassword=pw1"), "sealed.ppd");
  const auto key = caches.path() / "Quorin" / "credentials" / "uadata.key";
  // A second hard link raises the key file's link count to 2.
  std::filesystem::create_hard_link(key, caches.path() / "second-name");

  const auto storing = runJob("QXUseUserAuth=1 QXUAUserName=carol QXUAPassword=pw1");
  // The refused key does not fail the job; only the storing is skipped.
  EXPECT_EQ(storing.status, 0);
  EXPECT_EQ(storing.err, "ERROR: Credentials key refused, " + key.string() +
                             ": it has more than one link; the user-authentication data is not stored\n");
  const auto reading = runJob("", "alice", sealedPPD);
  EXPECT_EQ(reading.status, 0);
  EXPECT_EQ(reading.err, "ERROR: Credentials key refused, " + key.string() +
                             ": it has more than one link; the stored user-authentication data is not used\n");
  // Without a usable key the stored value is ignored and the ID form is sent.
  EXPECT_NE(reading.out.find("@PJL ZUBACCESSCONTROL ID=\"bf\" TYPE=2\n"), std::string::npos);
}

TEST_F(JobFilterRun, ShiftJisAccountingTextsOnJapaneseModels) {
  const std::string title = "\xE5\xA0\xB1\xE5\x91\x8A";  // 報告
  const auto result = runJob("", "alice", fixture("japan.ppd"), title);
  Accounting a;
  // On the japan.ppd model the accounting document name is expected as these bytes, while the JOB
  // NAME line keeps the title as given.
  a.document = "\x95\xF1\x8D\x90";
  const std::string expected = kUel + "@PJL\n@PJL JOB NAME=\"" + title + "\"\n" + accountingLines(a) + setupBlock() +
                               kData + trailer();
  EXPECT_EQ(withoutReceptionTime(result.out), expected);
}

TEST_F(JobFilterRun, HostileInputCannotAddCommandsOrPPDKeywords) {
  struct Case {
    std::string user;
    std::string title;
    std::string options;
  };
  // Each row puts quotes, line breaks, spaces, non-ASCII, an over-long name or PostScript code
  // into the user, title or options, and every row must still print with status 0.
  const std::vector<Case> cases = {
      {"eve\"\n@PJL INJECTED", "t\"\n@PJL INJECTED", "QXUseUserAuth=1 QXUAUserName='a\"b\n@PJL INJECTED' QXUAPassword=p"},
      {"eve", "t", "QXUseUserAuth=1 QXUAUserName=a QXUAPassword='p w'"},
      {"e v e", "t", "QXWhiteAdjX=1 QXWhiteAdjY=2"},
      // A refused request must not echo the user name onto a new status line.
      {"x\nPPD:INJECTED=1\nSTATE:+INJECTED", "t", "QXWhiteAdjX=1 QXWhiteAdjY=2"},
      {"\xC3\xA9ve", "t", "QXWhiteAdjX=1 QXWhiteAdjY=2"},
      {std::string(40, 'u'), "t", "QXWhiteAdjX=1 QXWhiteAdjY=2"},
      {"eve", "t", "QXWhiteAdjX='1 cupsFilter2=x' QXWhiteAdjY=2"},
      {"eve", "t", "QXWhiteAdjX=" + std::string(260, '1') + " QXWhiteAdjY=2"},
      {"eve", "t", "QXAdjMode='1 quit' QXWhiteAdjX=(x)exec QXWhiteAdjY=2 "
                   "com.corvalt.print.SpecialColor.Quantitiy='} pop systemdict begin'"},
      {"eve", "t", "com.apple.print.JobInfo.PMApplicationName='App\"\r\n@PJL INJECTED'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const auto result = runJob(c.options, c.user, fixture("plain.ppd"), c.title);
    EXPECT_EQ(result.status, 0);
    // Every PJL command starts a line (or follows a UEL), and none was injected.
    const std::string& stream = result.out;
    for (std::size_t at = 0; (at = stream.find("@PJL", at)) != std::string::npos; at += 4)
      EXPECT_TRUE(at == 0 || stream[at - 1] == '\n' || stream[at - 1] == 'X') << stream.substr(at, 40);
    EXPECT_EQ(stream.find("INJECTED"), std::string::npos);
    std::istringstream statusLines(result.err);
    for (std::string line; std::getline(statusLines, line);)
      EXPECT_FALSE(line.starts_with("PPD:INJECTED") || line.starts_with("STATE:")) << line;
    // PostScript operators taken from option values must not reach the job stream.
    EXPECT_EQ(stream.find("quit"), std::string::npos);
    EXPECT_EQ(stream.find("exec"), std::string::npos);
    EXPECT_EQ(stream.find("systemdict"), std::string::npos);
    // Each "PPD:" request is one whole line with one keyword=value and a storable key.
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
      if (!line.starts_with("PPD:")) continue;
      // The keyword has 1 to 40 characters from letters, digits, '.', '_', '@' and '-'; the value
      // is printable ASCII without space, double quote, apostrophe or backslash; and the whole
      // line is at most 255 characters.
      EXPECT_TRUE(std::regex_match(line, std::regex(R"(PPD:[A-Za-z0-9._@-]{1,40}=[!#-&(-\[\]-~]+)")) &&
                  line.size() <= 255)
          << line;
    }
  }
}

}  // namespace
