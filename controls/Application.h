#pragma once
// The application object: modal runs and the one path of user input.
//
// runModalForWindow shows the window, makes it key, then takes events from
// the event source and dispatches them until an action calls
// stopModalWithCode; the event that led to the stop is dispatched completely,
// then the run returns the code unchanged. Runs nest (an action may start
// another run; the inner one must end first). A run whose event source runs
// dry, or that has no source, throws ContractViolation instead of hanging.
//
// While a run is active only the controls of its window take input;
// otherwise the main view does (the panel area of a print dialog). A control
// that is disabled, hidden or inside a hidden view takes no input either.
// Refused input is recorded, not thrown: a person can click a disabled
// button, and a test asserts refusals(). The refusal names the hidden view
// a control is inside, since the control itself may look as usual.
//
// Single-threaded, like the platform's main thread.
#include <optional>
#include <string>
#include <vector>

#include "Event.h"

namespace ui {

class View;
class Window;

// The platform's predefined modal codes; a run returns any other code as is.
inline constexpr int kModalResponseStop = -1000;
inline constexpr int kModalResponseAbort = -1001;

class Application {
 public:
  // The shared application object of the process (and of loaded plug-ins).
  static Application& shared();
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Not owned; must outlive the runs that use it. Null removes it.
  void setEventSource(EventSource* source) { source_ = source; }
  EventSource* eventSource() const { return source_; }
  // The surface that takes input outside modal runs; not owned. Clear it
  // before the view goes away.
  void setMainView(View* view) { mainView_ = view; }
  View* mainView() const { return mainView_; }

  int runModalForWindow(Window& window);
  // Ends the innermost run with the code; throws when no run is active.
  void stopModalWithCode(int code);
  void stopModal() { stopModalWithCode(kModalResponseStop); }
  void abortModal() { stopModalWithCode(kModalResponseAbort); }
  // The window of the innermost run, or null.
  Window* modalWindow() const;
  int modalDepth() const { return static_cast<int>(sessions_.size()); }

  // Delivers one event as user input. False when refused (the reason is
  // added to refusals()).
  bool dispatch(const Event& event);
  const std::vector<std::string>& refusals() const { return refusals_; }
  void clearRefusals() { refusals_.clear(); }
  // Input taken, but not as given: a slider value beyond the slider's range,
  // which the slider clamps.
  struct Adjustment {
    Event event;
    // The end of the range it was clamped to.
    double limit = 0;
    // "slide s 5: clamped to 2, the slider's maximum"
    std::string text() const;
  };
  const std::vector<Adjustment>& adjustments() const { return adjustments_; }
  void clearAdjustments() { adjustments_.clear(); }

 private:
  struct Session {
    Window* window;
    std::optional<int> code;
  };
  bool refuse(const Event& event, const std::string& why);

  EventSource* source_ = nullptr;
  View* mainView_ = nullptr;
  std::vector<Session> sessions_;
  std::vector<std::string> refusals_;
  std::vector<Adjustment> adjustments_;
};

}  // namespace ui
