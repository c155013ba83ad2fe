#pragma once
// The colour panel's option table: one row per PPD keyword the panel reads,
// in the order the panel looks them up. Everything the panel does with an
// option (finding it, defaults, restore, change reports, the pop-ups' items,
// the detail windows' controls, the summary) is driven by its row.
#include <cups/ppd.h>

#include <array>
#include <span>
#include <string_view>
#include <variant>

#include "ZUBPSColorPDE.h"

// Where a row's control lives; also the row's group for the defaults. The
// attribute and the read-only option hold no choice and live nowhere.
enum class OptionPlace {
  mainPanel,
  officeColorDetails,
  graphicProDetails,
  advancedSettings,
  noChoice,
};

// The support flag without which a row is left out of defaults, restore and
// summary.
enum class OptionGate { always, toner100, customCalibration, rgbUserColor };

// The control of a row, read and shown by its kind. A matrix with keywords
// maps its cell tags to them (tag i = keyword i); one without maps tag i to
// PPD choice i. The slider always maps its stops to keywords.
struct PopUpControl {
  ui::PopUpButton* ZUBPSColorPDE::*outlet;
};
struct CheckBoxControl {
  ui::Button* ZUBPSColorPDE::*outlet;
};
struct MatrixControl {
  ui::Matrix* ZUBPSColorPDE::*outlet;
  std::span<const std::string_view> keywords;
};
struct SliderControl {
  ui::Slider* ZUBPSColorPDE::*outlet;
  std::span<const std::string_view> keywords;
};
// Rows without a control of their own: the attribute, the read-only option,
// and "QXOutputMode", whose control depends on the support flags.
using RowControl =
    std::variant<std::monostate, PopUpControl, CheckBoxControl, MatrixControl, SliderControl>;

// The rows by name; the value is the row number.
enum class ColorOption {
  ColorMode = 1,
  TonerSaving,
  TonerSaving100,
  CustomCalibrationSupport,
  CustomCalibration,
  RGBColorSetting,
  RGBUserColor,
  ColorSimuration,
  OfficeColorBlackFinish,
  PrintResolution,
  AlwaysPrinterHalftone,
  BlackOverPrint,
  OptimizedGrayScaleHalftone,
  ColorSeparation,
  ColorMatchingTask,
  ColorMatchPrecision,
  PreserveBlack,
  RGBProfile,
  CMYKProfile,
  CMYKInputProfile,
  CMYKLinkProfile,
  SimurationTargetProfile,
  PrinterOutputProfile,
  RenderingIntent,
  GraphicProBlackFinish,
  PureBlackText,
};

struct ColorOptionRow {
  ColorOption id;
  // The logical name; also the summary label's localization key. Empty for
  // the rows that hold no choice.
  std::string_view key;
  const char* ppdKeyword;
  // Null for the attribute row, which uses `attribute` instead.
  ppd_option_t* ZUBPSColorPDE::*option;
  ppd_attr_t* ZUBPSColorPDE::*attribute;
  // Null for the rows that hold no choice.
  UserChoice ZUBPSColorPDE::*choice;
  void (ZUBPSColorPDE::*setter)(UserChoice);
  OptionPlace place;
  OptionGate gate;
  // Creation fails when the PPD lacks a required option.
  bool required;
  RowControl control;

  bool holdsChoice() const { return choice != nullptr; }
};

// The rows in row order.
const std::array<ColorOptionRow, 26>& colorOptionTable();
const ColorOptionRow& optionRow(ColorOption id);
