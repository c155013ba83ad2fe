#pragma once
// The texts a person takes away: the panel's summary and the options line
// for lp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintSettings.h"
#include "printext/SummaryInfo.h"

namespace host {

// The panel name, then "  label: value" per entry in the panel's order.
std::string summaryText(std::string_view panelName,
                        const std::optional<printext::SummaryInfo>& summary);

// "-o name=value -o ..." with each argument quoted for a POSIX shell where it
// needs it, so that it can be pasted after lp.
std::string optionsLine(const std::vector<MarkedChoice>& choices);

// The command that prints with the choices, as shell words: lp, -d QUEUE
// when there is a queue, then an -o per choice. Both faces print it.
std::vector<std::string> lpWords(const std::optional<std::string>& queue,
                                 const std::vector<MarkedChoice>& choices);
// The words as one line.
std::string commandLine(const std::vector<std::string>& words);

// The text as one shell word: as it is when it holds only characters no
// shell treats specially, else in single quotes.
std::string shellWord(std::string_view text);

}  // namespace host
