// The holder of option arrays that libcups allocates.
#include "common/CupsOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks the name up in the holder's count and list with cupsGetOption and turns a null result into
// "(absent)", so tests compare strings instead of pointers.
std::string valueOf(const CupsOptions& options, const char* name) {
  const char* value = cupsGetOption(name, options.count, options.list);
  return value != nullptr ? value : "(absent)";
}

TEST(CupsOptions, ParsesQuotedValuesAndLaterTextsReplaceEarlierValues) {
  CupsOptions options("a=1 b='two words' flag");
  EXPECT_EQ(options.count, 3);
  EXPECT_EQ(valueOf(options, "b"), "two words");
  // A bare word with no '=' is stored with the value "true".
  EXPECT_EQ(valueOf(options, "flag"), "true");
  options.add("a=3 c=4");
  // Four, not five: the second text replaces a's value and adds only c.
  EXPECT_EQ(options.count, 4);
  EXPECT_EQ(valueOf(options, "a"), "3");
  EXPECT_EQ(valueOf(options, "c"), "4");
}

TEST(CupsOptions, NoTextGivesNoOptions) {
  const CupsOptions empty("");
  EXPECT_EQ(empty.count, 0);
  CupsOptions none;
  // A null text is accepted and adds nothing.
  none.add(nullptr);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(valueOf(none, "a"), "(absent)");
}

}  // namespace
