/*
 * Reads the PPD choice a bound control stands for, now or after a given input, by switching on the
 * control's kind and casting to its concrete class. Check boxes and pop-ups map straight to a
 * choice. Matrix cells and sliders give a position that atPosition looks up in the binding's
 * values or, when there are none, the option's choice keywords. sliderStops runs that lookup over
 * a slider's whole range.
 */
#include "BoundChoice.h"

#include <cmath>

namespace host {
namespace {

// The choice at a matrix tag or slider value.
std::optional<MarkedChoice> atPosition(const ui::Binding& binding, long position,
                                       const PrintSettings& settings) {
  // A non-empty values list wins over the PPD. For example, with no values and choices {A, B, C},
  // position 2 gives C and position 3 gives nothing.
  const std::vector<std::string> choices =
      binding.values.empty() ? settings.choiceKeywords(binding.key) : binding.values;
  if (position < 0 || position >= static_cast<long>(choices.size())) return std::nullopt;
  return MarkedChoice{binding.key, choices[static_cast<std::size_t>(position)]};
}

std::optional<MarkedChoice> checkBoxChoice(const ui::Binding& binding, int state) {
  // Any state other than on stands for False, so this never comes back empty.
  return MarkedChoice{binding.key, state == ui::kStateOn ? "True" : "False"};
}

std::optional<MarkedChoice> itemChoice(const ui::Binding& binding, const ui::PopUpButton& popUp,
                                       int index) {
  if (index < 0 || index >= popUp.numberOfItems()) return std::nullopt;
  const std::optional<std::string>& object = popUp.menu().itemAtIndex(index).representedObject;
  // An item with no represented object stands for nothing, even when its index is in range.
  if (!object) return std::nullopt;
  return MarkedChoice{binding.key, *object};
}

}  // namespace

std::optional<MarkedChoice> boundChoice(const ui::Control& control, const PrintSettings& settings) {
  if (!control.binding()) return std::nullopt;
  const ui::Binding& binding = *control.binding();
  switch (control.kind()) {
    case ui::Kind::checkBox:
      return checkBoxChoice(binding, static_cast<const ui::Button&>(control).state());
    case ui::Kind::popUpButton: {
      const auto& popUp = static_cast<const ui::PopUpButton&>(control);
      return itemChoice(binding, popUp, popUp.indexOfSelectedItem());
    }
    case ui::Kind::matrix: {
      const ui::ButtonCell* cell = static_cast<const ui::Matrix&>(control).selectedCell();
      // A matrix with no selected cell stands for nothing; a cell is read by its tag, not its
      // place.
      return cell ? atPosition(binding, cell->tag(), settings) : std::nullopt;
    }
    case ui::Kind::slider:
      return atPosition(binding, static_cast<const ui::Slider&>(control).integerValue(), settings);
    default:
      return std::nullopt;
  }
}

std::optional<MarkedChoice> boundChoiceAfter(const ui::Control& control, const ui::Event& input,
                                             const PrintSettings& settings) {
  if (!control.binding()) return std::nullopt;
  const ui::Binding& binding = *control.binding();
  using Type = ui::Event::Type;
  switch (control.kind()) {
    case ui::Kind::checkBox:
      if (input.type != Type::click) return std::nullopt;
      // nextState is the state a click would leave, so the answer runs one step ahead of the
      // control.
      return checkBoxChoice(binding, static_cast<const ui::Button&>(control).nextState());
    case ui::Kind::popUpButton:
      if (input.type != Type::pickItem) return std::nullopt;
      return itemChoice(binding, static_cast<const ui::PopUpButton&>(control), input.index);
    case ui::Kind::matrix: {
      const auto& matrix = static_cast<const ui::Matrix&>(control);
      // The event type must match the control kind. The index is checked here because it goes
      // straight into cellAtIndex.
      if (input.type != Type::clickCell || input.index < 0 || input.index >= matrix.numberOfCells())
        return std::nullopt;
      return atPosition(binding, matrix.cellAtIndex(input.index).tag(), settings);
    }
    case ui::Kind::slider:
      if (input.type != Type::slide) return std::nullopt;
      // The slider maps the raw input to its value, and lround rounds halves away from zero, so
      // 1.5 reads as position 2.
      return atPosition(
          binding, std::lround(static_cast<const ui::Slider&>(control).valueForInput(input.value)),
          settings);
    default:
      return std::nullopt;
  }
}

std::vector<std::pair<int, MarkedChoice>> sliderStops(const ui::Slider& slider,
                                                      const PrintSettings& settings) {
  std::vector<std::pair<int, MarkedChoice>> stops;
  if (!slider.binding()) return stops;
  // Only whole values inside the range are stops. Min 0.4 and max 3.0 give 1, 2 and 3, and a value
  // with no choice is skipped.
  const auto first = static_cast<int>(std::ceil(slider.minValue()));
  const auto last = static_cast<int>(std::floor(slider.maxValue()));
  for (int value = first; value <= last; ++value)
    if (std::optional<MarkedChoice> choice = atPosition(*slider.binding(), value, settings))
      stops.emplace_back(value, std::move(*choice));
  return stops;
}

std::vector<const ui::Control*> boundControls(const ui::View& surface) {
  std::vector<const ui::Control*> found;
  // Visits a view before its children, so the surface itself is counted when it is a bound
  // control.
  const auto walk = [&](const auto& self, const ui::View& view) -> void {
    if (const auto* control = dynamic_cast<const ui::Control*>(&view); control && control->binding())
      found.push_back(control);
    for (const auto& child : view.subviews()) self(self, *child);
  };
  walk(walk, surface);
  return found;
}

}  // namespace host
