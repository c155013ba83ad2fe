// What the controls show, and which are shown and enabled, for the stored
// choices and the PPD.
#include <gtest/gtest.h>

#include "PanelHarness.h"

namespace {

using namespace panelharness;

class Presentation : public PanelTest {
 protected:
  static std::string withoutGraph() {
    return optionBlock("QXControl", "Office",
                       {{"Auto", "Auto Color"}, {"Office", "Office Color"}, {"Gray", "Grayscale"}});
  }
};

TEST_F(Presentation, NothingIsPreparedOrRefreshedBeforeTheFirstWillShow) {
  ASSERT_TRUE(create(PpdText::base()));
  panel().panelView();
  mark("QXControl", "Graph");
  EXPECT_TRUE(panel().restoreValuesAndReturnError(nullptr));
  // As the layout left them.
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 0);
  EXPECT_EQ(control<ui::PopUpButton>("MulTonerSavingPopupButton").numberOfItems(), 0);
  EXPECT_FALSE(control<ui::Button>("tonerSavingButton").isHidden());
  EXPECT_TRUE(control<ui::Button>("officeColorDetailButton").isEnabled());

  panel().willShow();
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 2);
  EXPECT_TRUE(control<ui::Button>("tonerSavingButton").isHidden());
  EXPECT_FALSE(control<ui::Button>("officeColorDetailButton").isEnabled());
}

TEST_F(Presentation, WithoutGraphTheLaterCellsMoveUpAndTheLastOneDisappears) {
  open(PpdText::base().replace("QXControl", withoutGraph()));
  auto& matrix = control<ui::Matrix>("colorModeMatrix");
  std::vector<std::string> titles;
  std::vector<int> tags;
  for (const ui::ButtonCell* cell : matrix.cells()) {
    titles.push_back(cell->title());
    tags.push_back(cell->tag());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Auto Color", "Office Color", "Grayscale",
                                              "Grayscale"}));
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(matrix.cellAtIndex(3).isTransparent());
  EXPECT_FALSE(matrix.cellAtIndex(3).isEnabled());
  auto& details = control<ui::Button>("graphicProDetailButton");
  EXPECT_TRUE(details.isTransparent());
  EXPECT_FALSE(details.isEnabled());

  // The third PPD choice is the cell tagged 2; the hidden cell takes no click.
  EXPECT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 2)));
  EXPECT_EQ(host().offers, (std::vector<Offer>{{"QXControl", "Gray"}}));
  EXPECT_EQ(matrix.selectedTag(), 2);
  EXPECT_FALSE(user(ui::Event::clickCell("colorModeMatrix", 3)));
  // Nor does a mode change bring the details button back.
  EXPECT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 1)));
  EXPECT_FALSE(details.isEnabled());
}

TEST_F(Presentation, TheDetailButtonsFollowTheColorMode) {
  struct Case {
    const char* mode;
    bool office;
    bool graphicPro;
  };
  for (const Case& c : {Case{"Office", true, false}, Case{"Graph", false, true},
                        Case{"Auto", false, false}, Case{"Gray", false, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(create(PpdText::base()));
    mark("QXControl", c.mode);
    show();
    EXPECT_EQ(control<ui::Button>("officeColorDetailButton").isEnabled(), c.office);
    EXPECT_EQ(control<ui::Button>("graphicProDetailButton").isEnabled(), c.graphicPro);
  }
}

TEST_F(Presentation, TheTonerSavingControlsShowTheStoredChoices) {
  ASSERT_TRUE(create(PpdText::base()));
  mark("QXOutputMode", "Low");
  mark("QXOutputModeBlack", "True");
  show();
  auto& popUp = control<ui::PopUpButton>("MulTonerSavingPopupButton");
  EXPECT_EQ(popUp.itemTitles(),
            (std::vector<std::string>{"No Saving", "Save a Little", "Save a Lot"}));
  EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
  EXPECT_TRUE(popUp.isEnabled());
  EXPECT_EQ(control<ui::Button>("tonerSaving100Button").state(), ui::kStateOn);
  EXPECT_FALSE(control<ui::Button>("tonerSavingButton").isEnabled());

  ASSERT_TRUE(create(PpdText::example()));
  mark("QXOutputMode", "True");
  show();
  EXPECT_EQ(control<ui::Button>("tonerSavingButton").state(), ui::kStateOn);
  EXPECT_FALSE(control<ui::PopUpButton>("MulTonerSavingPopupButton").isEnabled());
  EXPECT_FALSE(control<ui::TextField>("MulTonerSavingLabel").isEnabled());
  EXPECT_TRUE(control<ui::Button>("tonerSaving100Button").isHidden());
}

// Each pop-up by its layout name and the option whose choices it lists.
using PopUpOptions = std::vector<std::pair<const char*, const char*>>;

TEST_F(Presentation, EveryOfferedPopUpListsItsOptionsChoicesInPPDOrder) {
  const auto expectChoices = [&](ui::View& root, const PopUpOptions& popUps) {
    for (const auto& [name, option] : popUps) {
      SCOPED_TRACE(name);
      const ppd_option_t* ppdOption = ppdFindOption(ppd(), option);
      ASSERT_NE(ppdOption, nullptr);
      std::vector<std::string> choices, keywords;
      for (int i = 0; i < ppdOption->num_choices; ++i) choices.emplace_back(ppdOption->choices[i].choice);
      const ui::PopUpButton& popUp = find<ui::PopUpButton>(&root, name);
      for (int i = 0; i < popUp.numberOfItems(); ++i)
        keywords.push_back(popUp.menu().itemAtIndex(i).representedObject.value_or("<none>"));
      EXPECT_EQ(keywords, choices);
    }
  };
  open(PpdText::base());  // office mode by default
  expectChoices(*panel().panelView(), {{"customCalibrationPopupButton", "QXTone"},
                                       {"MulTonerSavingPopupButton", "QXOutputMode"}});
  inWindow("officeColorDetailButton", [&](ui::Window& window) {
    expectChoices(window, {{"rgbColorSettingPopupButton", "QXColorRenderStyle"},
                           {"rgbUserColorPopupButton", "QXUserColor"},
                           {"colorSimurationPopupButton", "QXTargetColor"}});
  }, "officeColorDetailCancelButton");
  inWindow("colorAdvancedButton", [&](ui::Window& window) {
    expectChoices(window, {{"colorSeparationPopupButton", "QXSeparationorder"}});
  }, "advancedSettingCancelButton");
  ASSERT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 2)));  // graphic pro
  inWindow("graphicProDetailButton", [&](ui::Window& window) {
    expectChoices(window, {{"rgbProfilePopupButton", "QXRGBProfile"},
                           {"cmykInputProfilePopupButton", "QXCMYKInputProfile"},
                           {"cmykLinkProfilePopupButton", "QXCMYKLinkProfile"},
                           {"simurationTargetProfilePopupButton", "QXSimProfile"},
                           {"printerOutputProfilePopupButton", "QXOutProfile"},
                           {"renderingIntentPopupButton", "QXColorRenderDict"},
                           {"graphicProBlackFinishPopupButton", "QXBlackSubGra"}});
  }, "graphicProDetailCancelButton");

  // Custom calibration that the PPD does not support gets no items.
  open(PpdText::base().replaceLine("*QXHTPDE: \"True\"", "*QXHTPDE: \"False\""));
  EXPECT_EQ(control<ui::PopUpButton>("customCalibrationPopupButton").numberOfItems(), 0);
}

TEST_F(Presentation, AStoredChoiceNoItemCarriesLeavesThePopUpWithoutSelection) {
  open(PpdText::base());
  panel().PPDOptionKeyValueDidChange("QXOutputMode", "Medium");
  panel().willShow();
  EXPECT_EQ(control<ui::PopUpButton>("MulTonerSavingPopupButton").selectedItem(), nullptr);
}

// How the graphic-pro window lays itself out: a control's own hidden flag
// and, where the rules set it, its enabled state.
struct Look {
  const char* control;
  bool shown;
  std::optional<bool> enabled = std::nullopt;
};

void expectLook(ui::Window& window, const std::vector<Look>& looks) {
  for (const Look& look : looks) {
    ui::View* view = window.find(look.control);
    ASSERT_NE(view, nullptr) << look.control;
    EXPECT_EQ(!view->isHidden(), look.shown) << look.control;
    if (look.enabled) {
      EXPECT_EQ(dynamic_cast<ui::Control&>(*view).isEnabled(), *look.enabled) << look.control;
    }
  }
}

TEST_F(Presentation, TheGraphicProWindowFollowsTheTaskAndTheCMYKKindAsTheUserEdits) {
  const std::vector<Look> matchingParts = {
      {"graphicProBlackFinishLabel", true}, {"graphicProBlackFinishPopupButton", true},
      {"pureBlackTextButton", true},        {"graphicProInputBox", true},
      {"graphicProOutputBox", true},        {"colorMatchPrecisionBox", true}};
  std::vector<Look> profileParts;
  for (const Look& look : matchingParts) profileParts.push_back({look.control, false});
  struct Case {
    const char* name;
    int task;  // cell of the task matrix
    int cmyk;  // cell of the CMYK matrix
    std::vector<Look> looks;
  };
  const std::vector<Case> cases = {
      {"ICCPro with an input profile", 0, 0,
       {{"horizontalAllow01Label", true},
        {"horizontalAllow02Label", true},
        {"horizontalAllow03Label", false},
        {"verticalAllowLabel", false},
        {"cmykProfileMatrix", true},
        {"cmykInputProfilePopupButton", true, true},
        {"cmykLinkProfilePopupButton", true, false},
        {"preserveBlackButton", true, true},
        {"simurationTargetProfileLabel", false},
        {"simurationTargetProfilePopupButton", false}}},
      {"ICCPro with a link profile", 0, 1,
       {{"horizontalAllow01Label", true},
        {"horizontalAllow02Label", false},
        {"horizontalAllow03Label", true},
        {"cmykInputProfilePopupButton", true, false},
        {"cmykLinkProfilePopupButton", true, true},
        {"preserveBlackButton", true, false}}},
      {"PrintSim", 1, 1,
       {{"horizontalAllow01Label", false},
        {"horizontalAllow02Label", true},
        {"horizontalAllow03Label", false},
        {"verticalAllowLabel", true},
        {"cmykProfileMatrix", false},
        {"cmykInputProfilePopupButton", false},
        {"cmykLinkProfilePopupButton", false},
        {"preserveBlackButton", true, true},
        {"simurationTargetProfileLabel", true},
        {"simurationTargetProfilePopupButton", true}}},
      {"CreatPro", 2, 0,
       {{"horizontalAllow01Label", false},
        {"horizontalAllow02Label", false},
        {"horizontalAllow03Label", false}}},
      {"MatAPI", 3, 0,
       {{"horizontalAllow01Label", false},
        {"horizontalAllow02Label", false},
        {"horizontalAllow03Label", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(create(PpdText::base()));
    mark("QXControl", "Graph");
    show();
    inWindow("graphicProDetailButton", [&](ui::Window& window) {
      // The CMYK kind first: under some tasks its matrix is hidden.
      ASSERT_TRUE(user(ui::Event::clickCell("cmykProfileMatrix", c.cmyk)));
      ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", c.task)));
      expectLook(window, c.looks);
      expectLook(window, c.task < 2 ? matchingParts : profileParts);
    }, "graphicProDetailCancelButton");
  }
}

TEST_F(Presentation, SwitchingBackFromCreatProShowsTheBoxesAgain) {
  ASSERT_TRUE(create(PpdText::base()));
  mark("QXControl", "Graph");
  mark("QXColorICMS", "CreatPro");
  show();
  inWindow("graphicProDetailButton", [&](ui::Window& window) {
    // The task leaves the vertical arrow's own flag alone; it goes with the
    // output box it points into, so no arrow is left pointing at nothing.
    const auto arrowOnScreen = [&] {
      return !find<ui::TextField>(&window, "verticalAllowLabel").isHiddenOrHasHiddenAncestor();
    };
    expectLook(window, {{"graphicProInputBox", false}, {"graphicProOutputBox", false},
                        {"colorMatchPrecisionBox", false}});
    EXPECT_FALSE(arrowOnScreen());
    ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", 1)));
    expectLook(window, {{"graphicProInputBox", true},
                        {"graphicProOutputBox", true},
                        {"colorMatchPrecisionBox", true},
                        {"simurationTargetProfilePopupButton", true},
                        {"cmykProfileMatrix", false}});
    EXPECT_TRUE(arrowOnScreen());
    ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", 3)));
    EXPECT_FALSE(arrowOnScreen());
  }, "graphicProDetailCancelButton");
}

TEST_F(Presentation, AnAutomaticOutputProfileDisablesTheRenderingIntentForEveryTask) {
  for (int task = 0; task < 4; ++task) {
    SCOPED_TRACE(task);
    ASSERT_TRUE(create(PpdText::base()));
    mark("QXControl", "Graph");
    show();
    inWindow("graphicProDetailButton", [&](ui::Window& window) {
      ASSERT_TRUE(user(ui::Event::clickCell("colorMatchingTaskMatrix", task)));
      auto& intent = find<ui::PopUpButton>(&window, "renderingIntentPopupButton");
      EXPECT_FALSE(intent.isEnabled());  // the default output profile is Auto
      if (task < 2) {
        ASSERT_TRUE(user(ui::Event::pickItem("printerOutputProfilePopupButton", 2)));
        EXPECT_TRUE(intent.isEnabled());
        ASSERT_TRUE(user(ui::Event::pickItem("printerOutputProfilePopupButton", 0)));
        EXPECT_FALSE(intent.isEnabled());
      }
    }, "graphicProDetailCancelButton");
  }
}

TEST_F(Presentation, AMarkedGradationDisablesTheHalftoneCheckBoxButKeepsItsState) {
  ASSERT_TRUE(create(PpdText::base()));
  mark("QXAlwaysPrnHT", "True");
  show();
  for (const char* resolution : {"GRADATION", "600dpi"}) {
    SCOPED_TRACE(resolution);
    mark("QXResolution", resolution);  // chosen on another panel
    inWindow("colorAdvancedButton", [&](ui::Window& window) {
      auto& halftone = find<ui::Button>(&window, "alwaysPrinterHalftoneButton");
      EXPECT_EQ(halftone.state(), ui::kStateOn);
      EXPECT_EQ(halftone.isEnabled(), std::string(resolution) != "GRADATION");
    }, "advancedSettingCancelButton");
  }
}

TEST_F(Presentation, WithoutAUserColorItsControlsAreHidden) {
  ASSERT_TRUE(create(PpdText::base().replace("QXUserColor", optionBlock("QXUserColor", "", {}))));
  show();
  inWindow("officeColorDetailButton", [&](ui::Window& window) {
    expectLook(window, {{"rgbUserColorLabel", false, false},
                        {"rgbUserColorPopupButton", false, false},
                        {"rgbColorSettingPopupButton", true}});
  }, "officeColorDetailCancelButton");
}

}  // namespace
