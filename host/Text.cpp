#include "Text.h"

#include <unicode/ustring.h>

#include <cctype>

namespace host {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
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

// Measuring the UTF-16 length checks every sequence: a bad byte, an
// overlong form or a character cut off at the end stops it.
bool isValidUtf8(const char* text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text, -1, &status);
  return status != U_INVALID_CHAR_FOUND;
}

std::string displayText(const char* text, const std::string& keyword) {
  if (!text || !*text || !isValidUtf8(text)) return keyword;
  return text;
}

}  // namespace host
