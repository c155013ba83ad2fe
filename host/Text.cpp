/*
 * ASCII-only case folding for matching typed names and PPD keywords, plus quoting and a check that
 * replaces an empty or non-UTF-8 PPD text with its keyword.
 */
#include "Text.h"

#include "common/Utf8.h"

#include <cctype>

namespace host {
namespace {

// Casting through unsigned char keeps bytes above 127 a valid argument to std::tolower.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  // A matching prefix of equal length is a whole match: "PageSize" and "pagesize" pass, while "A4"
  // and "A4x" fail on size.
  return a.size() == b.size() && startsIgnoringCase(a, b);
}

bool startsIgnoringCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (lower(text[i]) != lower(start[i])) return false;
  return true;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::string inQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string displayText(const char* text, const std::string& keyword) {
  if (!text || !*text || !isValidUtf8(text)) return keyword;
  return text;
}

}  // namespace host
