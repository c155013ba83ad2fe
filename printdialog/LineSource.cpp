#include "LineSource.h"

#include <editline/readline.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace printdialog {
namespace {

// libedit calls plain functions; they reach the terminal's state here.
TerminalLines::Complete activeCompletion;
std::vector<std::string> pendingMatches;

char* nextMatch(const char*, int state) {
  const auto index = static_cast<std::size_t>(state);
  if (index >= pendingMatches.size()) return nullptr;
  // libedit frees what it is given.
  return strdup(pendingMatches[index].c_str());
}

char** completeAtCursor(const char* text, int, int end) {
  // No file names when nothing matches.
  rl_attempted_completion_over = 1;
  pendingMatches.clear();
  if (activeCompletion && rl_line_buffer && end >= 0)
    pendingMatches = activeCompletion(std::string_view(
        rl_line_buffer,
        std::min<std::size_t>(static_cast<std::size_t>(end), std::strlen(rl_line_buffer))));
  if (pendingMatches.empty()) return nullptr;
  // "set OPTION=" goes on with the choice: no blank after it.
  rl_completion_append_character =
      pendingMatches.size() == 1 && pendingMatches.front().ends_with('=') ? '\0' : ' ';
  return rl_completion_matches(text, nextMatch);
}

}  // namespace

LineSource::~LineSource() = default;

std::optional<std::string> StreamLines::readLine(const std::string&) {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  return line;
}

TerminalLines::TerminalLines(Complete complete) {
  activeCompletion = std::move(complete);
  rl_readline_name = "printdialog";
  rl_attempted_completion_function = completeAtCursor;
  // Names end at blanks only: "=" in "set OPTION=CHOICE" stays in the word.
  rl_basic_word_break_characters = const_cast<char*>(" \t");
  // Ctrl-C is the program's (Interrupt.h): libedit's own handler would pass
  // it on to the whole process group.
  rl_catch_signals = 0;
  rl_initialize();
}

TerminalLines::~TerminalLines() {
  rl_attempted_completion_function = nullptr;
  activeCompletion = nullptr;
}

std::optional<std::string> TerminalLines::readLine(const std::string& prompt) {
  char* raw = readline(prompt.c_str());
  if (!raw) return std::nullopt;
  std::string line(raw);
  std::free(raw);
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
  return line;
}

}  // namespace printdialog
