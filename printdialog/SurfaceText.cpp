/*
 * Renders a surface and its subviews as indented text: a heading line with the surface's own
 * flags, then one line per view at two spaces per level, with each control showing its current
 * value. Drawer walks the tree recursively, branching on view.kind(). Boxes and plain views
 * recurse, while pop-ups and matrices list their items or cells one level deeper, each with an
 * index and a * on the selected one. Hidden, disabled and transparent states are appended as a
 * parenthesised list.
 */
#include "SurfaceText.h"

#include <locale>
#include <sstream>
#include <vector>

#include "host/Text.h"
#include "controls/Controls.h"

namespace printdialog {
namespace {

// Gives " (hidden, disabled)" for those two flags and an empty string for none, so callers can
// always append the result.
std::string flags(std::vector<std::string_view> set) {
  std::string text;
  for (std::string_view flag : set) {
    text += text.empty() ? " (" : ", ";
    text += flag;
  }
  return text.empty() ? text : text + ")";
}

std::string stateFlags(const ui::View& view, bool transparent = false) {
  std::vector<std::string_view> set;
  if (view.isHidden()) set.push_back("hidden");
  // Only Controls carry an enabled state; a plain view or a box is never listed as disabled.
  const auto* control = dynamic_cast<const ui::Control*>(&view);
  if (control && !control->isEnabled()) set.push_back("disabled");
  if (transparent) set.push_back("transparent");
  return flags(std::move(set));
}

std::string named(std::string_view kind, const ui::View& view) {
  std::string text(kind);
  if (!view.name().empty()) text += " " + view.name();
  return text;
}

std::string number(double value) {
  std::ostringstream out;
  // The classic locale keeps the decimal point a dot whatever the global locale is, so 0.5 never
  // prints as 0,5.
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

class Drawer {
 public:
  explicit Drawer(std::ostringstream& out) : out_(out) {}

  void children(const ui::View& parent, int depth) {
    for (const auto& child : parent.subviews()) object(*child, depth);
  }

 private:
  void line(int depth, const std::string& text) {
    out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ') << text << '\n';
  }

  // Only views, windows and boxes descend into their subviews; every other kind is drawn as a
  // leaf.
  void object(const ui::View& view, int depth) {
    switch (view.kind()) {
      case ui::Kind::view:
      case ui::Kind::window:
        line(depth, named("view", view) + stateFlags(view));
        children(view, depth + 1);
        break;
      case ui::Kind::box: {
        const auto& box = static_cast<const ui::Box&>(view);
        line(depth, named("box", view) + " " + host::inQuotes(box.title()) + stateFlags(view));
        children(view, depth + 1);
        break;
      }
      case ui::Kind::label: {
        const auto& label = static_cast<const ui::TextField&>(view);
        line(depth, named("label", view) + " " + host::inQuotes(label.stringValue()) + stateFlags(view));
        break;
      }
      case ui::Kind::button: {
        const auto& button = static_cast<const ui::Button&>(view);
        line(depth, named("button", view) + " [" + button.title() + "]" +
                        stateFlags(view, button.isTransparent()));
        break;
      }
      case ui::Kind::checkBox: {
        const auto& box = static_cast<const ui::Button&>(view);
        // Any state other than on or off is shown as [-].
        const char* mark = box.state() == ui::kStateOn    ? "[x]"
                           : box.state() == ui::kStateOff ? "[ ]"
                                                          : "[-]";
        line(depth, named("checkbox", view) + " " + mark + " " + box.title() +
                        stateFlags(view, box.isTransparent()));
        break;
      }
      case ui::Kind::popUpButton:
        popUp(static_cast<const ui::PopUpButton&>(view), depth);
        break;
      case ui::Kind::matrix:
        matrix(static_cast<const ui::Matrix&>(view), depth);
        break;
      case ui::Kind::slider: {
        const auto& slider = static_cast<const ui::Slider&>(view);
        // An unnamed slider from 0 to 100 at 50 with 5 tick marks reads "slider: 50 (0 to 100, 5
        // stops)". With zero tick marks the stops are left out.
        std::string range = number(slider.minValue()) + " to " + number(slider.maxValue());
        if (slider.numberOfTickMarks() > 0)
          range += ", " + std::to_string(slider.numberOfTickMarks()) + " stops";
        line(depth, named("slider", view) + ": " + number(slider.doubleValue()) + " (" + range +
                        ")" + stateFlags(view));
        break;
      }
    }
  }

  void popUp(const ui::PopUpButton& popUp, int depth) {
    const auto selected = popUp.titleOfSelectedItem();
    // An empty menu reads (no items) and a menu with nothing selected reads (none), so the two
    // cases stay distinct.
    const std::string value = popUp.numberOfItems() == 0 ? "(no items)"
                              : selected                 ? *selected
                                                         : "(none)";
    line(depth, named("popup", popUp) + ": " + value + stateFlags(popUp));
    const auto& items = popUp.menu().items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool isSelected = static_cast<int>(i) == popUp.indexOfSelectedItem();
      line(depth + 1, std::to_string(i) + (isSelected ? "* " : "  ") + items[i].title);
    }
  }

  void matrix(const ui::Matrix& matrix, int depth) {
    // Cells are matched to the selection by address. Cell lines go through flags rather than
    // stateFlags, so they carry only disabled and transparent.
    const ui::ButtonCell* selected = matrix.selectedCell();
    line(depth, named("matrix", matrix) + ": " + (selected ? selected->title() : "(none)") +
                    stateFlags(matrix));
    const std::vector<ui::ButtonCell*> cells = matrix.cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const ui::ButtonCell& cell = *cells[i];
      std::vector<std::string_view> set;
      if (!cell.isEnabled()) set.push_back("disabled");
      if (cell.isTransparent()) set.push_back("transparent");
      line(depth + 1, std::to_string(i) + (&cell == selected ? "* " : "  ") + cell.title() +
                          flags(std::move(set)));
    }
  }

  std::ostringstream& out_;
};

}  // namespace

std::string surfaceText(const ui::View& surface, std::string_view heading) {
  std::ostringstream out;
  out << "== " << heading << " ==" << stateFlags(surface) << '\n';
  // The surface itself gets only the heading, so its subviews start at depth 1, two spaces in.
  Drawer(out).children(surface, 1);
  return out.str();
}

}  // namespace printdialog
