// The printer application's own units on the example PPD: IPP names, a job's options
// and refusals, the PPD updates jobfilter asks for, the page count, the secret store, the
// mended answers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "printerapp/FilterChain.h"
#include "printerapp/IppAnswerRepairs.h"
#include "printerapp/IppNames.h"
#include "printerapp/JobOptions.h"
#include "printerapp/PageCount.h"
#include "printerapp/PpdUpdates.h"
#include "printerapp/SecretStore.h"

namespace {

const std::string kPpd = QX_EXAMPLE_PPD;

const PrinterModel& model() {
  static const PrinterModel read = [] {
    std::string why;
    auto model = readPrinterModel(kPpd, why);
    EXPECT_TRUE(model) << why;
    return model.value_or(PrinterModel{});
  }();
  return read;
}

bool has(const std::string& options, const std::string& option) {
  return (" " + options + " ").find(" " + option + " ") != std::string::npos;
}

TEST(IppNames, PpdKeywordsBecomeIppKeywords) {
  const std::pair<const char*, const char*> cases[] = {
      {"OutputModeBlack", "output-mode-black"}, {"CMYKInputProfile", "cmyk-input-profile"},
      {"AlwaysPrnHT", "always-prn-ht"},         {"Tray1", "tray-1"},
      {"600dpi", "600dpi"},                     {"JapanColor2001", "japan-color-2001"},
      {"GRADATION", "gradation"},               {"True", "true"},
      {"a.b_c", "a-b-c"},                       {"Separationorder", "separationorder"}};
  for (const auto& [ppd, ipp] : cases) EXPECT_EQ(ippKeywordFor(ppd), ipp) << ppd;
  EXPECT_EQ(vendorAttributeFor("QXControl"), "qx-control");
  EXPECT_EQ(vendorAttributeFor("Other"), "qx-other");
}

TEST(PrinterModel, ReadsWhatClientsAreOffered) {
  const PrinterModel& m = model();
  EXPECT_EQ(m.makeAndModel, "Quorin CX-4500 PS, jobfilter");
  EXPECT_TRUE(m.color);
  EXPECT_TRUE(m.duplex);
  EXPECT_EQ(m.defaultMedia, "iso_a4_210x297mm");
  EXPECT_EQ(m.languages, (std::vector<std::string>{"en", "ja"}));
  // Every option but the four standard attributes stand for, within PAPPL's 32.
  EXPECT_EQ(m.options.size(), 29u);
  EXPECT_EQ(m.optionForKeyword("PageSize"), nullptr);
  const ModelOption* control = m.optionForAttribute("qx-control");
  ASSERT_NE(control, nullptr);
  const ModelChoice* graph = control->choiceForIppValue("graph");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->keyword, "Graph");
  EXPECT_EQ(graph->texts.at("ja"), "グラフィックプロ");
  const std::string ja = stringsFor(m, "ja");
  EXPECT_NE(ja.find("\"qx-control.graph\" = \"グラフィックプロ\";"), std::string::npos);
}

JobOptionsResult optionsFor(const IppValues& job, const IppValues& defaults = {}) {
  return jobOptionsFor(model(), kPpd, {job, defaults});
}

TEST(JobOptions, ChoicesReachTheFiltersAsThePpdNamesThem) {
  struct Case {
    IppValues job;
    IppValues defaults;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {{{"qx-control", "graph"}}, {}, {"QXControl=Graph"}, {}},
      {{{"sides", "two-sided-short-edge"}, {"orientation-requested", "4"}, {"number-up", "2"}},
       {},
       {"Duplex=DuplexTumble", "orientation-requested=4", "number-up=2", "sides=two-sided-short-edge"},
       {}},
      {{{"media", "na_letter_8.5x11in"}, {"media-source", "tray-2"}}, {}, {"PageSize=Letter", "InputSlot=Tray2"}, {}},
      // A printer default applies; one that is the PPD's own default is not spelled out.
      {{}, {{"qx-control", "graph"}, {"qx-tone", "off"}}, {"QXControl=Graph"}, {"QXTone=Off"}},
      {{{"qx-control", "office"}}, {{"qx-control", "graph"}}, {"QXControl=Office"}, {"QXControl=Graph"}},
      // Colour mode and quality stand for the PPD's options unless the job set those.
      {{{"print-color-mode", "monochrome"}}, {{"print-color-mode", "color"}}, {"QXControl=Gray"}, {}},
      {{{"print-color-mode", "monochrome"}, {"qx-control", "office"}},
       {{"print-color-mode", "color"}},
       {"QXControl=Office"},
       {"QXControl=Gray"}},
      // A client sending the printer's default colour mode keeps the administrator's Graphic Pro.
      {{{"print-color-mode", "color"}},
       {{"print-color-mode", "color"}, {"qx-control", "graph"}},
       {"QXControl=Graph"},
       {}},
      {{{"print-quality", "5"}}, {{"print-quality", "4"}}, {"QXResolution=1200dpi", "print-quality=5"}, {}},
  };
  for (const Case& c : cases) {
    const JobOptionsResult result = optionsFor(c.job, c.defaults);
    ASSERT_TRUE(result.options) << (result.refusal ? result.refusal->message : "");
    for (const std::string& option : c.present) EXPECT_TRUE(has(result.options->options, option)) << option << " in " << result.options->options;
    for (const std::string& option : c.absent) EXPECT_FALSE(has(result.options->options, option)) << option << " in " << result.options->options;
  }
  EXPECT_EQ(optionsFor({{"copies", "3"}}).options->copies, 3);
}

TEST(JobOptions, RefusesWhatThePpdDoesNotAllowNamingTheOption) {
  struct Case {
    IppValues job;
    IppValues defaults;
    std::string attribute;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {{{"qx-control", "bogus"}}, {}, "qx-control", {"\"bogus\"", "Color Mode"}},
      {{{"media", "iso_a0_841x1189mm"}}, {}, "media", {"iso_a0_841x1189mm"}},
      {{{"qx-control", "graph"}, {"qx-output-mode", "true"}}, {}, "qx-control", {"Color Mode", "Toner Saving"}},
      // A job's choice against a printer default: the job's option is named first.
      {{{"qx-output-mode", "true"}}, {{"qx-control", "graph"}}, "qx-output-mode", {"Toner Saving", "Graphic Pro"}},
      {{{"qx-color-icms", "creat-pro"}, {"qx-color-render-dict", "saturation"}}, {}, "qx-color-icms", {"Rendering Intent"}},
  };
  for (const Case& c : cases) {
    const JobOptionsResult result = optionsFor(c.job, c.defaults);
    ASSERT_TRUE(result.refusal) << c.attribute;
    EXPECT_EQ(result.refusal->attribute, c.attribute);
    for (const std::string& part : c.said) EXPECT_NE(result.refusal->message.find(part), std::string::npos) << result.refusal->message;
  }
}

TEST(PpdUpdates, KeptAsCupsdKeepsThemAndOnlyWhatJobfilterWrites) {
  const std::string ppd = "*PPD-Adobe: \"4.3\"\n*UADataalice: old\n*uadataALICE: older\n*QXUSER: \"US1\"\n";
  const std::string updated = withUpdates(ppd, {{"UAdataalice", "a,b,c,1"},
                                                {"PosAdjbob", "1,2"},
                                                {"cupsFilter2", "x"},
                                                {"UADatacarol", "has\"quote"},
                                                {"UADatadave", std::string(300, 'x')}});
  EXPECT_EQ(updated, "*PPD-Adobe: \"4.3\"\n*UAdataalice: a,b,c,1\n*PosAdjbob: 1,2\n*QXUSER: \"US1\"\n");
  EXPECT_EQ(withUpdates(ppd, {{"cupsFilter2", "x"}}), ppd);
  EXPECT_EQ(ppdUpdatesFromLine("A", "1 B=\"two words\""),
            (PpdUpdateList{{"A", "1"}, {"B", "two words"}}));
}

TEST(StatusLines, ReadAsCupsdReadsThem) {
  EXPECT_EQ(parseStatusLine("ERROR: The document ends").kind, StatusLine::Kind::Error);
  EXPECT_EQ(parseStatusLine("ERROR: The document ends").text, "The document ends");
  const StatusLine update = parseStatusLine("PPD: UADataalice=a,b");
  EXPECT_EQ(update.kind, StatusLine::Kind::PpdUpdate);
  EXPECT_EQ(update.text, "UADataalice");
  EXPECT_EQ(update.value, "a,b");
  EXPECT_EQ(parseStatusLine("DEBUG: ERROR: not one").kind, StatusLine::Kind::Other);
}

TEST(PageCount, PagesTimesThePrintersCopiesAcrossAnySplit) {
  const std::string stream = "%!PS\n%RBINumCopies: 3\n%%Page: 1 1\n" + std::string(100000, 'x') +
                             "\n%%Page: 2 2\nshowpage\n%%Pages: 2\n";
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
    PageCount count;
    for (std::size_t at = 0; at < stream.size(); at += chunk) count.add(stream.data() + at, std::min(chunk, stream.size() - at));
    EXPECT_EQ(count.impressions(), 6) << chunk;
  }
}

TEST(SecretStore, OneUsersSecretsOnlyForThatUser) {
  const std::string folder = std::filesystem::temp_directory_path() / ("qx-secrets-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(writeSecrets(folder, "alice", {{"QXUAPassword", "pw-1"}, {"QXUAUserName", "acct"}}));
  struct stat info {};
  ASSERT_EQ(stat((folder + "/alice").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const time_t later = info.st_mtime + 1;
  // A job that came before the secrets were kept was not asked for the login.
  EXPECT_EQ(secretOptionsFor(folder, "alice", info.st_mtime - 1), "");
  EXPECT_EQ(secretOptionsFor(folder, "alice", later), " QXUAPassword=pw-1 QXUAUserName=acct");
  EXPECT_EQ(secretOptionsFor(folder, "bob", later), "");
  // What could change jobfilter's option string or reach another file is refused.
  EXPECT_FALSE(writeSecrets(folder, "alice", {{"QXUAPassword", "two words"}}));
  EXPECT_FALSE(writeSecrets(folder, "alice", {{"QXControl", "Graph"}}));
  EXPECT_FALSE(writeSecrets(folder, "../alice", {{"QXUAPassword", "pw"}}));
  EXPECT_EQ(secretOptionsFor(folder, "alice", later), " QXUAPassword=pw-1 QXUAUserName=acct");
  ASSERT_TRUE(writeSecrets(folder, "alice", {}));
  EXPECT_FALSE(std::filesystem::exists(folder + "/alice"));
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

std::vector<std::string> valuesOf(ipp_t* answer, const char* name) {
  std::vector<std::string> values;
  for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
       attribute = ippNextAttribute(answer))
    if (ippGetName(attribute) != nullptr && std::string(ippGetName(attribute)) == name)
      for (int i = 0; i < ippGetCount(attribute); ++i) values.push_back(ippGetString(attribute, i, nullptr));
  return values;
}

}  // namespace

// An answer holds one group per job or printer: only the last, just made, is mended.
TEST(IppAnswerRepairs, MendOnlyTheGroupJustMade) {
  ipp_t* jobs = ippNew();
  ippAddInteger(jobs, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_HELD);
  ippAddSeparator(jobs);
  ippAddInteger(jobs, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_HELD);
  addHoldReasonIfMissing(jobs, IPP_TAG_JOB);
  addHoldReasonIfMissing(jobs, IPP_TAG_JOB);
  EXPECT_EQ(valuesOf(jobs, "job-state-reasons"), std::vector<std::string>{"job-hold-until-specified"});
  ippDelete(jobs);

  const char* const twoSecurities[] = {"none", "tls"};
  ipp_t* printers = ippNew();
  ippAddString(printers, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, "ipp://localhost/a");
  ippAddStrings(printers, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", 2, nullptr, twoSecurities);
  ippAddSeparator(printers);
  const char* const twoUris[] = {"ipp://host/b", "ipps://host/b"};
  ippAddStrings(printers, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", 2, nullptr, twoUris);
  ippAddStrings(printers, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", 2, nullptr, twoSecurities);
  pairUriSecurityWithUris(printers);
  EXPECT_EQ(valuesOf(printers, "uri-security-supported"), (std::vector<std::string>{"none", "tls", "none", "tls"}));
  ippAddSeparator(printers);
  ippAddString(printers, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, "ipp://localhost/c");
  ippAddStrings(printers, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "uri-security-supported", 2, nullptr, twoSecurities);
  pairUriSecurityWithUris(printers);
  EXPECT_EQ(valuesOf(printers, "uri-security-supported"),
            (std::vector<std::string>{"none", "tls", "none", "tls", "none"}));
  ippDelete(printers);
}
