/*
 * Runs the panel from typed or scripted commands. run installs the Interpreter as the
 * application's event source, and the application pulls events through nextEvent. nextEvent reads
 * lines, parses them and turns each into at most one ui::Event through execute; commands that only
 * print or change state yield none, and reading goes on. Before each read, tellWhatHappened
 * reports the session's records and which modal windows opened or closed, tracked in
 * knownWindows_. After end of input, quit or an interrupt, open windows are aborted, the session
 * is left and the lp command is printed.
 */
#include "Interpreter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <vector>

#include "host/ButtonRoles.h"
#include "Interrupt.h"
#include "host/Report.h"
#include "host/Session.h"
#include "SurfaceText.h"
#include "host/Text.h"
#include "controls/Controls.h"

namespace printdialog {
namespace {

// Depth-first with parents before children; unnamed views are skipped, but their children are
// still searched.
void collectNamed(ui::View& view, std::vector<ui::View*>& out) {
  for (const auto& child : view.subviews()) {
    if (!child->name().empty()) out.push_back(child.get());
    collectNamed(*child, out);
  }
}

std::string nameList(const std::vector<ui::View*>& views) {
  std::string list;
  for (const ui::View* view : views) list += (list.empty() ? "" : ", ") + view->name();
  return list;
}

// Among the candidates, the one `name` names: exactly, else ignoring case,
// else the only one whose name starts with it. Null, with why, otherwise.
ui::View* pickByName(const std::vector<ui::View*>& candidates, std::string_view name,
                     std::string* why) {
  // Three passes in falling strictness, so an exact name wins even when it is also the start of
  // others, e.g. "Mode" picks Mode over ModeExtra.
  for (ui::View* view : candidates)
    if (view->name() == name) return view;
  for (ui::View* view : candidates)
    if (host::sameIgnoringCase(view->name(), name)) return view;
  std::vector<ui::View*> starting;
  for (ui::View* view : candidates)
    if (host::startsIgnoringCase(view->name(), name)) starting.push_back(view);
  if (starting.size() == 1) return starting.front();
  *why = starting.empty() ? std::string("no control ") + host::inQuotes(name)
                          : host::inQuotes(name) + " could be " + nameList(starting);
  return nullptr;
}

// An item or cell number. One too large for an int is still a number, of
// an item no control has: it becomes the int nearest to it.
std::optional<int> itemNumber(std::string_view text) {
  // from_chars must consume the whole text, so "3x" or " 3" is no number and falls back to title
  // matching. Empty text passes the end check but fails with a non-zero error code. For example,
  // "99999999999" becomes the largest int.
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range)
    return text.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// A slider value. One beyond what a double holds is still a number: strtod
// (the program keeps the C locale) gives the infinity or zero it is nearest.
std::optional<double> decimal(std::string_view text) {
  double value = 0;
  // value != value rejects the NaN that from_chars reads from "nan"; "inf" passes as an infinity.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::strtod(std::string(text).c_str(), nullptr);
  if (ec != std::errc() || value != value) return std::nullopt;
  return value;
}

// Shown and enabled, as the application wants a control that takes input.
bool takesInput(const ui::View& view) {
  // Only ui::Control views can take input; any other view is never offered.
  const auto* control = dynamic_cast<const ui::Control*>(&view);
  return control && control->isEnabled() && !control->isHiddenOrHasHiddenAncestor();
}

// A button that opens a window says so with an ellipsis.
std::optional<std::string_view> windowTitleOf(const ui::View& view) {
  if (view.kind() != ui::Kind::button) return std::nullopt;
  std::string_view title = static_cast<const ui::Button&>(view).title();
  // Both three dots and the single ellipsis character count, and the title must be longer than the
  // ellipsis. "Options..." gives "Options", while a title of just "..." opens nothing.
  for (std::string_view ellipsis : {std::string_view("..."), std::string_view("\u2026")})
    if (title.size() > ellipsis.size() && title.ends_with(ellipsis))
      return title.substr(0, title.size() - ellipsis.size());
  return std::nullopt;
}

}  // namespace

Interpreter::Interpreter(host::Session& session, host::Console& console, LineSource& lines,
                         std::string sourceName, Style style, Words words)
    : session_(session),
      console_(console),
      lines_(lines),
      sourceName_(std::move(sourceName)),
      style_(style),
      words_(words) {}

Interpreter::~Interpreter() {
  // Clears the source only while it is still this object, so a source installed later is left in
  // place.
  if (ui::Application::shared().eventSource() == this)
    ui::Application::shared().setEventSource(nullptr);
}

bool Interpreter::run() {
  ui::Application& app = ui::Application::shared();
  // Earlier refusals and adjustments are cleared before this run. dispatch is fed until nextEvent
  // returns nothing.
  app.setEventSource(this);
  app.clearRefusals();
  app.clearAdjustments();
  while (std::optional<ui::Event> event = nextEvent()) app.dispatch(*event);
  // Reports anything still recorded before the session is left.
  tellWhatHappened();
  session_.leave();
  // lp without a file prints its standard input on the default printer.
  console_.say(host::commandLine(host::lpWords(std::nullopt, session_.jobChoices())));
  console_.flush();
  app.setEventSource(nullptr);
  return !failed_;
}

std::optional<ui::Event> Interpreter::endOfInput() {
  // Once quitting_ is set, every later nextEvent comes here. Each call aborts the innermost modal
  // window, so windows close one level per event until none is open and the loop ends.
  quitting_ = true;
  const ui::Window* window = ui::Application::shared().modalWindow();
  if (!window) return std::nullopt;
  console_.say("  [aborting window " + window->title() + ": nothing is committed]");
  return ui::Event::run([] { ui::Application::shared().abortModal(); });
}

std::optional<ui::Event> Interpreter::interrupt() {
  if (style_ == Style::terminal) console_.say("");
  console_.say("  [interrupted: leaving as on quit]");
  return endOfInput();
}

std::optional<ui::Event> Interpreter::nextEvent() {
  tellWhatHappened();
  if (quitting_) return endOfInput();
  while (true) {
    // The interrupt is checked before each read and again when a read returns nothing, so an
    // interrupted read is told apart from end of input.
    if (interruptRequested()) return interrupt();
    const ui::Window* window = ui::Application::shared().modalWindow();
    console_.flush();
    const std::optional<std::string> line =
        lines_.readLine((window ? window->title() : session_.panelName()) + "> ");
    if (!line && interruptRequested()) return interrupt();
    if (!line) {
      if (style_ == Style::terminal) console_.say("");
      return endOfInput();
    }
    ++lineNumber_;
    const ParsedCommand parsed = parseCommand(*line);
    // Blanks and comments are skipped silently, but lineNumber_ has already advanced, so later
    // errors name the right line.
    if (!parsed.command && parsed.error.empty()) continue;
    // A script echoes each command after "> ", so its output shows which line produced what.
    if (style_ == Style::script) console_.say("> " + *line);
    if (!parsed.command) {
      fail(parsed.error);
      continue;
    }
    std::optional<ui::Event> event = execute(*parsed.command);
    // quit sets quitting_ inside execute, so it goes straight to the abort path.
    if (quitting_) return endOfInput();
    // An event the session refuses in the window is dropped. tellWhatHappened then reports what
    // was recorded, and the next line is read.
    if (event && !session_.refusedInWindow(*event)) return event;
    tellWhatHappened();
  }
}

std::optional<ui::Event> Interpreter::execute(const Command& command) {
  ui::View* surface = session_.surface();
  switch (command.verb) {
    case Command::Verb::show:
      console_.write(surfaceText(*surface, session_.surfaceHeading()));
      return std::nullopt;
    case Command::Verb::click:
    case Command::Verb::pick:
    case Command::Verb::cell:
    case Command::Verb::slide:
      return controlEvent(command);
    case Command::Verb::open:
      return openWindow(command);
    case Command::Verb::ok:
      return pressButton(ui::Button::Role::ok, "ok");
    case Command::Verb::cancel:
      return pressButton(ui::Button::Role::cancel, "cancel");
    case Command::Verb::defaults:
      return pressButton(ui::Button::Role::defaults, "default");
    case Command::Verb::summary:
      console_.write(session_.summary());
      return std::nullopt;
    case Command::Verb::options:
      console_.say(host::optionsLine(session_.jobChoices()));
      return std::nullopt;
    case Command::Verb::set:
      changeElsewhere(command);
      return std::nullopt;
    case Command::Verb::help:
      if (session_.showsHelp())
        console_.write(commandHelp());
      else
        console_.say("the panel shows its own help");
      return std::nullopt;
    case Command::Verb::quit:
      quitting_ = true;
      return std::nullopt;
  }
  return std::nullopt;
}

// An unknown option or choice fails before the window check, so a typo counts as an error even
// while a window is open. A valid set with a window open is only refused.
void Interpreter::changeElsewhere(const Command& command) {
  if (const std::string unknown = session_.unknownChoice(command.target, command.argument);
      !unknown.empty()) {
    fail(unknown);
    return;
  }
  if (ui::Application::shared().modalWindow()) {
    refuse("set " + command.target + "=" + command.argument + ": " + session_.surfaceName() +
           " is open, and the dialog's other panes take no input until ok or cancel closes it");
    return;
  }
  session_.changeElsewhere(command.target, command.argument);
}

// The current surface is searched first. If nothing there even starts with the text, the screen
// behind the window is searched, whose events the application refuses. Any error reports why from
// the surface search.
ui::View* Interpreter::namedControl(std::string_view name) {
  std::vector<ui::View*> named;
  collectNamed(*session_.surface(), named);
  std::string why;
  if (ui::View* view = pickByName(named, name, &why)) return view;
  // What is on screen behind the open window takes no input, but it is
  // there to be clicked: the application refuses it.
  const bool ambiguous = std::ranges::any_of(
      named, [&](const ui::View* view) { return host::startsIgnoringCase(view->name(), name); });
  std::vector<ui::View*> behind;
  for (ui::View* view : screenBehindWindow()) collectNamed(*view, behind);
  std::string whyBehind;
  if (!ambiguous)
    if (ui::View* view = pickByName(behind, name, &whyBehind)) return view;
  fail(why + " in " + session_.surfaceName() + " (show lists them)");
  return nullptr;
}

// knownWindows_ holds modal windows oldest first. Behind the newest one lie the main panel and
// every older window; with no window known, nothing is behind.
std::vector<ui::View*> Interpreter::screenBehindWindow() const {
  std::vector<ui::View*> behind;
  ui::View* panel = ui::Application::shared().mainView();
  if (knownWindows_.empty() || !panel) return behind;
  behind.push_back(panel);
  // end() - 1 leaves out the newest window, the one in front.
  behind.insert(behind.end(), knownWindows_.begin(), knownWindows_.end() - 1);
  return behind;
}

std::optional<ui::Event> Interpreter::controlEvent(const Command& command) {
  ui::View* view = namedControl(command.target);
  if (!view) return std::nullopt;
  const std::string& name = view->name();
  const auto wrongKind = [&](std::string_view wanted) {
    fail(name + " is a " + std::string(ui::kindName(view->kind())) + ", not a " +
         std::string(wanted));
    return std::nullopt;
  };
  switch (command.verb) {
    case Command::Verb::click:
      if (view->kind() != ui::Kind::button && view->kind() != ui::Kind::checkBox)
        return wrongKind("button or checkbox");
      return ui::Event::click(name);
    case Command::Verb::pick: {
      auto* popUp = dynamic_cast<ui::PopUpButton*>(view);
      if (!popUp) return wrongKind("popup");
      // A numeric argument is used as the index without checking it against the menu. Titles match
      // ignoring case, and represented objects match exactly.
      if (const std::optional<int> index = itemNumber(command.argument))
        return ui::Event::pickItem(name, *index);
      const auto& items = popUp->menu().items();
      for (std::size_t i = 0; i < items.size(); ++i)
        if (host::sameIgnoringCase(items[i].title, command.argument) ||
            items[i].representedObject == command.argument)
          return ui::Event::pickItem(name, static_cast<int>(i));
      fail(name + " has no item \"" + command.argument + "\"");
      return std::nullopt;
    }
    case Command::Verb::cell: {
      auto* matrix = dynamic_cast<ui::Matrix*>(view);
      if (!matrix) return wrongKind("matrix");
      // As with items, a number is taken as the cell index; otherwise cell titles match ignoring
      // case.
      if (const std::optional<int> index = itemNumber(command.argument))
        return ui::Event::clickCell(name, *index);
      const std::vector<ui::ButtonCell*> cells = matrix->cells();
      for (std::size_t i = 0; i < cells.size(); ++i)
        if (host::sameIgnoringCase(cells[i]->title(), command.argument))
          return ui::Event::clickCell(name, static_cast<int>(i));
      fail(name + " has no cell \"" + command.argument + "\"");
      return std::nullopt;
    }
    case Command::Verb::slide: {
      if (view->kind() != ui::Kind::slider) return wrongKind("slider");
      const std::optional<double> value = decimal(command.argument);
      if (!value) {
        fail("slide " + name + ": \"" + command.argument + "\" is not a number");
        return std::nullopt;
      }
      return ui::Event::slide(name, *value);
    }
    default:
      return std::nullopt;
  }
}

std::optional<ui::Event> Interpreter::openWindow(const Command& command) {
  // The buttons of the open window first; behind it, the application
  // refuses them.
  std::vector<ui::View*> surfaces{session_.surface()};
  // Surfaces are tried front to back, and the first one with a unique match wins. A button behind
  // the window is chosen only when the front has none.
  for (ui::View* view : screenBehindWindow()) surfaces.push_back(view);
  std::string titles;
  for (ui::View* surface : surfaces) {
    std::vector<ui::View*> named;
    collectNamed(*surface, named);
    std::vector<ui::View*> openers;
    for (ui::View* view : named)
      if (windowTitleOf(*view)) openers.push_back(view);
    std::vector<ui::View*> byTitle;
    for (ui::View* view : openers)
      if (host::startsIgnoringCase(*windowTitleOf(*view), command.target)) byTitle.push_back(view);
    // A unique title start wins; otherwise the button's own layout name may be typed. titles
    // collects every opener seen, for the error message.
    if (byTitle.size() == 1) return ui::Event::click(byTitle.front()->name());
    std::string why;
    if (ui::View* view = pickByName(openers, command.target, &why))
      return ui::Event::click(view->name());
    for (const ui::View* view : openers)
      titles += (titles.empty() ? "" : ", ") + std::string(*windowTitleOf(*view));
  }
  fail("no single window \"" + command.target + "\" to open; the panel opens " +
       (titles.empty() ? "none" : titles));
  return std::nullopt;
}

std::optional<ui::Event> Interpreter::pressButton(ui::Button::Role role, std::string_view verbWord) {
  // A button with the role on the current surface is clicked. Without one, it is a failure while a
  // window is open, but only a refusal when the panel alone is shown.
  if (const ui::Button* button = host::buttonWithRole(*session_.surface(), role))
    return ui::Event::click(button->name());
  if (ui::Application::shared().modalWindow())
    fail("no " + std::string(verbWord) + " button in " + session_.surfaceName());
  else
    refuse(std::string(verbWord) + ": no window is open");
  return std::nullopt;
}

CompletionNames Interpreter::completionNames() const {
  CompletionNames names;
  std::vector<ui::View*> named;
  collectNamed(*session_.surface(), named);
  for (const ui::View* view : named) {
    // Only controls that take input now are offered.
    if (!takesInput(*view)) continue;
    CompletionNames::Control control{view->name(), view->kind()};
    if (const auto* popUp = dynamic_cast<const ui::PopUpButton*>(view))
      for (const ui::MenuItem& item : popUp->menu().items()) control.entries.push_back(item.title);
    if (const auto* matrix = dynamic_cast<const ui::Matrix*>(view))
      for (const ui::ButtonCell* cell : matrix->cells())
        if (cell->isEnabled()) control.entries.push_back(cell->title());
    names.controls.push_back(std::move(control));
    if (const std::optional<std::string_view> title = windowTitleOf(*view))
      names.windows.push_back(host::lowerCase(title->substr(0, title->find(' '))));
  }
  // Each option keyword is moved into the names together with the choice keywords the session
  // lists for it.
  for (std::string& option : session_.ppdOptions()) {
    std::vector<std::string> choices = session_.ppdChoices(option);
    names.options.push_back({std::move(option), std::move(choices)});
  }
  return names;
}

void Interpreter::tellWhatHappened() {
  ui::Application& app = ui::Application::shared();
  for (const host::Record& record : session_.takeRecords())
    console_.say(recordLine(record, words_));
  // Windows open and close one modal level at a time between two reads.
  const auto depth = static_cast<std::size_t>(app.modalDepth());
  // Closed windows are popped from the newest. A pop happens while more windows are known than the
  // modal depth, or while the newest known window is not the modal one at equal depth. For
  // example, known [A, B] at depth 2 with modal C: B is reported closed, then C is reported
  // opened.
  while (knownWindows_.size() > depth || (!knownWindows_.empty() && knownWindows_.size() == depth &&
                                          knownWindows_.back() != app.modalWindow())) {
    console_.say("  [closed window " + knownWindows_.back()->title() + "]");
    knownWindows_.pop_back();
  }
  if (knownWindows_.size() < depth) {
    knownWindows_.push_back(app.modalWindow());
    console_.say("  [opened window " + knownWindows_.back()->title() + "]");
  }
}

void Interpreter::refuse(const std::string& input) { console_.say("  refused input: " + input); }

// Any failure makes run return false. With a source name, messages are prefixed as "job.txt:4:
// ...".
void Interpreter::fail(const std::string& message) {
  failed_ = true;
  if (sourceName_.empty())
    console_.error(message);
  else
    console_.error(sourceName_ + ":" + std::to_string(lineNumber_) + ": " + message);
}

}  // namespace printdialog
