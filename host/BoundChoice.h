#pragma once
// What a choice on a bound control stands for (ui::Binding: the option its
// layout binds it to): the PPD option and the choice keyword the panel reads
// from the control when the window's OK commits it. A check box stands for
// "True" when on, else "False"; a pop-up item for its represented object; a
// matrix cell (by tag) and a slider (by integer value) for the binding's value
// there, or, when the binding lists none, for the option's choice at that
// position. Absent for an unbound control and where nothing stands there.
#include <optional>
#include <utility>
#include <vector>

#include "PrintSettings.h"
#include "controls/Controls.h"

namespace host {

// What the control stands for now.
std::optional<MarkedChoice> boundChoice(const ui::Control& control, const PrintSettings& settings);
// What it would stand for once the input is taken (a click, an item, a cell
// or a slider value aimed at it).
std::optional<MarkedChoice> boundChoiceAfter(const ui::Control& control, const ui::Event& input,
                                             const PrintSettings& settings);
// A bound slider's integer stops, each with the choice it stands for.
std::vector<std::pair<int, MarkedChoice>> sliderStops(const ui::Slider& slider,
                                                      const PrintSettings& settings);
// Every bound control on the surface or inside it, in layout order.
std::vector<const ui::Control*> boundControls(const ui::View& surface);

}  // namespace host
