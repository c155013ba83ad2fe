#pragma once
// The browser's language among those the panel speaks.
#include <string>
#include <string_view>

namespace web {

// From an Accept-Language header ("ja,en-US;q=0.9,en;q=0.8"): "ja" or "en",
// whichever the browser prefers, as ICU matches it (uloc_acceptLanguageFromHTTP;
// "ja-JP" is Japanese); empty when it names neither or is not well formed.
std::string panelLanguage(std::string_view acceptLanguage);

}  // namespace web
