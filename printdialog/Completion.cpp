/*
 * Computes tab completions for the line up to the cursor. completeWord builds a Completer, which
 * splits the line into word views and chooses candidates by word position and verb. The first word
 * gets command words; open gets window words; set gets option keywords and choices. A second word
 * gets the controls the verb acts on, and later words after the pick and cell words get item or
 * cell titles. offer keeps only candidates that start with the last word, ignoring case.
 */
#include "Completion.h"

#include <algorithm>

#include "Command.h"
#include "host/Text.h"
#include "controls/Event.h"

namespace printdialog {
namespace {

// The words of the line, as views into it. A blank at the end starts a new,
// empty word there.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  // Each word is a view into `line`, so Completer can turn a word back into an offset. For
  // example, "a  b " gives "a", "b" and an empty word at the end.
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const std::size_t end = line.find_first_of(" \t", at);
    out.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  // An empty line also gets the empty word, so the result is never empty and typed_.back() in the
  // constructor is valid.
  if (line.empty() || line.back() == ' ' || line.back() == '\t')
    out.push_back(line.substr(line.size()));
  return out;
}

bool takes(std::string_view verb, ui::Kind kind) {
  // A verb that names no event maps to call and takes no control, so show followed by a partial
  // name offers nothing.
  switch (ui::eventTypeNamed(verb).value_or(ui::Event::Type::call)) {
    case ui::Event::Type::click: return kind == ui::Kind::button || kind == ui::Kind::checkBox;
    case ui::Event::Type::pickItem: return kind == ui::Kind::popUpButton;
    case ui::Event::Type::clickCell: return kind == ui::Kind::matrix;
    case ui::Event::Type::slide: return kind == ui::Kind::slider;
    case ui::Event::Type::call: return false;
  }
  return false;
}

// The control the typed name means, as the interpreter takes names:
// exactly, else the only one it starts.
const CompletionNames::Control* named(const std::vector<CompletionNames::Control>& controls,
                                      std::string_view verb, std::string_view typed) {
  // Counts the controls whose names start with the typed text. An exact match, ignoring case,
  // returns at once even when other names also start with it.
  const CompletionNames::Control* only = nullptr;
  int starting = 0;
  for (const CompletionNames::Control& control : controls) {
    if (!takes(verb, control.kind)) continue;
    if (host::sameIgnoringCase(control.name, typed)) return &control;
    if (host::startsIgnoringCase(control.name, typed)) {
      only = &control;
      ++starting;
    }
  }
  return starting == 1 ? only : nullptr;
}

class Completer {
 public:
  Completer(std::string_view lineBefore, const CompletionNames& names)
      : line_(lineBefore), typed_(words(lineBefore)), word_(typed_.back()), names_(names) {}

  std::vector<std::string> run() {
    if (typed_.size() == 1) {
      for (std::string_view verb : commandWords()) offer(verb);
      return found_;
    }
    const std::string verb = host::lowerCase(typed_.front());
    // open completes windows only in its first argument, and set handles its own positions. Any
    // other verb offers matching controls for the second word, and titles later only for the pick
    // and cell words.
    if (verb == "open" && typed_.size() == 2)
      for (const std::string& window : names_.windows) offer(window);
    else if (verb == "set")
      assignment();
    else if (typed_.size() == 2)
      for (const CompletionNames::Control& control : names_.controls) {
        if (takes(verb, control.kind)) offer(control.name);
      }
    else if (verb == ui::eventWord(ui::Event::Type::pickItem) ||
             verb == ui::eventWord(ui::Event::Type::clickCell))
      entries(verb);
    return found_;
  }

 private:
  void offer(std::string_view candidate) {
    if (host::startsIgnoringCase(candidate, word_)) found_.emplace_back(candidate);
  }

  // An item or cell title after the name: it may hold blanks, so it is
  // matched from its first word, and the rest from the word being typed is
  // offered.
  void entries(std::string_view verb) {
    const CompletionNames::Control* control = named(names_.controls, verb, typed_[1]);
    if (!control) return;
    // The argument runs from the third word to the cursor, blanks included. With "Best Ph" typed,
    // wordStart is 7 - 2 = 5, so entry "Best Photo" is offered as "Photo", replacing only the word
    // being typed.
    const std::string_view argument = line_.substr(offsetOf(typed_[2]));
    const std::size_t wordStart = argument.size() - word_.size();
    for (const std::string& entry : control->entries)
      if (host::startsIgnoringCase(entry, argument)) offer(std::string_view(entry).substr(wordStart));
  }

  // set OPTION=CHOICE, or set OPTION CHOICE.
  void assignment() {
    // set takes option keywords whole, as libcups matches them.
    const auto option = [&](std::string_view keyword) -> const CompletionNames::Option* {
      const auto found = std::ranges::find_if(
          names_.options, [&](const auto& o) { return host::sameIgnoringCase(o.keyword, keyword); });
      return found == names_.options.end() ? nullptr : &*found;
    };
    if (typed_.size() == 2) {
      // While the option is being typed, OPTION= is offered whole. Once '=' is present, the part
      // before it must name an option exactly, ignoring case, and OPTION=CHOICE pairs are matched
      // against the full word.
      const std::size_t equals = word_.find('=');
      if (equals == std::string_view::npos) {
        for (const CompletionNames::Option& o : names_.options) offer(o.keyword + "=");
        return;
      }
      const CompletionNames::Option* chosen = option(word_.substr(0, equals));
      if (!chosen) return;
      for (const std::string& choice : chosen->choices) offer(chosen->keyword + "=" + choice);
    } else if (typed_.size() == 3 && typed_[1].find('=') == std::string_view::npos) {
      if (const CompletionNames::Option* chosen = option(typed_[1]))
        for (const std::string& choice : chosen->choices) offer(choice);
    }
  }

  std::size_t offsetOf(std::string_view word) const {
    // Valid only for views taken from typed_, because those point into line_.
    return static_cast<std::size_t>(word.data() - line_.data());
  }

  std::string_view line_;
  std::vector<std::string_view> typed_;
  std::string_view word_;
  const CompletionNames& names_;
  std::vector<std::string> found_;
};

}  // namespace

std::vector<std::string> completeWord(std::string_view lineBefore, const CompletionNames& names) {
  return Completer(lineBefore, names).run();
}

}  // namespace printdialog
