#pragma once
// A window's OK, Cancel and Default buttons, found by the role the layout
// states (ui::Button::Role), whatever language their titles are in.
#include "controls/Controls.h"

namespace host {

// The first push button with the role on the surface or inside it; null
// when none has it.
ui::Button* buttonWithRole(const ui::View& surface, ui::Button::Role role);

}  // namespace host
