#pragma once
// The dialog's languages, the one it falls back to first. The page gets the
// list from the build (page/tables.js).
#include <array>
#include <string_view>

namespace host {

inline constexpr std::array<std::string_view, 2> kLanguages{"en", "ja"};

}  // namespace host
