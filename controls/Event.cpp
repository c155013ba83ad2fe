#include "Event.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace ui {
namespace {

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t\r", pos);
    if (pos == std::string_view::npos) return out;
    auto end = line.find_first_of(" \t\r", pos);
    out.push_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) return out;
    pos = end;
  }
}

template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An event for a control: its type, target and the index or value it takes.
Event aimed(Event::Type type, std::string target, int index = 0, double value = 0) {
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

Event Event::run(std::function<void()> call) {
  Event e;
  e.type = Type::call;
  e.call = std::move(call);
  return e;
}

std::optional<Event> parseEvent(std::string_view line) {
  auto w = words(line);
  if (w.size() == 2 && w[0] == "click") return Event::click(std::string(w[1]));
  if (w.size() != 3) return std::nullopt;
  if (w[0] == "slide") {
    auto value = number<double>(w[2]);
    if (!value || *value != *value) return std::nullopt;  // NaN is no position
    return Event::slide(std::string(w[1]), *value);
  }
  auto index = number<int>(w[2]);
  if (!index) return std::nullopt;
  if (w[0] == "pick") return Event::pickItem(std::string(w[1]), *index);
  if (w[0] == "cell") return Event::clickCell(std::string(w[1]), *index);
  return std::nullopt;
}

std::string formatEvent(const Event& event) {
  std::ostringstream out;
  switch (event.type) {
    case Event::Type::click: out << "click " << event.target; break;
    case Event::Type::pickItem: out << "pick " << event.target << ' ' << event.index; break;
    case Event::Type::clickCell: out << "cell " << event.target << ' ' << event.index; break;
    case Event::Type::slide: out << "slide " << event.target << ' ' << event.value; break;
    case Event::Type::call: break;
  }
  return out.str();
}

EventSource::~EventSource() = default;

ScriptedEvents& ScriptedEvents::add(Event event) {
  queue_.push_back(std::move(event));
  return *this;
}

std::optional<Event> ScriptedEvents::nextEvent() {
  if (queue_.empty()) return std::nullopt;
  Event event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

LineEvents::LineEvents(std::istream& in, std::ostream& diagnostics, Command command,
                       std::string prompt)
    : in_(in), diagnostics_(diagnostics), command_(std::move(command)), prompt_(std::move(prompt)) {}

std::optional<Event> LineEvents::nextEvent() {
  std::string line;
  while (true) {
    if (!prompt_.empty()) diagnostics_ << prompt_ << std::flush;
    if (!std::getline(in_, line)) return std::nullopt;
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (auto event = parseEvent(line)) return event;
    if (command_ && command_(line)) continue;
    diagnostics_ << "not an event: " << line
                 << " (click <name> | pick <name> <index> | cell <name> <index> | slide <name> <value>)\n";
  }
}

}  // namespace ui
