// Job-accounting identity from the prefs file, and the obfuscated ID.
#include "FilterTestSupport.h"
#include "filter/QXUAfilterPSA.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PrefsCase {
  std::string name;
  std::string prefs;
  std::string user;
  bool found;
  std::string accountId;
  std::string userId;
};

// Rows run in order, each against a fresh prefs file; the two fallback rows show that an empty
// account becomes "0" and a missing or oversized user ID becomes the login name.
TEST(GetJAinformation, FindsTheFirstEntryOfTheUser) {
  const std::string longId(300, 'i');
  const std::vector<PrefsCase> cases = {
      {"lf", "other,1,x\njdoe,42,JD\n", "jdoe", true, "42", "JD"},
      {"crlf", "jdoe,42,JD\r\nx,1,2\r\n", "jdoe", true, "42", "JD"},
      {"no line end", "x,1,2\njdoe,42,JD", "jdoe", true, "42", "JD"},
      {"empty account", "jdoe,,JD\n", "jdoe", true, "0", "JD"},
      {"key and account only", "jdoe,42\n", "jdoe", true, "42", "jdoe"},
      {"commas in user id", "jdoe,42,a,b,c\n", "jdoe", true, "42", "a,b,c"},
      {"longer key", "jdoex,1,2\n", "jdoe", false, "", ""},
      {"other case", "JDOE,1,2\n", "jdoe", false, "", ""},
      {"leading blank", " jdoe,1,2\n", "jdoe", false, "", ""},
      {"first of two", "jdoe,1,A\njdoe,2,B\n", "jdoe", true, "1", "A"},
      {"bare name last line", "x,1,2\njdoe", "jdoe", true, "0", "jdoe"},
      {"bare name with line end", "jdoe\n", "jdoe", false, "", ""},
      {"missing", "x,1,2\n", "jdoe", false, "", ""},
      // A user ID that does not fit its buffer falls back to the login name.
      {"over-long user id", "jdoe,42," + longId + "\n", "jdoe", true, "42", "jdoe"},
      // Lines of any length are read whole: the tail of a long line is no entry.
      {"tail of a long line", "x,1," + std::string(300, 'y') + "jdoe,9,EVIL\n", "jdoe", false, "", ""},
  };
  // Each row gets its own server root, and CUPS_SERVERROOT points the lookup at it, so one row's
  // prefs file never reaches the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    root.write("Preferences/Quorin/QXJA.prefs", c.prefs);
    ScopedEnv env("CUPS_SERVERROOT", root.path().string());
    char account[256];
    char id[256];
    // Both buffers are 256 bytes, so the 300-character user ID of the over-long row cannot fit,
    // and that row falls back to the login name.
    EXPECT_EQ(getJAinformation(account, id, c.user.c_str(), sizeof account, sizeof id), c.found);
    EXPECT_EQ(std::string(account), c.accountId);
    EXPECT_EQ(std::string(id), c.userId);
  }
}

TEST(GetJAinformation, RefusesMissingArgumentsAndFiles) {
  TempDir root;
  ScopedEnv env("CUPS_SERVERROOT", root.path().string());
  // Both buffers start as "keep" so that a refused call can be seen to leave them untouched.
  char account[8] = "keep";
  char id[8] = "keep";
  EXPECT_FALSE(getJAinformation(account, id, "", sizeof account, sizeof id));
  EXPECT_STREQ(account, "keep");
  EXPECT_FALSE(getJAinformation(nullptr, id, "jdoe", 8, sizeof id));
  EXPECT_FALSE(getJAinformation(account, id, nullptr, sizeof account, sizeof id));
  // Buffers of no bytes are refused, even when the user has an entry.
  root.write("Preferences/Quorin/QXJA.prefs", "jdoe,42,JD\n");
  EXPECT_FALSE(getJAinformation(account, id, "jdoe", sizeof account, 0));
  EXPECT_FALSE(getJAinformation(account, id, "jdoe", 0, sizeof id));
  EXPECT_STREQ(account, "keep");
  // With the file gone, the lookup fails after passing the argument checks.
  std::filesystem::remove(root.path() / "Preferences/Quorin/QXJA.prefs");
  EXPECT_FALSE(getJAinformation(account, id, "jdoe", sizeof account, sizeof id));
  // Unlike the argument refusals above, a lookup that finds no prefs file still clears the account
  // buffer.
  EXPECT_STREQ(account, "");
}

TEST(ObfuscateStrType2, RotatesOneToFourAndMasks) {
  char out[256];
  // 'A' = 0x41 rotated right by 1, 2, 3, 4 gives A0, 50, 28, 14; XOR A7.
  obfuscateStrType2("AAAAA", out, sizeof out);
  // The rotation restarts after four bytes, so the fifth 'A' repeats the first: 0xA0 ^ 0xA7 =
  // 0x07, and the output pairs are 07 f7 8f b3 07.
  EXPECT_STREQ(out, "07f78fb307");
  obfuscateStrType2("1234", out, sizeof out);
  EXPECT_STREQ(out, "3f2bc1e4");
  obfuscateStrType2("", out, sizeof out);
  EXPECT_STREQ(out, "");
  obfuscateStrType2(nullptr, out, sizeof out);
  EXPECT_STREQ(out, "");
  const std::string source(200, 'A');
  obfuscateStrType2(source.c_str(), out, sizeof out);
  // Two hundred bytes would need 400 hex digits; a 256-byte buffer leaves 255 places before the
  // terminator, and only whole pairs are written, so 127 pairs give 254 characters.
  EXPECT_EQ(std::string(out).size(), 254u);
  char small[6];
  obfuscateStrType2("AAAAA", small, sizeof small);
  // Six bytes leave five places, which is room for two whole pairs and the terminator.
  EXPECT_STREQ(small, "07f7");
  // A null output buffer must return without writing, whatever size is passed.
  obfuscateStrType2("A", nullptr, 10);
}

}  // namespace
