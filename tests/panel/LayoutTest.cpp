// The bundle's resources: the layout "ZUBPSColor" as the panel loads it, and
// the two strings tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "PanelHarness.h"
#include "bundle/Bundle.h"

namespace {

using namespace panelharness;

// Every summary label key. The strings test requires each to be localized in every language and
// all labels to be distinct.
const char* const kSummaryKeys[] = {
    "ColorMode", "TonerSaving", "TonerSaving100", "CustomCalibration", "RGBColorSetting",
    "RGBUserColor", "ColorSimuration", "OfficeColorBlackFinish", "ColorMatchingTask",
    "ColorMatchPrecision", "PreserveBlack", "RGBProfile", "CMYKProfile", "CMYKInputProfile",
    "CMYKLinkProfile", "SimurationTargetProfile", "PrinterOutputProfile", "RenderingIntent",
    "GraphicProBlackFinish", "PureBlackText", "AlwaysPrinterHalftone", "BlackOverPrint",
    "OptimizedGrayScaleHalftone", "ColorSeparation"};

// Throws with the bundle's error text, so a broken bundle fails with a message instead of a null
// pointer.
std::shared_ptr<resources::Bundle> openBundle() {
  std::string error;
  auto bundle = resources::Bundle::open(COLORPANEL_BUNDLE_DIR, &error);
  if (!bundle) throw std::runtime_error(error);
  return bundle;
}

// Walks the view tree depth first and skips controls with no action. The multiset keeps duplicates
// so the caller can count them.
void collectActions(const ui::View& view, std::multiset<std::string>& actions) {
  if (const auto* control = dynamic_cast<const ui::Control*>(&view);
      control && !control->actionName().empty())
    actions.insert(control->actionName());
  for (const auto& child : view.subviews()) collectActions(*child, actions);
}

// Tags in the matrix's cell order.
std::vector<int> cellTags(const ui::Matrix& matrix) {
  std::vector<int> tags;
  for (const ui::ButtonCell* cell : matrix.cells()) tags.push_back(cell->tag());
  return tags;
}

// The panel loads its layout with every name connected (an unconnected one
// raises, see the harness), and its three windows as the user opens them.
class ColorPanelLayout : public PanelTest {
 protected:
  // Unowned pointers to the main view and the three windows. A window that never opened stays
  // null, which the tests assert against.
  struct Surfaces {
    ui::View* view = nullptr;
    ui::Window* office = nullptr;
    ui::Window* graphicPro = nullptr;
    ui::Window* advanced = nullptr;
  };
  // Order matters: the office and advanced windows open in office mode. The graphic-pro details
  // button works only after cell 2 switches the mode, since it is disabled under Office.
  Surfaces openEverySurface() {
    Surfaces surfaces;
    open(PpdText::base());  // office mode by default
    surfaces.view = panel().panelView();
    inWindow("officeColorDetailButton", [&](ui::Window& window) { surfaces.office = &window; },
             "officeColorDetailCancelButton");
    inWindow("colorAdvancedButton", [&](ui::Window& window) { surfaces.advanced = &window; },
             "advancedSettingCancelButton");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(user(ui::Event::clickCell("colorModeMatrix", 2)));  // graphic pro
    inWindow("graphicProDetailButton", [&](ui::Window& window) { surfaces.graphicPro = &window; },
             "graphicProDetailCancelButton");
    return surfaces;
  }
};

TEST_F(ColorPanelLayout, ConnectsEveryNameAndEachActionToOneControl) {
  const Surfaces surfaces = openEverySurface();
  ASSERT_TRUE(surfaces.view && surfaces.office && surfaces.graphicPro && surfaces.advanced);
  std::multiset<std::string> used;
  for (const ui::View* top : {surfaces.view, static_cast<ui::View*>(surfaces.office),
                              static_cast<ui::View*>(surfaces.graphicPro),
                              static_cast<ui::View*>(surfaces.advanced)})
    collectActions(*top, used);
  // Each action name may occur once across the main view and all three windows.
  for (const std::string& action : used) EXPECT_EQ(used.count(action), 1u) << action;
}

// Cells are tagged 0..n-1 by choice position. The slider has stops 0, 1 and 2 and snaps to them.
TEST_F(ColorPanelLayout, MatrixCellsAreTaggedByChoicePositionAndTheSliderHasThreeStops) {
  const Surfaces surfaces = openEverySurface();
  ASSERT_TRUE(surfaces.view && surfaces.office && surfaces.graphicPro);
  const auto& colorMode = find<ui::Matrix>(surfaces.view, "colorModeMatrix");
  EXPECT_EQ(cellTags(colorMode), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(colorMode.cells().at(2)->title(), "Graphic Pro");
  EXPECT_EQ(cellTags(find<ui::Matrix>(surfaces.office, "officeColorBlackFinishMatrix")),
            (std::vector<int>{0, 1}));
  EXPECT_EQ(cellTags(find<ui::Matrix>(surfaces.graphicPro, "colorMatchingTaskMatrix")),
            (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(cellTags(find<ui::Matrix>(surfaces.graphicPro, "cmykProfileMatrix")),
            (std::vector<int>{0, 1}));

  const auto& slider = find<ui::Slider>(surfaces.graphicPro, "colorMatchPrecisionSlider");
  EXPECT_EQ(slider.minValue(), 0);
  EXPECT_EQ(slider.maxValue(), 2);
  EXPECT_EQ(slider.numberOfTickMarks(), 3);
  EXPECT_TRUE(slider.allowsTickMarkValuesOnly());
}

// A copy of the bundle whose layout misspells one outlet: the panel's
// control would be null, so loading its view must fail instead. (An outlet
// that a label names as its control fails the load itself.)
TEST_F(ColorPanelLayout, AMisspeltOutletFailsTheLoad) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs apart, and the remove_all below clears any leftover copy
  // from an earlier run.
  const fs::path copy =
      fs::temp_directory_path() / ("colorpanel-misspelt-" + std::to_string(getpid()) + ".plugin");
  fs::remove_all(copy);
  fs::copy(COLORPANEL_BUNDLE_DIR, copy, fs::copy_options::recursive);
  const fs::path layout = copy / "Resources" / "ZUBPSColor.layout.json";
  std::string text;
  {
    std::ifstream in(layout);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string outlet = "\"outlet\": \"tonerSavingButton\"";
  // Checked first, because replace() with npos as the position would throw instead of failing the
  // test.
  ASSERT_NE(text.find(outlet), std::string::npos);
  text.replace(text.find(outlet), outlet.size(), "\"outlet\": \"tonerSaverButton\"");
  // The temporary stream is flushed and closed at the end of this statement, before loadPlugin
  // reads the file.
  std::ofstream(layout) << text;

  printext::PluginLoadResult loaded = printext::loadPlugin(copy);
  ASSERT_TRUE(loaded.plugin) << loaded.error;
  Ppd ppd = openPpd(PpdText::base());
  std::optional<printext::PanelList> panels = loaded.plugin->factory().PDEPanelsForType(
      printext::kPrinterModuleTypeID, std::make_shared<HostCallback>(ppd.get()));
  ASSERT_TRUE(panels && panels->size() == 1);
  try {
    // The layout is loaded by panelView(), not by the factory, so this is where the misspelt
    // outlet must raise.
    panels->front()->panelView();
    ADD_FAILURE() << "the panel loaded a layout with a misspelt outlet";
  } catch (const ui::ContractViolation& e) {
    const std::string what = e.what();
    // The error has to name both sides: the outlet the owner does not declare, and the real outlet
    // left null.
    EXPECT_NE(what.find("outlet tonerSaverButton: the owner declares no such outlet"),
              std::string::npos) << what;
    EXPECT_NE(what.find("outlet tonerSavingButton: not in the layout, stays null"),
              std::string::npos) << what;
  }
  // Releases the panel before deleting the bundle copy it was loaded from.
  panels.reset();
  fs::remove_all(copy);
}

TEST(ColorPanelStrings, BothLocalizationsHoldThePanelNameAndEverySummaryLabel) {
  const auto bundle = openBundle();
  struct Case {
    const char* language;
    const char* panelName;
    const char* colorMode;
  };
  // "fr" has no table, so the development-region English strings are expected.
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
      // A lookup with no entry returns the key itself, so a label equal to its key counts as
      // missing.
      EXPECT_NE(label, key) << "no label for " << key;
      labels.insert(label);
    }
    // Distinct labels, so no summary line replaces another.
    EXPECT_EQ(labels.size(), std::size(kSummaryKeys));
  }
  EXPECT_TRUE(bundle->problems().empty()) << bundle->problems().front();
}

}  // namespace
