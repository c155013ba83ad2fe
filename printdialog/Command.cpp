/*
 * Turns one typed line into a Command by looking up its first word in a single verb table. The
 * same table also feeds the help text and the completion word list. parseCommand trims the line,
 * skips blanks and comments, lower-cases the verb, finds its row and splits the rest by that row's
 * Shape. commandHelp and commandWords walk the same rows in order, so adding a row changes
 * parsing, help and completion together.
 */
#include "Command.h"

#include <array>
#include <tuple>

#include "host/Text.h"
#include "controls/Event.h"

namespace printdialog {
namespace {

// Returns an empty view for all-blank text; otherwise it cuts between the first and last non-blank
// characters. For example, "  ab " gives first 2 and last 3, so the length is 3 - 2 + 1 = 2.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Splits off the first word; the rest is trimmed.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
  // With no blank, the whole text is the word and the rest is empty; only spaces and tabs split
  // words.
  const auto end = text.find_first_of(" \t");
  if (end == std::string_view::npos) return {text, {}};
  return {text.substr(0, end), trim(text.substr(end))};
}

// What a verb takes after it.
enum class Shape { nothing, name, nameAndRest, rest, assignment };

// One command. A row with no description is another spelling of the
// command of the row before it.
struct VerbInfo {
  std::string_view word;
  Command::Verb verb;
  Shape shape;
  std::string_view arguments;
  std::string_view description;
};

// The array size must equal the row count, 16. Description-less rows must sit right after the row
// they respell, because commandHelp joins them to it.
constexpr std::array<VerbInfo, 16> kVerbs{{
    {"show", Command::Verb::show, Shape::nothing, "", "draw the panel, or the open window"},
    {ui::eventWord(ui::Event::Type::click), Command::Verb::click, Shape::name, "NAME",
     "press a button, toggle a check box"},
    {ui::eventWord(ui::Event::Type::pickItem), Command::Verb::pick, Shape::nameAndRest, "NAME ITEM",
     "choose a pop-up item by number, title or keyword"},
    {ui::eventWord(ui::Event::Type::clickCell), Command::Verb::cell, Shape::nameAndRest, "NAME CELL",
     "select a matrix cell by number or title"},
    {ui::eventWord(ui::Event::Type::slide), Command::Verb::slide, Shape::nameAndRest, "NAME VALUE",
     "move a slider"},
    {"open", Command::Verb::open, Shape::rest, "WINDOW",
     "open a window by the start of its button's title"},
    {"ok", Command::Verb::ok, Shape::nothing, "", "press the open window's OK button"},
    {"cancel", Command::Verb::cancel, Shape::nothing, "", "press the open window's Cancel button"},
    {"default", Command::Verb::defaults, Shape::nothing, "",
     "press the open window's Default button, else the panel's"},
    {"summary", Command::Verb::summary, Shape::nothing, "", "the panel's summary"},
    {"options", Command::Verb::options, Shape::nothing, "",
     "the panel's settings as -o arguments for lp"},
    {"set", Command::Verb::set, Shape::assignment, "OPTION=CHOICE",
     "change an option in another pane of the dialog"},
    {"help", Command::Verb::help, Shape::nothing, "", "this list"},
    {"?", Command::Verb::help, Shape::nothing, "", ""},
    {"quit", Command::Verb::quit, Shape::nothing, "", "leave the dialog and print the lp command"},
    {"exit", Command::Verb::quit, Shape::nothing, "", ""},
}};

std::string withArguments(const VerbInfo& info) {
  std::string text(info.word);
  if (!info.arguments.empty()) (text += ' ') += info.arguments;
  return text;
}

}  // namespace

ParsedCommand parseCommand(std::string_view line) {
  ParsedCommand parsed;
  const std::string_view text = trim(line);
  if (text.empty() || text.front() == '#') return parsed;
  const auto [word, rest] = firstWord(text);
  const std::string verbWord = host::lowerCase(word);
  const VerbInfo* info = nullptr;
  // The loop does not stop at a match, so if two rows shared a word the later row would be used.
  for (const VerbInfo& candidate : kVerbs)
    if (candidate.word == verbWord) info = &candidate;
  if (!info) {
    parsed.error = "unknown command \"" + std::string(word) + "\" (help lists the commands)";
    return parsed;
  }
  // Stores a usage line built from the matched row and returns with no command, so every shape
  // check reports the same form, e.g. "usage: open WINDOW".
  const auto usage = [&] {
    parsed.error = "usage: " + withArguments(*info);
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
    // The argument is the whole trimmed remainder, so a title with blanks survives: VERB Quality
    // Best Photo gives target Quality and argument "Best Photo".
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
      // An '=' takes precedence over blanks, so "set Foo = Bar" gives Foo and Bar after trimming.
      // Without one, the first word is the option and the rest the choice, which is rejected if it
      // still holds a blank.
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

// Every row's word except "?" is listed, alternate spellings such as exit included.
std::vector<std::string_view> commandWords() {
  std::vector<std::string_view> words;
  for (const VerbInfo& info : kVerbs)
    if (info.word != "?") words.push_back(info.word);
  return words;
}

std::string commandHelp() {
  // Usage text is padded to 21 columns before its description. A longer usage gets a single blank
  // instead, e.g. a 25-character usage is followed by one space.
  constexpr std::size_t kColumn = 21;
  std::string help =
      "Commands (names are as show prints them; a unique start of a name will do):\n";
  for (auto row = kVerbs.begin(); row != kVerbs.end(); ++row) {
    if (row->description.empty()) continue;
    std::string usage = withArguments(*row);
    // Joins the description-less rows that follow as extra spellings, giving "help, ?" and "quit,
    // exit".
    for (auto spelling = row + 1; spelling != kVerbs.end() && spelling->description.empty();
         ++spelling)
      (usage += ", ") += withArguments(*spelling);
    help += "  " + usage + std::string(usage.size() < kColumn ? kColumn - usage.size() : 1, ' ') +
            std::string(row->description) + '\n';
  }
  return help;
}

}  // namespace printdialog
