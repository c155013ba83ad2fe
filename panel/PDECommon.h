#pragma once
// Class methods shared by the colour panel: showing a PPD choice in a control
// the same way everywhere, adding one line to the settings summary, and
// turning PPD text into strings.
//
// A control shows PPD choice i (0-based, PPD order) as follows: a pop-up by
// its item i (title = choice text, represented object = choice keyword), a
// matrix by the cell tagged i (tags come from the layout), a check box by its
// state (on for "True", off for anything else). None of these methods shows,
// hides, enables or disables a control, and a null control, keyword or option
// makes each of them do nothing.
#include <cups/ppd.h>

#include <optional>
#include <string>

namespace resources {
class Bundle;
}
namespace printext {
class SummaryInfo;
}
namespace ui {
class Button;
class Matrix;
class PopUpButton;
}  // namespace ui

class PDECommon {
 public:
  PDECommon() = delete;

  // Replaces the pop-up's items by one item per choice of the option. Titles
  // that would repeat get the choice keyword added, because the pop-up drops
  // an older item with the same title and the items would no longer line up
  // with the choices.
  static void initializeUI_PopupButton(ui::PopUpButton* popUp, const ppd_option_t* option);
  // Selects the item standing for the keyword; none is selected when no item
  // does.
  static void updateUI_PopupButton(ui::PopUpButton* popUp,
                                   const std::optional<std::string>& currentChoice);
  // Selects the cell tagged with the keyword's position among the option's
  // choices; a keyword the option lacks leaves the selection as it is.
  static void updateUI_Matrix(ui::Matrix* matrix, const std::optional<std::string>& currentChoice,
                              const ppd_option_t* option);
  static void updateUI_CheckBox(ui::Button* checkBox,
                                const std::optional<std::string>& currentChoice);

  // Adds "localized label of key" -> "display text of the current choice",
  // unless a piece is missing: no dictionary, key, choice or option, a choice
  // the option lacks, or a display text that is not UTF-8.
  static void addSummaryInfo(const resources::Bundle* bundle, printext::SummaryInfo* summaryInfo,
                             const std::optional<std::string>& localizedStringKey,
                             const std::optional<std::string>& currentChoice,
                             ppd_option_t* option);

  // A PPD keyword, text or value as a string; absent for a null pointer or
  // text that is not valid UTF-8.
  static std::optional<std::string> stringFromPPD(const char* text);
};
