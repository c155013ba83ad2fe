/*
 * Checks how parseArguments turns a command line into Arguments or into a stop. A good line gives
 * `parsed.arguments` and leaves the stop unused. A bad line or a help request gives no arguments,
 * only a stop with an exit status and the text meant for stdout (`out`) or stderr (`err`). The
 * tests pin down the option spellings the parser takes, the defaults it fills in and the wording
 * of each error.
 */
#include <gtest/gtest.h>

#include "printdialog/Arguments.h"

namespace printdialog {
namespace {

// One call covers the accepted spellings. `-o` is taken as a separate word, attached (`-oC=3`) or
// with `=` (`-o=D=4`), and the values keep command-line order. A value with a blank, "A=1 B=2",
// stays one entry. The locale "ja_JP.UTF-8" is cut down to "ja", and `--plugin=` is the attached
// form.
TEST(Arguments, KeepsValuesAndOptionOrderInEachForm) {
  const ParsedArguments parsed =
      parseArguments({"-o", "A=1 B=2", "--ppd", "x.ppd", "-oC=3", "-o=D=4", "--no-negotiation",
                      "--lang", "ja_JP.UTF-8", "--plugin=p.plugin", "--script", "s.script"});
  ASSERT_TRUE(parsed.arguments) << parsed.stop.err;
  const Arguments& args = *parsed.arguments;
  EXPECT_EQ(args.ppd, "x.ppd");
  EXPECT_EQ(args.dialog.plugin, std::filesystem::path("p.plugin"));
  EXPECT_EQ(args.dialog.jobOptions, (std::vector<std::string>{"A=1 B=2", "C=3", "D=4"}));
  EXPECT_EQ(args.dialog.language, "ja");
  EXPECT_FALSE(args.negotiate);
  EXPECT_EQ(args.script, std::filesystem::path("s.script"));

  // With only --ppd given, negotiation defaults to on and the plugin, language and script stay
  // empty.
  const ParsedArguments plain = parseArguments({"--ppd", "x.ppd"});
  ASSERT_TRUE(plain.arguments);
  EXPECT_TRUE(plain.arguments->negotiate);
  EXPECT_FALSE(plain.arguments->dialog.plugin);
  EXPECT_FALSE(plain.arguments->dialog.language);
  EXPECT_FALSE(plain.arguments->script);
}

// Every bad line must fail the same way: status 2, no arguments, nothing on stdout, and an error
// that starts with the program prefix and contains `said`. The cases cover a missing --ppd, a flag
// without its value, a repeated --ppd, an unsupported language (quoted whole), an unknown flag and
// a stray positional word.
TEST(Arguments, NamesWhatIsWrongWithStatus2) {
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{}, "--ppd is required"},
      {{"--ppd"}, "--ppd"},
      {{"--ppd", "a", "--ppd", "b"}, "--ppd"},
      {{"--ppd", "a", "--lang", "xx"}, "--lang: the panel speaks en or ja, not \"xx\""},
      {{"--ppd", "a", "--lang", "de_DE.UTF-8"}, "not \"de_DE.UTF-8\""},
      {{"--ppd", "a", "-o"}, "-o"},
      {{"--ppd", "a", "--ppdx"}, "--ppdx"},
      {{"--ppd", "a", "extra.ppd"}, "extra.ppd"},
  };
  for (const auto& c : cases) {
    const ParsedArguments parsed = parseArguments(c.args);
    EXPECT_FALSE(parsed.arguments) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.stop.status, 2) << testing::PrintToString(c.args);
    EXPECT_TRUE(parsed.stop.err.starts_with("printdialog: ")) << parsed.stop.err;
    EXPECT_NE(parsed.stop.err.find(c.said), std::string::npos) << parsed.stop.err;
    EXPECT_TRUE(parsed.stop.out.empty());
  }
}

// A help flag wins even after valid arguments, as with "-h" after "--ppd a". It gives status 0 and
// usage text on stdout that mentions --no-negotiation and the -o form.
TEST(Arguments, HelpStopsTheParsingWithStatus0) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--ppd", "a", "-h"}}) {
    const ParsedArguments parsed = parseArguments(args);
    EXPECT_FALSE(parsed.arguments);
    EXPECT_EQ(parsed.stop.status, 0);
    EXPECT_NE(parsed.stop.out.find("--no-negotiation"), std::string::npos);
    EXPECT_NE(parsed.stop.out.find("-o name=value"), std::string::npos);
  }
}

}  // namespace
}  // namespace printdialog
