/*
 * Shared helpers that show one PPD choice in a pop-up, matrix or check box, or add one line to the
 * settings summary. Every PPD string passes through stringFromPPD first, so null or non-UTF-8 text
 * becomes an absent value and each helper stops early instead of showing or storing it.
 */
#include "PDECommon.h"

#include <string_view>

#include "bundle/Bundle.h"
#include "common/Utf8.h"
#include "controls/Button.h"
#include "controls/Matrix.h"
#include "controls/PopUpButton.h"
#include "printext/SummaryInfo.h"

std::optional<std::string> PDECommon::stringFromPPD(const char* text) {
  // Absence, not an empty string, marks unusable text, so callers can tell a missing keyword from
  // an empty one.
  if (!text || !isValidUtf8(text)) return std::nullopt;
  return std::string(text);
}

namespace {

// A title no item of the pop-up has yet: the choice text, else the text with
// the keyword, else that with a counter.
std::string uniqueTitle(const ui::PopUpButton& popUp, const std::string& text,
                        const std::optional<std::string>& keyword) {
  const auto taken = [&popUp](const std::string& title) {
    return popUp.menu().indexOfItemWithTitle(title) >= 0;
  };
  if (!taken(text)) return text;
  // A keyword that could not be read leaves empty parentheses, and the counter below still makes
  // the title unique.
  const std::string withKeyword = text + " (" + keyword.value_or("") + ")";
  std::string title = withKeyword;
  // Example: two choices titled "Standard" with keywords "Std" and "Std2" give items "Standard"
  // and "Standard (Std2)"; if that too were taken, "Standard (Std2) 2", then 3 and so on.
  for (int n = 2; taken(title); ++n) title = withKeyword + " " + std::to_string(n);
  return title;
}

}  // namespace

void PDECommon::initializeUI_PopupButton(ui::PopUpButton* popUp, const ppd_option_t* option) {
  if (!popUp || !option) return;
  // Clearing first keeps item i aligned with choice i even when the layout held placeholder items
  // or the method runs a second time.
  popUp->removeAllItems();
  for (int i = 0; i < option->num_choices; ++i) {
    const ppd_choice_t& choice = option->choices[i];
    const std::optional<std::string> keyword = stringFromPPD(choice.choice);
    popUp->addItemWithTitle(uniqueTitle(*popUp, stringFromPPD(choice.text).value_or(""), keyword));
    // The keyword rides on the item itself, so later selection by keyword never depends on the
    // titles, which may have been altered to keep them unique.
    popUp->itemAtIndex(popUp->numberOfItems() - 1).setRepresentedObject(keyword);
  }
}

void PDECommon::updateUI_PopupButton(ui::PopUpButton* popUp,
                                     const std::optional<std::string>& currentChoice) {
  if (!popUp || !currentChoice) return;
  popUp->selectItemWithRepresentedObject(*currentChoice);
}

void PDECommon::updateUI_Matrix(ui::Matrix* matrix,
                                const std::optional<std::string>& currentChoice,
                                const ppd_option_t* option) {
  if (!matrix || !currentChoice || !option) return;
  for (int i = 0; i < option->num_choices; ++i) {
    // Compares keywords, not texts; the first matching position becomes the tag, so choices Mono,
    // Office, Graph with "Office" select the cell tagged 1.
    if (stringFromPPD(option->choices[i].choice) == currentChoice) {
      matrix->selectCellWithTag(i);
      return;
    }
  }
}

void PDECommon::updateUI_CheckBox(ui::Button* checkBox,
                                  const std::optional<std::string>& currentChoice) {
  if (!checkBox || !currentChoice) return;
  // The match is exact and case-sensitive: "False", "true" or any other keyword shows the box off.
  checkBox->setState(*currentChoice == "True" ? ui::kStateOn : ui::kStateOff);
}

void PDECommon::addSummaryInfo(const resources::Bundle* bundle,
                               printext::SummaryInfo* summaryInfo,
                               const std::optional<std::string>& localizedStringKey,
                               const std::optional<std::string>& currentChoice,
                               ppd_option_t* option) {
  if (!summaryInfo || !localizedStringKey || !currentChoice || !option) return;
  // A stored keyword the option lacks adds no line, rather than a label with no value.
  const ppd_choice_t* choice = ppdFindChoice(option, currentChoice->c_str());
  if (!choice) return;
  // Without a bundle there is no strings table: the key is its own label.
  std::string label = bundle ? bundle->localizedStringForKey(localizedStringKey, std::nullopt,
                                                              std::nullopt)
                             : *localizedStringKey;
  std::optional<std::string> text = stringFromPPD(choice->text);
  if (!text) return;
  // A label already present is handled by SummaryInfo::set; the entries are added in the order
  // summaryInfo lists them.
  summaryInfo->set(std::move(label), std::move(*text));
}
