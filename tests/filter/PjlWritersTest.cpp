// The PJL lines of the job header, captured through the saved-file target.
#include "FilterTestSupport.h"
#include "filter/JobSettings.h"
#include "filter/Utility.h"
#include "common/CupsOptions.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Runs one writer against a fresh MemoryFile and returns the text it wrote through file.get(), so
// each test compares the exact bytes a writer emits.
template <typename Write>
std::string captured(Write write) {
  MemoryFile file;
  write(file.get());
  return file.text();
}

// A null text writes nothing; with the flag true the text goes to standard output even when the
// stream is null, while false with a null stream writes nowhere.
TEST(Print, WritesTextToTheFileAndNothingForNull) {
  EXPECT_EQ(captured([](std::FILE* f) { print("abc", false, f); }), "abc");
  EXPECT_EQ(captured([](std::FILE* f) { print(nullptr, false, f); }), "");
  testing::internal::CaptureStdout();
  print("to stdout", true, nullptr);
  print("nowhere", false, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout");
}

// The account form is chosen when the mode begins with '1', so "1" and "10" both give ACCOUNT and
// PASSWORD, while "0", "2", the empty string and a null mode all give the ID form; the head and
// tail lines never change.
TEST(PrintUAInfo, AccountFormOnlyWhenModeStartsWithOne) {
  const std::string head = "@PJL ZUBUSERREQUIREMENT LANGUAGE=MJL\n";
  const std::string tail = "@PJL ZUBMFPJOB TYPE=PCPRINTJOB\n@PJL ZUBENDOFSYSTEMCOMMAND\n";
  const std::string account = "@PJL ZUBACCESSCONTROL ACCOUNT=\"bob\" PASSWORD=\"s3cret\" TYPE=2\n";
  const std::string id = "@PJL ZUBACCESSCONTROL ID=\"07f7\" TYPE=2\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"1", account}, {"10", account}, {"0", id}, {"2", id}, {"", id}, {nullptr, id}};
  for (const auto& [mode, line] : cases) {
    const UAInfo info{mode, "bob", "s3cret", "07f7"};
    // The streamed mode, or "(null)", names the failing case.
    EXPECT_EQ(captured([&](std::FILE* f) { printUAInfo(false, f, info); }), head + line + tail)
        << (mode ? mode : "(null)");
  }
}

// The 300-byte account name is written whole, while the password's quote becomes a space and its
// line break ends the value, so "pw\"\n@PJL SET BAD=1" becomes "pw " and the injected command
// never reaches the output.
TEST(PrintUAInfo, LongAndHostileCredentialsStayInsideTheirLine) {
  const std::string longName(300, 'n');
  const UAInfo info{"1", longName.c_str(), "pw\"\n@PJL SET BAD=1", "x"};
  const std::string out = captured([&](std::FILE* f) { printUAInfo(false, f, info); });
  EXPECT_NE(out.find("ACCOUNT=\"" + longName + "\" PASSWORD=\"pw \" TYPE=2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("BAD"), std::string::npos);
}

// Only the exact lower-case "true" enables spooling; other spellings, the empty string and null
// still write a bare "@PJL" line rather than nothing.
TEST(PrintJobSpool, SpoolOnlyForExactlyTrue) {
  for (const char* v : {"true"})
    EXPECT_EQ(captured([&](std::FILE* f) { printJobSpool(false, f, v); }), "@PJL ZUBSPOOL MODE=ALL\n");
  for (const char* v : {"True", "false", "", "yes", static_cast<const char*>(nullptr)})
    EXPECT_EQ(captured([&](std::FILE* f) { printJobSpool(false, f, v); }), "@PJL\n");
}

// A line is written only when the type is exactly "Spool" or "Secure" and both name and password
// are present; the option key matches in any case but the value does not, and Spool adds
// PERMANENT=ON.
TEST(PrintJobType, SecurePrintLines) {
  struct Case {
    std::string options;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"com.corvalt.print.SecurePrint.Type=Spool com.corvalt.print.SecurePrint.Name=Me "
       "com.corvalt.print.SecurePrint.Password=1234",
       "@PJL ZUBSECURE PASSWORD=1234 PERMANENT=ON\n@PJL JOB NAME=\"Me\"\n"},
      {"COM.CORVALT.PRINT.SECUREPRINT.TYPE=Secure com.corvalt.print.SecurePrint.Name=Me "
       "com.corvalt.print.SecurePrint.Password=1234",
       "@PJL ZUBSECURE PASSWORD=1234\n@PJL JOB NAME=\"Me\"\n"},
      {"com.corvalt.print.SecurePrint.Type=secure com.corvalt.print.SecurePrint.Name=Me "
       "com.corvalt.print.SecurePrint.Password=1234",
       ""},
      {"com.corvalt.print.SecurePrint.Type=Secure com.corvalt.print.SecurePrint.Name=Me", ""},
      {"com.corvalt.print.SecurePrint.Name=Me com.corvalt.print.SecurePrint.Password=1234", ""},
      // A quote or line break in the name cannot start a new PJL command.
      {"com.corvalt.print.SecurePrint.Type=Secure com.corvalt.print.SecurePrint.Name='a\"b\n@PJL X' "
       "com.corvalt.print.SecurePrint.Password=12",
       "@PJL ZUBSECURE PASSWORD=12\n@PJL JOB NAME=\"a b\"\n"},
      // The password stands unquoted: anything but one token is never written.
      {"com.corvalt.print.SecurePrint.Type=Secure com.corvalt.print.SecurePrint.Name=Me "
       "com.corvalt.print.SecurePrint.Password='12\r@PJL Y'",
       ""},
      {"com.corvalt.print.SecurePrint.Type=Spool com.corvalt.print.SecurePrint.Name=Me "
       "com.corvalt.print.SecurePrint.Password='12 PERMANENT=OFF'",
       ""},
  };
  for (const auto& c : cases) {
    const CupsOptions options(c.options.c_str());
    std::string line = c.options;
    // The argument vector follows the CUPS filter order of queue, job id, user, title, copies and
    // options, so readJobSettings sees the option string both parsed and raw.
    char* argv[] = {const_cast<char*>("office"), const_cast<char*>("7"),    const_cast<char*>("alice"),
                    const_cast<char*>("Report"), const_cast<char*>("1"),    line.data()};
    const JobSettings settings = readJobSettings(argv, options.list, options.count, nullptr);
    EXPECT_EQ(captured([&](std::FILE* f) { printJobType(false, f, settings.securePrint); }), c.expected)
        << c.options;
  }
}

// For exactly "true" the copies text "3 " goes into QTY unchanged, trailing space included, and
// COPIES is forced to 1; any other value, null included, writes nothing.
TEST(PrintRotateSortableAndDrumCleaning, LinesByValue) {
  EXPECT_EQ(captured([](std::FILE* f) { printRotateSortable(false, f, "true", "3 "); }),
            "@PJL SET ZUBROTATESORTABLE=ENABLE\n@PJL SET ZUBROTATESORTMODE=TRANCEMITONCE\n"
            "@PJL SET QTY=3 \n@PJL SET COPIES=1\n");
  for (const char* v : {"True", "false", static_cast<const char*>(nullptr)})
    EXPECT_EQ(captured([&](std::FILE* f) { printRotateSortable(false, f, v, "3 "); }), "");
  // Drum cleaning writes ON only for "true", OFF for any other non-null text, even "on", and
  // nothing for null.
  EXPECT_EQ(captured([](std::FILE* f) { printDrumCleaning(false, f, "true"); }),
            "@PJL SET ZUBDRUMCLEANINGMODE = ON\n");
  for (const char* v : {"false", "on", ""})
    EXPECT_EQ(captured([&](std::FILE* f) { printDrumCleaning(false, f, v); }),
              "@PJL SET ZUBDRUMCLEANINGMODE = OFF\n");
  EXPECT_EQ(captured([](std::FILE* f) { printDrumCleaning(false, f, nullptr); }), "");
}

// The 61-byte document name is cut to 60 bytes in its DATA line but stays whole in JOBNAME; an
// unset application name still writes an empty value, and the expected text holds "T" where
// withoutReceptionTime replaces the clock time.
TEST(PrintJAInfo, AuxiliaryInformationAndAccountingLine) {
  const std::string title61(61, 't');
  JAInfo info{.documentName = title61.c_str(), .userId = "U-77", .userName = "alice", .portName = "office-queue",
              .multiPage = "4", .jobAccountId = "1234"};
  const std::string common = "@PJL ZUBAUXJOBINFO DATA=\"ComputerName=" + expectedComputerName() +
                             "\"\n"
                             "@PJL ZUBAUXJOBINFO DATA=\"UserName=alice\"\n"
                             "@PJL ZUBAUXJOBINFO DATA=\"PortName=office-queue\"\n"
                             "@PJL ZUBAUXJOBINFO DATA=\"ReceptionTime=T\"\n"
                             "@PJL ZUBAUXJOBINFO DATA=\"DocumentName=" +
                             std::string(60, 't') +
                             "\"\n"
                             "@PJL ZUBAUXJOBINFO DATA=\"MultiPage=4\"\n"
                             "@PJL ZUBAUXJOBINFO DATA=\"ApplicationName=\"\n";
  EXPECT_EQ(withoutReceptionTime(captured([&](std::FILE* f) { printJAInfo(false, f, info); })),
            common + "@PJL ZUBJOBACCOUNTJOB JOBACCOUNTID=1234 USERID=\"U-77\" JOBNAME=\"" + title61 + "\"\n");
  // With userAuth set to 1 the accounting line drops JOBACCOUNTID; every other line is identical.
  info.userAuth = 1;
  EXPECT_EQ(withoutReceptionTime(captured([&](std::FILE* f) { printJAInfo(false, f, info); })),
            common + "@PJL ZUBJOBACCOUNTJOB USERID=\"U-77\" JOBNAME=\"" + title61 + "\"\n");
}

// Thirty three-byte characters make 90 bytes: the document name keeps 20 whole characters (60
// bytes) and JOBNAME keeps 26 (78 bytes), because one more byte would split a character.
TEST(PrintJAInfo, LimitsCountBytesOfWholeCharacters) {
  std::string title;
  for (int i = 0; i < 30; ++i) title += "\xE3\x81\x82";
  const JAInfo info{.documentName = title.c_str(), .userId = "u", .userName = "u", .portName = "p",
                    .multiPage = "1", .applicationName = "Editor", .jobAccountId = "0"};
  const std::string out = captured([&](std::FILE* f) { printJAInfo(false, f, info); });
  EXPECT_NE(out.find("DocumentName=" + title.substr(0, 60) + "\"\n"), std::string::npos);
  EXPECT_NE(out.find("JOBNAME=\"" + title.substr(0, 78) + "\"\n"), std::string::npos);
  EXPECT_NE(out.find("ApplicationName=Editor\"\n"), std::string::npos);
  // The real reception time has the form HH:MM:SS YYYY/MM/DD, followed by the closing quote and
  // line feed.
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(ReceptionTime=\d\d:\d\d:\d\d \d{4}/\d\d/\d\d"\n)")));
}

}  // namespace
