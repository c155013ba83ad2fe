/*
 * Turns PPD keywords into lower-case, dash-separated IPP keywords, and builds the qx- vendor
 * attribute names from option keywords.
 */
#include "IppNames.h"

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isUpper(c) || isLower(c) || isDigit(c); }

}  // namespace

std::string ippKeywordFor(std::string_view ppdKeyword) {
  std::string keyword;
  auto dash = [&keyword] {
    if (!keyword.empty() && keyword.back() != '-') keyword += '-';
  };
  for (std::size_t i = 0; i < ppdKeyword.size(); ++i) {
    const char c = ppdKeyword[i];
    if (!isAlnum(c)) {
      dash();
      continue;
    }
    const char before = i > 0 ? ppdKeyword[i - 1] : '\0';
    const char after = i + 1 < ppdKeyword.size() ? ppdKeyword[i + 1] : '\0';
    // A dash goes before a capital that follows a lower-case letter or digit, before the last
    // capital of a run followed by lower case, and before a number that follows letters. For
    // example, "HPColorMode" gives "hp-color-mode" and "Resolution600" gives "resolution-600"; any
    // other character becomes a single dash.
    const bool wordStart = isUpper(c) && (isLower(before) || isDigit(before) || (isUpper(before) && isLower(after)));
    const bool numberStart = isDigit(c) && (isUpper(before) || isLower(before));
    if (wordStart || numberStart) dash();
    keyword += isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (!keyword.empty() && keyword.back() == '-') keyword.pop_back();
  return keyword;
}

std::string vendorAttributeFor(std::string_view optionKeyword) {
  // A leading "QX" is dropped only when something follows it: "QXDuplex" gives "qx-duplex".
  if (optionKeyword.size() > 2 && optionKeyword.substr(0, 2) == "QX") optionKeyword.remove_prefix(2);
  return "qx-" + ippKeywordFor(optionKeyword);
}
