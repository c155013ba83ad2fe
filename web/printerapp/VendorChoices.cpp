/*
 * Maps between PPD option choices and the printer's vendor keywords through vendorAttributeFor and
 * ippKeywordFor. ppdChoicesOf walks every group and, recursively, its subgroups; for each option
 * the printer has a value for, it picks the PPD choice whose keyword matches, and otherwise
 * records "name-default=value" as unmatched. vendorValuesOf works the other way and keeps only the
 * attributes the printer reported.
 */
#include "VendorChoices.h"

#include "printerapp/IppNames.h"

namespace appprinter {

cupsqueue::OptionValue vendorValueOf(const cupsqueue::OptionValue& ppdChoice) {
  return {vendorAttributeFor(ppdChoice.name), ippKeywordFor(ppdChoice.value)};
}

namespace {

void addChoicesOf(const ppd_group_t& group, const VendorValues& values, PpdDefaults& defaults) {
  for (int o = 0; o < group.num_options; ++o) {
    const ppd_option_t& option = group.options[o];
    const auto value = values.find(vendorAttributeFor(option.keyword));
    if (value == values.end()) continue;
    bool found = false;
    // The first choice whose keyword matches wins, and the search stops there.
    for (int i = 0; i < option.num_choices && !found; ++i) {
      if (ippKeywordFor(option.choices[i].choice) != value->second) continue;
      defaults.choices.push_back({option.keyword, option.choices[i].choice});
      found = true;
    }
    if (!found) defaults.unmatched.push_back(value->first + "-default=" + value->second);
  }
  for (int g = 0; g < group.num_subgroups; ++g) addChoicesOf(group.subgroups[g], values, defaults);
}

}  // namespace

PpdDefaults ppdChoicesOf(ppd_file_t* ppd, const VendorValues& values) {
  PpdDefaults defaults;
  for (int g = 0; g < ppd->num_groups; ++g) addChoicesOf(ppd->groups[g], values, defaults);
  return defaults;
}

std::vector<cupsqueue::OptionValue> vendorValuesOf(const std::vector<cupsqueue::OptionValue>& ppdChoices,
                                                   const VendorValues& printerHas) {
  std::vector<cupsqueue::OptionValue> values;
  for (const cupsqueue::OptionValue& choice : ppdChoices) {
    cupsqueue::OptionValue value = vendorValueOf(choice);
    // Choices whose attribute the printer did not report are dropped, so only names it listed are
    // sent.
    if (printerHas.contains(value.name)) values.push_back(std::move(value));
  }
  return values;
}

}  // namespace appprinter
