#include "RawOptions.h"

#include <algorithm>

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The character at offset behind the first match of key, or '\0' when the
// key is missing or the string ends before that offset.
char charBehind(std::string_view raw, std::string_view key, std::size_t offset) {
  const auto at = raw.find(key);
  if (at == std::string_view::npos || at + offset >= raw.size()) return '\0';
  return raw[at + offset];
}

}  // namespace

std::string copiesTextFromOptions(std::string_view rawOptions) {
  constexpr std::string_view key = "com.apple.print.PrintSettings.PMCopies..n.";
  const auto at = rawOptions.find(key);
  if (at == std::string_view::npos || at + key.size() + 1 > rawOptions.size()) return "1 ";
  auto value = rawOptions.substr(at + key.size() + 1);
  value = value.substr(0, value.find(' '));
  const bool digitsOnly = std::all_of(value.begin(), value.end(), isAsciiDigit);
  if (value.empty() || value.size() > 8 || !digitsOnly) return "1 ";
  return std::string(value) + " ";
}

int orientationCodeFromOptions(std::string_view rawOptions) {
  int code = 0;
  if (rawOptions.find("TileOrientation") != std::string_view::npos) {
    // The fifth character of the TileOrientation value.
    const char c = charBehind(rawOptions, "TileOrientation", 20);
    code = c == '2' ? 1 : c == '4' ? 2 : 0;
  }
  // Lower case "orientation" finds orientation-requested, where 4 means landscape.
  if (rawOptions.find("orientation") != std::string_view::npos)
    code = charBehind(rawOptions, "orientation", 22) == '4' ? 1 : 0;
  return code;
}

std::string nupTextFromOptions(std::string_view rawOptions) {
  constexpr std::string_view key = "number-up=";
  std::string text;
  const auto at = rawOptions.find(key);
  if (at != std::string_view::npos) {
    const auto value = rawOptions.substr(at + key.size(), 2);
    for (char c : value) {
      if (!isAsciiDigit(c)) break;
      text += c;
    }
  }
  return text.empty() ? "1" : text;
}
