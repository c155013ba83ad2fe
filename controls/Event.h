#pragma once
// User input and where it comes from. An event names its target control by
// View::name(); Application::dispatch delivers it the way a real click would.
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace ui {

struct Event {
  enum class Type {
    click,      // push button: press; check box: toggle, then action
    pickItem,   // pop-up: select item `index`, then action
    clickCell,  // matrix: select cell `index` (row-major), then the matrix's action
    slide,      // slider: move to `value` (snapping to ticks if asked), then action
    call,       // run `call` (a test's look at the state in the middle of a run)
  };
  Type type = Type::click;
  std::string target;
  int index = 0;
  double value = 0;
  std::function<void()> call;

  static Event click(std::string target);
  static Event pickItem(std::string target, int index);
  static Event clickCell(std::string target, int index);
  static Event slide(std::string target, double value);
  static Event run(std::function<void()> call);
};

// The text form of an event, as refusals name it: click <name> |
// pick <name> <index> | cell <name> <index> | slide <name> <value> (a call
// event has none: empty).
std::string formatEvent(const Event& event);

class EventSource {
 public:
  virtual ~EventSource();
  // The next event, or absent when the source has run dry.
  virtual std::optional<Event> nextEvent() = 0;
};

// A prepared queue of events: tests and scripts.
class ScriptedEvents : public EventSource {
 public:
  ScriptedEvents& add(Event event);
  ScriptedEvents& click(std::string target) { return add(Event::click(std::move(target))); }
  ScriptedEvents& pickItem(std::string target, int index) {
    return add(Event::pickItem(std::move(target), index));
  }
  ScriptedEvents& clickCell(std::string target, int index) {
    return add(Event::clickCell(std::move(target), index));
  }
  ScriptedEvents& slide(std::string target, double value) {
    return add(Event::slide(std::move(target), value));
  }
  ScriptedEvents& run(std::function<void()> call) { return add(Event::run(std::move(call))); }

  std::optional<Event> nextEvent() override;
  std::size_t pending() const { return queue_.size(); }

 private:
  std::deque<Event> queue_;
};

}  // namespace ui
