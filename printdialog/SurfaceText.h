#pragma once
// Draws a surface of the panel (its main view or a window) as text: one line
// per object in layout order, children indented under their box or view,
// each with its kind, name, title and value, and its state where it is not
// the usual one (hidden, disabled, transparent). Pop-up items and matrix
// cells follow their control, numbered as pick and cell take them.
//
//   == Color ==
//     label "Color Mode:"
//     matrix colorModeMatrix: Auto Color
//       0* Auto Color
//       1  Office Color
//     button officeColorDetailButton [Office Color Details...] (disabled)
//     checkbox tonerSavingButton [ ] Toner Saving
//     popup customCalibrationPopupButton: Off
//       0* Off
//       1  Calibration Curve 1
#include <string>
#include <string_view>

namespace ui {
class View;
}

namespace printdialog {

std::string surfaceText(const ui::View& surface, std::string_view heading);

}  // namespace printdialog
