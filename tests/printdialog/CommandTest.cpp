/*
 * Checks parseCommand, which turns one console line into an optional Command (verb, name, value)
 * plus an error text. A blank line or a comment yields neither a command nor an error. A malformed
 * line yields no command and a usage or unknown-command message. The help test keeps commandHelp
 * in step with commandWords, so every word the parser knows is listed and parses.
 */
#include <gtest/gtest.h>

#include "printdialog/Command.h"

namespace printdialog {
namespace {

using Verb = Command::Verb;

// One expected parse: the input line, the command it should give (nullopt when none) and the error
// text (empty when none).
struct CommandCase {
  std::string line;
  std::optional<Command> command;
  std::string error;
};

// Verbs match in any case, and surrounding blanks and a trailing "\r" are dropped. pick, cell and
// open take the rest of the line, trimmed, keeping inner blanks: "Separations, CMYK Order" stays
// one value. set takes "=", a spaced "=" or a blank between option and choice, but the choice must
// be a single word. "default" maps to Verb::defaults, while "?" and "exit" are aliases for help
// and quit.
TEST(Commands, ParseEveryShapeAndSayWhatIsWrong) {
  const std::vector<CommandCase> cases = {
      {"", std::nullopt, ""},
      {"   # a comment", std::nullopt, ""},
      {"show", Command{Verb::show, "", ""}, ""},
      {"  SHOW \r", Command{Verb::show, "", ""}, ""},
      {"show all", std::nullopt, "usage: show"},
      {"click tonerSavingButton", Command{Verb::click, "tonerSavingButton", ""}, ""},
      {"click", std::nullopt, "usage: click NAME"},
      {"click a b", std::nullopt, "usage: click NAME"},
      {"pick rgbColorSettingPopupButton 2", Command{Verb::pick, "rgbColorSettingPopupButton", "2"},
       ""},
      {"pick sep  Separations, CMYK Order ", Command{Verb::pick, "sep", "Separations, CMYK Order"},
       ""},
      {"pick sep", std::nullopt, "usage: pick NAME ITEM"},
      {"cell colorModeMatrix Graphic Pro", Command{Verb::cell, "colorModeMatrix", "Graphic Pro"},
       ""},
      {"slide s 1.5", Command{Verb::slide, "s", "1.5"}, ""},
      {"open office", Command{Verb::open, "office", ""}, ""},
      {"open Office Color Details", Command{Verb::open, "Office Color Details", ""}, ""},
      {"open", std::nullopt, "usage: open WINDOW"},
      {"ok", Command{Verb::ok, "", ""}, ""},
      {"cancel", Command{Verb::cancel, "", ""}, ""},
      {"default", Command{Verb::defaults, "", ""}, ""},
      {"summary", Command{Verb::summary, "", ""}, ""},
      {"options", Command{Verb::options, "", ""}, ""},
      {"set QXControl=Office", Command{Verb::set, "QXControl", "Office"}, ""},
      {"set QXControl = Office", Command{Verb::set, "QXControl", "Office"}, ""},
      {"set QXControl Office", Command{Verb::set, "QXControl", "Office"}, ""},
      {"set QXControl=", std::nullopt, "usage: set OPTION=CHOICE"},
      {"set QXControl=Office Color", std::nullopt, "usage: set OPTION=CHOICE"},
      {"help", Command{Verb::help, "", ""}, ""},
      {"?", Command{Verb::help, "", ""}, ""},
      {"quit", Command{Verb::quit, "", ""}, ""},
      {"exit", Command{Verb::quit, "", ""}, ""},
      {"frobnicate now", std::nullopt, "unknown command \"frobnicate\" (help lists the commands)"},
  };
  for (const CommandCase& c : cases) {
    const ParsedCommand parsed = parseCommand(c.line);
    EXPECT_EQ(parsed.command, c.command) << '"' << c.line << '"';
    EXPECT_EQ(parsed.error, c.error) << '"' << c.line << '"';
  }
}

TEST(Commands, HelpListsEveryCommandThatParses) {
  const std::string help = commandHelp();
  // A word counts as listed if it starts an indented help line ("\n  word") or follows a comma as
  // an alias ("help, ?").
  for (std::string_view word : commandWords()) {
    const bool listed = help.find("\n  " + std::string(word)) != std::string::npos ||
                        help.find(", " + std::string(word)) != std::string::npos;
    EXPECT_TRUE(listed) << word;
    // rfind at position 0 tests only for a prefix. Any result other than 0 means the error does
    // not begin with "unknown command", so a usage error for a bare "click" still passes.
    EXPECT_NE(parseCommand(word).error.rfind("unknown command", 0), 0u) << word;
  }
  EXPECT_NE(help.find("  help, ?  "), std::string::npos);
  EXPECT_NE(help.find("  set OPTION=CHOICE  "), std::string::npos);
}

}  // namespace
}  // namespace printdialog
