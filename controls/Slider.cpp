/*
 * Keeps a slider's value inside its range, which may be given with the minimum above the maximum,
 * and maps indexes and values onto evenly spaced tick marks; setRange re-clamps the held value
 * through setDoubleValue, and valueForInput works out what user input would leave without storing
 * it.
 */
#include "Slider.h"

#include <algorithm>
#include <cmath>

#include "ContractViolation.h"

namespace ui {

void Slider::setRange(double minValue, double maxValue) {
  min_ = minValue;
  max_ = maxValue;
  // Re-clamps the old value: with value 0.8, setRange(2, 5) moves it to 2.
  setDoubleValue(value_);
}

double Slider::tickMarkValueAtIndex(int index) const {
  if (index < 0 || index >= ticks_)
    throw ContractViolation("tickMarkValueAtIndex: index " + std::to_string(index) +
                            " beyond bounds of " + std::to_string(ticks_) + " tick marks");
  if (ticks_ == 1) return (min_ + max_) / 2;
  // Example: 0..10 with 5 ticks, index 3 gives 0 + 10 * 3 / 4 = 7.5; the product is already
  // double, so the division never truncates.
  return min_ + (max_ - min_) * index / (ticks_ - 1);
}

double Slider::closestTickMarkValueToValue(double value) const {
  if (ticks_ == 0) return value;
  if (ticks_ == 1) return tickMarkValueAtIndex(0);
  double step = (max_ - min_) / (ticks_ - 1);
  // A zero step (min equals max) would divide by zero, so every value maps to tick 0. Example:
  // 0..10, 5 ticks, step 2.5, value 6 gives round(2.4) = 2, tick value 5; out-of-range indexes are
  // clamped to the first or last tick.
  double index = step == 0 ? 0 : std::round((value - min_) / step);
  return tickMarkValueAtIndex(static_cast<int>(std::clamp(index, 0.0, double(ticks_ - 1))));
}

void Slider::setDoubleValue(double value) {
  if (std::isnan(value)) return;
  // Ordering the bounds keeps a reversed range such as 5..2 clamping into [2, 5], since std::clamp
  // needs low <= high.
  value_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
}

double Slider::valueForInput(double asked) const {
  if (std::isnan(asked)) return value_;
  const double clamped = std::clamp(asked, std::min(min_, max_), std::max(min_, max_));
  return tickValuesOnly_ ? closestTickMarkValueToValue(clamped) : clamped;
}

// lround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
int Slider::integerValue() const { return static_cast<int>(std::lround(value_)); }

}  // namespace ui
