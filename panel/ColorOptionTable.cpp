/*
 * Builds the panel's constant option table: each row binds one PPD keyword to the panel's member
 * pointers (option or attribute, stored choice, setter and control outlet), and records where its
 * control lives, which support flag gates it and whether creation needs it. The array is a
 * function-local static built at compile time, so every caller shares one instance and no
 * initialization order matters. A compile-time check ties each row's position to its ColorOption
 * value, which lets optionRow index by id instead of searching. The fixed keyword tables give the
 * graphic-pro matrices and the slider their tag-to-keyword maps.
 */
#include "ColorOptionTable.h"

#include <algorithm>

namespace {

// The fixed keyword tables of the graphic-pro window: cell tag or slider stop
// i stands for keyword i, whatever order the PPD lists the choices in.
constexpr std::array<std::string_view, 4> kColorMatchingTasks = {"ICCPro", "PrintSim", "CreatPro",
                                                                 "MatAPI"};
// Slider stops 0, 1 and 2 commit "Fast", "Normal" and "Fine"; a slider value outside 0–2 covers
// nothing, and the panel then commits the PPD default for that row.
constexpr std::array<std::string_view, 3> kColorMatchPrecisions = {"Fast", "Normal", "Fine"};
// Cell tag 0 stands for "Input" and tag 1 for "Link"; the graphic-pro layout and the summary test
// these two keywords by name, so the table and those tests must change together.
constexpr std::array<std::string_view, 2> kCMYKProfiles = {"Input", "Link"};

}  // namespace

// Rows are in ColorOption order, and that order is also the order in which the panel sets
// defaults, lists its option keys, offers a detail window's rows at OK and restores marked
// choices.
const std::array<ColorOptionRow, 26>& colorOptionTable() {
  using P = ZUBPSColorPDE;
  using enum ColorOption;
  using enum OptionPlace;
  using enum OptionGate;
  // An empty variant marks a row with no control of its own; brace-initializing it into a row
  // selects the monostate alternative.
  constexpr std::monostate noControl;
  // Rows with an empty key and null choice and setter (the custom-calibration support attribute
  // and the resolution option) are looked up and read but never stored, shown or reported. The
  // custom-calibration support row is the only one filled through an attribute pointer rather than
  // an option pointer. The toner-saving row has no control because its check box or pop-up is
  // picked at run time from the support flags. Matrices without a keyword table are selected by
  // PPD choice position, so their layout tags must follow the PPD's choice order.
  static constexpr std::array<ColorOptionRow, 26> table = {{
      {ColorMode, "ColorMode", "QXControl", &P::ppdColorMode, nullptr, &P::colorModeUserChoice,
       &P::setNewColorModeUserChoice, mainPanel, always, true,
       MatrixControl{&P::colorModeMatrix, {}}},
      {TonerSaving, "TonerSaving", "QXOutputMode", &P::ppdTonerSaving, nullptr,
       &P::tonerSavingUserChoice, &P::setNewTonerSavingUserChoice, mainPanel, always, false,
       noControl},
      {TonerSaving100, "TonerSaving100", "QXOutputModeBlack", &P::ppdTonerSaving100, nullptr,
       &P::tonerSaving100UserChoice, &P::setNewTonerSaving100UserChoice, mainPanel, toner100,
       false, CheckBoxControl{&P::tonerSaving100Button}},
      {CustomCalibrationSupport, "", "QXHTPDE", nullptr, &P::ppdSupportCustomCalibration, nullptr,
       nullptr, noChoice, always, false, noControl},
      {CustomCalibration, "CustomCalibration", "QXTone", &P::ppdCustomCalibration, nullptr,
       &P::customCalibrationUserChoice, &P::setNewCustomCalibrationUserChoice, mainPanel,
       customCalibration, false, PopUpControl{&P::customCalibrationPopupButton}},
      {RGBColorSetting, "RGBColorSetting", "QXColorRenderStyle", &P::ppdRGBColorSetting, nullptr,
       &P::rgbColorSettingUserChoice, &P::setNewRGBColorSettingUserChoice, officeColorDetails,
       always, true, PopUpControl{&P::rgbColorSettingPopupButton}},
      {RGBUserColor, "RGBUserColor", "QXUserColor", &P::ppdRGBUserColor, nullptr,
       &P::rgbUserColorUserChoice, &P::setNewRGBUserColorUserChoice, officeColorDetails,
       rgbUserColor, false, PopUpControl{&P::rgbUserColorPopupButton}},
      {ColorSimuration, "ColorSimuration", "QXTargetColor", &P::ppdColorSimuration, nullptr,
       &P::colorSimurationUserChoice, &P::setNewColorSimurationUserChoice, officeColorDetails,
       always, true, PopUpControl{&P::colorSimurationPopupButton}},
      {OfficeColorBlackFinish, "OfficeColorBlackFinish", "QXBlackSubstitution",
       &P::ppdOfficeColorBlackFinish, nullptr, &P::officeColorBlackFinishUserChoice,
       &P::setNewOfficeColorBlackFinishUserChoice, officeColorDetails, always, true,
       MatrixControl{&P::officeColorBlackFinishMatrix, {}}},
      {PrintResolution, "", "QXResolution", &P::ppdPrintResolution, nullptr, nullptr, nullptr,
       noChoice, always, false, noControl},
      {AlwaysPrinterHalftone, "AlwaysPrinterHalftone", "QXAlwaysPrnHT",
       &P::ppdAlwaysPrinterHalftone, nullptr, &P::alwaysPrinterHalftoneUserChoice,
       &P::setNewAlwaysPrinterHalftoneUserChoice, advancedSettings, always, true,
       CheckBoxControl{&P::alwaysPrinterHalftoneButton}},
      {BlackOverPrint, "BlackOverPrint", "QXOverPrint", &P::ppdBlackOverPrint, nullptr,
       &P::blackOverPrintUserChoice, &P::setNewBlackOverPrintUserChoice, advancedSettings, always,
       true, CheckBoxControl{&P::blackOverPrintButton}},
      {OptimizedGrayScaleHalftone, "OptimizedGrayScaleHalftone", "QXScreenObo",
       &P::ppdOptimizedGrayScaleHalftone, nullptr, &P::optimizedGrayScaleHalftoneUserChoice,
       &P::setNewOptimizedGrayScaleHalftoneUserChoice, advancedSettings, always, true,
       CheckBoxControl{&P::optimizedGrayScaleHalftoneButton}},
      {ColorSeparation, "ColorSeparation", "QXSeparationorder", &P::ppdColorSeparation, nullptr,
       &P::colorSeparationUserChoice, &P::setNewColorSeparationUserChoice, advancedSettings, always,
       true, PopUpControl{&P::colorSeparationPopupButton}},
      {ColorMatchingTask, "ColorMatchingTask", "QXColorICMS", &P::ppdColorMatchingTask, nullptr,
       &P::colorMatchingTaskUserChoice, &P::setNewColorMatchingTaskUserChoice, graphicProDetails,
       always, true, MatrixControl{&P::colorMatchingTaskMatrix, kColorMatchingTasks}},
      {ColorMatchPrecision, "ColorMatchPrecision", "QXColorMatch", &P::ppdColorMatchPrecision,
       nullptr, &P::colorMatchPrecisionUserChoice, &P::setNewColorMatchPrecisionUserChoice,
       graphicProDetails, always, true,
       SliderControl{&P::colorMatchPrecisionSlider, kColorMatchPrecisions}},
      {PreserveBlack, "PreserveBlack", "QXPreserveBlack", &P::ppdPreserveBlack, nullptr,
       &P::preserveBlackUserChoice, &P::setNewPreserveBlackUserChoice, graphicProDetails, always,
       true, CheckBoxControl{&P::preserveBlackButton}},
      {RGBProfile, "RGBProfile", "QXRGBProfile", &P::ppdRGBProfile, nullptr,
       &P::rgbProfileUserChoice, &P::setNewRGBProfileUserChoice, graphicProDetails, always, true,
       PopUpControl{&P::rgbProfilePopupButton}},
      {CMYKProfile, "CMYKProfile", "QXCMYKProfile", &P::ppdCMYKProfile, nullptr,
       &P::cmykProfileUserChoice, &P::setNewCMYKProfileUserChoice, graphicProDetails, always, true,
       MatrixControl{&P::cmykProfileMatrix, kCMYKProfiles}},
      {CMYKInputProfile, "CMYKInputProfile", "QXCMYKInputProfile", &P::ppdCMYKInputProfile,
       nullptr, &P::cmykInputProfileUserChoice, &P::setNewCMYKInputProfileUserChoice,
       graphicProDetails, always, true, PopUpControl{&P::cmykInputProfilePopupButton}},
      {CMYKLinkProfile, "CMYKLinkProfile", "QXCMYKLinkProfile", &P::ppdCMYKLinkProfile, nullptr,
       &P::cmykLinkProfileUserChoice, &P::setNewCMYKLinkProfileUserChoice, graphicProDetails,
       always, true, PopUpControl{&P::cmykLinkProfilePopupButton}},
      {SimurationTargetProfile, "SimurationTargetProfile", "QXSimProfile",
       &P::ppdSimurationTargetProfile, nullptr, &P::simurationTargetProfileUserChoice,
       &P::setNewSimurationTargetProfileUserChoice, graphicProDetails, always, true,
       PopUpControl{&P::simurationTargetProfilePopupButton}},
      {PrinterOutputProfile, "PrinterOutputProfile", "QXOutProfile", &P::ppdPrinterOutputProfile,
       nullptr, &P::printerOutputProfileUserChoice, &P::setNewPrinterOutputProfileUserChoice,
       graphicProDetails, always, true, PopUpControl{&P::printerOutputProfilePopupButton}},
      {RenderingIntent, "RenderingIntent", "QXColorRenderDict", &P::ppdRenderingIntent, nullptr,
       &P::renderingIntentUserChoice, &P::setNewRenderingIntentUserChoice, graphicProDetails,
       always, true, PopUpControl{&P::renderingIntentPopupButton}},
      {GraphicProBlackFinish, "GraphicProBlackFinish", "QXBlackSubGra",
       &P::ppdGraphicProBlackFinish, nullptr, &P::graphicProBlackFinishUserChoice,
       &P::setNewGraphicProBlackFinishUserChoice, graphicProDetails, always, true,
       PopUpControl{&P::graphicProBlackFinishPopupButton}},
      {PureBlackText, "PureBlackText", "QXPureBlack", &P::ppdPureBlackText, nullptr,
       &P::pureBlackTextUserChoice, &P::setNewPureBlackTextUserChoice, graphicProDetails, always,
       true, CheckBoxControl{&P::pureBlackTextButton}},
  }};
  // Fails the build when a row is inserted, removed or moved out of step with ColorOption: the row
  // at index k must carry the value k+1, so CMYKProfile, value 19, must sit at index 18.
  static_assert(std::ranges::all_of(table, [](const ColorOptionRow& row) {
    return &row - table.data() == static_cast<int>(row.id) - 1;
  }));
  // The same static array is returned on every call, so row addresses taken by callers stay valid
  // for the whole program.
  return table;
}

// Precondition: id is one of the 26 enumerators; their values 1–26 map to indexes 0–25, so
// ColorMode reads row 0 and PureBlackText row 25.
const ColorOptionRow& optionRow(ColorOption id) {
  return colorOptionTable()[static_cast<std::size_t>(id) - 1];
}
