/*
 * Exercises PrintSettings on the example PPD and on edited copies written to temporary files. The
 * tests cover opening with the PPD's defaults marked and marking job options with warnings. They
 * also cover the two ways of changing one choice. offer accepts a choice only when it adds no
 * conflict, and otherwise puts the old mark back. apply accepts it by moving the conflicting
 * options and reports every move in PPD order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/PrintSettings.h"

namespace host {
namespace {

// Reads the whole example PPD so a test can edit it; if the file cannot be opened the result is
// empty.
std::string exampleText() {
  std::ifstream in(EXAMPLE_PPD);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A PPD file for one test, removed afterwards.
class PpdFile {
 public:
  // The file name joins googletest's random seed and the running test's name, so each test in a
  // run writes its own file; it must be built inside a test body, where current_test_info is not
  // null.
  explicit PpdFile(const std::string& text)
      : path_(std::filesystem::temp_directory_path() /
              ("printdialog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppd")) {
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before the test opens the path.
    std::ofstream(path_) << text;
  }
  ~PpdFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::unique_ptr<PrintSettings> openExample() {
  std::string error;
  auto settings = PrintSettings::open(EXAMPLE_PPD, &error);
  // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function; each
  // caller asserts on the returned pointer instead.
  EXPECT_TRUE(settings) << error;
  return settings;
}

TEST(PrintSettings, OpensWithTheDefaultsMarked) {
  auto settings = openExample();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->printerName(), "Quorin CX-4500");
  EXPECT_EQ(settings->markedChoice("QXControl"), "Auto");
  EXPECT_EQ(settings->markedChoice("QXOverPrint"), "True");
  EXPECT_EQ(settings->markedChoice("NoSuchOption"), std::nullopt);
  EXPECT_TRUE(settings->conflicts().empty());
}

TEST(PrintSettings, SaysWhyAPpdDoesNotOpen) {
  std::string error;
  EXPECT_FALSE(PrintSettings::open("/nonexistent/x.ppd", &error));
  EXPECT_EQ(
      error,
      "cannot open PPD /nonexistent/x.ppd: Unable to open PPD file (No such file or directory)");

  std::string text = exampleText();
  std::size_t at = 0;
  for (int line = 1; line < 60; ++line) at = text.find('\n', at) + 1;
  text.insert(at, "garbage line here\n");
  const PpdFile broken(text);
  EXPECT_FALSE(PrintSettings::open(broken.path(), &error));
  EXPECT_EQ(error, "cannot open PPD " + broken.path().string() +
                       ": Missing asterisk in column 1 on line 60");
}

TEST(PrintSettings, MarksJobOptionsAndWarnsOfBadChoicesAndConflicts) {
  auto settings = openExample();
  ASSERT_TRUE(settings);
  const std::vector<std::string> warnings = settings->markJobOptions(
      {"QXTone=Sepia QXColorRenderStyle=Vivid", "QXControl=Office", "QXcontrol=graph"});
  // Sepia is no choice of QXTone, so it is warned about and QXTone keeps its default, Off.
  EXPECT_EQ(settings->markedChoice("QXTone"), "Off");
  EXPECT_EQ(settings->markedChoice("QXColorRenderStyle"), "Vivid");
  // The last value of an option wins, as in lp; names and choices are
  // matched ignoring case, as libcups does.
  EXPECT_EQ(settings->markedChoice("QXControl"), "Graph");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "-o QXTone=Sepia: option QXTone has no choice \"Sepia\"; not marked"}));

  // QXOutputMode=True conflicts with the marked QXControl=Graph, yet it is marked without a
  // warning; conflicts reports the pair instead.
  EXPECT_TRUE(settings->markJobOptions({"QXOutputMode=True"}).empty());
  // Kept as given, as a job keeps them; the caller resolves.
  EXPECT_EQ(settings->markedChoice("QXOutputMode"), "True");
  EXPECT_EQ(settings->conflicts(),
            (std::vector<MarkedChoice>{{"QXControl", "Graph"}, {"QXOutputMode", "True"}}));
  // Unknown options and choices are dropped, and names come back in the PPD's own case.
  EXPECT_EQ(settings->jobOptionChoices({"QXTone=Sepia qxcontrol=Office", "Bogus=1 QXTone=Off"}),
            (std::vector<MarkedChoice>{{"QXControl", "Office"}, {"QXTone", "Off"}}));
}

TEST(PrintSettings, OfferMarksWhatFitsAndPutsBackWhatConflicts) {
  auto settings = openExample();
  ASSERT_TRUE(settings);
  ChangeOutcome toner = settings->offer("QXOutputMode", "True");
  EXPECT_TRUE(toner.accepted);
  // moved lists the offered option itself, with its old and new choice.
  EXPECT_EQ(toner.moved, (std::vector<ChoiceMove>{{"QXOutputMode", "False", "True"}}));

  const ChangeOutcome graph = settings->offer("QXControl", "Graph");
  EXPECT_FALSE(graph.accepted);
  EXPECT_EQ(graph.reason, "conflicts with QXOutputMode=True");
  EXPECT_TRUE(graph.moved.empty());
  // The refusal restores QXControl's old mark, Auto, so no conflict is left behind.
  EXPECT_EQ(settings->markedChoice("QXControl"), "Auto");
  EXPECT_TRUE(settings->conflicts().empty());

  // Offering what is marked moves nothing.
  const ChangeOutcome same = settings->offer("QXOutputMode", "True");
  EXPECT_TRUE(same.accepted);
  EXPECT_TRUE(same.moved.empty());

  EXPECT_EQ(settings->offer("QXSepia", "On").reason, "the PPD has no option QXSepia");
  EXPECT_EQ(settings->offer("QXControl", "Sepia").reason,
            "option QXControl has no choice \"Sepia\"");
  EXPECT_EQ(settings->markedChoice("QXControl"), "Auto");
}

TEST(PrintSettings, ARefusedOfferLeavesAnOptionWithoutDefaultUnmarked) {
  // Without a default line libcups marks no choice of the option, so there is
  // no old choice to put back: the refused one must not stay marked.
  std::string text = exampleText();
  // Deleting the QXOutputMode default line, up to and including its newline, leaves that option
  // with no marked choice once the PPD opens.
  const std::size_t at = text.find("*DefaultQXOutputMode:");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find('\n', at) + 1 - at);
  const PpdFile ppd(text);
  std::string error;
  auto settings = PrintSettings::open(ppd.path(), &error);
  ASSERT_TRUE(settings) << error;
  // A non-default mark elsewhere, to check that a refused offer disturbs no other mark.
  settings->markJobOptions({"PageSize=Letter"});
  // Graph is accepted here because QXOutputMode, the option it conflicts with, has no choice
  // marked.
  ASSERT_TRUE(settings->offer("QXControl", "Graph").accepted);
  ASSERT_EQ(settings->markedChoice("QXOutputMode"), std::nullopt);
  const std::vector<std::string> options = settings->optionKeywords();
  // Snapshots the mark of every option, unmarked ones as nullopt, to compare before and after the
  // refused offer.
  const auto marks = [&] {
    std::vector<std::optional<std::string>> marked;
    for (const std::string& option : options) marked.push_back(settings->markedChoice(option));
    return marked;
  };
  const auto before = marks();

  const ChangeOutcome toner = settings->offer("QXOutputMode", "True");
  EXPECT_FALSE(toner.accepted);
  EXPECT_EQ(toner.reason, "conflicts with QXControl=Graph");
  EXPECT_EQ(settings->markedChoice("QXOutputMode"), std::nullopt);
  EXPECT_EQ(marks(), before);
  EXPECT_EQ(settings->markedChoice("PageSize"), "Letter");
  EXPECT_TRUE(settings->conflicts().empty());
}

TEST(PrintSettings, ConflictsMarkedBeforeDoNotBlockOtherOffers) {
  auto settings = openExample();
  ASSERT_TRUE(settings);
  // Both sides of a conflict are marked here, neither refused.
  settings->markJobOptions({"QXControl=Graph QXOutputMode=True"});
  // An option outside the conflict changes freely...
  EXPECT_TRUE(settings->offer("QXOverPrint", "False").accepted);
  // ...one inside it only to a choice that leaves the conflict.
  EXPECT_FALSE(settings->offer("QXControl", "Graph").accepted);
  const ChangeOutcome off = settings->offer("QXOutputMode", "False");
  EXPECT_TRUE(off.accepted);
  EXPECT_TRUE(settings->conflicts().empty());
}

TEST(PrintSettings, ApplyResolvesConflictsByMovingOtherOptions) {
  auto settings = openExample();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(settings->offer("QXAlwaysPrnHT", "True").accepted);
  ASSERT_TRUE(settings->offer("QXOutputMode", "True").accepted);

  // GRADATION conflicts with QXAlwaysPrnHT=True, so apply moves that option to False and lists the
  // move after its own.
  const ChangeOutcome gradation = settings->apply("QXResolution", "GRADATION");
  EXPECT_TRUE(gradation.accepted);
  // In PPD order.
  EXPECT_EQ(gradation.moved, (std::vector<ChoiceMove>{{"QXResolution", "600dpi", "GRADATION"},
                                                      {"QXAlwaysPrnHT", "True", "False"}}));
  const ChangeOutcome graph = settings->apply("QXControl", "Graph");
  EXPECT_EQ(graph.moved, (std::vector<ChoiceMove>{{"QXControl", "Auto", "Graph"},
                                                  {"QXOutputMode", "True", "False"}}));
  EXPECT_TRUE(settings->conflicts().empty());

  const ChangeOutcome unknown = settings->apply("QXControl", "Sepia");
  EXPECT_FALSE(unknown.accepted);
  EXPECT_EQ(unknown.reason, "option QXControl has no choice \"Sepia\"");
}

TEST(PrintSettings, ApplyRefusesWhatItCannotResolve) {
  // No overprint off with either choice of the grey screen: no other option
  // can move out of the way.
  std::string text = exampleText();
  // With constraints in both directions against both QXScreenObo choices, no choice of QXScreenObo
  // leaves QXOverPrint False free of conflict.
  text +=
      "*UIConstraints: *QXOverPrint False *QXScreenObo False\n"
      "*UIConstraints: *QXScreenObo False *QXOverPrint False\n"
      "*UIConstraints: *QXOverPrint False *QXScreenObo True\n"
      "*UIConstraints: *QXScreenObo True *QXOverPrint False\n";
  const PpdFile ppd(text);
  std::string error;
  auto settings = PrintSettings::open(ppd.path(), &error);
  ASSERT_TRUE(settings) << error;
  const ChangeOutcome outcome = settings->apply("QXOverPrint", "False");
  EXPECT_FALSE(outcome.accepted);
  EXPECT_EQ(outcome.reason, "conflicts with QXScreenObo=False, which cannot be resolved");
  EXPECT_EQ(settings->markedChoice("QXOverPrint"), "True");
}

}  // namespace
}  // namespace host
