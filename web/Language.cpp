#include "Language.h"

#include <charconv>
#include <optional>

namespace web {
namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

// "en-US" -> "en", lower-cased.
std::string primaryTag(std::string_view range) {
  std::string tag;
  for (char c : range.substr(0, range.find('-')))
    tag += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tag;
}

// "q=0.8" -> 0.8; 1 when absent; nothing when malformed.
std::optional<double> weight(std::string_view parameters) {
  const std::size_t q = parameters.find("q=");
  if (q == std::string_view::npos) return 1.0;
  const std::string_view number = trimmed(parameters.substr(q + 2));
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || value < 0 || value > 1) return std::nullopt;
  return value;
}

}  // namespace

std::string panelLanguage(std::string_view acceptLanguage) {
  std::string best;
  double bestWeight = 0;
  while (!acceptLanguage.empty()) {
    const std::size_t comma = acceptLanguage.find(',');
    const std::string_view item = acceptLanguage.substr(0, comma);
    acceptLanguage = comma == std::string_view::npos ? std::string_view()
                                                     : acceptLanguage.substr(comma + 1);
    const std::size_t semicolon = item.find(';');
    const std::string tag = primaryTag(trimmed(item.substr(0, semicolon)));
    const std::optional<double> q =
        weight(semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon));
    if ((tag == "en" || tag == "ja") && q && *q > bestWeight) {
      best = tag;
      bestWeight = *q;
    }
  }
  return best;
}

}  // namespace web
