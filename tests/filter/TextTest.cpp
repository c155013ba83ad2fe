// Cleaning, cutting and converting the texts that end up in the job header.
#include "filter/RawOptions.h"
#include "filter/SafeText.h"
#include "filter/Utility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row: the raw option string and the copies text, orientation code and n-up text it must
// yield.
struct RawCase {
  std::string options;
  std::string copies;
  int orientation;
  std::string nup;
};

// Copies come back as digits plus a trailing space and fall back to "1 " when missing, empty,
// non-numeric or over eight digits (12345678 passes, 123456789 does not); TileOrientation "xxxx2"
// gives 1, "xxxx4" gives 2, "xxx" gives 0.
TEST(RawOptions, CopiesOrientationAndNupFromTheOptionString) {
  const std::vector<RawCase> cases = {
      {"", "1 ", 0, "1"},
      {"com.apple.print.PrintSettings.PMCopies..n.=3", "3 ", 0, "1"},
      {"com.apple.print.PrintSettings.PMCopies..n.=12 number-up=16", "12 ", 0, "16"},
      {"com.apple.print.PrintSettings.PMCopies..n.= x=1", "1 ", 0, "1"},
      {"com.apple.print.PrintSettings.PMCopies..n.=", "1 ", 0, "1"},
      {"com.apple.print.PrintSettings.PMCopies..n.", "1 ", 0, "1"},
      // Hostile copies values never reach the QTY line.
      {"com.apple.print.PrintSettings.PMCopies..n.=3\"@PJL", "1 ", 0, "1"},
      {"com.apple.print.PrintSettings.PMCopies..n.=123456789", "1 ", 0, "1"},
      {"com.apple.print.PrintSettings.PMCopies..n.=12345678", "12345678 ", 0, "1"},
      {"TileOrientation=xxxx2", "1 ", 1, "1"},
      {"TileOrientation=xxxx4", "1 ", 2, "1"},
      {"TileOrientation=xxx", "1 ", 0, "1"},
      // orientation-requested replaces what TileOrientation gave.
      {"TileOrientation=xxxx4 orientation-requested=4", "1 ", 1, "1"},
      {"TileOrientation=xxxx4 orientation-requested=3", "1 ", 0, "1"},
      {"orientation-requested=", "1 ", 0, "1"},
      {"number-up=4 x=y", "1 ", 0, "4"},
      {"number-up=4", "1 ", 0, "4"},
      {"number-up=", "1 ", 0, "1"},
      // number-up-layout is not number-up, and a hostile value keeps only its digits.
      {"number-up-layout=lrtb number-up=2", "1 ", 0, "2"},
      {"number-up=1\"\n@PJL", "1 ", 0, "1"},
      {"number-up=x4", "1 ", 0, "1"},
  };
  for (const auto& c : cases) {
    // Tags every failure with its option string, so the failing row is known among the three
    // checks.
    SCOPED_TRACE(c.options);
    EXPECT_EQ(copiesTextFromOptions(c.options), c.copies);
    EXPECT_EQ(orientationCodeFromOptions(c.options), c.orientation);
    EXPECT_EQ(nupTextFromOptions(c.options), c.nup);
  }
}

// Null gives nothing; otherwise each double quote becomes a space and the text ends at the first
// control byte (tab, line feed, DEL or ESC), so a leading escape leaves an empty string while
// multi-byte UTF-8 passes through.
TEST(SafeText, PjlTextEndsAtControlBytesAndLosesQuotes) {
  EXPECT_FALSE(pjlSafeText(nullptr));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"alice", "alice"},
      {"a\"b\"", "a b "},
      {"name\n@PJL SET X=1", "name"},
      {"tab\there", "tab"},
      {"del\x7Fx", "del"},
      {"\x1B%-12345X", ""},
      {"日本語", "日本語"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(pjlSafeText(in.c_str()), out) << in;
}

// Accepted is one number (sign, a dot on either side, an exponent), the lower-case booleans or a
// single literal name; rejected are a lone sign or dot, a bare exponent, spaces, strings,
// procedures, comments, hex forms and a second slash.
TEST(SafeText, PostScriptValuesAreSingleTokens) {
  for (const char* ok : {"0", "-1", "+2.5", "100", ".5", "5.", "1e3", "-2.5E-2", "true", "false", "/Name1"})
    EXPECT_TRUE(isPostScriptValue(ok)) << ok;
  for (const char* bad : {"", "-", ".", "1e", "1 2", "1 pop", "(x)", "{quit}", "/", "/a b", "True", "1%", "0x10",
                          "1\n", "/a/b"})
    EXPECT_FALSE(isPostScriptValue(bad)) << bad;
}

// Keys over 40 bytes or holding a space, non-ASCII byte, slash or colon are refused, as are empty
// values or values holding a space, quote, backslash, line break or non-ASCII byte.
TEST(SafeText, PPDRequestsThatCannotAddKeywordsOrBreakThePPD) {
  EXPECT_EQ(formatPPDRequest("UADatajdoe", "a,b,c,1"), "PPD:UADatajdoe=a,b,c,1\n");
  EXPECT_EQ(formatPPDRequest("PosAdjjohn.doe@corp-1_x", "1,-2.5"), "PPD:PosAdjjohn.doe@corp-1_x=1,-2.5\n");
  const std::string longestKey = "UAData" + std::string(34, 'u');
  EXPECT_TRUE(formatPPDRequest(longestKey, "v"));
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"UAData" + std::string(35, 'u'), "v"},  // key over 40 bytes
      {"UADataa b", "v"},
      {"UADatajos\xC3\xA9", "v"},
      {"UAData../x", "v"},
      {"UADataco:lon", "v"},
      {"UAData", ""},
      {"UADatajdoe", "a b"},
      {"UADatajdoe", "a\"b"},
      {"UADatajdoe", "a'b"},
      {"UADatajdoe", "a\\b"},
      {"UADatajdoe", "a\nPPD:cupsFilter2=x"},
      {"UADatajdoe", "caf\xC3\xA9"},
  };
  for (const auto& [key, value] : refused) EXPECT_FALSE(formatPPDRequest(key, value)) << key << "=" << value;
  // The line without its line feed may be 255 bytes, never more.
  const std::string key = "PosAdjuser1";
  // "PPD:" is 4 bytes, the key 11 and "=" 1, so the value gets 255 - 4 - 11 - 1 = 239 bytes and
  // the whole line is 256 with its line feed.
  const std::string fits(255 - 4 - key.size() - 1, '1');
  EXPECT_EQ(formatPPDRequest(key, fits)->size(), 256u);
  EXPECT_FALSE(formatPPDRequest(key, fits + "1"));
}

// "ab" plus twenty three-byte characters is 62 bytes; a 60-byte limit keeps "ab" and 19
// characters, 59 bytes. A null text, a limit of zero or below, or an invalid sequence gives
// nothing, while a limit below one character gives an empty string.
TEST(Resize, CutsWholeCharactersToTheByteLimit) {
  const std::string threeByte = "\xE3\x81\x82";  // HIRAGANA LETTER A
  std::string mixed = "ab";
  for (int i = 0; i < 20; ++i) mixed += threeByte;
  EXPECT_EQ(resize(mixed.c_str(), 60, true)->size(), 59u);
  EXPECT_EQ(resize("hello", 5, true), "hello");
  EXPECT_EQ(resize("hello", 3, true), "hel");
  EXPECT_EQ(resize(threeByte.c_str(), 2, true), "");
  EXPECT_FALSE(resize(nullptr, 5, true));
  EXPECT_FALSE(resize("hello", 0, true));
  EXPECT_FALSE(resize("hello", -1, true));
  EXPECT_FALSE(resize("bad \xC3(", 60, true));
  // Shift-JIS: a kanji is two bytes; a lone lead byte is not valid.
  const std::string sjis = "a\x93\xFA\x96\x7B";  // "a" + 日本
  // A limit of 4 drops the second two-byte character, which would end at byte 5; a limit of 5
  // keeps everything.
  EXPECT_EQ(resize(sjis.c_str(), 4, false), "a\x93\xFA");
  EXPECT_EQ(resize(sjis.c_str(), 5, false), sjis);
  EXPECT_FALSE(resize("a\x93", 10, false));
  // Four-byte characters are removed whole.
  EXPECT_EQ(resize("x\xF0\x9F\x98\x80", 4, true), "x");
}

// Quotes and tabs become spaces, a backslash is doubled, and the text ends at the first line
// break, escape or format character; null or invalid UTF-8 gives nothing.
TEST(ReplaceControlCharacter, CleansTitlesForAQuotedPJLValue) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Report", "Report"},
      {"say \"hi\"", "say  hi "},
      {"a\\b", "a\\\\b"},
      {"col1\tcol2", "col1 col2"},
      {"first line\nsecond line", "first line"},
      {"carriage\rreturn", "carriage"},
      {"\x1B%-12345X@PJL", ""},
      {"zero\xE2\x80\x8Bwidth", "zero"},  // U+200B is a format character
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"tab\t\"\nrest", "tab  "},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(replaceControlCharacter(in.c_str()), out) << in;
  EXPECT_FALSE(replaceControlCharacter(nullptr));
  EXPECT_FALSE(replaceControlCharacter("bad \xFF"));
}

// Characters with no code page 932 form become "?", while null or a truncated UTF-8 sequence gives
// nothing.
TEST(Utf8ToSjis, ConvertsToCodePage932WithQuestionMarks) {
  EXPECT_EQ(utf8ToSjis("plain ASCII 123"), "plain ASCII 123");
  // 日本 and the full-width tilde, which only code page 932 maps (0x8160).
  EXPECT_EQ(utf8ToSjis("\xE6\x97\xA5\xE6\x9C\xAC"), "\x93\xFA\x96\x7B");
  EXPECT_EQ(utf8ToSjis("\xEF\xBD\x9E"), "\x81\x60");
  // An emoji has no Shift-JIS form.
  EXPECT_EQ(utf8ToSjis("a\xF0\x9F\x98\x80z"), "a?z");
  EXPECT_FALSE(utf8ToSjis(nullptr));
  EXPECT_FALSE(utf8ToSjis("\xC3"));
  // Back to UTF-8 unchanged through resize's Shift-JIS reading.
  const auto sjis = utf8ToSjis("\xE6\x97\xA5\xE6\x9C\xAC abc");
  // Reading the result as Shift-JIS with room to spare returns it unchanged, which shows the
  // conversion produced only complete two-byte characters.
  EXPECT_EQ(resize(sjis->c_str(), 100, false), sjis);
}

}  // namespace
