/*
 * Formats the filter's status lines and sends each one to the given stream in a single flushed
 * write. User-supplied text goes through shownText, and PPD requests go through formatPPDRequest,
 * before reaching that stream.
 */
#include "StatusLines.h"

#include "SafeText.h"

namespace {

void reportLine(std::ostream& status, std::string_view prefix, std::string_view message) {
  std::string line(prefix);
  line.append(message).append("\n");
  // One write per line, so that nothing else lands inside it.
  status << line << std::flush;
}

}  // namespace

void reportError(std::ostream& status, std::string_view message) { reportLine(status, "ERROR: ", message); }

void reportDebug(std::ostream& status, std::string_view message) { reportLine(status, "DEBUG: ", message); }

std::string shownText(std::string_view text, std::size_t maxLength) {
  std::string shown(text.substr(0, maxLength));
  for (char& c : shown)
    if (c <= 0x20 || c >= 0x7F) c = '?';
  return shown;
}

void writePPDRequest(std::ostream& status, std::string_view key, std::string_view value) {
  if (const auto line = formatPPDRequest(key, value)) {
    status << *line << std::flush;
  } else {
    // The key holds the user name.
    reportDebug(status, "Not storing " + shownText(key) + " in the PPD: the key or value could change or break the PPD");
  }
}
