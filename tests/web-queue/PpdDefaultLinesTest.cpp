// The PPD text lpadmin's way of saving defaults leaves behind: only the default lines
// of the saved options change, every other byte stays.

#include "web/queue/PpdDefaultLines.h"

#include <gtest/gtest.h>

namespace {

using cupsqueue::OptionValue;
using cupsqueue::withDefaults;

// One table row: the PPD text before saving, the option choices saved, and the exact text expected
// afterwards, byte for byte.
struct Case {
  const char* what;
  std::string before;
  std::vector<OptionValue> choices;
  std::string after;
};

// Cases that a line rewrite can get wrong: a commented-out default line, stored data lines,
// spacing, CR LF endings, keywords that are a prefix or differ in case, a repeated option, a page
// size and a final line without an ending.
const std::vector<Case> kCases = {
    {"only the named option's line changes; stored values and comments stay",
     "*DefaultQXControl: Auto\n*UADataalice: v1.abc:def\n*% *DefaultQXControl: Auto\n*DefaultQXTone: Off\n",
     {{"QXControl", "Graph"}},
     "*DefaultQXControl: Graph\n*UADataalice: v1.abc:def\n*% *DefaultQXControl: Auto\n*DefaultQXTone: Off\n"},
    {"a line that already says the value keeps its own spelling",
     "*DefaultQXControl:Graph  \r\n*DefaultQXTone: Off\n", {{"QXControl", "Graph"}},
     "*DefaultQXControl:Graph  \r\n*DefaultQXTone: Off\n"},
    {"a changed line keeps its CR LF", "*DefaultQXControl: Auto\r\n*DefaultQXTone: Off\r\n",
     {{"QXControl", "Office"}, {"QXTone", "Curve2"}},
     "*DefaultQXControl: Office\r\n*DefaultQXTone: Curve2\r\n"},
    {"keywords match whole and exactly", "*DefaultQXControlBlack: Auto\n*Defaultqxcontrol: Auto\n*QXControl: Auto\n",
     {{"QXControl", "Graph"}}, "*DefaultQXControlBlack: Auto\n*Defaultqxcontrol: Auto\n*QXControl: Auto\n"},
    {"the last choice given wins", "*DefaultQXControl: Auto\n", {{"QXControl", "Office"}, {"QXControl", "Graph"}},
     "*DefaultQXControl: Graph\n"},
    {"a page size sets its region, dimension and area",
     "*DefaultPageSize: A4\n*DefaultPageRegion: A4\n*DefaultImageableArea: A4\n*DefaultPaperDimension: A4\n"
     "*DefaultInputSlot: Auto\n",
     {{"PageSize", "Letter"}},
     "*DefaultPageSize: Letter\n*DefaultPageRegion: Letter\n*DefaultImageableArea: Letter\n"
     "*DefaultPaperDimension: Letter\n*DefaultInputSlot: Auto\n"},
    {"a last line without its end", "*UADataalice: x\n*DefaultQXControl: Auto", {{"QXControl", "Gray"}},
     "*UADataalice: x\n*DefaultQXControl: Gray"},
    {"no choices, no change", "*DefaultQXControl: Auto\n\n\n", {}, "*DefaultQXControl: Auto\n\n\n"},
};

// Each failure prints its case's description, so a mismatch names the rule that broke.
TEST(PpdDefaultLines, ChangesOnlyTheDefaultLinesOfTheSavedOptions) {
  for (const Case& c : kCases) EXPECT_EQ(withDefaults(c.before, c.choices), c.after) << c.what;
}

}  // namespace
