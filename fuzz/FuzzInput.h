#pragma once
// Turning fuzz input into what the harnesses feed: fields, other users' names, altered tokens.

#include "filter/UADataSeal.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The input cut into count fields at NUL bytes, the last one taking the rest of the input
// (it may hold NUL bytes); fields the input lacks are empty.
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

// The four stored fields from text cut at the unit separator (0x1F), the last field taking
// the rest; fields the text lacks are empty.
inline StoredUAData storedFields(std::string_view text) {
  std::array<std::string, 4> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t end = i + 1 < fields.size() ? text.find('\x1F') : std::string_view::npos;
    fields[i] = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return {fields[0], fields[1], fields[2], fields[3]};
}

// The comma form as the README describes it: cut at every comma, empty fields left out,
// fields past the fourth ignored.
inline StoredUAData commaFields(std::string_view text) {
  std::vector<std::string> fields;
  for (std::size_t start = 0; start <= text.size() && fields.size() < 4;) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    if (end > start) fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  fields.resize(4);
  return {fields[0], fields[1], fields[2], fields[3]};
}

inline bool containsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered.find(lowerCaseWord) != std::string::npos;
}

inline std::string inOtherLetterCase(std::string_view name) {
  std::string other(name);
  for (char& c : other) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return other;
}

// A name that is not user: in the other letter case, or with an "x" added when it has no letters.
inline std::string anotherUser(std::string_view user) {
  std::string other = inOtherLetterCase(user);
  return other != user ? other : std::string(user) + "x";
}

// The token under the other version's label ("v1." <-> "v2.").
inline std::string relabelledToken(std::string token) {
  if (token.size() >= 3) token[1] = token[1] == '1' ? '2' : '1';
  return token;
}

// The names a token's label can make of its user's: the name with a label put in front,
// and, for a name that begins like a label, the rest of it.
inline std::vector<std::string> namesFromLabels(std::string_view user) {
  std::vector<std::string> names{std::string(user), "v1." + std::string(user), "v2." + std::string(user)};
  if (user.starts_with("v1.") || user.starts_with("v2.")) names.emplace_back(user.substr(3));
  return names;
}

// The token with the byte at position (modulo its length) replaced, or removed where the
// replacement is the same byte or would turn the token into a legacy clear value (a comma)
// or break its PPD line.
inline std::string alteredToken(std::string token, unsigned char position, unsigned char replacement) {
  if (token.empty()) return token;
  const std::size_t at = position % token.size();
  const char by = static_cast<char>(replacement);
  if (by == token[at] || by == ',' || by == '"' || by == '\n' || by == '\r' || by == '\0')
    token.erase(at, 1);
  else
    token[at] = by;
  return token;
}
