#pragma once
// The view tree. A view owns its children; every object of a loaded layout is
// owned by its parent, except the top-level views and windows, which the
// layout's owner receives. Changing state from code never sends an action;
// only user input (Application::dispatch) does.
//
// Null controls: Objective-C ignores a message sent to nil and answers zero.
// Outlets here are plain pointers that stay null when a layout lacks the
// control, so code that may hold a null outlet either checks it or goes
// through ifPresent() below.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ui {

enum class Kind { view, window, box, label, button, checkBox, popUpButton, matrix, slider };

// The layout file's word for a kind ("view", "window", "box", "label",
// "button", "checkbox", "popup", "matrix", "slider"), from the layout
// loader's table of kinds.
std::string_view kindName(Kind kind);

class View {
 public:
  explicit View(Kind kind = Kind::view) : kind_(kind) {}
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Kind kind() const { return kind_; }
  // The object's name in its layout ("id", else its outlet name); used to
  // address it in simulated input.
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // The owner's outlet the layout connects to this object, or empty.
  const std::string& outletName() const { return outletName_; }
  void setOutletName(std::string name) { outletName_ = std::move(name); }

  View* superview() const { return parent_; }
  // Children in layout order (front to back as listed).
  const std::vector<std::unique_ptr<View>>& subviews() const { return children_; }
  View& addSubview(std::unique_ptr<View> child);
  template <class T>
  T& add(std::unique_ptr<T> child) {
    T& ref = *child;
    addSubview(std::move(child));
    return ref;
  }
  // Depth-first search of this view and its descendants by name(); an empty
  // name finds nothing.
  View* find(std::string_view name);

  // The view's own flag. Hiding a parent hides its descendants without
  // changing their flags; isHiddenOrHasHiddenAncestor gives the effect.
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  bool isHiddenOrHasHiddenAncestor() const;

  // Only marks the view; setNeedsDisplay(true) calls are counted so that a
  // test can see a redraw was asked for.
  bool needsDisplay() const { return needsDisplay_; }
  void setNeedsDisplay(bool flag);
  int displayRequests() const { return displayRequests_; }

  // The key-binding command for Escape. No view implements it (an
  // unimplemented bound command does nothing); calls are counted.
  void cancelOperation();
  int cancelOperationCalls() const { return cancelOperationCalls_; }

 private:
  Kind kind_;
  std::string name_;
  std::string outletName_;
  View* parent_ = nullptr;
  std::vector<std::unique_ptr<View>> children_;
  bool hidden_ = false;
  bool needsDisplay_ = false;
  int displayRequests_ = 0;
  int cancelOperationCalls_ = 0;
};

class Control;
// An action method; the argument is the control that sent it (the sender).
using Action = std::function<void(Control* sender)>;

// The setting a control edits, as its layout states it (a value binding):
// for a host that must know what an input stands for before the control's
// owner reads the control. `values` is what each matrix cell tag or slider
// integer value stands for; a host reads other kinds, and a binding without
// values, by its own rules.
struct Binding {
  std::string key;
  std::vector<std::string> values;
};

class Control : public View {
 public:
  using View::View;

  // Whether the control takes user input; code can change a disabled
  // control's value freely.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Absent when the layout binds the control to nothing.
  const std::optional<Binding>& binding() const { return binding_; }
  void setBinding(Binding binding) { binding_ = std::move(binding); }

  const std::string& actionName() const { return actionName_; }
  void setAction(std::string name, Action action);
  // Sends the action with this control as sender; false when none is connected.
  bool sendAction();

 private:
  bool enabled_ = true;
  int tag_ = 0;
  std::optional<Binding> binding_;
  std::string actionName_;
  Action action_;
};

// Runs fn on *object when object is non-null and returns its result; for a
// null object returns the result type's zero value (or nothing), as a
// message to nil does.
template <class T, class Fn>
auto ifPresent(T* object, Fn&& fn) -> std::invoke_result_t<Fn, T&> {
  using Result = std::invoke_result_t<Fn, T&>;
  if (object) return std::forward<Fn>(fn)(*object);
  if constexpr (!std::is_void_v<Result>) return Result{};
}

}  // namespace ui
