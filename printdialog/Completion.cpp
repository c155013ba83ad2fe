#include "Completion.h"

#include "Command.h"
#include "Text.h"

namespace printdialog {
namespace {

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const std::size_t end = line.find_first_of(" \t", at);
    out.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return out;
}

bool takes(std::string_view verb, ui::Kind kind) {
  if (verb == "click") return kind == ui::Kind::button || kind == ui::Kind::checkBox;
  if (verb == "pick") return kind == ui::Kind::popUpButton;
  if (verb == "cell") return kind == ui::Kind::matrix;
  if (verb == "slide") return kind == ui::Kind::slider;
  return false;
}

}  // namespace

std::vector<std::string> completeWord(std::string_view lineBefore, const CompletionNames& names) {
  std::vector<std::string_view> typed = words(lineBefore);
  // A blank after the last word starts a new, empty one.
  if (lineBefore.empty() || lineBefore.back() == ' ' || lineBefore.back() == '\t')
    typed.push_back({});
  const std::string_view word = typed.back();
  std::vector<std::string> found;
  const auto offer = [&](std::string_view candidate, std::string_view suffix = {}) {
    if (startsIgnoringCase(candidate, word))
      found.push_back(std::string(candidate) + std::string(suffix));
  };
  if (typed.size() == 1) {
    for (std::string_view verb : commandWords()) offer(verb);
    return found;
  }
  if (typed.size() != 2) return found;
  const std::string verbWord = lowerCase(typed.front());
  if (verbWord == "open") {
    for (const std::string& window : names.windows) offer(window);
  } else if (verbWord == "set") {
    for (const std::string& option : names.options) offer(option, "=");
  } else {
    for (const CompletionNames::Control& control : names.controls)
      if (takes(verbWord, control.kind)) offer(control.name);
  }
  return found;
}

}  // namespace printdialog
