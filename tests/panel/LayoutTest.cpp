// The bundle's resources on their own: the layout "ZUBPSColor" against the
// panel's outlet and action names, and the two strings tables.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "bundle/Bundle.h"
#include "controls/Controls.h"

namespace {

const char* const kOutlets[] = {
    "colorModeMatrix", "officeColorDetailButton", "graphicProDetailButton", "tonerSavingButton",
    "tonerSaving100Button", "MulTonerSavingLabel", "MulTonerSavingPopupButton",
    "colorAdvancedButton", "colorDefaultButton", "customCalibrationLabel",
    "customCalibrationPopupButton", "rgbColorSettingPopupButton", "rgbUserColorLabel",
    "rgbUserColorPopupButton", "colorSimurationPopupButton", "officeColorBlackFinishMatrix",
    "colorMatchingTaskMatrix", "horizontalAllow01Label", "horizontalAllow02Label",
    "horizontalAllow03Label", "graphicProInputBox", "rgbProfilePopupButton", "verticalAllowLabel",
    "cmykProfileMatrix", "cmykInputProfilePopupButton", "preserveBlackButton",
    "simurationTargetProfileLabel", "simurationTargetProfilePopupButton",
    "cmykLinkProfilePopupButton", "graphicProOutputBox", "printerOutputProfilePopupButton",
    "renderingIntentPopupButton", "colorMatchPrecisionBox", "colorMatchPrecisionSlider",
    "graphicProBlackFinishLabel", "graphicProBlackFinishPopupButton", "pureBlackTextButton",
    "alwaysPrinterHalftoneButton", "blackOverPrintButton", "optimizedGrayScaleHalftoneButton",
    "colorSeparationPopupButton"};

const char* const kActions[] = {
    "requestColorModeButton", "requestTonerSavingButton", "requestMulTonerSavingButton",
    "requestTonerSaving100Button", "requestCustomCalibrationButton", "requestColorDefaultButton",
    "requestShowOfficeColorDetailsWindowButton", "requestShowGraphicProDetailsWindowButton",
    "requestShowAdvancedSettingWindowButton", "requestOfficeColorDetailsWindowOkButton",
    "requestOfficeColorDetailsWindowCancelButton", "requestOfficeColorDetailsWindowDefaultButton",
    "requestGraphicProDetailsWindowOkButton", "requestGraphicProDetailsWindowCancelButton",
    "requestGraphicProDetailsWindowDefaultButton", "requestAdvancedSettingWindowOkButton",
    "requestAdvancedSettingWindowCancelButton", "requestAdvancedSettingWindowDefaultButton",
    "requestColorMatchingTaskButton", "requestCMYKProfileButton",
    "requestPrinterOutputProfilePopupButton"};

const char* const kSummaryKeys[] = {
    "ColorMode", "TonerSaving", "TonerSaving100", "CustomCalibration", "RGBColorSetting",
    "RGBUserColor", "ColorSimuration", "OfficeColorBlackFinish", "ColorMatchingTask",
    "ColorMatchPrecision", "PreserveBlack", "RGBProfile", "CMYKProfile", "CMYKInputProfile",
    "CMYKLinkProfile", "SimurationTargetProfile", "PrinterOutputProfile", "RenderingIntent",
    "GraphicProBlackFinish", "PureBlackText", "AlwaysPrinterHalftone", "BlackOverPrint",
    "OptimizedGrayScaleHalftone", "ColorSeparation"};

std::shared_ptr<resources::Bundle> openBundle() {
  std::string error;
  auto bundle = resources::Bundle::open(COLORPANEL_BUNDLE_DIR, &error);
  if (!bundle) throw std::runtime_error(error);
  return bundle;
}

void collectActions(const ui::View& view, std::multiset<std::string>& actions) {
  if (const auto* control = dynamic_cast<const ui::Control*>(&view);
      control && !control->actionName().empty())
    actions.insert(control->actionName());
  for (const auto& child : view.subviews()) collectActions(*child, actions);
}

struct Loaded {
  std::unique_ptr<ui::View> view;
  std::unique_ptr<ui::Window> office, graphicPro, advanced;
  std::map<std::string, ui::View*> outlets;
  ui::LayoutReport report;
};

Loaded loadLayout(const resources::Bundle& bundle) {
  Loaded loaded;
  ui::Connections owner;
  owner.topLevel("pdeView", loaded.view)
      .topLevel("officeColorDetailWindow", loaded.office)
      .topLevel("graphicProDetailWindow", loaded.graphicPro)
      .topLevel("advancedSettingWindow", loaded.advanced);
  for (const char* name : kOutlets) owner.outlet(name, loaded.outlets[name] = nullptr);
  for (const char* name : kActions) owner.action(name, [](ui::Control*) {});
  loaded.report = ui::loadLayoutNamed(bundle, "ZUBPSColor", owner);
  return loaded;
}

TEST(ColorPanelLayout, ConnectsEveryOutletAndActionAndNothingElse) {
  const auto bundle = openBundle();
  Loaded loaded = loadLayout(*bundle);
  ASSERT_TRUE(loaded.report.loaded) << loaded.report.error;
  EXPECT_TRUE(loaded.report.unconnected.empty())
      << "first unknown name: " << loaded.report.unconnected.front();
  ASSERT_TRUE(loaded.view && loaded.office && loaded.graphicPro && loaded.advanced);
  for (const auto& [name, object] : loaded.outlets) EXPECT_NE(object, nullptr) << name;

  std::multiset<std::string> used;
  for (const ui::View* top : {static_cast<ui::View*>(loaded.view.get()),
                              static_cast<ui::View*>(loaded.office.get()),
                              static_cast<ui::View*>(loaded.graphicPro.get()),
                              static_cast<ui::View*>(loaded.advanced.get())})
    collectActions(*top, used);
  for (const char* name : kActions) EXPECT_EQ(used.count(name), 1u) << name;
}

TEST(ColorPanelLayout, MatrixCellsAreTaggedByChoicePositionAndTheSliderHasThreeStops) {
  const auto bundle = openBundle();
  Loaded loaded = loadLayout(*bundle);
  ASSERT_TRUE(loaded.report.complete());
  const auto tags = [&](const char* name) {
    std::vector<int> result;
    for (const ui::ButtonCell* cell : dynamic_cast<ui::Matrix&>(*loaded.outlets[name]).cells())
      result.push_back(cell->tag());
    return result;
  };
  EXPECT_EQ(tags("colorModeMatrix"), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(tags("officeColorBlackFinishMatrix"), (std::vector<int>{0, 1}));
  EXPECT_EQ(tags("colorMatchingTaskMatrix"), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(tags("cmykProfileMatrix"), (std::vector<int>{0, 1}));
  EXPECT_EQ(dynamic_cast<ui::Matrix&>(*loaded.outlets["colorModeMatrix"]).cellAtIndex(2).title(),
            "Graphic Pro");

  auto& slider = dynamic_cast<ui::Slider&>(*loaded.outlets["colorMatchPrecisionSlider"]);
  EXPECT_EQ(slider.minValue(), 0);
  EXPECT_EQ(slider.maxValue(), 2);
  EXPECT_EQ(slider.numberOfTickMarks(), 3);
  EXPECT_TRUE(slider.allowsTickMarkValuesOnly());
}

TEST(ColorPanelStrings, BothLocalizationsHoldThePanelNameAndEverySummaryLabel) {
  const auto bundle = openBundle();
  struct Case {
    const char* language;
    const char* panelName;
    const char* colorMode;
  };
  const Case cases[] = {{"en", "Color", "Color Mode"},
                        {"ja", "\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC",
                         "\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC\xE3\x83\xA2\xE3\x83\xBC\xE3\x83\x89"},
                        // An unknown language falls back to the development region.
                        {"fr", "Color", "Color Mode"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    bundle->setPreferredLanguages({c.language});
    EXPECT_EQ(bundle->localizedStringForKey("PanelName", std::nullopt, std::nullopt), c.panelName);
    EXPECT_EQ(bundle->localizedStringForKey("ColorMode", std::nullopt, std::nullopt), c.colorMode);
    std::set<std::string> labels;
    for (const char* key : kSummaryKeys) {
      const std::string label = bundle->localizedStringForKey(key, std::nullopt, std::nullopt);
      EXPECT_NE(label, key) << "no label for " << key;
      labels.insert(label);
    }
    // Distinct labels, so no summary line replaces another.
    EXPECT_EQ(labels.size(), std::size(kSummaryKeys));
  }
  EXPECT_TRUE(bundle->problems().empty()) << bundle->problems().front();
}

}  // namespace
