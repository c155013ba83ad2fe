// The user-choice store seen from the printing system: declared keywords,
// defaults, and changes made elsewhere.
#include <gtest/gtest.h>

#include "PanelHarness.h"

namespace {

using namespace panelharness;

// Checks the colour panel's handling of user choices as the printing system sees it: the option
// keywords the panel declares, the summary it builds from the PPD defaults, and how it reacts to
// PPDOptionKeyValueDidChange. Each test builds a dialog through the PanelTest harness with create
// or open. Either call loads a PPD variant, marks its defaults and asks the plug-in factory for a
// panel. The test then reads the panel's summary, or a control on its view, by layout name. Every
// create replaces the previous dialog, so a test can open several PPD variants one after another.
class OptionStore : public PanelTest {};

// The order and the count (24 keywords) both matter, because EXPECT_EQ compares the whole vector
// with what supportedPPDOptionKeys returns for the base fixture.
const std::vector<std::string> kAllKeys = {
    "QXControl",         "QXOutputMode",       "QXOutputModeBlack",  "QXTone",
    "QXColorRenderStyle", "QXUserColor",       "QXTargetColor",      "QXBlackSubstitution",
    "QXAlwaysPrnHT",     "QXOverPrint",        "QXScreenObo",        "QXSeparationorder",
    "QXColorICMS",       "QXColorMatch",       "QXPreserveBlack",    "QXRGBProfile",
    "QXCMYKProfile",     "QXCMYKInputProfile", "QXCMYKLinkProfile",  "QXSimProfile",
    "QXOutProfile",      "QXColorRenderDict",  "QXBlackSubGra",      "QXPureBlack"};

TEST_F(OptionStore, TheDeclaredKeywordsDependOnCustomCalibrationOnly) {
  // create returns false when the factory hands out no panel, and the ASSERT then stops the test
  // before panel() would read an empty list.
  ASSERT_TRUE(create(PpdText::base()));
  EXPECT_EQ(panel().supportedPPDOptionKeys(), kAllKeys);

  // Neither the black toner saving nor the user colour takes a keyword away.
  ASSERT_TRUE(create(PpdText::base()
                         .replace("QXOutputMode", optionBlock("QXOutputMode", "False",
                                                              {{"True", ""}, {"False", ""}}))
                         .without("QXUserColor")));
  // The QXOutputMode block here has two choices with empty texts and QXUserColor is gone, yet all
  // 24 keywords are still declared.
  EXPECT_EQ(panel().supportedPPDOptionKeys(), kAllKeys);

  ASSERT_TRUE(create(PpdText::base().without("QXTone")));
  std::vector<std::string> withoutTone = kAllKeys;
  // std::erase removes every "QXTone" from the copy, leaving the other 23 keywords in their
  // original order for comparison.
  std::erase(withoutTone, "QXTone");
  EXPECT_EQ(panel().supportedPPDOptionKeys(), withoutTone);
}

TEST_F(OptionStore, CreationStoresThePPDDefaults) {
  ASSERT_TRUE(create(PpdText::base()));
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // Office is the default colour mode, so the office group is listed.
  EXPECT_EQ(summary(), (Entries{{"Color Mode", "Office Color"},
                                {"Toner Saving", "No Saving"},
                                {"Black Toner Saving", "Black Off"},
                                {"Custom Calibration", "Curve One"},
                                {"RGB Color Setting", "Photo Style"},
                                {"RGB User Color", "User Color 2"},
                                {"Color Simulation", "SWOP Press"},
                                {"Office Color Black Finish", "Pure Black"},
                                {"Always Use Printer Halftone", "Halftone Off"},
                                {"Black Overprint", "Overprint On"},
                                {"Optimized Grayscale Halftone", "Gray Screen Off"},
                                {"Color Separation", "Composite Output"}}));
}

TEST_F(OptionStore, ChangesMadeElsewhereReachTheMatchingRowOnly) {
  struct Case {
    std::optional<std::string> option;
    std::optional<std::string> choice;
    const char* label;                    // the summary line to look at
    std::optional<std::string> expected;  // its value afterwards
  };
  // Each case is an option and choice sent from outside, the summary label to inspect, and the
  // value that label must show afterwards; a nullopt expectation means the line must be absent.
  const Case cases[] = {
      {"QXColorRenderStyle", "Vivid", "RGB Color Setting", "Vivid Style"},
      {"QXTone", "Curve2", "Custom Calibration", "Curve Two"},
      {"QXSeparationorder", "CMYK", "Color Separation", "CMYK"},
      // Keywords match exactly; the read-only resolution and unknown
      // keywords hold no choice.
      {"qxcolorrenderstyle", "Vivid", "RGB Color Setting", "Photo Style"},
      {"QXResolution", "GRADATION", "Color Mode", "Office Color"},
      {"QXFoo", "Vivid", "RGB Color Setting", "Photo Style"},
      // A null keyword or choice changes nothing.
      {std::nullopt, "Vivid", "RGB Color Setting", "Photo Style"},
      {"QXColorRenderStyle", std::nullopt, "RGB Color Setting", "Photo Style"},
      // The choice is stored unchecked: one the PPD lacks drops the line.
      {"QXColorRenderStyle", "Sepia", "RGB Color Setting", std::nullopt},
  };
  // The dialog is rebuilt for every case, so each change starts from the PPD defaults rather than
  // from the previous case's choice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.value_or("(null)") + "=" + c.choice.value_or("(null)"));
    ASSERT_TRUE(create(PpdText::base()));
    // The snapshot taken before the change is the reference for every row the change must not
    // touch.
    const auto before = summary();
    panel().PPDOptionKeyValueDidChange(c.option, c.choice);
    EXPECT_EQ(summaryValue(c.label), c.expected);
    // Rows are compared by label, so a changed value or a missing line on any other row fails with
    // that row's label in the message.
    for (const auto& [label, value] : before) {
      if (label == c.label) continue;
      EXPECT_EQ(summaryValue(label), value) << label;
    }
  }
}

TEST_F(OptionStore, ACalibrationChangeIsIgnoredWithoutCustomCalibration) {
  // An empty replacement deletes the whole line, line feed included, leaving the rest of the base
  // fixture unchanged.
  ASSERT_TRUE(create(PpdText::base().replaceLine("*QXHTPDE: \"True\"", "")));
  panel().PPDOptionKeyValueDidChange("QXTone", "Curve2");
  // EXPECT_FALSE on the optional means the summary has no such line at all.
  EXPECT_FALSE(summaryValue("Custom Calibration"));
}

TEST_F(OptionStore, ChangesMadeElsewhereShowAtTheNextRefresh) {
  open(PpdText::base());
  panel().PPDOptionKeyValueDidChange("QXControl", "Graph");
  // The control still holds the selection that show() set, because the change alone does not touch
  // the view.
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 1);
  // The summary reads the stored choice directly, so it reflects the change at once.
  EXPECT_EQ(summaryValue("Color Mode"), "Graphic Pro");
  panel().willShow();
  // willShow refreshes the controls from the stored choices, which moves the matrix to the new
  // selection.
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 2);
}

TEST_F(OptionStore, AnOptionWithoutADefaultStoresAnEmptyChoice) {
  // An empty default makes optionBlock write no *Default line, so libcups marks no choice for this
  // option.
  open(PpdText::base().replace(
      "QXColorRenderStyle", optionBlock("QXColorRenderStyle", "", {{"Standard", "Standard Style"},
                                                                   {"Photo", "Photo Style"}})));
  EXPECT_FALSE(summaryValue("RGB Color Setting"));
}

}  // namespace
