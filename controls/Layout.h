#pragma once
// Loading a layout resource: the one place that turns layout text into
// objects (the stand-in for loading a nib with an owner).
//
// A layout is a JSON file "<name>.layout.json" in a bundle's resources:
//
//   { "objects": [                                 top-level objects
//       { "kind": "view", "outlet": "pdeView", "children": [
//           { "kind": "matrix", "outlet": "colorModeMatrix",
//             "action": "requestColorModeButton", "rows": 3, "columns": 1,
//             "cells": [ { "title": "Auto", "tag": 0 }, { "title": "Office", "tag": 1 },
//                        { "title": "Mono", "tag": 2, "enabled": false } ],
//             "selected": 0 },
//           { "kind": "checkbox", "outlet": "tonerSavingButton", "title": "Toner Saving",
//             "action": "requestTonerSavingButton", "state": 0 },
//           { "kind": "popup", "outlet": "separationPopup", "items": [ "One", "Two" ] },
//           { "kind": "box", "outlet": "inputBox", "title": "Input", "children": [ ... ] } ] },
//       { "kind": "window", "outlet": "detailWindow", "title": "Details", "children": [
//           { "kind": "button", "id": "detailOk", "title": "OK", "action": "requestOk" },
//           { "kind": "slider", "outlet": "precisionSlider", "min": 0, "max": 2,
//             "ticks": 3, "tickValuesOnly": true, "value": 1 } ] } ] }
//
// Keys of every object: "kind" (view, window, box, label, button, checkbox,
// popup, matrix, slider; required), "id" (name for simulated input; defaults
// to the outlet), "outlet", "hidden", "children" (view, window, box).
// Controls (label, button, checkbox, popup, matrix, slider) also take
// "action", "enabled", "tag". By kind: "title" (window, box, label, button,
// checkbox), "state", "transparent" (button, checkbox); "items", "selected"
// (popup); "rows", "columns", "cells" (each: "title", "tag", "enabled",
// "transparent"), "selected", "allowsEmptySelection" (matrix); "min", "max",
// "ticks", "tickValuesOnly", "value" (slider); "binding" (checkbox, popup,
// matrix, slider: {"key": "QXColorMatch", "values": ["Fast", "Normal"]}, see
// ui::Binding). Any other key is an error, so a typo does not pass silently.
//
// What the platform shows by placing objects, a face that arranges them
// itself is told (see TextField.h, PopUpButton.h): a label's "for" (the name
// of the control it is the caption of), "scaleOf" (the slider whose scale it
// is a word of), "joins" (["fromBox", "toBox"]: an arrow between two boxes)
// or "decorative": true (a picture that points at nothing a face shows); a
// pop-up's "cellOf" ({"matrix": name, "tag": 1}: the matrix cell whose
// choices it holds). Each names an object beside it (under the same parent)
// of the kind it must be, or the layout does not load.
//
// Loading follows the platform: create every object; hand each top-level
// object to the owner slot named by its outlet; connect outlets by name to
// the owner's slots (a slot of another type connects nothing); connect
// actions by name to the owner's methods; then call the owner's awake hook.
// A name the owner does not declare connects nothing and is reported, and so
// is a name the owner declares that the layout lacks. A top-level object
// that no slot takes is destroyed before anything inside it is connected, so
// no outlet points into it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "View.h"
#include "Window.h"

namespace resources {
class Bundle;
}

namespace ui {

// The owner's table of outlets and actions. Slots are written during loading
// and must outlive it.
class Connections {
 public:
  // A non-owning outlet; T is View or one of its subclasses.
  template <class T>
  Connections& outlet(std::string name, T*& slot) {
    outlets_.push_back({std::move(name), [&slot](View& object) {
                          T* typed = dynamic_cast<T*>(&object);
                          if (typed) slot = typed;
                          return typed != nullptr;
                        }});
    return *this;
  }
  // A top-level object handed to the owner, who then owns it.
  template <class T>
  Connections& topLevel(std::string name, std::unique_ptr<T>& slot) {
    topLevels_.push_back({std::move(name), [&slot](std::unique_ptr<View>& object) {
                            if (!dynamic_cast<T*>(object.get())) return false;
                            slot.reset(static_cast<T*>(object.release()));
                            return true;
                          }});
    return *this;
  }
  Connections& action(std::string name, Action action) {
    actions_.push_back({std::move(name), std::move(action)});
    return *this;
  }
  // Runs last, once every connection is made (awakeFromNib).
  Connections& awake(std::function<void()> hook) {
    awake_ = std::move(hook);
    return *this;
  }

 private:
  friend class LayoutBuilder;
  struct Outlet {
    std::string name;
    std::function<bool(View&)> connect;
  };
  struct TopLevel {
    std::string name;
    std::function<bool(std::unique_ptr<View>&)> take;
  };
  struct ActionSlot {
    std::string name;
    Action action;
  };
  std::vector<Outlet> outlets_;
  std::vector<TopLevel> topLevels_;
  std::vector<ActionSlot> actions_;
  std::function<void()> awake_;
};

struct LayoutReport {
  // False when the layout was not found or is not valid; nothing was created
  // or connected then, and `error` says why (with line and column for JSON).
  bool loaded = false;
  std::string error;
  // Names that connected nothing, each as "outlet <name>", "action <name>"
  // or "top-level <name>", plus the reason: first the layout's names the
  // owner does not take, then the owner's names the layout lacks.
  std::vector<std::string> unconnected;
  bool complete() const { return loaded && unconnected.empty(); }
};

// What an owner does with its report: when incomplete layouts raise, a
// layout that loaded but left names unconnected raises ContractViolation
// naming each of them; otherwise the owner carries on with null outlets, as
// on the platform. A layout that did not load is the owner's to handle.
void requireComplete(const LayoutReport& report, std::string_view layoutName);
// Incomplete layouts raise in a debug build, so that a misspelt name fails at
// once instead of passing as a control the owner silently does without;
// tests turn this on whatever the build.
void setIncompleteLayoutsRaise(bool raise);

// Finds "<name>.layout.json" by the bundle's resource order and loads it.
LayoutReport loadLayoutNamed(const resources::Bundle& bundle, std::string_view name,
                             Connections& owner);
LayoutReport loadLayoutFile(const std::filesystem::path& file, Connections& owner);
LayoutReport loadLayoutText(std::string_view json, Connections& owner);

}  // namespace ui
