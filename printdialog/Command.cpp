#include "Command.h"

#include <array>
#include <tuple>

#include "Text.h"

namespace printdialog {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Splits off the first word; the rest is trimmed.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
  const auto end = text.find_first_of(" \t");
  if (end == std::string_view::npos) return {text, {}};
  return {text.substr(0, end), trim(text.substr(end))};
}

// What a verb takes after it.
enum class Shape { nothing, name, nameAndRest, rest, assignment };

struct VerbInfo {
  std::string_view word;
  Command::Verb verb;
  Shape shape;
  std::string_view usage;
};

constexpr std::array<VerbInfo, 16> kVerbs{{
    {"show", Command::Verb::show, Shape::nothing, "show"},
    {"click", Command::Verb::click, Shape::name, "click NAME"},
    {"pick", Command::Verb::pick, Shape::nameAndRest, "pick NAME ITEM"},
    {"cell", Command::Verb::cell, Shape::nameAndRest, "cell NAME CELL"},
    {"slide", Command::Verb::slide, Shape::nameAndRest, "slide NAME VALUE"},
    {"open", Command::Verb::open, Shape::rest, "open WINDOW"},
    {"ok", Command::Verb::ok, Shape::nothing, "ok"},
    {"cancel", Command::Verb::cancel, Shape::nothing, "cancel"},
    {"default", Command::Verb::defaults, Shape::nothing, "default"},
    {"summary", Command::Verb::summary, Shape::nothing, "summary"},
    {"options", Command::Verb::options, Shape::nothing, "options"},
    {"set", Command::Verb::set, Shape::assignment, "set OPTION=CHOICE"},
    {"help", Command::Verb::help, Shape::nothing, "help"},
    {"?", Command::Verb::help, Shape::nothing, "?"},
    {"quit", Command::Verb::quit, Shape::nothing, "quit"},
    {"exit", Command::Verb::quit, Shape::nothing, "exit"},
}};

}  // namespace

ParsedCommand parseCommand(std::string_view line) {
  ParsedCommand parsed;
  const std::string_view text = trim(line);
  if (text.empty() || text.front() == '#') return parsed;
  const auto [word, rest] = firstWord(text);
  const std::string verbWord = lowerCase(word);
  const VerbInfo* info = nullptr;
  for (const VerbInfo& candidate : kVerbs)
    if (candidate.word == verbWord) info = &candidate;
  if (!info) {
    parsed.error = "unknown command \"" + std::string(word) + "\" (help lists the commands)";
    return parsed;
  }
  const auto usage = [&] {
    parsed.error = "usage: " + std::string(info->usage);
    return parsed;
  };
  Command command;
  command.verb = info->verb;
  switch (info->shape) {
    case Shape::nothing:
      if (!rest.empty()) return usage();
      break;
    case Shape::name: {
      const auto [name, extra] = firstWord(rest);
      if (name.empty() || !extra.empty()) return usage();
      command.target = name;
      break;
    }
    case Shape::nameAndRest: {
      const auto [name, argument] = firstWord(rest);
      if (name.empty() || argument.empty()) return usage();
      command.target = name;
      command.argument = argument;
      break;
    }
    case Shape::rest:
      if (rest.empty()) return usage();
      command.target = rest;
      break;
    case Shape::assignment: {
      // "set OPTION=CHOICE", or "set OPTION CHOICE"
      std::string_view option = rest, choice;
      if (const auto equals = rest.find('='); equals != std::string_view::npos) {
        option = trim(rest.substr(0, equals));
        choice = trim(rest.substr(equals + 1));
      } else {
        std::tie(option, choice) = firstWord(rest);
      }
      if (option.empty() || choice.empty() ||
          option.find_first_of(" \t") != std::string_view::npos ||
          choice.find_first_of(" \t") != std::string_view::npos)
        return usage();
      command.target = option;
      command.argument = choice;
      break;
    }
  }
  parsed.command = std::move(command);
  return parsed;
}

std::vector<std::string_view> commandWords() {
  std::vector<std::string_view> words;
  for (const VerbInfo& info : kVerbs)
    if (info.word != "?") words.push_back(info.word);
  return words;
}

std::string commandHelp() {
  return "Commands (names are as show prints them; a unique start of a name will do):\n"
         "  show                 draw the panel, or the open window\n"
         "  click NAME           press a button, toggle a check box\n"
         "  pick NAME ITEM       choose a pop-up item by number, title or keyword\n"
         "  cell NAME CELL       select a matrix cell by number or title\n"
         "  slide NAME VALUE     move a slider\n"
         "  open WINDOW          open a window by the start of its button's title\n"
         "                       (open office, open graphic, open advanced)\n"
         "  ok, cancel, default  press that button of the open window; default\n"
         "                       without a window presses the panel's Default\n"
         "  summary              the panel's summary\n"
         "  options              the panel's settings as -o arguments for lp\n"
         "  set OPTION=CHOICE    change an option in another pane of the dialog\n"
         "  help                 this list\n"
         "  quit                 leave the dialog and print the lp command\n";
}

}  // namespace printdialog
