#include "common/Utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace {

// Calls atEnd with the offset behind each character, in order; false at the first
// ill-formed sequence.
template <typename AtEnd>
bool walkUtf8(std::string_view text, AtEnd atEnd) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    atEnd(static_cast<std::size_t>(i));
  }
  return true;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  return walkUtf8(text, [](std::size_t) {});
}

std::optional<std::vector<std::size_t>> utf8CharacterEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  if (!walkUtf8(text, [&ends](std::size_t end) { ends.push_back(end); })) return std::nullopt;
  return ends;
}
