/*
 * Rewrites a PPD's text one line at a time. Only a `*Default<keyword>:` line whose keyword has a
 * wanted choice is changed; every other byte is copied. withDefaults splits the text at each LF
 * and keeps a CR before the LF out of the line's content. changedLine parses the keyword, asks
 * wantedValue for the last matching choice, and rebuilds the line only when its value differs.
 */
#include "PpdDefaultLines.h"

#include <algorithm>
#include <array>
#include <optional>

namespace cupsqueue {

namespace {

constexpr std::string_view kDefaultPrefix = "*Default";
constexpr std::array<std::string_view, 4> kPageSizeFamily = {"PageSize", "PageRegion", "PaperDimension",
                                                              "ImageableArea"};

bool isPageSizeFamily(std::string_view keyword) {
  return std::ranges::find(kPageSizeFamily, keyword) != kPageSizeFamily.end();
}

// The value the default line of this keyword must say, if it is to change.
std::optional<std::string_view> wantedValue(std::string_view keyword, const std::vector<OptionValue>& choices) {
  // The last choice given wins, as it does on lpadmin's command line.
  for (auto choice = choices.rbegin(); choice != choices.rend(); ++choice) {
    if (choice->name == keyword) return choice->value;
    // A PageSize or PageRegion choice drives the whole family. Choosing A4 also writes
    // `*DefaultPaperDimension: A4` and `*DefaultImageableArea: A4`.
    if (isPageSizeFamily(keyword) && (choice->name == "PageSize" || choice->name == "PageRegion")) {
      return choice->value;
    }
  }
  return std::nullopt;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// The line (without its end) with its new value, or itself.
std::string changedLine(std::string_view line, const std::vector<OptionValue>& choices) {
  if (!line.starts_with(kDefaultPrefix)) return std::string(line);
  std::string_view rest = line.substr(kDefaultPrefix.size());
  // The keyword ends at the first ':' or blank, whichever comes first; if there is neither, the
  // line is kept. For example, `*DefaultResolution: 600dpi` gives the keyword "Resolution".
  const std::size_t keywordEnd = std::min(rest.find(':'), rest.find_first_of(" \t"));
  if (keywordEnd == std::string_view::npos || keywordEnd == 0) return std::string(line);
  const std::string_view keyword = rest.substr(0, keywordEnd);
  const std::optional<std::string_view> wanted = wantedValue(keyword, choices);
  if (!wanted) return std::string(line);

  // The colon and blanks before the value are skipped and trailing blanks are dropped. So
  // `*DefaultDuplex:  None ` compares as "None" and, when None is wanted, keeps its own spacing.
  std::string_view current = rest.substr(keywordEnd);
  while (!current.empty() && (isSpace(current.front()) || current.front() == ':')) current.remove_prefix(1);
  while (!current.empty() && isSpace(current.back())) current.remove_suffix(1);
  if (current == *wanted) return std::string(line);
  return std::string(kDefaultPrefix).append(keyword).append(": ").append(*wanted);
}

}  // namespace

std::string withDefaults(std::string_view ppdText, const std::vector<OptionValue>& choices) {
  std::string result;
  result.reserve(ppdText.size() + 64);
  while (!ppdText.empty()) {
    std::size_t end = ppdText.find('\n');
    // A last line without an LF ends at the end of the text. next then equals the remaining size,
    // so the loop stops after this line.
    std::size_t next = end == std::string_view::npos ? ppdText.size() : end + 1;
    if (end == std::string_view::npos) end = ppdText.size();
    // A CR LF line end stays CR LF.
    const std::size_t contentEnd = end > 0 && ppdText[end - 1] == '\r' ? end - 1 : end;
    result += changedLine(ppdText.substr(0, contentEnd), choices);
    result += ppdText.substr(contentEnd, next - contentEnd);
    ppdText.remove_prefix(next);
  }
  return result;
}

}  // namespace cupsqueue
