/*
 * Builds events and keeps them in a queue. The factory functions fill in the type, target and
 * argument. formatEvent and eventTypeNamed both go through kEventWords' short words.
 * ScriptedEvents returns the queued events in first-in, first-out order.
 */
#include "Event.h"

#include <sstream>

namespace ui {
namespace {

// An event for a control: its type, target and the index or value it takes.
Event aimed(Event::Type type, std::string target, int index = 0, double value = 0) {
  // The call member is left empty for targeted events.
  Event e;
  e.type = type;
  e.target = std::move(target);
  e.index = index;
  e.value = value;
  return e;
}

}  // namespace

Event Event::click(std::string target) { return aimed(Type::click, std::move(target)); }

Event Event::pickItem(std::string target, int index) {
  return aimed(Type::pickItem, std::move(target), index);
}

Event Event::clickCell(std::string target, int index) {
  return aimed(Type::clickCell, std::move(target), index);
}

Event Event::slide(std::string target, double value) {
  return aimed(Type::slide, std::move(target), 0, value);
}

// A call event has no target; dispatch runs it before any lookup.
Event Event::run(std::function<void()> call) {
  Event e;
  e.type = Type::call;
  e.call = std::move(call);
  return e;
}

std::string formatEvent(const Event& event) {
  std::ostringstream out;
  switch (event.type) {
    // The short word is printed, not the type's name: Event::pickItem("paper", 2) prints "pick
    // paper 2".
    case Event::Type::click: out << eventWord(event.type) << ' ' << event.target; break;
    case Event::Type::pickItem:
    case Event::Type::clickCell:
      out << eventWord(event.type) << ' ' << event.target << ' ' << event.index;
      break;
    case Event::Type::slide: out << eventWord(event.type) << ' ' << event.target << ' ' << event.value; break;
    // A call event gives an empty string.
    case Event::Type::call: break;
  }
  return out.str();
}

std::optional<Event::Type> eventTypeNamed(std::string_view word) {
  // Only the word column is matched: "pick" gives pickItem, while "pickItem" gives nullopt.
  for (const EventWord& entry : kEventWords)
    if (entry.word == word) return entry.type;
  return std::nullopt;
}

EventSource::~EventSource() = default;

ScriptedEvents& ScriptedEvents::add(Event event) {
  queue_.push_back(std::move(event));
  return *this;
}

std::optional<Event> ScriptedEvents::nextEvent() {
  // An empty queue means the source has run dry, which makes a modal run throw.
  if (queue_.empty()) return std::nullopt;
  Event event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

}  // namespace ui
