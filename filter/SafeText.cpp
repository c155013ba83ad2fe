#include "SafeText.h"

#include <algorithm>

namespace {

bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes a run of digits and returns how many there were.
std::size_t skipDigits(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < s.size() && isAsciiDigit(s[pos])) ++pos;
  return pos - start;
}

bool isPostScriptNumber(std::string_view s) {
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  std::size_t digits = skipDigits(s, pos);
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    digits += skipDigits(s, pos);
  }
  if (digits == 0) return false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    if (skipDigits(s, pos) == 0) return false;
  }
  return pos == s.size();
}

// The scheduler splits a request at blanks and treats quotes and backslashes
// specially, and libcups reads a quote in a value as the start of a string
// that swallows the rest of the PPD.
bool isStorablePPDValueChar(char c) {
  return c > 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '\\';
}

// libcups refuses a PPD line over 255 bytes and a main keyword over 40 bytes.
constexpr std::size_t kMaxPPDLine = 255;
constexpr std::size_t kMaxPPDKeyword = 40;

}  // namespace

std::optional<std::string> pjlSafeText(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string safe;
  for (const char* p = text; *p != '\0' && !isControlByte(static_cast<unsigned char>(*p)); ++p)
    safe += *p == '"' ? ' ' : *p;
  return safe;
}

bool isPjlToken(std::string_view value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c > 0x20 && c < 0x7F && c != '"' && c != '='; });
}

bool isPostScriptValue(std::string_view value) {
  if (value == "true" || value == "false") return true;
  if (value.size() >= 2 && value.front() == '/')
    return std::all_of(value.begin() + 1, value.end(), isAsciiLetterOrDigit);
  return isPostScriptNumber(value);
}

bool isStorablePPDKey(std::string_view key) {
  return !key.empty() && key.size() <= kMaxPPDKeyword &&
         std::all_of(key.begin(), key.end(), [](char c) {
           return isAsciiLetterOrDigit(c) || c == '.' || c == '_' || c == '@' || c == '-';
         });
}

std::optional<std::string> formatPPDRequest(std::string_view key, std::string_view value) {
  if (!isStorablePPDKey(key) || value.empty() ||
      !std::all_of(value.begin(), value.end(), isStorablePPDValueChar))
    return std::nullopt;
  std::string line = "PPD:";
  line.append(key).append("=").append(value);
  if (line.size() > kMaxPPDLine) return std::nullopt;
  return line + "\n";
}
