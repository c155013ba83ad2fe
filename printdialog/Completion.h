#pragma once
// Tab completion at the terminal: the words that may finish what a person
// has typed so far, from the commands, what is on screen and the PPD.
#include <string>
#include <string_view>
#include <vector>

#include "controls/View.h"

namespace printdialog {

struct CompletionNames {
  struct Control {
    std::string name;
    ui::Kind kind;
    // What pick or cell takes: a pop-up's item titles, a matrix's enabled
    // cells' titles.
    std::vector<std::string> entries = {};
  };
  struct Option {
    std::string keyword;
    std::vector<std::string> choices;
  };
  // The named controls of the panel or the open window that take input now
  // (shown and enabled).
  std::vector<Control> controls;
  // What open takes: the first word of the title of each window whose
  // button takes input now, in lower case.
  std::vector<std::string> windows;
  // The PPD's options and their choice keywords, for set.
  std::vector<Option> options;
};

// The words that complete the last word of `lineBefore` (the line up to the
// cursor; a word just ended by a blank is complete, and the next one is
// offered), matched ignoring case, in the order given:
//   a command word; then what the command takes: click buttons and check
//   boxes, pick pop-ups, cell matrices, slide sliders, open windows;
//   after pick NAME and cell NAME the control's item or cell titles, which
//   may hold blanks (the rest of the title from the word being typed);
//   set offers OPTION= (with no blank after it), then OPTION=CHOICE, or
//   CHOICE after "set OPTION ".
std::vector<std::string> completeWord(std::string_view lineBefore, const CompletionNames& names);

}  // namespace printdialog
