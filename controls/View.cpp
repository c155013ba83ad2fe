/*
 * Builds the view tree and dispatches control actions: addSubview sets the parent pointer that
 * isHiddenOrHasHiddenAncestor climbs, and sendAction calls the stored callback.
 */
#include "View.h"

namespace ui {

View::~View() = default;

View& View::addSubview(std::unique_ptr<View> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

View* View::find(std::string_view name) {
  // Without this check, an unnamed view would match an empty query.
  if (name.empty()) return nullptr;
  if (name_ == name) return this;
  for (const auto& child : children_) {
    if (View* found = child->find(name)) return found;
  }
  return nullptr;
}

bool View::isHiddenOrHasHiddenAncestor() const {
  for (const View* view = this; view; view = view->parent_) {
    if (view->hidden_) return true;
  }
  return false;
}

void View::setNeedsDisplay(bool flag) {
  needsDisplay_ = flag;
  // Only true counts, so clearing the flag is never counted as a request.
  if (flag) ++displayRequests_;
}

void View::cancelOperation() { ++cancelOperationCalls_; }

void Control::setAction(std::string name, Action action) {
  actionName_ = std::move(name);
  action_ = std::move(action);
}

bool Control::sendAction() {
  if (!action_) return false;
  action_(this);
  return true;
}

}  // namespace ui
