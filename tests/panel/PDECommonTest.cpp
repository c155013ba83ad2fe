// The control helpers on controls made in code and options of real libcups
// PPD handles.
#include "panel/PDECommon.h"

#include <gtest/gtest.h>

#include "PanelHarness.h"
#include "bundle/Bundle.h"
#include "controls/Controls.h"
#include "printext/SummaryInfo.h"

namespace {

using panelharness::Choice;
using panelharness::optionBlock;
using panelharness::PpdText;

// Exercises the static PDECommon helpers on controls built in code and on options taken from PPDs
// opened through libcups by the panel harness. The helpers covered are UTF-8 text decoding,
// filling and selecting pop-ups, selecting matrix cells, setting check boxes, and adding summary
// lines. The fixture opens the base PPD in SetUp. Tests that need a variant assign a new Ppd to
// ppd_ and then look options up with option(), which searches whichever file ppd_ holds at that
// moment. Several tests also pass null controls, options or keywords, and such a call passes
// simply by returning.
class PDECommonTest : public ::testing::Test {
 protected:
  void SetUp() override { ppd_ = panelharness::openPpd(PpdText::base()); }
  ppd_option_t* option(const char* keyword) {
    ppd_option_t* found = ppdFindOption(ppd_.get(), keyword);
    // Throwing stops the test with the keyword named, instead of handing a null option to the
    // helper under test.
    if (!found) throw std::runtime_error(std::string("no option ") + keyword);
    return found;
  }
  static std::vector<std::optional<std::string>> keywords(const ui::PopUpButton& popUp) {
    std::vector<std::optional<std::string>> result;
    // Collects each item's keyword in menu order, nullopt where an item has none, so tests can
    // compare keywords and titles position by position.
    for (const ui::MenuItem& item : popUp.menu().items()) result.push_back(item.representedObject);
    return result;
  }

  panelharness::Ppd ppd_;
};

// nullptr must give nullopt rather than a crash, and any byte sequence that is not well-formed
// UTF-8 must also give nullopt, while an empty string stays an empty string.
TEST(StringFromPPD, AcceptsUTF8OnlyAndNeverANullPointer) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", ""},
      {"Graph", "Graph"},
      {"\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC", "\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC"},
      {"Gr\xFFy", std::nullopt},          // not a UTF-8 byte
      {"\xC0\xAF", std::nullopt},         // overlong "/"
      {"\xED\xA0\x80", std::nullopt},     // encoded surrogate
      {"ab\xE3\x81", std::nullopt},       // cut sequence at the end
      {"\xE9t\xE9", std::nullopt},        // Latin-1, not UTF-8
  };
  for (const Case& c : cases) {
    // The failure message prints the raw input, or "(null)" when there is none, so a failing case
    // can be identified.
    EXPECT_EQ(PDECommon::stringFromPPD(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
}

TEST_F(PDECommonTest, FillingAPopUpGivesOneItemPerChoiceInPPDOrder) {
  ui::PopUpButton popUp;
  // The leftover item must not survive filling; the expected titles below list only the three
  // choices.
  popUp.addItemWithTitle("left over");
  PDECommon::initializeUI_PopupButton(&popUp, option("QXColorRenderStyle"));
  EXPECT_EQ(popUp.itemTitles(),
            (std::vector<std::string>{"Standard Style", "Photo Style", "Vivid Style"}));
  // Each item carries its choice keyword, which is what updateUI_PopupButton matches against; the
  // title is the choice text.
  EXPECT_EQ(keywords(popUp), (std::vector<std::optional<std::string>>{"Standard", "Photo", "Vivid"}));

  // Filling again replaces the items; a null option leaves them.
  PDECommon::initializeUI_PopupButton(&popUp, option("QXColorRenderStyle"));
  PDECommon::initializeUI_PopupButton(&popUp, nullptr);
  // Three items, not six, show that the second fill replaced the items rather than appending to
  // them.
  EXPECT_EQ(popUp.numberOfItems(), 3);
  // With a null pop-up there is nothing to fill; the test only requires that the call returns.
  PDECommon::initializeUI_PopupButton(nullptr, option("QXColorRenderStyle"));
}

TEST_F(PDECommonTest, AnOptionWithoutChoicesEmptiesThePopUp) {
  // With no default and no choices, the block is just the OpenUI and CloseUI lines.
  ppd_ = panelharness::openPpd(
      PpdText::base().replace("QXSeparationorder", optionBlock("QXSeparationorder", "", {})));
  ui::PopUpButton popUp;
  popUp.addItemWithTitle("left over");
  PDECommon::initializeUI_PopupButton(&popUp, option("QXSeparationorder"));
  EXPECT_EQ(popUp.numberOfItems(), 0);
  // After emptying, nothing is selected.
  EXPECT_EQ(popUp.selectedItem(), nullptr);
}

// The pop-up drops an older item with the same title, so repeated texts must
// become distinct for the items to stay lined up with the choices.
TEST_F(PDECommonTest, RepeatedAndUndecodableTextsStillGiveOneItemPerChoice) {
  struct Case {
    const char* name;
    std::vector<Choice> choices;
  };
  const std::vector<Case> cases = {
      {"two equal texts", {{"A", "Same"}, {"B", "Same"}}},
      {"three equal texts", {{"A", "Same"}, {"B", "Same"}, {"C", "Same"}}},
      {"a text equal to a made-up title", {{"A", "Same"}, {"B", "Same"}, {"C", "Same (B)"}}},
      {"texts that are not UTF-8", {{"A", "X\xFF"}, {"B", "Y\xFE"}, {"C", "Fine"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ppd_ = panelharness::openPpd(PpdText::base().replace(
        "QXColorRenderStyle", optionBlock("QXColorRenderStyle", "A", c.choices)));
    ui::PopUpButton popUp;
    PDECommon::initializeUI_PopupButton(&popUp, option("QXColorRenderStyle"));
    // Every choice must yield its own item, even when two choice texts are equal or cannot be
    // decoded.
    ASSERT_EQ(popUp.numberOfItems(), static_cast<int>(c.choices.size()));
    for (std::size_t i = 0; i < c.choices.size(); ++i) {
      EXPECT_EQ(popUp.menu().items()[i].representedObject, c.choices[i].keyword);
      // Each title must lead back to its own index, which holds only if no two items share a
      // title.
      EXPECT_EQ(popUp.menu().indexOfItemWithTitle(popUp.itemTitles()[i]), static_cast<int>(i));
    }
    PDECommon::updateUI_PopupButton(&popUp, "B");
    // Selection goes by keyword, so "B" picks position 1 whatever title that item ended up with.
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
  }
}

TEST_F(PDECommonTest, AnUndecodableTextIsShownAsNone) {
  ppd_ = panelharness::openPpd(PpdText::base().replace(
      "QXColorRenderStyle", optionBlock("QXColorRenderStyle", "A", {{"A", "X\xFF"}, {"B", "Fine"}})));
  ui::PopUpButton popUp;
  PDECommon::initializeUI_PopupButton(&popUp, option("QXColorRenderStyle"));
  // The choice whose text fails to decode gets an empty title, and its neighbour keeps its own
  // text.
  EXPECT_EQ(popUp.itemTitles(), (std::vector<std::string>{"", "Fine"}));
}

TEST_F(PDECommonTest, APopUpSelectsTheItemOfTheExactKeywordOrNone) {
  ui::PopUpButton popUp;
  PDECommon::initializeUI_PopupButton(&popUp, option("QXColorRenderStyle"));
  PDECommon::updateUI_PopupButton(&popUp, "Vivid");
  EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
  PDECommon::updateUI_PopupButton(&popUp, std::nullopt);  // a nil keyword changes nothing
  EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
  PDECommon::updateUI_PopupButton(&popUp, "vivid");  // keywords match case included
  // -1 means nothing is selected.
  EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
  EXPECT_EQ(popUp.selectedItem(), nullptr);
  // A null pop-up is accepted; the test only requires that the call returns.
  PDECommon::updateUI_PopupButton(nullptr, "Vivid");
}

TEST_F(PDECommonTest, AMatrixSelectsTheCellTaggedWithTheChoicePosition) {
  ui::Matrix matrix;
  // Three cells, each tagged with its position and given titles in a different order, so a match
  // by title would pick the wrong cell.
  matrix.setCells(3, 1);
  // Titles are the layout's business: the tag alone binds a cell to a choice.
  const char* titles[] = {"Third", "First", "Second"};
  for (int i = 0; i < 3; ++i) {
    matrix.cellAtIndex(i).setTag(i);
    matrix.cellAtIndex(i).setTitle(titles[i]);
  }
  ppd_ = panelharness::openPpd(PpdText::base().replace(
      "QXBlackSubstitution",
      optionBlock("QXBlackSubstitution", "A", {{"A", "a"}, {"B", "b"}, {"C", "c"}})));
  ppd_option_t* blackFinish = option("QXBlackSubstitution");

  // "B" is the second choice of the option, position 1, so the cell tagged 1 is selected even
  // though its title is "First".
  PDECommon::updateUI_Matrix(&matrix, "B", blackFinish);
  EXPECT_EQ(matrix.selectedTag(), 1);
  // "b" is a choice text rather than a keyword, "Z" is no choice at all, and nullopt is no
  // keyword; none of them may move the selection away from 1.
  for (const std::optional<std::string>& keyword : {std::optional<std::string>("b"),
                                                    std::optional<std::string>("Z"),
                                                    std::optional<std::string>()}) {
    PDECommon::updateUI_Matrix(&matrix, keyword, blackFinish);
    EXPECT_EQ(matrix.selectedTag(), 1) << keyword.value_or("(nil)");
  }
  // Without an option there are no choice positions, so the selection stays as it was.
  PDECommon::updateUI_Matrix(&matrix, "C", nullptr);
  EXPECT_EQ(matrix.selectedTag(), 1);
  PDECommon::updateUI_Matrix(nullptr, "C", blackFinish);
}

// Only the exact keyword "True" sets the box on; any other string, including "true", "On" and "",
// sets it off, and nullopt leaves it unchanged.
TEST(UpdateCheckBox, OnlyTrueTurnsItOnAndNilLeavesIt) {
  struct Case {
    std::optional<std::string> keyword;
    int from;
    int expected;
  };
  const Case cases[] = {
      {"True", ui::kStateOff, ui::kStateOn}, {"False", ui::kStateOn, ui::kStateOff},
      {"true", ui::kStateOn, ui::kStateOff}, {"", ui::kStateOn, ui::kStateOff},
      {"On", ui::kStateOn, ui::kStateOff},   {std::nullopt, ui::kStateOn, ui::kStateOn},
      {std::nullopt, ui::kStateOff, ui::kStateOff},
  };
  for (const Case& c : cases) {
    ui::Button checkBox(ui::Button::Type::checkBox);
    checkBox.setState(c.from);
    PDECommon::updateUI_CheckBox(&checkBox, c.keyword);
    EXPECT_EQ(checkBox.state(), c.expected) << c.keyword.value_or("(nil)") << " from " << c.from;
  }
  // A null check box is accepted; the test only requires that the call returns.
  PDECommon::updateUI_CheckBox(nullptr, "True");
}

TEST_F(PDECommonTest, ASummaryLineIsTheLocalizedLabelAndTheChoiceText) {
  std::string error;
  // On failure, open fills error, which the assertion below prints.
  const std::shared_ptr<resources::Bundle> bundle =
      resources::Bundle::open(COLORPANEL_BUNDLE_DIR, &error);
  ASSERT_TRUE(bundle) << error;
  // English is selected so the localized labels match the English texts expected below.
  bundle->setPreferredLanguages({"en"});
  printext::SummaryInfo summary;

  PDECommon::addSummaryInfo(bundle.get(), &summary, "RGBColorSetting", "Vivid",
                            option("QXColorRenderStyle"));
  // A key the strings table lacks, or no bundle at all: the key is the label.
  PDECommon::addSummaryInfo(bundle.get(), &summary, "NoSuchLabel", "Photo",
                            option("QXColorRenderStyle"));
  PDECommon::addSummaryInfo(nullptr, &summary, "Unbundled", "Standard",
                            option("QXColorRenderStyle"));
  // A choice line without a translation string: libcups records the keyword.
  PDECommon::addSummaryInfo(bundle.get(), &summary, "ColorSeparation", "CMYK",
                            option("QXSeparationorder"));
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // Lines keep the order they were added in. The label comes from the bundle's strings table when
  // the key is found there, and the value is the PPD text of the choice.
  EXPECT_EQ(summary.entries(), (Entries{{"RGB Color Setting", "Vivid Style"},
                                        {"NoSuchLabel", "Photo Style"},
                                        {"Unbundled", "Standard Style"},
                                        {"Color Separation", "CMYK"}}));

  // A key the table lacks is its own label, here the same label as
  // "RGBColorSetting": one line, holding the later value.
  PDECommon::addSummaryInfo(bundle.get(), &summary, "RGB Color Setting", "Standard",
                            option("QXColorRenderStyle"));
  // Adding under a label that already exists replaces that line, so there are still four lines.
  EXPECT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary.find("RGB Color Setting"), "Standard Style");

  // Missing pieces add nothing.
  const printext::SummaryInfo before = summary;
  PDECommon::addSummaryInfo(bundle.get(), &summary, std::nullopt, "Vivid",
                            option("QXColorRenderStyle"));
  PDECommon::addSummaryInfo(bundle.get(), &summary, "ColorMode", std::nullopt,
                            option("QXControl"));
  PDECommon::addSummaryInfo(bundle.get(), &summary, "ColorMode", "Graph", nullptr);
  // "Sepia" is not a choice of QXControl, so it has no text and no line is added.
  PDECommon::addSummaryInfo(bundle.get(), &summary, "ColorMode", "Sepia", option("QXControl"));
  // With no summary to write into, the call must just return.
  PDECommon::addSummaryInfo(bundle.get(), nullptr, "ColorMode", "Graph", option("QXControl"));
  EXPECT_EQ(summary.entries(), before.entries());
}

TEST_F(PDECommonTest, AChoiceTextThatIsNotUTF8AddsNoSummaryLine) {
  ppd_ = panelharness::openPpd(PpdText::base().replace(
      "QXColorRenderStyle", optionBlock("QXColorRenderStyle", "A", {{"A", "X\xFF"}})));
  printext::SummaryInfo summary;
  PDECommon::addSummaryInfo(nullptr, &summary, "RGBColorSetting", "A",
                            option("QXColorRenderStyle"));
  // The only choice text here is not UTF-8, so no line is written, just as stringFromPPD rejects
  // the same byte.
  EXPECT_TRUE(summary.empty());
}

}  // namespace
