// Harness: the text functions every outside text passes through: title cleaning,
// Shift-JIS conversion, resize, the PJL-safe text, the setup-block value check and the
// "PPD:" request form.
//
// Input: one byte (resize's byte limit, -8 to 119), then the text. Functions taking C
// strings see it up to its first NUL; the others see all of it.
//
// Checks, besides the sanitizers: cleaned and PJL-safe texts hold no control character
// and no double quote, and are the input when it has nothing to clean; Shift-JIS output
// is valid Shift-JIS with no control byte or quote the input lacked; resize gives the
// longest prefix of whole characters within the limit; a value the setup block accepts
// is one PostScript token; a "PPD:" request is exactly key=value in the storable form.

#include "JobStreamRules.h"
#include "Violation.h"

#include "filter/SafeText.h"
#include "filter/Utility.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Character lengths of text in UTF-8 or in Shift-JIS (Windows code page 932), or nothing
// when it is not valid there.
std::optional<std::vector<std::size_t>> characterLengths(std::string_view text, bool utf8) {
  std::vector<std::size_t> lengths;
  if (utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
      const std::int32_t start = i;
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      if (c < 0) return std::nullopt;
      lengths.push_back(static_cast<std::size_t>(i - start));
    }
    return lengths;
  }
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("windows-31j", &status), &ucnv_close);
  require(U_SUCCESS(status), "harness: no Shift-JIS converter");
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const char* source = text.data();
  const char* const limit = text.data() + text.size();
  while (source < limit) {
    const char* start = source;
    ucnv_getNextUChar(converter.get(), &source, limit, &status);
    if (U_FAILURE(status)) return std::nullopt;
    lengths.push_back(static_cast<std::size_t>(source - start));
  }
  return lengths;
}

void checkResize(const std::string& text, int maxBytes, bool utf8) {
  const auto result = resize(text.c_str(), maxBytes, utf8);
  const auto lengths = characterLengths(text, utf8);
  if (maxBytes <= 0 || !lengths) {
    require(!result, "resize gave a text for a limit <= 0 or an invalid text", text);
    return;
  }
  require(result.has_value(), "resize gave nothing for a valid text", text);
  std::size_t longest = 0;
  for (std::size_t length : *lengths) {
    if (longest + length > static_cast<std::size_t>(maxBytes)) break;
    longest += length;
  }
  require(*result == text.substr(0, longest), "resize is not the longest prefix of whole characters", text);
}

void checkTitleCleaning(const std::string& text) {
  const auto cleaned = replaceControlCharacter(text.c_str());
  if (!cleaned) {
    require(!characterLengths(text, true), "title cleaning refused valid UTF-8", text);
    return;
  }
  require(characterLengths(*cleaned, true).has_value(), "cleaned title is not valid UTF-8", *cleaned);
  const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(*cleaned);
  bool unchangedInput = true;
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
    const UChar32 c = input.char32At(i);
    const auto type = static_cast<UCharCategory>(u_charType(c));
    if (c == u'"' || c == u'\\' || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) unchangedInput = false;
  }
  for (int32_t i = 0; i < decoded.length(); i = decoded.moveIndex32(i, 1)) {
    const UChar32 c = decoded.char32At(i);
    const auto type = static_cast<UCharCategory>(u_charType(c));
    require(c != u'"' && type != U_CONTROL_CHAR && type != U_FORMAT_CHAR,
            "cleaned title holds a quote, control or format character", *cleaned);
  }
  if (unchangedInput) require(*cleaned == text, "title with nothing to clean was changed", text);
}

void checkShiftJis(const std::string& text) {
  const auto converted = utf8ToSjis(text.c_str());
  if (!converted) {
    require(!characterLengths(text, true), "Shift-JIS conversion refused valid UTF-8", text);
    return;
  }
  require(characterLengths(*converted, false).has_value(), "conversion output is not valid Shift-JIS", *converted);
  // Code page 932 swaps some control codes among themselves (U+001A is 0x7F), so the
  // promise is about their presence, not their values.
  if (std::none_of(text.begin(), text.end(), isControlByte))
    require(std::none_of(converted->begin(), converted->end(), isControlByte),
            "Shift-JIS output holds a control byte the input lacked", *converted);
  if (text.find('"') == std::string::npos)
    require(converted->find('"') == std::string::npos, "Shift-JIS output holds a quote the input lacked",
            *converted);
  checkResize(*converted, 60, false);
}

void checkPjlSafeText(const std::string& text) {
  const auto safe = pjlSafeText(text.c_str());
  require(safe.has_value(), "PJL-safe text absent for a text", text);
  std::string expected;
  for (char c : text) {
    if (isControlByte(c)) break;
    expected += c == '"' ? ' ' : c;
  }
  require(*safe == expected, "PJL-safe text is not the text up to its first control byte, quotes as blanks", text);
}

void checkPPDRequest(std::string_view text) {
  const std::size_t equals = std::min(text.find('='), text.size());
  const std::string_view key = text.substr(0, equals);
  const std::string_view value = text.substr(std::min(equals + 1, text.size()));
  const auto line = formatPPDRequest(key, value);
  if (!line) return;
  require(*line == "PPD:" + std::string(key) + "=" + std::string(value) + "\n",
          "PPD: request is not exactly key=value", *line);
  require(isStorableKey(key) && isStorableValue(value) && line->size() <= 256,
          "PPD: request outside the storable form", *line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int maxBytes = static_cast<int>(data[0] % 128) - 8;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text(all.substr(0, all.find('\0')));

  checkTitleCleaning(text);
  checkShiftJis(text);
  checkResize(text, maxBytes, true);
  checkResize(text, maxBytes, false);
  checkPjlSafeText(text);
  if (isPostScriptValue(all)) require(isSinglePostScriptValue(all), "setup-block value is more than one token", all);
  checkPPDRequest(all);
  return 0;
}
