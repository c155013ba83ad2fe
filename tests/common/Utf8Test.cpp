// The one UTF-8 check of the project, and the character ends the filter cuts texts at.
#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, WellFormedAndIllFormedSequences) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"caf\xc3\xa9", true},                // 2 bytes
      {"\xe5\xa0\xb1\xe5\x91\x8a", true},   // 3 bytes
      {"\xf0\x9f\x96\xa8", true},           // 4 bytes, U+1F5A8
      {"\xf4\x8f\xbf\xbf", true},           // U+10FFFF, the last code point
      {"\xef\xbf\xbe", true},               // U+FFFE: a noncharacter, still well-formed
      {"\xff", false},                      // never a UTF-8 byte
      {"\x80", false},                      // stray continuation byte
      {"ok\xc3", false},                    // cut off at the end
      {"\xe5\xa0", false},                  // cut off inside three bytes
      {"\xc0\xaf", false},                  // overlong "/"
      {"\xe0\x80\xaf", false},              // overlong, three bytes
      {"\xed\xa0\x80", false},              // surrogate U+D800
      {"\xf4\x90\x80\x80", false},          // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", false},      // five-byte form
      {std::string("a\0b", 3), true},       // NUL is a character like any other
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, CharacterEndsFollowTheSequenceLengths) {
  EXPECT_EQ(utf8CharacterEnds(""), std::vector<std::size_t>{});
  EXPECT_EQ(utf8CharacterEnds("a\xc3\xa9\xe5\xa0\xb1\xf0\x9f\x96\xa8z"), (std::vector<std::size_t>{1, 3, 6, 10, 11}));
  EXPECT_EQ(utf8CharacterEnds("a\xe5\xa0"), std::nullopt);
}

}  // namespace
