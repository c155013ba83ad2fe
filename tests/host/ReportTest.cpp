/*
 * Checks the helpers that turn chosen PPD options into shell-ready lp words and that print a
 * panel's summary.
 */
#include <gtest/gtest.h>

#include "host/Report.h"

namespace host {
namespace {

// A bare word is expected when every character is in a small safe set, and single quotes
// otherwise, with an embedded quote closed, escaped and reopened.
TEST(Report, ShellWordsQuoteOnlyWhatAShellWouldChange) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"QXControl=Office", "QXControl=Office"},
      {"a-b_c.d/e:f,g+h@i%j", "a-b_c.d/e:f,g+h@i%j"},
      {"", "''"},
      {"two words", "'two words'"},
      {"$HOME", "'$HOME'"},
      {"it's", "'it'\\''s'"},
      {"a*b", "'a*b'"},
      {"semi;colon", "'semi;colon'"},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(shellWord(text), word) << text;
}

TEST(Report, OptionsLineListsEveryChoiceInOrder) {
  EXPECT_EQ(optionsLine({{"QXControl", "Office"}, {"QXOutputMode", "True"}, {"Odd", "a b"}}),
            "-o QXControl=Office -o QXOutputMode=True -o 'Odd=a b'");
  EXPECT_EQ(optionsLine({}), "");
}

TEST(Report, LpWordsNameTheQueueWhenThereIsOneAndQuoteWhatNeedsIt) {
  const std::vector<MarkedChoice> choices{{"QXControl", "Office"}, {"Odd", "a b"}};
  // With no queue the -d pair is left out; lpWords keeps each quoted word as one element.
  EXPECT_EQ(commandLine(lpWords(std::nullopt, choices)), "lp -o QXControl=Office -o 'Odd=a b'");
  EXPECT_EQ(lpWords("My Queue", choices),
            (std::vector<std::string>{"lp", "-d", "'My Queue'", "-o", "QXControl=Office", "-o",
                                      "'Odd=a b'"}));
  EXPECT_EQ(commandLine(lpWords("Quorin", {})), "lp -d Quorin");
}

TEST(Report, SummaryKeepsThePanelsOrder) {
  printext::SummaryInfo info;
  info.set("Color Mode", "Office Color");
  info.set("Toner Saving", "Off");
  info.set("Color Mode", "Graphic Pro");  // a repeated label keeps its place
  EXPECT_EQ(summaryText("Color", info),
            "Color\n"
            "  Color Mode: Graphic Pro\n"
            "  Toner Saving: Off\n");
  EXPECT_EQ(summaryText("Color", printext::SummaryInfo{}), "Color\n");
  // An empty SummaryInfo still prints its heading, while no SummaryInfo at all prints the heading
  // with no summary.
  EXPECT_EQ(summaryText("Color", std::nullopt), "Color: no summary\n");
}

}  // namespace
}  // namespace host
