/*
 * Turns a JSON layout into view trees and hands them to an owner's Connections.
 * LayoutBuilder::load parses the text and checks the root. It then builds each top-level object
 * through build, which reads the keys every object has, then the control keys, then the kind's own
 * keys through the kinds() table, then the children, and finally checks how the children refer to
 * one another. Outlets and actions are only collected during building. The first error stops the
 * load, so nothing reaches the owner. Once every object is built, connect moves the objects into
 * the owner's slots and wires outlets and actions. Names missing on either side go to
 * report.unconnected, and the owner's awake_ callback runs last. requireComplete can turn an
 * incomplete report into a ContractViolation.
 */
#include "Layout.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "bundle/Bundle.h"
#include "Box.h"
#include "Button.h"
#include "ContractViolation.h"
#include "Matrix.h"
#include "PopUpButton.h"
#include "Slider.h"
#include "TextField.h"

namespace ui {

using Json = nlohmann::json;

namespace {

// A plain function, so that the table can hold a pointer to it.
template <class T>
std::unique_ptr<View> make() {
  return std::make_unique<T>();
}

// The table's make takes no arguments, so the button type is fixed as a template argument.
template <Button::Type type>
std::unique_ptr<View> makeButton() {
  return std::make_unique<Button>(type);
}

}  // namespace

// Builds the objects of one layout, then connects them to the owner.
class LayoutBuilder {
 public:
  // A kind of object: its word in the layout, how it is made, the keys it
  // takes besides every object's ("kind", "id", "outlet", "hidden"), and how
  // its own keys set it up. A control's "action", "enabled" and "tag" are
  // read for every control.
  struct KindEntry {
    Kind kind;
    std::string_view word;
    std::unique_ptr<View> (*make)();
    std::vector<std::string_view> keys;
    // A pointer to a member function, called on the builder as (this->*configure).
    bool (LayoutBuilder::*configure)(View& object, const Json& node, const std::string& path);
  };
  // A function-local static, built on first use; kindName reads it too.
  static const std::array<KindEntry, 9>& kinds();

  explicit LayoutBuilder(Connections& owner) : owner_(owner) {}

  LayoutReport load(std::string_view text) {
    LayoutReport report;
    Json root;
    try {
      root = Json::parse(text);
    } catch (const Json::parse_error& e) {
      report.error = std::string("layout is not valid JSON: ") + e.what();
      return report;
    }
    // Extra keys are rejected: {"objects": [], "x": 1} fails the size check.
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array() ||
        root.size() != 1) {
      report.error = "layout must be an object with one key, \"objects\", holding an array";
      return report;
    }
    std::vector<TopLevelObject> topLevels;
    const auto& objects = root["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
      TopLevelObject top;
      top.object = build(objects[i], "objects[" + std::to_string(i) + "]", top);
      // build returns null only after setting error_. Nothing has been connected at this point and
      // awake_ has not run.
      if (!top.object) {
        report.error = error_;
        return report;
      }
      topLevels.push_back(std::move(top));
    }
    // A layout counts as loaded even when names stay unconnected; those are listed in
    // report.unconnected.
    report.loaded = true;
    // The names are read before connect hands the objects to the owner's slots.
    const Mentioned mentioned = namesIn(topLevels);
    for (auto& top : topLevels) connect(top, report);
    reportAbsent(mentioned, report);
    // Runs after every top-level object has been connected, whether or not all names matched.
    if (owner_.awake_) owner_.awake_();
    return report;
  }

 private:
  // The object is owned by the tree being built, so this pointer stays valid while the builder
  // connects.
  struct Pending {
    View* object;
    std::string name;
  };
  struct TopLevelObject {
    std::unique_ptr<View> object;
    std::vector<Pending> outlets;
    std::vector<Pending> actions;  // object is a Control
  };

  // The names the layout gives, by what they would connect to.
  struct Mentioned {
    std::set<std::string> topLevels, outlets, actions;
  };

  // A top-level object's own outlet counts as a top-level name, not an outlet, matching how
  // connect fills its slot.
  static Mentioned namesIn(const std::vector<TopLevelObject>& topLevels) {
    Mentioned names;
    for (const auto& top : topLevels) {
      names.topLevels.insert(top.object->outletName());
      for (const auto& pending : top.outlets) {
        if (pending.object != top.object.get()) names.outlets.insert(pending.name);
      }
      for (const auto& pending : top.actions) names.actions.insert(pending.name);
    }
    return names;
  }

  // The owner's names the layout lacks: their slots stay empty.
  void reportAbsent(const Mentioned& mentioned, LayoutReport& report) const {
    for (const auto& slot : owner_.topLevels_) {
      if (!mentioned.topLevels.count(slot.name))
        report.unconnected.push_back("top-level " + slot.name + ": not in the layout");
    }
    for (const auto& slot : owner_.outlets_) {
      if (!mentioned.outlets.count(slot.name))
        report.unconnected.push_back("outlet " + slot.name + ": not in the layout, stays null");
    }
    for (const auto& slot : owner_.actions_) {
      if (!mentioned.actions.count(slot.name))
        report.unconnected.push_back("action " + slot.name + ": no control in the layout sends it");
    }
  }

  // Returns null so that build can end with return fail(...).
  std::unique_ptr<View> fail(const std::string& path, const std::string& message) {
    error_ = path + ": " + message;
    return nullptr;
  }

  // Checks that every key of `object` is one of every object's or its kind's.
  bool checkKeys(const Json& object, const std::string& path, const KindEntry& kind) {
    static const std::set<std::string_view> common{"kind", "id", "outlet", "hidden"};
    for (const auto& [key, value] : object.items()) {
      // Each kind's list names the control keys it accepts, so "title" on a view, or "binding" on
      // a push button, is an unknown key.
      if (common.count(key) || std::ranges::find(kind.keys, key) != kind.keys.end()) continue;
      error_ = path + ": unknown key \"" + key + "\" for kind " + std::string(kind.word);
      return false;
    }
    return true;
  }

  template <class T>
  bool read(const Json& object, const char* key, const std::string& path, T& out) {
    // An absent key leaves out as it was, so the caller's initial value is the default.
    if (!object.contains(key)) return true;
    const Json& value = object[key];
    bool ok = false;
    if constexpr (std::is_same_v<T, bool>) {
      ok = value.is_boolean();
    } else if constexpr (std::is_same_v<T, int>) {
      // The value is compared as a long long, so 3000000000 is reported as the wrong type instead
      // of being narrowed.
      ok = value.is_number_integer() && value.get<long long>() >= std::numeric_limits<int>::min() &&
           value.get<long long>() <= std::numeric_limits<int>::max();
    } else if constexpr (std::is_same_v<T, double>) {
      // Integers are accepted for a double as well.
      ok = value.is_number();
    } else {
      // Any other T must be a string in the JSON.
      ok = value.is_string();
    }
    if (!ok) {
      error_ = path + ": \"" + key + "\" has the wrong type";
      return false;
    }
    out = value.get<T>();
    return true;
  }

  std::unique_ptr<View> build(const Json& node, const std::string& path, TopLevelObject& top) {
    if (!node.is_object()) return fail(path, "an object must be a JSON object");
    if (!node.contains("kind") || !node["kind"].is_string()) return fail(path, "\"kind\" missing");
    const std::string word = node["kind"].get<std::string>();
    const auto kind = std::ranges::find(kinds(), word, &KindEntry::word);
    if (kind == kinds().end()) return fail(path, "unknown kind \"" + word + "\"");
    // The object is made before its keys are checked; on any failure it is destroyed with the
    // unique_ptr.
    auto object = kind->make();

    std::string id, outlet;
    bool hidden = false;
    if (!read(node, "id", path, id) || !read(node, "outlet", path, outlet) ||
        !read(node, "hidden", path, hidden))
      return nullptr;
    // Error paths name the object, for example "objects[0].children[2] (copies)".
    const std::string here = path + " (" + (id.empty() ? outlet : id) + ")";
    // The id names the object, or the outlet when there is no id: {"outlet": "ok"} is named "ok".
    object->setName(id.empty() ? outlet : id);
    object->setOutletName(outlet);
    object->setHidden(hidden);
    // Empty names are never checked. names_ covers the whole load, so a name cannot repeat even in
    // a different top-level object.
    if (!object->name().empty() && !names_.insert(object->name()).second)
      return fail(here, "name used twice in the layout");
    // The top-level object's own outlet is recorded here as well; connect skips it.
    if (!outlet.empty()) top.outlets.push_back({object.get(), outlet});

    if (auto* control = dynamic_cast<Control*>(object.get())) {
      std::string action;
      bool enabled = true;
      int tag = 0;
      if (!read(node, "action", here, action) || !read(node, "enabled", here, enabled) ||
          !read(node, "tag", here, tag))
        return nullptr;
      control->setEnabled(enabled);
      control->setTag(tag);
      if (!action.empty()) top.actions.push_back({control, action});
      // A binding is read for every control before checkKeys runs. A well-formed binding on a push
      // button is therefore parsed first and then rejected as an unknown key.
      if (node.contains("binding") && !readBinding(node["binding"], here, *control)) return nullptr;
    }
    if (!checkKeys(node, here, *kind) || !(this->*kind->configure)(*object, node, here)) return nullptr;

    if (node.contains("children")) {
      if (!node["children"].is_array()) return fail(here, "\"children\" must be an array");
      const auto& children = node["children"];
      for (std::size_t i = 0; i < children.size(); ++i) {
        // The child's path is built from path, not here, so names appear only for the innermost
        // object.
        auto child = build(children[i], path + ".children[" + std::to_string(i) + "]", top);
        if (!child) return nullptr;
        object->addSubview(std::move(child));
      }
      // Checked after every child has been added, so a label may name a control that comes after
      // it.
      if (!checkArrangement(*object, path)) return nullptr;
    }
    return object;
  }

  // What a label or pop-up states about the objects beside it names one of
  // them, of the kind it must be: a face draws by it and has nothing else to
  // go on.
  bool checkArrangement(const View& parent, const std::string& path) {
    const auto& children = parent.subviews();
    // Looks only among direct siblings, matching both the name and the kind predicate.
    const auto beside = [&](const std::string& name, auto isKind) -> const View* {
      for (const auto& child : children)
        if (child->name() == name && isKind(child->kind())) return child.get();
      return nullptr;
    };
    const auto is = [](Kind kind) { return [kind](Kind other) { return other == kind; }; };
    const auto isControl = [](Kind kind) {
      // Anything but a view, window, box or label counts as a control here.
      return kind != Kind::view && kind != Kind::window && kind != Kind::box && kind != Kind::label;
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
      const View& child = *children[i];
      const std::string here = path + ".children[" + std::to_string(i) + "] (" + child.name() + ")";
      const auto bad = [&](const char* key, const std::string& name, const char* what) {
        error_ = here + ": \"" + key + "\" names " + name + ", which is no " + what + " beside it";
        return false;
      };
      if (const auto* label = dynamic_cast<const TextField*>(&child)) {
        if (!label->labelFor().empty() && !beside(label->labelFor(), isControl))
          return bad("for", label->labelFor(), "control");
        if (!label->scaleOf().empty() && !beside(label->scaleOf(), is(Kind::slider)))
          return bad("scaleOf", label->scaleOf(), "slider");
        if (const auto& joins = label->joins()) {
          if (!beside(joins->from, is(Kind::box))) return bad("joins", joins->from, "box");
          if (!beside(joins->to, is(Kind::box))) return bad("joins", joins->to, "box");
        }
      }
      if (const auto* popUp = dynamic_cast<const PopUpButton*>(&child); popUp && popUp->cellOf()) {
        const CellOf& cell = *popUp->cellOf();
        // The static_cast is sound because beside has already matched Kind::matrix.
        const auto* matrix = static_cast<const Matrix*>(beside(cell.matrix, is(Kind::matrix)));
        if (!matrix) return bad("cellOf", cell.matrix, "matrix");
        // The tag must belong to one of the matrix's cells, not just be an integer.
        if (matrix->cellWithTag(cell.tag) == nullptr) {
          error_ = here + ": \"cellOf\": " + cell.matrix + " has no cell tagged " + std::to_string(cell.tag);
          return false;
        }
      }
    }
    return true;
  }

  bool configureNothing(View&, const Json&, const std::string&) { return true; }

  bool readBinding(const Json& node, const std::string& path, Control& control) {
    const std::string here = path + ".binding";
    const auto bad = [&](const std::string& message) {
      error_ = here + ": " + message;
      return false;
    };
    if (!node.is_object()) return bad("must be an object");
    // A binding takes only "key" and "values".
    for (const auto& [key, value] : node.items())
      if (key != "key" && key != "values") return bad("unknown key \"" + key + "\"");
    Binding binding;
    if (!read(node, "key", here, binding.key)) return false;
    if (binding.key.empty()) return bad("\"key\" missing");
    if (node.contains("values")) {
      const Json& values = node["values"];
      // "values" may be left out; when given it must be an array of strings only.
      if (!values.is_array() || !std::ranges::all_of(values, &Json::is_string))
        return bad("\"values\" must be an array of strings");
      for (const Json& value : values) binding.values.push_back(value.get<std::string>());
    }
    control.setBinding(std::move(binding));
    return true;
  }

  // "title": a window's or box's title, a label's text.
  template <class T, void (T::*setText)(std::string)>
  bool configureTitle(View& object, const Json& node, const std::string& path) {
    std::string title;
    if (!read(node, "title", path, title)) return false;
    (static_cast<T&>(object).*setText)(std::move(title));
    return true;
  }

  bool configureButton(View& object, const Json& node, const std::string& path) {
    auto& button = static_cast<Button&>(object);
    std::string title;
    int state = 0;
    bool transparent = false;
    std::string role;
    if (!read(node, "title", path, title) || !read(node, "state", path, state) ||
        !read(node, "transparent", path, transparent) || !read(node, "role", path, role))
      return false;
    // std::less<> allows lookup by the string read from the JSON. A check box's table entry has no
    // "role" key, so its role stays "", which maps to none.
    static const std::map<std::string, Button::Role, std::less<>> roles{
        {"", Button::Role::none},
        {"ok", Button::Role::ok},
        {"cancel", Button::Role::cancel},
        {"defaults", Button::Role::defaults}};
    const auto found = roles.find(role);
    if (found == roles.end()) {
      error_ = path + ": \"role\" must be ok, cancel or defaults, not \"" + role + "\"";
      return false;
    }
    button.setTitle(title);
    // A new button does not allow mixed state, so any non-zero "state" here, such as 2, becomes
    // on.
    button.setState(state);
    button.setTransparent(transparent);
    button.setRole(found->second);
    return true;
  }

  // A label's text and what it is to the objects beside it: the caption of
  // one control ("for"), a word of a slider's scale ("scaleOf"), an arrow
  // between two boxes ("joins": [from, to]) or a picture that points at
  // nothing a face shows ("decorative"); at most one of them.
  bool configureLabel(View& object, const Json& node, const std::string& path) {
    auto& label = static_cast<TextField&>(object);
    std::string title, labelFor, scaleOf;
    bool decorative = false;
    if (!read(node, "title", path, title) || !read(node, "for", path, labelFor) ||
        !read(node, "scaleOf", path, scaleOf) || !read(node, "decorative", path, decorative))
      return false;
    // Each stated choice adds 1: "for" together with "decorative" sums to 2 and is rejected.
    const int stated = !labelFor.empty() + !scaleOf.empty() + node.contains("joins") + decorative;
    if (stated > 1) {
      error_ = path + ": a label is one of \"for\", \"scaleOf\", \"joins\" and \"decorative\"";
      return false;
    }
    if (node.contains("joins")) {
      const Json& joins = node["joins"];
      if (!joins.is_array() || joins.size() != 2 || !std::ranges::all_of(joins, &Json::is_string)) {
        error_ = path + ": \"joins\" must name two boxes";
        return false;
      }
      // The first name is the box the arrow starts from, the second the one it points to.
      label.setJoins({joins[0].get<std::string>(), joins[1].get<std::string>()});
    }
    label.setStringValue(std::move(title));
    label.setLabelFor(std::move(labelFor));
    label.setScaleOf(std::move(scaleOf));
    label.setDecorative(decorative);
    return true;
  }

  bool configurePopUp(View& object, const Json& node, const std::string& path) {
    auto& popUp = static_cast<PopUpButton&>(object);
    if (node.contains("cellOf")) {
      const Json& cell = node["cellOf"];
      // Exactly two keys are allowed, so extra keys in "cellOf" are rejected.
      const bool named = cell.is_object() && cell.size() == 2 && cell.contains("matrix") &&
                         cell["matrix"].is_string() && cell.contains("tag") && cell["tag"].is_number_integer();
      if (!named) {
        error_ = path + ": \"cellOf\" must be {\"matrix\": name, \"tag\": cell tag}";
        return false;
      }
      int tag = 0;
      // The tag is read again through read so that it gets the int range check.
      if (!read(cell, "tag", path + ".cellOf", tag)) return false;
      popUp.setCellOf({cell["matrix"].get<std::string>(), tag});
    }
    if (node.contains("items")) {
      if (!node["items"].is_array()) {
        error_ = path + ": \"items\" must be an array of titles";
        return false;
      }
      for (const auto& item : node["items"]) {
        if (!item.is_string()) {
          error_ = path + ": \"items\" must be an array of titles";
          return false;
        }
        popUp.addItemWithTitle(item.get<std::string>());
      }
    }
    // Defaults to whatever the pop-up selects once its items are added.
    int selected = popUp.indexOfSelectedItem();
    if (!read(node, "selected", path, selected)) return false;
    // -1 is accepted alongside the item indexes 0 to numberOfItems() - 1.
    if (selected < -1 || selected >= popUp.numberOfItems()) {
      error_ = path + ": \"selected\" is not an item index";
      return false;
    }
    popUp.selectItemAtIndex(selected);
    return true;
  }

  bool configureMatrix(View& object, const Json& node, const std::string& path) {
    auto& matrix = static_cast<Matrix&>(object);
    if (!node.contains("cells") || !node["cells"].is_array()) {
      error_ = path + ": a matrix needs \"cells\", an array";
      return false;
    }
    const auto& cells = node["cells"];
    const int count = static_cast<int>(cells.size());
    // With no "rows" or "columns" the matrix is one column: 3 cells give 3 x 1.
    int rows = count, columns = 1;
    bool allowsEmpty = false;
    if (!read(node, "rows", path, rows) || !read(node, "columns", path, columns) ||
        !read(node, "allowsEmptySelection", path, allowsEmpty))
      return false;
    // The product is taken in long long so that large values cannot overflow. Rows 2 and columns 2
    // with 3 cells fail here.
    if (rows < 0 || columns < 0 || static_cast<long long>(rows) * columns != count) {
      error_ = path + ": rows x columns must equal the number of cells";
      return false;
    }
    // The cells exist before the loop, which fills them by index.
    matrix.setCells(rows, columns);
    matrix.setAllowsEmptySelection(allowsEmpty);
    for (int i = 0; i < count; ++i) {
      const auto& cellSpec = cells[static_cast<std::size_t>(i)];
      const std::string cellPath = path + ".cells[" + std::to_string(i) + "]";
      if (!cellSpec.is_object()) {
        error_ = cellPath + ": a cell must be a JSON object";
        return false;
      }
      for (const auto& [key, value] : cellSpec.items()) {
        if (key != "title" && key != "tag" && key != "enabled" && key != "transparent") {
          error_ = cellPath + ": unknown key \"" + key + "\" for a cell";
          return false;
        }
      }
      std::string title;
      int tag = 0;
      bool enabled = true, transparent = false;
      if (!read(cellSpec, "title", cellPath, title) || !read(cellSpec, "tag", cellPath, tag) ||
          !read(cellSpec, "enabled", cellPath, enabled) || !read(cellSpec, "transparent", cellPath, transparent))
        return false;
      ButtonCell& cell = matrix.cellAtIndex(i);
      cell.setTitle(title);
      cell.setTag(tag);
      cell.setEnabled(enabled);
      cell.setTransparent(transparent);
    }
    // A radio matrix without empty selection always has a selected cell.
    int selected = allowsEmpty || count == 0 ? -1 : 0;
    if (!read(node, "selected", path, selected)) return false;
    // -1 is allowed only with empty selection, or when there are no cells; then the default is -1
    // too.
    if (selected < -1 || selected >= count || (selected == -1 && !allowsEmpty && count > 0)) {
      error_ = path + ": \"selected\" is not a cell index";
      return false;
    }
    matrix.selectCellAtIndex(selected);
    return true;
  }

  bool configureSlider(View& object, const Json& node, const std::string& path) {
    auto& slider = static_cast<Slider&>(object);
    // Without "min" and "max" the range is 0 to 1.
    double minValue = 0, maxValue = 1;
    int ticks = 0;
    bool tickValuesOnly = false;
    if (!read(node, "min", path, minValue) || !read(node, "max", path, maxValue) ||
        !read(node, "ticks", path, ticks) || !read(node, "tickValuesOnly", path, tickValuesOnly))
      return false;
    // An equal min and max is accepted; only a reversed range or negative ticks fail.
    if (maxValue < minValue || ticks < 0) {
      error_ = path + ": needs min <= max and ticks >= 0";
      return false;
    }
    // The value defaults to the minimum. It is set last, after the range and ticks.
    double value = minValue;
    if (!read(node, "value", path, value)) return false;
    slider.setRange(minValue, maxValue);
    slider.setNumberOfTickMarks(ticks);
    slider.setAllowsTickMarkValuesOnly(tickValuesOnly);
    slider.setDoubleValue(value);
    return true;
  }

  void connect(TopLevelObject& top, LayoutReport& report) {
    const std::string name = top.object->outletName();
    const View* topObject = top.object.get();
    Connections::TopLevel* slot = nullptr;
    // Each slot is compared, so when two slots share a name, the last one is used.
    for (auto& candidate : owner_.topLevels_) {
      if (candidate.name == name) slot = &candidate;
    }
    const std::string kind(kindName(top.object->kind()));
    // These early returns skip the loops below, so the outlets and actions inside a dropped object
    // are neither connected nor reported one by one.
    if (name.empty()) {
      report.unconnected.push_back("top-level " + kind + " without an outlet: nobody owns it, dropped");
      return;
    }
    if (!slot) {
      report.unconnected.push_back("top-level " + name + ": the owner takes no such object, dropped");
      return;
    }
    if (!slot->take(top.object)) {
      report.unconnected.push_back("top-level " + name + ": the owner expects another kind than " + kind +
                                   ", dropped");
      return;
    }
    // The owner now owns the object; connect what is inside it. The
    // top-level object's own outlet is the owning slot just filled.
    for (const auto& pending : top.outlets) {
      if (pending.object == topObject) continue;
      connectOutlet(pending, report);
    }
    for (const auto& pending : top.actions) connectAction(pending, report);
  }

  void connectOutlet(const Pending& pending, LayoutReport& report) {
    for (auto& slot : owner_.outlets_) {
      if (slot.name != pending.name) continue;
      // Only the first owner outlet with this name is tried; connect returns false when its kind
      // does not fit.
      if (!slot.connect(*pending.object))
        report.unconnected.push_back("outlet " + pending.name + ": the owner's outlet is not a " +
                                     std::string(kindName(pending.object->kind())));
      return;
    }
    report.unconnected.push_back("outlet " + pending.name + ": the owner declares no such outlet");
  }

  void connectAction(const Pending& pending, LayoutReport& report) {
    for (auto& slot : owner_.actions_) {
      if (slot.name != pending.name) continue;
      // Every control that names this action gets the same owner action.
      static_cast<Control*>(pending.object)->setAction(pending.name, slot.action);
      return;
    }
    report.unconnected.push_back("action " + pending.name + ": the owner declares no such action");
  }

  Connections& owner_;
  std::string error_;
  // The names used so far in this load, for the duplicate check in build.
  std::set<std::string> names_;
};

const std::array<LayoutBuilder::KindEntry, 9>& LayoutBuilder::kinds() {
  using B = LayoutBuilder;
  // Only check boxes, pop-ups, matrices and sliders list "binding". A label lists the control keys
  // "action", "enabled" and "tag" as well.
  static const std::array<KindEntry, 9> table{{
      {Kind::view, "view", make<View>, {"children"}, &B::configureNothing},
      {Kind::window, "window", make<Window>, {"children", "title"},
       &B::configureTitle<Window, &Window::setTitle>},
      {Kind::box, "box", make<Box>, {"children", "title"}, &B::configureTitle<Box, &Box::setTitle>},
      {Kind::label, "label", make<TextField>,
       {"action", "enabled", "tag", "title", "for", "scaleOf", "joins", "decorative"}, &B::configureLabel},
      {Kind::button, "button", makeButton<Button::Type::push>,
       {"action", "enabled", "tag", "title", "state", "transparent", "role"}, &B::configureButton},
      {Kind::checkBox, "checkbox", makeButton<Button::Type::checkBox>,
       {"action", "enabled", "tag", "binding", "title", "state", "transparent"}, &B::configureButton},
      {Kind::popUpButton, "popup", make<PopUpButton>,
       {"action", "enabled", "tag", "binding", "items", "selected", "cellOf"}, &B::configurePopUp},
      {Kind::matrix, "matrix", make<Matrix>,
       {"action", "enabled", "tag", "binding", "rows", "columns", "cells", "selected", "allowsEmptySelection"},
       &B::configureMatrix},
      {Kind::slider, "slider", make<Slider>,
       {"action", "enabled", "tag", "binding", "min", "max", "ticks", "tickValuesOnly", "value"}, &B::configureSlider},
  }};
  return table;
}

std::string_view kindName(Kind kind) {
  const auto& kinds = LayoutBuilder::kinds();
  const auto entry = std::ranges::find(kinds, kind, &LayoutBuilder::KindEntry::kind);
  // A kind missing from the table is named "view".
  return entry == kinds.end() ? "view" : entry->word;
}

namespace {

#ifdef NDEBUG
bool incompleteLayoutsRaise = false;
#else
// Builds without NDEBUG raise by default; setIncompleteLayoutsRaise overrides this either way.
bool incompleteLayoutsRaise = true;
#endif

}  // namespace

void requireComplete(const LayoutReport& report, std::string_view layoutName) {
  // A report that failed to load is never thrown here; its error is left to the caller.
  if (!incompleteLayoutsRaise || !report.loaded || report.complete()) return;
  std::string message = "layout " + std::string(layoutName) + " leaves names unconnected:";
  for (const std::string& problem : report.unconnected) message += "\n  " + problem;
  throw ContractViolation(message);
}

void setIncompleteLayoutsRaise(bool raise) { incompleteLayoutsRaise = raise; }

LayoutReport loadLayoutText(std::string_view json, Connections& owner) {
  return LayoutBuilder(owner).load(json);
}

LayoutReport loadLayoutFile(const std::filesystem::path& file, Connections& owner) {
  // The whole file is read unchanged in binary mode, then parsed as a single text.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    LayoutReport report;
    report.error = "cannot read layout " + file.string();
    return report;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto report = loadLayoutText(text.str(), owner);
  // Parse and build errors get the file path as a prefix, for example "panel.layout.json:
  // objects[0]: ...".
  if (!report.loaded) report.error = file.string() + ": " + report.error;
  return report;
}

LayoutReport loadLayoutNamed(const resources::Bundle& bundle, std::string_view name, Connections& owner) {
  // The resource is looked up by name with the extension "layout.json", so "Panel" looks for
  // Panel.layout.json.
  auto path = bundle.pathForResource(name, "layout.json");
  if (!path) {
    LayoutReport report;
    report.error = "no layout " + std::string(name) + ".layout.json in bundle " + bundle.folder().string();
    return report;
  }
  return loadLayoutFile(*path, owner);
}

}  // namespace ui
