/*
 * Checks completeWord, which offers candidates for the last word of a console line from a
 * CompletionNames table. The table holds the controls (name, kind and item titles), the window
 * names and the PPD options with their choices. Matching ignores case and keeps the table's order.
 * Each verb draws on its own kind of name: click on buttons and check boxes, pick on pop-ups, cell
 * on matrices, slide on sliders, open on windows and set on options.
 */
#include <gtest/gtest.h>

#include "printdialog/Completion.h"

namespace printdialog {
namespace {

using Words = std::vector<std::string>;

// The label and the matrix never appear for click, since only buttons and check boxes do. An
// unambiguous name start such as "custom" stands for the whole control name. An ambiguous one
// ("pick c ") or a wrong kind ("pick colorModeMatrix ") gives nothing.
TEST(Completion, OffersCommandsThenWhatEachCommandTakes) {
  CompletionNames names;
  names.controls = {
      {"colorModeMatrix", ui::Kind::matrix, {"Auto Color", "Office Color", "Graphic Pro"}},
      {"colorAdvancedButton", ui::Kind::button},
      {"tonerSavingButton", ui::Kind::checkBox},
      {"tonerSaving100Button", ui::Kind::checkBox},
      {"customCalibrationPopupButton",
       ui::Kind::popUpButton,
       {"Off", "Calibration Curve 1", "Calibration Curve 2"}},
      {"colorSeparationPopupButton",
       ui::Kind::popUpButton,
       {"Composite", "Separations, CMYK Order", "Separations, KCMY Order"}},
      {"precision", ui::Kind::slider},
      {"MulTonerSavingLabel", ui::Kind::label}};
  names.windows = {"office", "graphic", "advanced"};
  names.options = {{"QXControl", {"Auto", "Office", "Graph"}},
                   {"QXOutputMode", {"True", "False"}},
                   {"PageSize", {"A4", "Letter"}}};
  // With an empty line every verb is offered in the order the parser defines them, exit included.
  const std::vector<std::pair<std::string, Words>> cases = {
      {"",
       {"show", "click", "pick", "cell", "slide", "open", "ok", "cancel", "default", "summary",
        "options", "set", "help", "quit", "exit"}},
      {"s", {"show", "slide", "summary", "set"}},
      {"  CL", {"click"}},
      {"click ", {"colorAdvancedButton", "tonerSavingButton", "tonerSaving100Button"}},
      {"click toner", {"tonerSavingButton", "tonerSaving100Button"}},
      {"CLICK TONERSAVING1", {"tonerSaving100Button"}},
      {"cell c", {"colorModeMatrix"}},
      {"pick ", {"customCalibrationPopupButton", "colorSeparationPopupButton"}},
      {"slide p", {"precision"}},
      {"open a", {"advanced"}},
      // Items and cells by title, also by a unique start of the name; a title
      // with blanks goes on from the word being typed.
      {"pick custom ", {"Off", "Calibration Curve 1", "Calibration Curve 2"}},
      {"pick customCalibrationPopupButton cal", {"Calibration Curve 1", "Calibration Curve 2"}},
      {"pick custom calibration curve ", {"1", "2"}},
      {"pick colorSep separations, c", {"CMYK Order"}},
      {"cell colorModeMatrix G", {"Graphic Pro"}},
      {"cell colorModeMatrix Office Color ", {}},
      {"pick c ", {}},  // two pop-ups start with c
      {"pick colorModeMatrix ", {}},
      // set: the option with "=", then its choices, in either form.
      {"set qxo", {"QXOutputMode="}},
      {"set QXControl=", {"QXControl=Auto", "QXControl=Office", "QXControl=Graph"}},
      {"set qxcontrol=o", {"QXControl=Office"}},
      {"set QXControl ", {"Auto", "Office", "Graph"}},
      {"set pagesize l", {"Letter"}},
      {"set QXCont=", {}},  // set takes whole keywords
      {"set QXControl=Office ", {}},
      // Nothing after what a command takes.
      {"click tonerSavingButton ", {}},
      {"show ", {}},
      {"frobnicate ", {}},
      {"click nothing", {}},
  };
  for (const auto& [line, words] : cases)
    EXPECT_EQ(completeWord(line, names), words) << '"' << line << '"';
}

}  // namespace
}  // namespace printdialog
