// The factory, creation with its required options and support flags, and the
// calls a print dialog makes over the panel's life.
#include <gtest/gtest.h>

#include "PanelHarness.h"
#include "bundle/Bundle.h"

namespace {

using namespace panelharness;

// Each of these options is required: removing any one makes creation fail (see the test below).
const char* const kRequiredOptions[] = {
    "QXControl",       "QXColorRenderStyle", "QXTargetColor",     "QXBlackSubstitution",
    "QXAlwaysPrnHT",   "QXOverPrint",        "QXScreenObo",       "QXSeparationorder",
    "QXColorICMS",     "QXColorMatch",       "QXPreserveBlack",   "QXRGBProfile",
    "QXCMYKProfile",   "QXCMYKInputProfile", "QXCMYKLinkProfile", "QXSimProfile",
    "QXOutProfile",    "QXColorRenderDict",  "QXBlackSubGra",     "QXPureBlack"};

class Lifecycle : public PanelTest {};

// Only the printer-module type yields a panel. Every other type, including an unrelated identifier
// and an empty string, yields an empty list rather than a failure.
TEST_F(Lifecycle, TheFactoryHandsOutOnePanelForThePrinterModuleTypeOnly) {
  Ppd ppd = openPpd(PpdText::base());
  auto callback = std::make_shared<HostCallback>(ppd.get());
  printext::PDEPlugin& factory = colorPanelPlugin().factory();

  std::optional<printext::PanelList> panels =
      factory.PDEPanelsForType(printext::kPrinterModuleTypeID, callback);
  ASSERT_TRUE(panels);
  EXPECT_EQ(panels->size(), 1u);

  for (std::string_view type :
       {printext::kGeneralPageSetupDialogTypeID, printext::kGeneralPrintDialogTypeID,
        printext::kAppPageSetupDialogTypeID, printext::kAppPrintDialogTypeID,
        std::string_view("bdb091f4-e57f-11d3-b5cc-0050e4603277"), std::string_view()}) {
    std::optional<printext::PanelList> none = factory.PDEPanelsForType(type, callback);
    ASSERT_TRUE(none) << type;
    EXPECT_TRUE(none->empty()) << type;
  }
}

// nullopt means creation failed, which happens with no PPD or a missing required option. An empty
// list means the type does not apply.
TEST_F(Lifecycle, NoPPDOrAMissingRequiredOptionGivesNoPanelButNotAnEmptyList) {
  printext::PDEPlugin& factory = colorPanelPlugin().factory();
  EXPECT_FALSE(factory.PDEPanelsForType(printext::kPrinterModuleTypeID,
                                        std::make_shared<HostCallback>(nullptr)));
  for (const char* option : kRequiredOptions) {
    Ppd ppd = openPpd(PpdText::base().without(option));
    auto callback = std::make_shared<HostCallback>(ppd.get());
    EXPECT_FALSE(factory.PDEPanelsForType(printext::kPrinterModuleTypeID, callback)) << option;
    // Other dialog types never create a panel, so they never fail.
    std::optional<printext::PanelList> other =
        factory.PDEPanelsForType(printext::kAppPrintDialogTypeID, callback);
    ASSERT_TRUE(other) << option;
    EXPECT_TRUE(other->empty());
  }
}

// What the main view shows of the support flags.
struct MainPanelLook {
  bool graphicPro;       // graphic-pro mode and its details button offered
  bool tonerCheckBox;    // toner saving as a check box
  bool tonerPopUp;       // toner saving as a pop-up with its label
  bool toner100;         // black toner-saving check box
  bool calibration;      // custom calibration pop-up with its label
  std::size_t keys;      // supportedPPDOptionKeys
  // Defaulted equality compares every field, so one EXPECT_EQ checks the whole look.
  bool operator==(const MainPanelLook&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so a failing comparison prints the fields
// instead of raw bytes.
void PrintTo(const MainPanelLook& look, std::ostream* out) {
  *out << "{graphicPro " << look.graphicPro << ", tonerCheckBox " << look.tonerCheckBox
       << ", tonerPopUp " << look.tonerPopUp << ", toner100 " << look.toner100
       << ", calibration " << look.calibration << ", keys " << look.keys << "}";
}

// The rows show the rules. The mode must contain exactly "Graph", at any position. One to two
// toner choices, or none, give a check box; three or more give the pop-up. The black box also
// needs the pop-up. Calibration needs QXHTPDE exactly "True" and a QXTone option, and losing it
// drops one key, 24 to 23.
TEST_F(Lifecycle, SupportFlagsFollowThePPD) {
  const auto mode = [](std::vector<Choice> choices) {
    // The first choice becomes the option's default.
    return optionBlock("QXControl", choices.front().keyword, choices);
  };
  const auto toner = [](std::vector<Choice> choices) {
    // An empty choice list gets an empty default keyword.
    return optionBlock("QXOutputMode", choices.empty() ? "" : choices.front().keyword, choices);
  };
  struct Case {
    const char* name;
    std::function<PpdText()> ppd;
    MainPanelLook look;
  };
  const std::vector<Case> cases = {
      {"everything", [] { return PpdText::base(); }, {true, false, true, true, true, 24}},
      {"example PPD", [] { return PpdText::example(); }, {true, true, false, false, true, 24}},
      {"Graph as the last choice",
       [&] { return PpdText::base().replace("QXControl", mode({{"Auto", ""}, {"Graph", ""}})); },
       {true, false, true, true, true, 24}},
      {"only a lower-case graph",
       [&] { return PpdText::base().replace("QXControl", mode({{"Auto", ""}, {"graph", ""}})); },
       {false, false, true, true, true, 24}},
      {"no Graph",
       [&] {
         return PpdText::base().replace("QXControl",
                                        mode({{"Auto", ""}, {"Office", ""}, {"Gray", ""}}));
       },
       {false, false, true, true, true, 24}},
      {"two toner-saving choices",
       [&] { return PpdText::base().replace("QXOutputMode", toner({{"True", ""}, {"False", ""}})); },
       {true, true, false, false, true, 24}},
      {"one toner-saving choice",
       [&] { return PpdText::base().replace("QXOutputMode", toner({{"False", ""}})); },
       {true, true, false, false, true, 24}},
      {"no toner-saving choices",
       [&] { return PpdText::base().replace("QXOutputMode", toner({})); },
       {true, true, false, false, true, 24}},
      {"many toner-saving choices",
       [&] {
         return PpdText::base().replace(
             "QXOutputMode", toner({{"Off", ""}, {"L1", ""}, {"L2", ""}, {"L3", ""}, {"L4", ""}}));
       },
       {true, false, true, true, true, 24}},
      {"three toner-saving choices but no black toner saving",
       [] { return PpdText::base().without("QXOutputModeBlack"); },
       {true, false, true, false, true, 24}},
      {"no toner saving at all", [] { return PpdText::base().without("QXOutputMode"); },
       {true, false, false, false, true, 24}},
      {"QXHTPDE False",
       [] { return PpdText::base().replaceLine("*QXHTPDE: \"True\"", "*QXHTPDE: \"False\""); },
       {true, false, true, true, false, 23}},
      {"QXHTPDE in lower case",
       [] { return PpdText::base().replaceLine("*QXHTPDE: \"True\"", "*QXHTPDE: \"true\""); },
       {true, false, true, true, false, 23}},
      {"QXHTPDE empty",
       [] { return PpdText::base().replaceLine("*QXHTPDE: \"True\"", "*QXHTPDE: \"\""); },
       {true, false, true, true, false, 23}},
      {"QXHTPDE not UTF-8",
       [] { return PpdText::base().replaceLine("*QXHTPDE: \"True\"", "*QXHTPDE: \"Tr\xFF\""); },
       {true, false, true, true, false, 23}},
      {"no QXHTPDE", [] { return PpdText::base().replaceLine("*QXHTPDE: \"True\"", ""); },
       {true, false, true, true, false, 23}},
      {"QXHTPDE True but no QXTone", [] { return PpdText::base().without("QXTone"); },
       {true, false, true, true, false, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.ppd());
    // Stops after a fatal failure inside open(), so no panel that was never made gets probed.
    if (HasFatalFailure()) return;
    const auto shown = [&](const char* name) {
      return !control<ui::View>(name).isHidden();
    };
    // Graphic-pro support is read from the details button's transparency, not from whether it is
    // hidden.
    const MainPanelLook look{
        !control<ui::Button>("graphicProDetailButton").isTransparent(),
        shown("tonerSavingButton"),
        shown("MulTonerSavingPopupButton") && shown("MulTonerSavingLabel"),
        shown("tonerSaving100Button"),
        shown("customCalibrationPopupButton") && shown("customCalibrationLabel"),
        panel().supportedPPDOptionKeys().size()};
    EXPECT_EQ(look, c.look);
  }
}

TEST_F(Lifecycle, OptionalOptionsMayBeMissing) {
  for (const char* option : {"QXOutputMode", "QXOutputModeBlack", "QXTone", "QXUserColor",
                             "QXResolution"}) {
    EXPECT_TRUE(create(PpdText::base().without(option))) << option;
  }
}

TEST_F(Lifecycle, IdentityAndTheAlwaysTrueCalls) {
  ASSERT_TRUE(create(PpdText::base()));
  EXPECT_EQ(panel().panelKind(), "com.corvalt.print.pde.ZUBPSColor");
  EXPECT_TRUE(panel().shouldShowHelp());
  EXPECT_TRUE(panel().shouldHide());
  std::string error = "untouched";
  // Both calls return true and leave the error string as it was.
  EXPECT_TRUE(panel().saveValuesAndReturnError(&error));
  EXPECT_TRUE(panel().restoreValuesAndReturnError(&error));
  EXPECT_EQ(error, "untouched");
}

TEST_F(Lifecycle, TheViewAndTheNameAreLoadedOnceAndKept) {
  ASSERT_TRUE(create(PpdText::base()));
  ui::View* view = panel().panelView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(panel().panelView(), view);
  EXPECT_EQ(panel().panelName(), "Color");
  // The name is looked up once: a later change of language does not reach it.
  colorPanelPlugin().bundle().setPreferredLanguages({"ja"});
  EXPECT_EQ(panel().panelName(), "Color");
}

TEST_F(Lifecycle, ThePanelNameFollowsTheUsersLanguage) {
  // The language is set before create(), so the panel's first lookups use it.
  colorPanelPlugin().bundle().setPreferredLanguages({"ja_JP"});
  ASSERT_TRUE(create(PpdText::base()));
  EXPECT_EQ(panel().panelName(), "\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC");
  EXPECT_EQ(summaryValue("\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\xA2\xE3\x83\xBC\xE3\x83\x89"),
            "Office Color");
}

TEST_F(Lifecycle, WillShowBeforeTheViewStillPreparesTheControls) {
  ASSERT_TRUE(create(PpdText::base()));
  // Called before panelView(): the controls are still filled and set to the defaults.
  panel().willShow();
  auto& popUp = control<ui::PopUpButton>("MulTonerSavingPopupButton");
  EXPECT_EQ(popUp.itemTitles(),
            (std::vector<std::string>{"No Saving", "Save a Little", "Save a Lot"}));
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 1);  // Office, the default
}

TEST_F(Lifecycle, RestoreTakesTheMarkedChoicesAndKeepsDefaultsForTheRest) {
  ASSERT_TRUE(create(PpdText::base()));
  panel().panelView();
  panel().willShow();
  mark("QXControl", "Graph");
  mark("QXOutputMode", "High");
  mark("QXTone", "Curve2");
  // Restore reads the marked choices. Black toner saving was not marked, so it keeps its PPD
  // default.
  EXPECT_TRUE(panel().restoreValuesAndReturnError(nullptr));
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 2);
  EXPECT_EQ(*control<ui::PopUpButton>("MulTonerSavingPopupButton").titleOfSelectedItem(),
            "Save a Lot");
  EXPECT_EQ(*control<ui::PopUpButton>("customCalibrationPopupButton").titleOfSelectedItem(),
            "Curve Two");
  EXPECT_EQ(summaryValue("Black Toner Saving"), "Black Off");  // PPD default kept

  // A preset that goes back to the PPD defaults is restored the same way.
  ppdMarkDefaults(ppd());
  EXPECT_TRUE(panel().restoreValuesAndReturnError(nullptr));
  EXPECT_EQ(control<ui::Matrix>("colorModeMatrix").selectedTag(), 1);
}

// A default that is not valid UTF-8 leaves that row's summary value absent. Other rows, such as
// Color Simulation, are unaffected.
TEST_F(Lifecycle, ADefaultThatIsNotUTF8LeavesTheChoiceUnset) {
  open(PpdText::base().replaceLine("*DefaultQXColorRenderStyle: Photo",
                                   "*DefaultQXColorRenderStyle: Ph\xFFoto"));
  EXPECT_FALSE(summaryValue("RGB Color Setting"));
  EXPECT_EQ(summaryValue("Color Simulation"), "SWOP Press");
}

}  // namespace
