#pragma once
// Tab completion at the terminal: the words that may finish what a person
// has typed so far, from the commands and the names of what is on screen.
#include <string>
#include <string_view>
#include <vector>

#include "controls/View.h"

namespace printdialog {

struct CompletionNames {
  struct Control {
    std::string name;
    ui::Kind kind;
  };
  // The named controls of the panel or the open window.
  std::vector<Control> controls;
  // What open takes: the first word of each window's title, in lower case.
  std::vector<std::string> windows;
  // The PPD's options, for set.
  std::vector<std::string> options;
};

// The words that complete the last word of `lineBefore` (the line up to the
// cursor; a word just ended by a blank is complete, and the next one is
// offered): a command word first, then what that command takes (click: buttons
// and check boxes; pick: pop-ups; cell: matrices; slide: sliders; open:
// windows; set: options, followed by "="). Matched ignoring case, in the
// order given.
std::vector<std::string> completeWord(std::string_view lineBefore, const CompletionNames& names);

}  // namespace printdialog
