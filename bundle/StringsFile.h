#pragma once
// Parser for the platform's ".strings" tables: "key" = "value"; entries with
// /* */ and // comments, in UTF-8 or UTF-16 (byte-order mark decides).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace resources {

struct StringsError {
  int line = 0;  // 1-based line of the offending character
  std::string message;
};

struct StringsFile {
  // Keys and values in UTF-8. A key given twice keeps its last value.
  std::map<std::string, std::string> entries;
  // Set when the text is not a valid table; entries is then empty, so every
  // lookup falls back as it does for a missing table.
  std::optional<StringsError> error;
};

// Accepts a UTF-8 text (with or without byte-order mark) or a UTF-16 text
// with a byte-order mark. Escapes: \" \\ \' \n \r \t and \Uxxxx / \uxxxx
// (one to four hex digits, one UTF-16 unit; surrogate pairs join).
// Unquoted keys and values of letters, digits and _$+/:.- are accepted, as
// is the short form "key"; meaning "key" = "key";.
StringsFile parseStrings(std::string_view bytes);

}  // namespace resources
