#pragma once
// The terminal's sentences for what the dialog records (host/Record.h), in
// English or Japanese, with the PPD's texts and, for whoever writes scripts,
// the keywords.
#include <optional>
#include <string>

#include "host/Record.h"

namespace printdialog {

// In the order of the dialog's languages (host/Languages.h).
enum class Words { english, japanese };

// The words of the dialog's language a language names ("ja", "ja_JP.UTF-8"),
// else of the first.
Words wordsFor(const std::optional<std::string>& language);

// One line, indented as the host's notes are.
std::string recordLine(const host::Record& record, Words words);

}  // namespace printdialog
