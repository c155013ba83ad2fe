// User input: main-panel clicks offered to the printing system one by one,
// the detail windows with OK, Cancel and Default, and the main Default button.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "PanelHarness.h"

namespace {

using namespace panelharness;

// Adds two helpers to PanelTest. One sets which offers the host refuses; the other opens the panel
// already in graphic-pro mode.
class Actions : public PanelTest {
 protected:
  // Refuses the listed offers and accepts every other.
  void refuse(std::vector<Offer> refused) {
    // The list is captured by value, so the predicate outlives this call. An empty list accepts
    // everything. Each call replaces the previous predicate rather than adding to it.
    host().accepts = [refused](const Offer& offer) {
      return std::find(refused.begin(), refused.end(), offer) == refused.end();
    };
  }
  // The base PPD in graphic-pro mode, with no offers recorded yet.
  void openGraphicPro() {
    // An ASSERT inside this void helper only returns from the helper, so the calling test carries
    // on after a failed create.
    ASSERT_TRUE(create(PpdText::base()));
    // Marked before show() so the panel reads graphic-pro mode when it first shows.
    mark("QXControl", "Graph");
    show();
    // Drops anything offered while showing, so tests see only offers caused by their own input.
    host().offers.clear();
  }
};

// One main-panel click: what is offered, and what the summary line and the
// control show when the printing system accepts it and when it refuses it.
TEST_F(Actions, AMainPanelClickIsOfferedAndStoredOnlyWhenAccepted) {
  // Returns the selected tag as text, so every case's probe can be compared with strings in the
  // same way.
  const auto cell = [this] {
    return std::to_string(control<ui::Matrix>("colorModeMatrix").selectedTag());
  };
  // Builds a probe per pop-up. "(none)" stands in for an empty selection, so a missing item fails
  // the comparison instead of dereferencing an empty optional.
  const auto item = [this](const char* popUp) {
    return [this, popUp] {
      return control<ui::PopUpButton>(popUp).titleOfSelectedItem().value_or("(none)");
    };
  };
  // The check-box state as text. The cases expect "1" for on and "0" for off.
  const auto box = [this](const char* checkBox) {
    return [this, checkBox] { return std::to_string(control<ui::Button>(checkBox).state()); };
  };
  // One click with its single expected offer, summary label, and control look. Both pairs hold the
  // accepted result first and the refused one second.
  struct Case {
    const char* name;
    PpdText ppd;
    ui::Event event;
    Offer offer;
    const char* label;
    std::pair<const char*, const char*> value;  // accepted, refused
    std::function<std::string()> shown;
    std::pair<const char*, const char*> look;   // accepted, refused
  };
  // For example, the colour-mode row clicks cell 2, which offers QXControl Graph. If accepted, the
  // summary reads "Graphic Pro" and the tag is 2; if refused, it stays "Office Color" with tag 1.
  // The check-box row uses the example PPD because the base PPD shows toner saving as a pop-up
  // instead.
  const std::vector<Case> cases = {
      {"colour mode", PpdText::base(), ui::Event::clickCell("colorModeMatrix", 2),
       {"QXControl", "Graph"}, "Color Mode", {"Graphic Pro", "Office Color"}, cell, {"2", "1"}},
      {"toner-saving check box", PpdText::example(), ui::Event::click("tonerSavingButton"),
       {"QXOutputMode", "True"}, "Toner Saving", {"On", "Off"}, box("tonerSavingButton"),
       {"1", "0"}},
      {"toner-saving pop-up", PpdText::base(),
       ui::Event::pickItem("MulTonerSavingPopupButton", 2), {"QXOutputMode", "High"},
       "Toner Saving", {"Save a Lot", "No Saving"}, item("MulTonerSavingPopupButton"),
       {"Save a Lot", "No Saving"}},
      {"black toner saving", PpdText::base(), ui::Event::click("tonerSaving100Button"),
       {"QXOutputModeBlack", "True"}, "Black Toner Saving", {"Black On", "Black Off"},
       box("tonerSaving100Button"), {"1", "0"}},
      {"custom calibration", PpdText::base(),
       ui::Event::pickItem("customCalibrationPopupButton", 2), {"QXTone", "Curve2"},
       "Custom Calibration", {"Curve Two", "Curve One"}, item("customCalibrationPopupButton"),
       {"Curve Two", "Curve One"}},
  };
  for (const Case& c : cases) {
    // Each case runs twice: once accepted, then once refused.
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (accept ? ", accepted" : ", refused"));
      // Reopens per run so the previous run's stored choice does not carry over.
      open(c.ppd);
      host().offers.clear();
      if (!accept) refuse({c.offer});
      ASSERT_TRUE(user(c.event));
      // Exactly one offer per click, whatever the answer.
      EXPECT_EQ(host().offers, std::vector<Offer>{c.offer});
      EXPECT_EQ(summaryValue(c.label), accept ? c.value.first : c.value.second);
      EXPECT_EQ(c.shown(), accept ? c.look.first : c.look.second);
      // The PPD marking follows the offer only when accepted; a refusal leaves the earlier choice
      // marked.
      EXPECT_EQ(marked(c.offer.option.c_str()) == c.offer.choice, accept);
    }
  }
}

// A refused colour-mode click is undone at once. The matrix goes back to tag 1 (Office), it is
// asked to redraw, and its pending operation is cancelled exactly once. The detail buttons then
// follow the restored mode, so Office's is enabled and Graphic Pro's is not.
TEST_F(Actions, ARefusedColorModeIsPutBackAtOnce) {
  open(PpdText::base());
  refuse({{"QXControl", "Graph"}});
  auto& matrix = control<ui::Matrix>("colorModeMatrix");
  // Counted before the click, so the check below proves the refusal itself asked for a redraw.
  const int requests = matrix.displayRequests();
  ASSERT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 2)));
  EXPECT_EQ(matrix.selectedTag(), 1);
  EXPECT_GT(matrix.displayRequests(), requests);
  EXPECT_EQ(matrix.cancelOperationCalls(), 1);
  EXPECT_TRUE(control<ui::Button>("officeColorDetailButton").isEnabled());
  EXPECT_FALSE(control<ui::Button>("graphicProDetailButton").isEnabled());
}

// With a Host::plain host nothing is negotiated. The click goes straight into the panel's own
// state and summary, and the graphic-pro button follows it, while the PPD marking is left alone.
TEST_F(Actions, WithoutNegotiationAClickIsStoredAsItIs) {
  open(PpdText::base(), Host::plain);
  ASSERT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 2)));
  EXPECT_EQ(summaryValue("Color Mode"), "Graphic Pro");
  EXPECT_EQ(marked("QXControl"), "Office");  // the printing system was not asked
  EXPECT_TRUE(control<ui::Button>("graphicProDetailButton").isEnabled());
}

// QXControl has only the choices Auto and Office. Because cells are tagged by choice position,
// cell 2 has no choice behind it, so nothing is offered and the panel stays on Office at tag 1.
TEST_F(Actions, AColorModeCellBeyondThePPDChoicesStoresNothing) {
  open(PpdText::base().replace(
      "QXControl", optionBlock("QXControl", "Office", {{"Auto", "Auto"}, {"Office", "Office"}})));
  host().offers.clear();
  ASSERT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 2)));
  EXPECT_TRUE(host().offers.empty());
  EXPECT_EQ(summaryValue("Color Mode"), "Office");
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 1);
}

// The black-finish option has a single choice, so cell 1 has no keyword. On OK the row commits the
// PPD default, Composite, instead.
TEST_F(Actions, AnOfficeBlackFinishCellBeyondThePPDChoicesCommitsTheDefault) {
  open(PpdText::base().replace(
      "QXBlackSubstitution",
      optionBlock("QXBlackSubstitution", "Composite", {{"Composite", "Composite Black"}})));
  host().offers.clear();
  // The body runs with the window opened from the detail button. The window is then closed with
  // the named button, and its offers are made at that point.
  inWindow("officeColorDetailButton", [&](ui::Window&) {
    ASSERT_TRUE(user(ui::Event::clickCell("officeColorBlackFinishMatrix", 1)));
  }, "officeColorDetailOkButton");
  // back() is used because black finish is the last row the office window offers; the other rows
  // come before it.
  EXPECT_EQ(host().offers.back(), (Offer{"QXBlackSubstitution", "Composite"}));
}

// Edits stay inside the window until OK. OK then offers the four rows in a fixed order: render
// style, user colour, target colour, black substitution.
TEST_F(Actions, TheOfficeWindowCommitsItsRowsInOrderOnOK) {
  open(PpdText::base());
  host().offers.clear();
  inWindow("officeColorDetailButton", [&](ui::Window& window) {
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(user(ui::Event::pickItem("rgbColorSettingPopupButton", 2)));
    ASSERT_TRUE(user(ui::Event::pickItem("rgbUserColorPopupButton", 0)));
    ASSERT_TRUE(user(ui::Event::pickItem("colorSimurationPopupButton", 2)));
    ASSERT_TRUE(user(ui::Event::clickCell("officeColorBlackFinishMatrix", 0)));
    EXPECT_TRUE(host().offers.empty()) << "edits are offered only on OK";
  }, "officeColorDetailOkButton");
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXColorRenderStyle", "Vivid"},
                                               {"QXUserColor", "User1"},
                                               {"QXTargetColor", "JapanColor"},
                                               {"QXBlackSubstitution", "Composite"}}));
  // Item 2 of the RGB pop-up is Vivid, so its summary reads "Vivid Style".
  EXPECT_EQ(summaryValue("RGB Color Setting"), "Vivid Style");
  EXPECT_EQ(summaryValue("Office Color Black Finish"), "Composite Black");
  EXPECT_TRUE(ui::Application::shared().refusals().empty());
}

// Without negotiation, OK writes every row to the panel and summary, but the PPD keeps its marked
// Photo.
TEST_F(Actions, WithoutNegotiationOKStoresEveryRowOfTheWindow) {
  open(PpdText::base(), Host::plain);
  inWindow("officeColorDetailButton", [&](ui::Window&) {
    ASSERT_TRUE(user(ui::Event::pickItem("rgbColorSettingPopupButton", 0)));
    ASSERT_TRUE(user(ui::Event::pickItem("rgbUserColorPopupButton", 0)));
  }, "officeColorDetailOkButton");
  EXPECT_EQ(summaryValue("RGB Color Setting"), "Standard Style");
  EXPECT_EQ(summaryValue("RGB User Color"), "User Color 1");
  EXPECT_EQ(marked("QXColorRenderStyle"), "Photo");  // the printing system was not asked
}

// All three items have the text "Press". Picking index 2 must still commit keyword C, so items are
// matched by position, not by title.
TEST_F(Actions, ItemsWithRepeatedTextsStillCommitTheirOwnKeywords) {
  open(PpdText::base().replace(
      "QXTargetColor", optionBlock("QXTargetColor", "A", {{"A", "Press"}, {"B", "Press"},
                                                          {"C", "Press"}})));
  host().offers.clear();
  inWindow("officeColorDetailButton", [&](ui::Window& window) {
    EXPECT_EQ(find<ui::PopUpButton>(&window, "colorSimurationPopupButton").numberOfItems(), 3);
    ASSERT_TRUE(user(ui::Event::pickItem("colorSimurationPopupButton", 2)));
  }, "officeColorDetailOkButton");
  // Index 2 is the target-colour row, third in the office window's commit order.
  EXPECT_EQ(host().offers.at(2), (Offer{"QXTargetColor", "C"}));
}

// Refusing the first row keeps its previous choice (Photo Style) without stopping the commit. The
// later rows are still offered, including unedited ones at their stored choices, User2 and Pure.
TEST_F(Actions, ARefusedRowKeepsItsChoiceAndTheRowsAfterItAreStillOffered) {
  open(PpdText::base());
  refuse({{"QXColorRenderStyle", "Vivid"}});
  inWindow("officeColorDetailButton", [&](ui::Window&) {
    ASSERT_TRUE(user(ui::Event::pickItem("rgbColorSettingPopupButton", 2)));
    ASSERT_TRUE(user(ui::Event::pickItem("colorSimurationPopupButton", 0)));
  }, "officeColorDetailOkButton");
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXColorRenderStyle", "Vivid"},
                                               {"QXUserColor", "User2"},
                                               {"QXTargetColor", "None"},
                                               {"QXBlackSubstitution", "Pure"}}));
  EXPECT_EQ(summaryValue("RGB Color Setting"), "Photo Style");
  EXPECT_EQ(summaryValue("Color Simulation"), "No Simulation");
}

// Without QXUserColor the office window commits three rows and skips the user-colour row entirely.
TEST_F(Actions, WithoutAUserColorTheOfficeWindowNeitherReadsNorOffersIt) {
  open(PpdText::base().without("QXUserColor"));
  host().offers.clear();
  inWindow("officeColorDetailButton", [](ui::Window&) {}, "officeColorDetailOkButton");
  std::vector<std::string> offered;
  for (const Offer& offer : host().offers) offered.push_back(offer.option);
  EXPECT_EQ(offered, (std::vector<std::string>{"QXColorRenderStyle", "QXTargetColor",
                                               "QXBlackSubstitution"}));
}

TEST_F(Actions, CancelDiscardsTheEditsAndTheNextOpeningShowsTheStoredChoices) {
  open(PpdText::base());
  host().offers.clear();
  // A snapshot of the summary, so the end of the test can prove that two cancelled visits changed
  // nothing.
  const auto before = summary();
  inWindow("officeColorDetailButton", [&](ui::Window&) {
    ASSERT_TRUE(user(ui::Event::pickItem("rgbColorSettingPopupButton", 2)));
    ASSERT_TRUE(user(ui::Event::clickCell("officeColorBlackFinishMatrix", 0)));
  }, "officeColorDetailCancelButton");
  // Reopening after Cancel must show the stored choices, not the discarded edits.
  inWindow("officeColorDetailButton", [&](ui::Window& window) {
    EXPECT_FALSE(window.isHidden());
    EXPECT_EQ(find<ui::PopUpButton>(&window, "rgbColorSettingPopupButton").titleOfSelectedItem(),
              "Photo Style");
    EXPECT_EQ(find<ui::Matrix>(&window, "officeColorBlackFinishMatrix").selectedTag(), 1);
    // Default shows the PPD defaults without storing them.
    ASSERT_TRUE(user(ui::Event::pickItem("colorSimurationPopupButton", 0)));
    // Default resets the pop-up to the PPD default, SWOP Press, only on screen. The Cancel below
    // still stores and offers nothing.
    ASSERT_TRUE(user(ui::Event::click("officeColorDetailDefaultButton")));
    EXPECT_EQ(find<ui::PopUpButton>(&window, "colorSimurationPopupButton").titleOfSelectedItem(),
              "SWOP Press");
  }, "officeColorDetailCancelButton");
  EXPECT_TRUE(host().offers.empty());
  EXPECT_EQ(summary(), before);
}

TEST_F(Actions, TheWindowLeavesTheScreenAfterOKAndAfterCancel) {
  open(PpdText::base());
  ui::Window* shown = nullptr;
  for (const char* closer : {"advancedSettingOkButton", "advancedSettingCancelButton"}) {
    // The window pointer is captured inside the body and checked after closing. Both OK and Cancel
    // must hide the window.
    inWindow("colorAdvancedButton", [&](ui::Window& window) { shown = &window; }, closer);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isVisible()) << closer;
  }
}

// With all twelve graphic-pro options marked, OK without edits offers exactly those twelve choices
// in this order.
TEST_F(Actions, OKInTheGraphicProWindowWithoutEditsStoresTheSameTwelveChoices) {
  const std::vector<Offer> stored = {
      {"QXColorICMS", "PrintSim"},         {"QXColorMatch", "Fine"},
      {"QXPreserveBlack", "False"},        {"QXRGBProfile", "sRGB"},
      {"QXCMYKProfile", "Link"},           {"QXCMYKInputProfile", "JapanInput"},
      {"QXCMYKLinkProfile", "SWOPLink"},   {"QXSimProfile", "SWOPSim"},
      {"QXOutProfile", "Coated"},          {"QXColorRenderDict", "Perceptual"},
      {"QXBlackSubGra", "Off"},            {"QXPureBlack", "False"}};
  const std::vector<std::pair<const char*, std::function<PpdText()>>> ppds = {
      {"fixed-table order", [] { return PpdText::base(); }},
      // The task and CMYK cells stand for their keywords, not for PPD
      // positions, so another PPD order commits what the window showed.
      {"another order", [] {
         // This PPD reorders choices: PrintSim and Link become position 0, and QXColorMatch loses
         // its texts. The cells still read tag 1 and the slider 2, so matrix tags and slider stops
         // come from fixed keyword tables, not from PPD positions.
         return PpdText::base()
             .replace("QXColorICMS",
                      optionBlock("QXColorICMS", "ICCPro",
                                  {{"PrintSim", "Press"}, {"MatAPI", "Application Matching"},
                                   {"ICCPro", "ICC"}, {"CreatPro", "Create"}}))
             .replace("QXCMYKProfile", optionBlock("QXCMYKProfile", "Input",
                                                   {{"Link", "Device Link"}, {"Input", "Input"}}))
             .replace("QXColorMatch", optionBlock("QXColorMatch", "Normal",
                                                  {{"Fine", ""}, {"Normal", ""}, {"Fast", ""}}));
       }}};
  for (const auto& [name, ppd] : ppds) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(create(ppd()));
    mark("QXControl", "Graph");
    // Marks every stored choice before show(), so the window opens on them.
    for (const Offer& offer : stored) mark(offer.option.c_str(), offer.choice.c_str());
    show();
    host().offers.clear();
    inWindow("graphicProDetailButton", [&](ui::Window& window) {
      // Tag 1 is PrintSim and Link, and slider stop 2 is Fine, in both PPD orders.
      EXPECT_EQ(find<ui::Matrix>(&window, "colorMatchingTaskMatrix").selectedTag(), 1);
      EXPECT_EQ(find<ui::Matrix>(&window, "cmykProfileMatrix").selectedTag(), 1);
      EXPECT_EQ(find<ui::Slider>(&window, "colorMatchPrecisionSlider").integerValue(), 2);
      // PrintSim lays the window out for the press simulation.
      EXPECT_FALSE(find<ui::PopUpButton>(&window, "simurationTargetProfilePopupButton").isHidden());
    }, "graphicProDetailOkButton");
    EXPECT_EQ(host().offers, stored);
  }
}

// The task is clicked to cell 3 and back to 1, so the final choice is PrintSim again. Under
// PrintSim the CMYK matrix rejects the click, yet its current value (Input) is still committed
// with the other eleven.
TEST_F(Actions, TheGraphicProWindowCommitsByItsFixedTablesAndHiddenControlsToo) {
  openGraphicPro();
  inWindow("graphicProDetailButton", [&](ui::Window&) {
    // The slider allows tick values only, so 0.4 lands on stop 0, which commits Fast.
    ASSERT_TRUE(user(ui::Event::slide("colorMatchPrecisionSlider", 0.4)));  // snaps to 0
    ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", 3)));
    ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", 1)));
    // Under PrintSim the CMYK matrix is hidden and takes no input.
    EXPECT_FALSE(user(ui::Event::clickCell("cmykProfileMatrix", 1)));
  }, "graphicProDetailOkButton");
  std::map<std::string, std::string> offered;
  // A map keyed by option lets single rows be checked regardless of order. The size check on the
  // list itself catches any row offered twice.
  for (const Offer& offer : host().offers) offered[offer.option] = offer.choice;
  EXPECT_EQ(host().offers.size(), 12u);
  EXPECT_EQ(offered["QXColorICMS"], "PrintSim");
  EXPECT_EQ(offered["QXColorMatch"], "Fast");
  EXPECT_EQ(offered["QXCMYKProfile"], "Input");  // hidden, still committed
  EXPECT_EQ(offered["QXCMYKInputProfile"], "SWOPInput");
  EXPECT_EQ(summaryValue("Color Matching Task"), "Press Simulation");
  EXPECT_EQ(summaryValue("Color Matching Precision"), "Fast Matching");
}

// Default sets task tag 0, slider stop 1 and the Saturation intent, and lays the window out for
// tag 0 by showing the input box. After OK, tag 0 reads "ICC Profile Matching".
TEST_F(Actions, GraphicProDefaultShowsThePPDDefaultsAndLaysTheWindowOut) {
  openGraphicPro();
  inWindow("graphicProDetailButton", [&](ui::Window& window) {
    ASSERT_TRUE(user(ui::Event::slide("colorMatchPrecisionSlider", 2)));
    ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", 2)));
    ASSERT_TRUE(user(ui::Event::click("graphicProDetailDefaultButton")));
    EXPECT_EQ(find<ui::Matrix>(&window, "colorMatchingTaskMatrix").selectedTag(), 0);
    EXPECT_EQ(find<ui::Slider>(&window, "colorMatchPrecisionSlider").integerValue(), 1);
    EXPECT_EQ(
        find<ui::PopUpButton>(&window, "renderingIntentPopupButton").titleOfSelectedItem(),
        "Saturation Intent");
    EXPECT_FALSE(find<ui::Box>(&window, "graphicProInputBox").isHidden());
  }, "graphicProDetailOkButton");
  EXPECT_EQ(summaryValue("Color Matching Task"), "ICC Profile Matching");
}

// Clicking the halftone and overprint boxes toggles them to True and False. The unedited ScreenObo
// row is still offered, and item 1 of the separation pop-up commits CMYK.
TEST_F(Actions, TheAdvancedWindowCommitsItsCheckBoxesAndSeparation) {
  open(PpdText::base());
  host().offers.clear();
  inWindow("colorAdvancedButton", [&](ui::Window&) {
    ASSERT_TRUE(user(ui::Event::click("alwaysPrinterHalftoneButton")));
    ASSERT_TRUE(user(ui::Event::click("blackOverPrintButton")));
    ASSERT_TRUE(user(ui::Event::pickItem("colorSeparationPopupButton", 1)));
  }, "advancedSettingOkButton");
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXAlwaysPrnHT", "True"},
                                               {"QXOverPrint", "False"},
                                               {"QXScreenObo", "False"},
                                               {"QXSeparationorder", "CMYK"}}));
}

// With QXResolution at GRADATION, Default leaves the halftone box off and disabled, even though
// True was marked.
TEST_F(Actions, AdvancedDefaultKeepsTheHalftoneCheckBoxDisabledUnderGradation) {
  ASSERT_TRUE(create(PpdText::base()));
  mark("QXAlwaysPrnHT", "True");
  mark("QXResolution", "GRADATION");
  show();
  inWindow("colorAdvancedButton", [&](ui::Window& window) {
    ASSERT_TRUE(user(ui::Event::click("advancedSettingDefaultButton")));
    auto& halftone = find<ui::Button>(&window, "alwaysPrinterHalftoneButton");
    EXPECT_EQ(halftone.state(), ui::kStateOff);
    EXPECT_FALSE(halftone.isEnabled());
  }, "advancedSettingCancelButton");
}

TEST_F(Actions, APopUpWithoutSelectionIsNeitherOfferedNorStored) {
  open(PpdText::base());
  // Reports a choice that the pop-up has no item for, which leaves the pop-up with no selection.
  panel().PPDOptionKeyValueDidChange("QXColorRenderStyle", "Sepia");
  host().offers.clear();
  inWindow("officeColorDetailButton", [&](ui::Window& window) {
    EXPECT_EQ(find<ui::PopUpButton>(&window, "rgbColorSettingPopupButton").selectedItem(),
              nullptr);
  }, "officeColorDetailOkButton");
  // With no selection the render-style row is skipped, and only the other three office rows are
  // offered.
  for (const Offer& offer : host().offers) EXPECT_NE(offer.option, "QXColorRenderStyle");
  EXPECT_EQ(host().offers.size(), 3u);
}

// Main Default offers each main-panel default in this order. The refused colour-mode default
// leaves Graph (tag 2) stored, while the accepted rows take their defaults.
TEST_F(Actions, MainDefaultOffersEachDefaultAndKeepsThePreviousChoiceWhereRefused) {
  ASSERT_TRUE(create(PpdText::base()));
  mark("QXControl", "Graph");
  mark("QXOutputMode", "High");
  mark("QXOutputModeBlack", "True");
  mark("QXTone", "Curve2");
  show();
  host().offers.clear();
  refuse({{"QXControl", "Office"}});
  ASSERT_TRUE(user(ui::Event::click("colorDefaultButton")));
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXControl", "Office"},
                                               {"QXOutputMode", "Off"},
                                               {"QXOutputModeBlack", "False"},
                                               {"QXTone", "Curve1"}}));
  EXPECT_EQ(summaryValue("Color Mode"), "Graphic Pro");
  EXPECT_EQ(summaryValue("Toner Saving"), "No Saving");
  EXPECT_EQ(summaryValue("Black Toner Saving"), "Black Off");
  EXPECT_EQ(summaryValue("Custom Calibration"), "Curve One");
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 2);
  EXPECT_EQ(*control<ui::PopUpButton>("MulTonerSavingPopupButton").titleOfSelectedItem(),
            "No Saving");

  // A refused calibration default is put back too.
  host().offers.clear();
  refuse({{"QXTone", "Curve1"}});
  // Curve2 is reported as current so that Default has something to change. When its Curve1 offer
  // is refused, the summary returns to "Curve Two".
  panel().PPDOptionKeyValueDidChange("QXTone", "Curve2");
  ASSERT_TRUE(user(ui::Event::click("colorDefaultButton")));
  EXPECT_EQ(summaryValue("Custom Calibration"), "Curve Two");
}

// Without QXOutputModeBlack, Default offers three rows and skips black toner saving.
TEST_F(Actions, MainDefaultNeverOffersABlackTonerSavingThePPDLacks) {
  open(PpdText::base().without("QXOutputModeBlack"));
  host().offers.clear();
  ASSERT_TRUE(user(ui::Event::click("colorDefaultButton")));
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXControl", "Office"},
                                               {"QXOutputMode", "Off"},
                                               {"QXTone", "Curve1"}}));
  // Without any toner saving the row has no default and is not offered, not
  // even with a choice the printing system reported for it.
  open(PpdText::base().without("QXOutputMode"));
  // QXOutputMode is absent here, so a reported High is still not offered by Default.
  panel().PPDOptionKeyValueDidChange("QXOutputMode", "High");
  host().offers.clear();
  ASSERT_TRUE(user(ui::Event::click("colorDefaultButton")));
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXControl", "Office"}, {"QXTone", "Curve1"}}));
}

// Under a plain host, Default stores the main defaults directly, so the summary reads Office
// Color. Switching back to Graph afterwards shows that the graphic-pro choice from the marked
// MatAPI was left untouched.
TEST_F(Actions, MainDefaultWithoutNegotiationStoresTheDefaultsAndLeavesTheWindowsAlone) {
  ASSERT_TRUE(create(PpdText::base(), Host::plain));
  mark("QXControl", "Graph");
  mark("QXColorICMS", "MatAPI");
  show();
  ASSERT_TRUE(user(ui::Event::click("colorDefaultButton")));
  EXPECT_EQ(summaryValue("Color Mode"), "Office Color");
  panel().PPDOptionKeyValueDidChange("QXControl", "Graph");
  EXPECT_EQ(summaryValue("Color Matching Task"), "Application Matching");
}

}  // namespace
