#include "SurfaceJson.h"

#include "controls/Controls.h"

namespace web {
namespace {

using nlohmann::json;

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(end[i])))
      return false;
  return true;
}

// The layout gives each window's Cancel button a name ending so; its title
// may be in another language.
const ui::View* cancelButtonOf(const ui::View& window) {
  for (const auto& child : window.subviews()) {
    if (child->kind() == ui::Kind::button && endsWithIgnoringCase(child->name(), "CancelButton"))
      return child.get();
    if (const ui::View* inside = cancelButtonOf(*child)) return inside;
  }
  return nullptr;
}

json object(const ui::View& view) {
  json out{{"kind", ui::kindName(view.kind())},
           {"name", view.name()},
           {"hidden", view.isHidden()},
           {"enabled", true},
           {"transparent", false}};
  if (const auto* control = dynamic_cast<const ui::Control*>(&view))
    out["enabled"] = control->isEnabled();
  switch (view.kind()) {
    case ui::Kind::view:
    case ui::Kind::window:
      break;
    case ui::Kind::box:
      out["title"] = static_cast<const ui::Box&>(view).title();
      break;
    case ui::Kind::label:
      out["title"] = static_cast<const ui::TextField&>(view).stringValue();
      break;
    case ui::Kind::button:
    case ui::Kind::checkBox: {
      const auto& button = static_cast<const ui::Button&>(view);
      out["title"] = button.title();
      out["transparent"] = button.isTransparent();
      if (view.kind() == ui::Kind::checkBox) out["state"] = button.state();
      break;
    }
    case ui::Kind::popUpButton: {
      const auto& popUp = static_cast<const ui::PopUpButton&>(view);
      out["items"] = popUp.itemTitles();
      out["selected"] = popUp.indexOfSelectedItem();
      break;
    }
    case ui::Kind::matrix: {
      const auto& matrix = static_cast<const ui::Matrix&>(view);
      json cells = json::array();
      for (const ui::ButtonCell* cell : matrix.cells())
        cells.push_back({{"title", cell->title()},
                         {"enabled", cell->isEnabled()},
                         {"transparent", cell->isTransparent()}});
      out["rows"] = matrix.numberOfRows();
      out["columns"] = matrix.numberOfColumns();
      out["cells"] = std::move(cells);
      out["selected"] = matrix.selectedIndex();
      break;
    }
    case ui::Kind::slider: {
      const auto& slider = static_cast<const ui::Slider&>(view);
      out["min"] = slider.minValue();
      out["max"] = slider.maxValue();
      out["value"] = slider.doubleValue();
      out["ticks"] = slider.numberOfTickMarks();
      out["tickValuesOnly"] = slider.allowsTickMarkValuesOnly();
      break;
    }
  }
  if (!view.subviews().empty()) {
    json children = json::array();
    for (const auto& child : view.subviews()) children.push_back(object(*child));
    out["children"] = std::move(children);
  }
  return out;
}

}  // namespace

json surfaceJson(const ui::View& surface) {
  json out = object(surface);
  if (surface.kind() == ui::Kind::window) {
    out["title"] = static_cast<const ui::Window&>(surface).title();
    const ui::View* cancel = cancelButtonOf(surface);
    out["cancel"] = cancel ? json(cancel->name()) : json(nullptr);
  }
  return out;
}

}  // namespace web
