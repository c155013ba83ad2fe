#pragma once
// Runs the dialog from lines of commands (Command.h): the host's own
// commands run here, user input goes to the application object as events.
// The interpreter is also the application's event source, so a window the
// panel runs modally takes its clicks from the same lines; at the end of the
// input, on quit or on Ctrl-C, an open window's run is aborted (nothing
// committed) and the dialog is left.
//
// A script is echoed ("> " and the line) so that its output reads as a
// session; at a terminal a prompt names the panel or the open window
// instead. Refused input, windows opening and closing, and what the host
// marked are told as they happen. Input the real dialog would not take is
// refused, not an error: errors are lines that are no command here (unknown
// words and names, missing or garbled arguments, the wrong kind of control).
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "Completion.h"
#include "host/Console.h"
#include "LineSource.h"
#include "RecordText.h"
#include "controls/Button.h"
#include "controls/Event.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace host {
class Session;
}  // namespace host

namespace printdialog {

class Interpreter : public ui::EventSource {
 public:
  enum class Style { script, terminal };
  // `sourceName` places errors: "demo.script:4: ..."; empty at a terminal.
  Interpreter(host::Session& session, host::Console& console, LineSource& lines, std::string sourceName,
              Style style, Words words);
  ~Interpreter() override;

  // Runs until quit or the end of the input, leaves the panel and prints an
  // lp command with the options line. False when some line was not a
  // command the host could carry out (each is reported; the others still
  // run).
  bool run();

  std::optional<ui::Event> nextEvent() override;

  // What Tab may complete on the panel or window shown now.
  CompletionNames completionNames() const;

 private:
  std::optional<ui::Event> execute(const Command& command);
  // Quit, or the end of the input: the event that aborts the innermost modal
  // run (committing nothing), or none when no window is open.
  std::optional<ui::Event> endOfInput();
  // Ctrl-C (Interrupt.h): said, then as quit.
  std::optional<ui::Event> interrupt();
  // The control a command names: on the surface shown, else behind the open
  // window (input there is the application's to refuse). Null, reported,
  // when nothing on screen has the name.
  ui::View* namedControl(std::string_view name);
  // The panel's view and the windows under the open one; empty when no
  // window is open.
  std::vector<ui::View*> screenBehindWindow() const;
  std::optional<ui::Event> controlEvent(const Command& command);
  std::optional<ui::Event> openWindow(const Command& command);
  // ok, cancel, default: the button of the surface with that role.
  std::optional<ui::Event> pressButton(ui::Button::Role role, std::string_view verbWord);
  void changeElsewhere(const Command& command);
  void tellWhatHappened();
  // Input the dialog does not take: said as the application says it.
  void refuse(const std::string& input);
  // A line that is not a command the host can carry out.
  void fail(const std::string& message);

  host::Session& session_;
  host::Console& console_;
  LineSource& lines_;
  std::string sourceName_;
  Style style_;
  Words words_;
  int lineNumber_ = 0;
  bool quitting_ = false;
  bool failed_ = false;
  // The windows told as open, outermost first.
  std::vector<ui::Window*> knownWindows_;
};

}  // namespace printdialog
