/*
 * Picks which of the panel's languages, English or Japanese here, best fits a browser's
 * Accept-Language header, using ICU's HTTP matcher over that fixed list. An ICU error or no
 * acceptable match both give the empty string, so callers treat the two cases alike.
 */
#include "Language.h"

#include <unicode/uenum.h>
#include <unicode/uloc.h>

#include <array>
#include <memory>

namespace web {

std::string panelLanguage(std::string_view acceptLanguage) {
  static constexpr std::array<const char*, 2> kSpoken = {"en", "ja"};
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UEnumeration, decltype(&uenum_close)> spoken(
      uenum_openCharStringsEnumeration(kSpoken.data(), kSpoken.size(), &status), &uenum_close);
  if (U_FAILURE(status)) return {};
  const std::string header(acceptLanguage);
  std::array<char, ULOC_FULLNAME_CAPACITY> chosen{};
  UAcceptResult result = ULOC_ACCEPT_FAILED;
  uloc_acceptLanguageFromHTTP(chosen.data(), chosen.size(), &result, header.c_str(), spoken.get(),
                              &status);
  if (U_FAILURE(status) || result == ULOC_ACCEPT_FAILED) return {};
  return chosen.data();
}

}  // namespace web
