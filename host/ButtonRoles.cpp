/*
 * Searches depth-first for a button by role, testing each child before its insides; the surface
 * itself is never tested.
 */
#include "ButtonRoles.h"

namespace host {

ui::Button* buttonWithRole(const ui::View& surface, ui::Button::Role role) {
  for (const auto& child : surface.subviews()) {
    if (child->kind() == ui::Kind::button) {
      auto* button = static_cast<ui::Button*>(child.get());
      if (button->role() == role) return button;
    }
    if (ui::Button* inside = buttonWithRole(*child, role)) return inside;
  }
  return nullptr;
}

}  // namespace host
