/*
 * Picks the panel language from an HTTP Accept-Language header by handing ICU the supported
 * languages as a string enumeration.
 */
#include "Languages.h"

#include <unicode/uenum.h>
#include <unicode/uloc.h>

#include <memory>

namespace host {

std::string panelLanguage(std::string_view acceptLanguage) {
  // The std::string copies give each name a terminating null. Both arrays are static, so the
  // pointers in kSpoken stay valid across calls.
  static const std::array<std::string, kLanguages.size()> kNames = [] {
    std::array<std::string, kLanguages.size()> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kLanguages[i];
    return names;
  }();
  static const std::array<const char*, kNames.size()> kSpoken = [] {
    std::array<const char*, kNames.size()> spoken{};
    for (std::size_t i = 0; i < spoken.size(); ++i) spoken[i] = kNames[i].c_str();
    return spoken;
  }();
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UEnumeration, decltype(&uenum_close)> spoken(
      uenum_openCharStringsEnumeration(kSpoken.data(), kSpoken.size(), &status), &uenum_close);
  // The unique_ptr closes the enumeration on every return below.
  if (U_FAILURE(status)) return {};
  const std::string header(acceptLanguage);
  std::array<char, ULOC_FULLNAME_CAPACITY> chosen{};
  UAcceptResult result = ULOC_ACCEPT_FAILED;
  uloc_acceptLanguageFromHTTP(chosen.data(), chosen.size(), &result, header.c_str(), spoken.get(),
                              &status);
  if (U_FAILURE(status) || result == ULOC_ACCEPT_FAILED) return {};
  return chosen.data();
}

}  // namespace host
