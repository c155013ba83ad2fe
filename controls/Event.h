#pragma once
// User input and where it comes from. An event names its target control by
// View::name(); Application::dispatch delivers it the way a real click would.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The word for each kind of user input, said once for both faces: the page's
// requests and printdialog's commands (the page gets the table from the build).
struct EventWord {
  Event::Type type;
  std::string_view name;  // the type's own name, as the page's table keys it
  std::string_view word;
};
inline constexpr std::array<EventWord, 4> kEventWords{{
    {Event::Type::click, "click", "click"},
    {Event::Type::pickItem, "pickItem", "pick"},
    {Event::Type::clickCell, "clickCell", "cell"},
    {Event::Type::slide, "slide", "slide"},
}};
constexpr std::string_view eventWord(Event::Type type) {
  for (const EventWord& entry : kEventWords)
    if (entry.type == type) return entry.word;
  return {};
}
// The input a word names; absent for a word the table lacks.
std::optional<Event::Type> eventTypeNamed(std::string_view word);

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
