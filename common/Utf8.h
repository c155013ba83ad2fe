#pragma once
// Whether text is well-formed UTF-8: a stray or missing continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF or a character cut off at the end is not.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

bool isValidUtf8(std::string_view text);

// The byte offsets at which the characters of text end; absent when it is not well-formed.
std::optional<std::vector<std::size_t>> utf8CharacterEnds(std::string_view text);
