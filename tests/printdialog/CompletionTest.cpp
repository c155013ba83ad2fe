#include <gtest/gtest.h>

#include "Completion.h"

namespace printdialog {
namespace {

using Words = std::vector<std::string>;

TEST(Completion, OffersCommandsThenWhatEachCommandTakes) {
  CompletionNames names;
  names.controls = {{"colorModeMatrix", ui::Kind::matrix},
                    {"colorAdvancedButton", ui::Kind::button},
                    {"tonerSavingButton", ui::Kind::checkBox},
                    {"tonerSaving100Button", ui::Kind::checkBox},
                    {"customCalibrationPopupButton", ui::Kind::popUpButton},
                    {"precision", ui::Kind::slider},
                    {"MulTonerSavingLabel", ui::Kind::label}};
  names.windows = {"office", "graphic", "advanced"};
  names.options = {"QXControl", "QXOutputMode", "PageSize"};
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
      {"pick ", {"customCalibrationPopupButton"}},
      {"slide p", {"precision"}},
      {"open a", {"advanced"}},
      {"set qxo", {"QXOutputMode="}},
      // Only the word after the command is completed.
      {"cell colorModeMatrix ", {}},
      {"show ", {}},
      {"frobnicate ", {}},
      {"click nothing", {}},
  };
  for (const auto& [line, words] : cases)
    EXPECT_EQ(completeWord(line, names), words) << '"' << line << '"';
}

}  // namespace
}  // namespace printdialog
