/*
 * Runs resources::parseStrings over two tables of inputs and checks each result. Every good text
 * must parse without an error into exactly the expected key-to-value map. Every bad text must give
 * an error naming the expected line and must leave the entries empty. The inputs cover comments,
 * escapes, unquoted tokens, the short form, duplicate keys, and UTF-8 and UTF-16 texts with
 * byte-order marks; utf16 builds the UTF-16 ones.
 */
#include "bundle/StringsFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Entries = std::map<std::string, std::string>;

// Puts the byte-order mark first (FE FF for big-endian, FF FE for little-endian), then each code
// unit's two bytes in that order; u"k" gives 00 6B big-endian and 6B 00 little-endian. Surrogate
// halves are written as they stand, so a lone u"\xD83D" yields an unpaired surrogate for the bad
// cases.
std::string utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

struct GoodCase {
  const char* name;
  std::string text;
  Entries expected;
};

TEST(StringsFile, ParsesTheFormsAndEncodingsThePlatformAccepts) {
  const std::vector<GoodCase> cases{
      {"plain entries", "\"a\" = \"1\";\n\"b\"=\"2\";", {{"a", "1"}, {"b", "2"}}},
      {"comments of both kinds",
       "/* label\n   of the panel */\n\"PanelName\" = \"Colour\"; // trailing\n",
       {{"PanelName", "Colour"}}},
      {"escapes", R"("k" = "say \"hi\"\\ \n\t\r\'x";)", {{"k", "say \"hi\"\\ \n\t\r'x"}}},
      {"\\U escapes, BMP and a surrogate pair", R"("k" = "caf\U00e9 \UD83D\UDE00 \u41";)",
       {{"k", "caf\xC3\xA9 \xF0\x9F\x98\x80 A"}}},
      {"printf specifiers are text", "\"k\" = \"%1$@ of %d\";", {{"k", "%1$@ of %d"}}},
      {"unquoted tokens", "Key_1 = value.2-x;", {{"Key_1", "value.2-x"}}},
      {"short form", "\"same\";", {{"same", "same"}}},
      {"a later duplicate wins", "\"k\" = \"1\"; \"k\" = \"2\";", {{"k", "2"}}},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF\"k\" = \"\xC3\xA4\";", {{"k", "\xC3\xA4"}}},
      {"UTF-16LE with byte-order mark", utf16(u"/* c */ \"k\" = \"\u00e4\";", false), {{"k", "\xC3\xA4"}}},
      {"UTF-16BE with byte-order mark", utf16(u"\"k\" = \"\u00e4\";", true), {{"k", "\xC3\xA4"}}},
      {"empty text", "", {}},
      {"only a comment", "/* nothing */", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = resources::parseStrings(c.text);
    // The streamed message is only built when the assertion fails, that is when error is set, so
    // error is never dereferenced empty here.
    ASSERT_FALSE(parsed.error) << parsed.error->line << ": " << parsed.error->message;
    EXPECT_EQ(parsed.entries, c.expected);
  }
}

struct BadCase {
  const char* name;
  std::string text;
  int line;
};

TEST(StringsFile, ReportsTheLineOfASyntaxErrorAndKeepsNoEntries) {
  const std::vector<BadCase> cases{
      {"missing semicolon", "\"a\" = \"1\";\n\n\"b\" = \"2\"\n\"c\" = \"3\";", 4},
      {"missing equals sign", "\"a\" = \"1\";\n\"b\" \"2\";", 2},
      {"missing value", "\"a\" = ;", 1},
      {"unterminated string names where it starts", "\"a\" = \"1\";\n\"b\" = \"two\nlines", 2},
      {"unterminated comment names where it starts", "\"a\" = \"1\";\n/* open\n\n", 2},
      {"key at the end of the text", "\"a\" = \"1\";\n\"b\"", 2},
      {"invalid UTF-8", "\"a\" = \"1\";\n\"b\" = \"\xC3\x28\";", 2},
      {"\\U without digits", "\"a\" = \"\\Uxyz\";", 1},
      {"unpaired surrogate", "\"a\" = \"1\";\n\"b\" = \"\\UD83D\";", 2},
      {"unpaired surrogate in UTF-16 text", utf16(u"\"a\" = \"1\";\n\"b\" = \"\xD83D\";", false), 2},
      {"odd UTF-16", std::string("\xFF\xFE\x22", 3), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = resources::parseStrings(c.text);
    // ASSERT stops this case before the dereferences below if no error came back.
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->line, c.line) << parsed.error->message;
    // Even entries before the faulty line, such as "a" = "1", must not survive a failed parse.
    EXPECT_TRUE(parsed.entries.empty());
  }
}

}  // namespace
