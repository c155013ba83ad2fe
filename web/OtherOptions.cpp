/*
 * Lists the PPD options named in any UIConstraints entry that the panel does not declare, in PPD
 * order, each with its choices' readable text and its marked choice. Constrained keywords are
 * gathered in lower case, so the set lookup ignores case.
 */
#include "OtherOptions.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "host/Text.h"

namespace web {

std::vector<OtherOption> otherConstrainedOptions(ppd_file_t* ppd,
                                                 const std::vector<std::string>& declared) {
  std::set<std::string> constrained;
  for (int i = 0; i < ppd->num_consts; ++i) {
    constrained.insert(host::lowerCase(ppd->consts[i].option1));
    constrained.insert(host::lowerCase(ppd->consts[i].option2));
  }
  const auto isDeclared = [&](const char* keyword) {
    return std::ranges::any_of(declared, [&](const std::string& name) {
      return host::sameIgnoringCase(name, keyword);
    });
  };
  std::vector<OtherOption> options;
  for (ppd_option_t* option = ppdFirstOption(ppd); option; option = ppdNextOption(ppd)) {
    if (!constrained.contains(host::lowerCase(option->keyword)) ||
        isDeclared(option->keyword))
      continue;
    OtherOption other{option->keyword, host::displayText(option->text, option->keyword), {}, {}};
    for (int i = 0; i < option->num_choices; ++i) {
      const ppd_choice_t& choice = option->choices[i];
      other.choices.push_back({choice.choice, host::displayText(choice.text, choice.choice)});
      // If more than one choice is marked, the last one listed is kept.
      if (choice.marked) other.marked = choice.choice;
    }
    options.push_back(std::move(other));
  }
  return options;
}

}  // namespace web
