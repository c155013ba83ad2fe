#include "OtherOptions.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Text.h"

namespace web {

std::string displayText(const char* text, const std::string& keyword) {
  if (!text || !*text) return keyword;
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  // Preflighting converts nothing but checks every byte sequence.
  u_strFromUTF8(nullptr, 0, &needed, text, -1, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return keyword;
  return text;
}

std::vector<OtherOption> otherConstrainedOptions(ppd_file_t* ppd,
                                                 const std::vector<std::string>& declared) {
  std::set<std::string> constrained;
  for (int i = 0; i < ppd->num_consts; ++i) {
    constrained.insert(printdialog::lowerCase(ppd->consts[i].option1));
    constrained.insert(printdialog::lowerCase(ppd->consts[i].option2));
  }
  const auto isDeclared = [&](const char* keyword) {
    return std::ranges::any_of(declared, [&](const std::string& name) {
      return printdialog::sameIgnoringCase(name, keyword);
    });
  };
  std::vector<OtherOption> options;
  for (ppd_option_t* option = ppdFirstOption(ppd); option; option = ppdNextOption(ppd)) {
    if (!constrained.contains(printdialog::lowerCase(option->keyword)) ||
        isDeclared(option->keyword))
      continue;
    OtherOption other{option->keyword, displayText(option->text, option->keyword), {}, {}};
    for (int i = 0; i < option->num_choices; ++i) {
      const ppd_choice_t& choice = option->choices[i];
      other.choices.push_back({choice.choice, displayText(choice.text, choice.choice)});
      if (choice.marked) other.marked = choice.choice;
    }
    options.push_back(std::move(other));
  }
  return options;
}

}  // namespace web
