#pragma once
// A fuzz input cut into fields at NUL bytes: count fields, the last one taking the rest
// of the input (it may hold NUL bytes); fields the input lacks are empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string_view> splitFields(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const std::size_t nul = rest.find('\0');
    fields.push_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  fields.push_back(rest);
  return fields;
}

inline bool containsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered.find(lowerCaseWord) != std::string::npos;
}
