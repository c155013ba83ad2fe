/*
 * Walks a view tree depth first and builds the page's JSON for it, one object per view with its
 * children nested in subview order. object sets the members every view has, with neutral defaults,
 * then adds what each kind carries, choosing the class to cast to by kind(). surfaceJson adds, at
 * the root only, a window's title and the names of its role buttons.
 */
#include "SurfaceJson.h"

#include "host/BoundChoice.h"
#include "host/ButtonRoles.h"
#include "controls/Controls.h"

namespace web {
namespace {

using nlohmann::json;

json object(const ui::View& view, const host::PrintSettings& settings) {
  // enabled and transparent start at true and false so every object carries them; controls and
  // buttons overwrite them below.
  json out{{"kind", ui::kindName(view.kind())},
           {"name", view.name()},
           {"hidden", view.isHidden()},
           {"enabled", true},
           {"transparent", false}};
  // The dynamic_cast reaches every Control whatever its kind, so any bound control names its
  // option and that option's text from settings.
  if (const auto* control = dynamic_cast<const ui::Control*>(&view)) {
    out["enabled"] = control->isEnabled();
    // The page marks the control whose option a record names, and names a
    // control without a label of its own as the summary names its option.
    if (control->binding()) {
      out["option"] = control->binding()->key;
      out["optionText"] = settings.optionText(control->binding()->key);
    }
  }
  // Each case casts by kind() alone, so kind() must agree with the object's class; a window's
  // title is left to surfaceJson.
  switch (view.kind()) {
    case ui::Kind::view:
    case ui::Kind::window:
      break;
    case ui::Kind::box:
      out["title"] = static_cast<const ui::Box&>(view).title();
      break;
    case ui::Kind::label: {
      const auto& label = static_cast<const ui::TextField&>(view);
      out["title"] = label.stringValue();
      if (!label.labelFor().empty()) out["for"] = label.labelFor();
      if (!label.scaleOf().empty()) out["scaleOf"] = label.scaleOf();
      if (label.joins()) out["joins"] = {label.joins()->from, label.joins()->to};
      if (label.isDecorative()) out["decorative"] = true;
      break;
    }
    case ui::Kind::button:
    case ui::Kind::checkBox: {
      const auto& button = static_cast<const ui::Button&>(view);
      out["title"] = button.title();
      out["transparent"] = button.isTransparent();
      // Push buttons share this case, but only a check box reports its state.
      if (view.kind() == ui::Kind::checkBox) out["state"] = button.state();
      break;
    }
    case ui::Kind::popUpButton: {
      const auto& popUp = static_cast<const ui::PopUpButton&>(view);
      out["items"] = popUp.itemTitles();
      out["selected"] = popUp.indexOfSelectedItem();
      // A pop-up standing for a matrix cell names that matrix and the cell's tag.
      if (popUp.cellOf()) out["cellOf"] = {{"matrix", popUp.cellOf()->matrix}, {"tag", popUp.cellOf()->tag}};
      break;
    }
    case ui::Kind::matrix: {
      const auto& matrix = static_cast<const ui::Matrix&>(view);
      json cells = json::array();
      for (const ui::ButtonCell* cell : matrix.cells())
        cells.push_back({{"title", cell->title()},
                         {"tag", cell->tag()},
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
      // An unbound slider gets no "stops"; a bound one lists each value host::sliderStops pairs
      // with a choice, with that choice's text from settings.
      if (!slider.binding()) break;
      out["stops"] = json::array();
      for (const auto& [value, choice] : host::sliderStops(slider, settings))
        out["stops"].push_back({{"value", value},
                                {"choice", choice.choice},
                                {"text", settings.choiceText(choice.option, choice.choice)}});
      break;
    }
  }
  // A view without subviews gets no "children" member at all rather than an empty array.
  if (!view.subviews().empty()) {
    json children = json::array();
    for (const auto& child : view.subviews()) children.push_back(object(*child, settings));
    out["children"] = std::move(children);
  }
  return out;
}

}  // namespace

json surfaceJson(const ui::View& surface, const host::PrintSettings& settings) {
  json out = object(surface, settings);
  if (surface.kind() == ui::Kind::window) {
    out["title"] = static_cast<const ui::Window&>(surface).title();
    // The buttons the page's Enter and Escape press.
    for (const auto& [key, role] : {std::pair{"ok", ui::Button::Role::ok},
                                    std::pair{"cancel", ui::Button::Role::cancel},
                                    std::pair{"defaults", ui::Button::Role::defaults}}) {
      const ui::Button* button = host::buttonWithRole(surface, role);
      // A role no button has gives null, so the page can tell that no button answers that key.
      out[key] = button ? json(button->name()) : json(nullptr);
    }
  }
  return out;
}

}  // namespace web
