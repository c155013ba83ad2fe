#pragma once
// The PPD's other constrained options: those that take part in one of its
// UIConstraints and that the panel does not declare. Changing one of them
// (the dialog's other panes) can move a panel option, so the page offers
// them beside the panel.
#include <cups/ppd.h>

#include <string>
#include <vector>

namespace web {

struct OptionChoice {
  std::string keyword;
  // The PPD's text for a person; the keyword when the PPD has none or the
  // text is not valid UTF-8 (so an item is never blank or garbled).
  std::string text;
};

struct OtherOption {
  std::string keyword;
  std::string text;
  std::vector<OptionChoice> choices;
  std::string marked;  // empty when none is marked
};

// In PPD order. Declared options are matched ignoring case, as libcups
// matches keywords.
std::vector<OtherOption> otherConstrainedOptions(ppd_file_t* ppd,
                                                 const std::vector<std::string>& declared);

}  // namespace web
