#pragma once
// A slider with optional tick marks. Ticks are evenly spaced and include the
// minimum and the maximum (0..2 with 3 ticks: 0, 1, 2).
#include "View.h"

namespace ui {

class Slider : public Control {
 public:
  Slider() : Control(Kind::slider) {}

  double minValue() const { return min_; }
  double maxValue() const { return max_; }
  // Clamps the current value into the new range.
  void setRange(double minValue, double maxValue);
  int numberOfTickMarks() const { return ticks_; }
  void setNumberOfTickMarks(int ticks) { ticks_ = ticks < 0 ? 0 : ticks; }
  // The knob snaps to the nearest tick when the user releases it; no effect
  // without ticks and none on values set by code.
  bool allowsTickMarkValuesOnly() const { return tickValuesOnly_; }
  void setAllowsTickMarkValuesOnly(bool only) { tickValuesOnly_ = only; }
  double tickMarkValueAtIndex(int index) const;
  double closestTickMarkValueToValue(double value) const;

  double doubleValue() const { return value_; }
  // Values outside the range are clamped (the platform leaves this open);
  // NaN is ignored.
  void setDoubleValue(double value);
  // The value user input asking for `asked` leaves: clamped into the range,
  // then snapped to the nearest tick when the slider allows tick values
  // only; NaN leaves the value as it is.
  double valueForInput(double asked) const;
  // Rounded to the nearest integer.
  int integerValue() const;
  void setIntegerValue(int value) { setDoubleValue(value); }

 private:
  double min_ = 0;
  double max_ = 1;
  int ticks_ = 0;
  bool tickValuesOnly_ = false;
  double value_ = 0;
};

}  // namespace ui
