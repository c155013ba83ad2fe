#pragma once
// The dialog's languages, the one it falls back to first. The page gets the
// list from the build (page/tables.js); a face that keeps its own texts
// keeps them in this order and picks them by languageIndex.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::array<std::string_view, 2> kLanguages{"en", "ja"};

// The place of a language of the list; 0, the fallback, for any other.
constexpr std::size_t languageIndex(std::string_view language) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i)
    if (kLanguages[i] == language) return i;
  return 0;
}

// From an Accept-Language header ("ja,en-US;q=0.9,en;q=0.8"): the language
// of the list the browser prefers, as ICU matches it
// (uloc_acceptLanguageFromHTTP; "ja-JP" is "ja"); empty when it names none
// of them or is not well formed.
std::string panelLanguage(std::string_view acceptLanguage);

}  // namespace host
