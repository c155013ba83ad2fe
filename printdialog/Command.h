#pragma once
// The host's commands, one per line, the same in a script and at the
// terminal. Names are a control's layout name as `show` prints it. The
// commands, their arguments and what they do are one table (Command.cpp),
// which `help` prints. Blank lines and lines starting with '#' are skipped.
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

// The table of commands, for `help`: each with its other spellings, its
// arguments and what it does.
std::string commandHelp();

// The command words in the order of the table, for completion.
std::vector<std::string_view> commandWords();

}  // namespace printdialog
