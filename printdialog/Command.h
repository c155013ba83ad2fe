#pragma once
// The host's commands, one per line, the same in a script and at the
// terminal. Names are a control's layout name as `show` prints it.
//
//   show                      draw the panel, or the open window
//   click NAME                press a button, toggle a check box
//   pick NAME ITEM            choose a pop-up item: number, title or keyword
//   cell NAME CELL            select a matrix cell: number or title
//   slide NAME VALUE          move a slider
//   open WINDOW               press the button that opens a window
//   ok | cancel | default     press that button of the open window; default
//                             without a window presses the panel's Default
//   summary                   the panel's summary
//   options                   the -o arguments for lp
//   set OPTION=CHOICE         change an option in another pane of the dialog
//   help                      list the commands
//   quit                      leave the dialog (end of input does the same)
// Blank lines and lines starting with '#' are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printdialog {

struct Command {
  enum class Verb {
    show,
    click,
    pick,
    cell,
    slide,
    open,
    ok,
    cancel,
    defaults,
    summary,
    options,
    set,
    help,
    quit
  };
  Verb verb = Verb::show;
  // The control, window or option the command names.
  std::string target;
  // The item, cell, value or choice; may hold spaces (an item's title).
  std::string argument;
  bool operator==(const Command&) const = default;
};

struct ParsedCommand {
  // Absent for a blank line or a comment, and for an error.
  std::optional<Command> command;
  // Empty unless the line is not a command; says what is wrong.
  std::string error;
};

ParsedCommand parseCommand(std::string_view line);

// The list above, for `help`.
std::string commandHelp();

// The command words in the order of the list, for completion.
std::vector<std::string_view> commandWords();

}  // namespace printdialog
