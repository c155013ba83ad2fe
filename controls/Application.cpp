/*
 * Runs modal sessions and routes every user event to one control. runModalForWindow pushes a
 * Session onto a stack, then pulls events from the source and dispatches them until
 * stopModalWithCode sets that session's code. dispatch picks a root (the innermost modal window,
 * else the main view), finds the target there by name, and checks that it is a visible, enabled
 * control of the right kind for the event. Only then does it change the control's state and send
 * its action. Refused input goes to refusals_ and clamped slider values go to adjustments_;
 * neither throws.
 */
#include "Application.h"

#include <sstream>

#include "Button.h"
#include "ContractViolation.h"
#include "Matrix.h"
#include "PopUpButton.h"
#include "Slider.h"
#include "Window.h"

namespace ui {

// The word comes from comparing the requested value with the limit: "slide s 5" on a 0..2 slider
// has limit 2, and 5 is not below 2, so the text ends "maximum".
std::string Application::Adjustment::text() const {
  std::ostringstream said;
  said << formatEvent(event) << ": clamped to " << limit << ", the slider's "
       << (event.value < limit ? "minimum" : "maximum");
  return said.str();
}
namespace {

// The window's name is preferred; its title is used only when the name is empty.
std::string describe(const Window& window) {
  return "'" + (window.name().empty() ? window.title() : window.name()) + "'";
}

// Why a hidden control takes no input: its own flag, else the nearest
// hidden view it is inside.
std::string hiddenReason(const View& control) {
  if (control.isHidden()) return "hidden";
  const View* view = control.superview();
  while (view && !view->isHidden()) view = view->superview();
  // Reached when no ancestor is hidden, so the fallback is the plain word.
  if (!view) return "hidden";
  std::string reason = "inside the hidden " + std::string(kindName(view->kind()));
  if (!view->name().empty()) reason += " '" + view->name() + "'";
  return reason;
}

}  // namespace

Application& Application::shared() {
  static Application application;
  return application;
}

int Application::runModalForWindow(Window& window) {
  window.makeKeyAndOrderFront();
  sessions_.push_back(Session{&window, std::nullopt});
  // The session ends however the run ends, a throw included, so an outer run
  // (or the next test) does not inherit it.
  struct Pop {
    std::vector<Session>& sessions;
    ~Pop() { sessions.pop_back(); }
  } pop{sessions_};
  // The run keeps an index to its own session rather than a reference, because a nested run's
  // push_back may reallocate the vector. An inner stop sets only the inner session's code, so it
  // does not end this loop.
  const std::size_t depth = sessions_.size();
  // The code is checked only here, so the event whose action calls stopModalWithCode is dispatched
  // to the end before the run returns.
  while (!sessions_[depth - 1].code) {
    // The source is checked on every pass, since an action may remove it in the middle of a run.
    if (!source_) throw ContractViolation("modal run of window " + describe(window) + " has no event source");
    auto event = source_->nextEvent();
    if (!event)
      throw ContractViolation("event source ran dry during the modal run of window " + describe(window));
    dispatch(*event);
  }
  // The code is read before Pop's destructor removes the session.
  return *sessions_[depth - 1].code;
}

void Application::stopModalWithCode(int code) {
  if (sessions_.empty()) throw ContractViolation("stopModalWithCode: no modal run is active");
  // Only the innermost session is stopped; an outer run goes on until its own code is set.
  sessions_.back().code = code;
}

Window* Application::modalWindow() const {
  return sessions_.empty() ? nullptr : sessions_.back().window;
}

// Returns false so that each caller can end with return refuse(...).
bool Application::refuse(const Event& event, const std::string& why) {
  refusals_.push_back(formatEvent(event) + ": " + why);
  return false;
}

bool Application::dispatch(const Event& event) {
  // Call events skip targeting and every check; an empty function is allowed and does nothing.
  if (event.type == Event::Type::call) {
    if (event.call) event.call();
    return true;
  }
  View* root = sessions_.empty() ? mainView_ : sessions_.back().window;
  if (!root) return refuse(event, "no view takes input");
  View* target = root->find(event.target);
  if (!target) {
    if (sessions_.empty()) return refuse(event, "no such control in the main view");
    // Behind the modal window: the main view and the windows of outer runs.
    bool behind = mainView_ && mainView_->find(event.target);
    // The loop runs to i + 1 so that it skips the innermost window, which was already searched. A
    // main-view button clicked during a run gives "outside the modal window", not "no such
    // control".
    for (std::size_t i = 0; !behind && i + 1 < sessions_.size(); ++i)
      behind = sessions_[i].window->find(event.target) != nullptr;
    return refuse(event, std::string(behind ? "outside" : "no such control in") +
                             " the modal window " + describe(*sessions_.back().window));
  }
  auto* control = dynamic_cast<Control*>(target);
  if (!control) return refuse(event, "not a control");
  // The hidden check comes before the enabled one, so a control that is both is reported by its
  // hiddenness.
  if (control->isHiddenOrHasHiddenAncestor()) return refuse(event, hiddenReason(*control));
  if (!control->isEnabled()) return refuse(event, "disabled");

  switch (event.type) {
    case Event::Type::click: {
      auto* button = dynamic_cast<Button*>(control);
      if (!button) return refuse(event, "only buttons and check boxes take clicks");
      // A push button has no state to change; only its action is sent.
      if (button->buttonType() == Button::Type::checkBox) button->setNextState();
      break;
    }
    case Event::Type::pickItem: {
      auto* popUp = dynamic_cast<PopUpButton*>(control);
      if (!popUp) return refuse(event, "not a pop-up button");
      if (event.index < 0 || event.index >= popUp->numberOfItems()) return refuse(event, "no such item");
      popUp->selectItemAtIndex(event.index);
      break;
    }
    case Event::Type::clickCell: {
      auto* matrix = dynamic_cast<Matrix*>(control);
      if (!matrix) return refuse(event, "not a matrix");
      if (event.index < 0 || event.index >= matrix->numberOfCells()) return refuse(event, "no such cell");
      // A disabled cell is refused even when the matrix itself is enabled.
      if (!matrix->cellAtIndex(event.index).isEnabled()) return refuse(event, "cell disabled");
      matrix->selectCellAtIndex(event.index);
      break;
    }
    case Event::Type::slide: {
      auto* slider = dynamic_cast<Slider*>(control);
      if (!slider) return refuse(event, "not a slider");
      slider->setDoubleValue(event.value);
      // Only clamping is recorded: a value that differs after setDoubleValue was out of range. The
      // rounding from valueForInput below is not compared.
      if (slider->doubleValue() != event.value)
        adjustments_.push_back({event, slider->doubleValue()});
      slider->setDoubleValue(slider->valueForInput(slider->doubleValue()));
      break;
    }
    case Event::Type::call:
      break;
  }
  // Every refusal returns earlier, so the action is sent only after the input took effect.
  control->sendAction();
  return true;
}

}  // namespace ui
