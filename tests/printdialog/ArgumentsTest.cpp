#include <gtest/gtest.h>

#include "Arguments.h"

namespace printdialog {
namespace {

struct ArgumentsCase {
  std::vector<std::string> args;
  std::string error;  // empty: parsed
};

TEST(Arguments, AcceptsEachFormAndNamesWhatIsWrong) {
  const std::vector<ArgumentsCase> cases = {
      {{"--ppd", "a.ppd"}, ""},
      {{"--ppd=a.ppd", "--plugin=p.plugin", "--lang=ja", "--script=s"}, ""},
      {{"--ppd", "a.ppd", "-o", "A=1 B=2", "-oC=3", "-o=D=4"}, ""},
      {{}, "--ppd FILE is required"},
      {{"--ppd"}, "--ppd needs a value"},
      {{"--ppd="}, "--ppd needs a non-empty value"},
      {{"--ppd", "a", "--ppd", "b"}, "--ppd is given twice"},
      {{"--ppd", "a", "--lang", "en", "--lang", "ja"}, "--lang is given twice"},
      {{"--ppd", "a", "-o"}, "-o needs a value"},
      {{"--ppd", "a", "--ppdx"}, "unknown argument \"--ppdx\""},
      {{"--ppd", "a", "extra.ppd"}, "unknown argument \"extra.ppd\""},
  };
  for (const ArgumentsCase& c : cases) {
    const ParsedArguments parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.arguments.has_value(), c.error.empty()) << testing::PrintToString(c.args);
    EXPECT_FALSE(parsed.help);
  }
}

TEST(Arguments, KeepsValuesAndOptionOrder) {
  const ParsedArguments parsed =
      parseArguments({"-o", "A=1 B=2", "--ppd", "x.ppd", "-oC=3", "--no-negotiation", "--lang",
                      "ja", "--plugin", "p.plugin", "--script", "s.script"});
  ASSERT_TRUE(parsed.arguments) << parsed.error;
  const Arguments& args = *parsed.arguments;
  EXPECT_EQ(args.ppd, "x.ppd");
  EXPECT_EQ(args.plugin, std::filesystem::path("p.plugin"));
  EXPECT_EQ(args.jobOptions, (std::vector<std::string>{"A=1 B=2", "C=3"}));
  EXPECT_EQ(args.language, "ja");
  EXPECT_FALSE(args.negotiate);
  EXPECT_EQ(args.script, std::filesystem::path("s.script"));

  const ParsedArguments plain = parseArguments({"--ppd", "x.ppd"});
  ASSERT_TRUE(plain.arguments);
  EXPECT_TRUE(plain.arguments->negotiate);
  EXPECT_FALSE(plain.arguments->plugin);
  EXPECT_FALSE(plain.arguments->script);
}

TEST(Arguments, HelpStopsTheParsing) {
  EXPECT_TRUE(parseArguments({"--help"}).help);
  EXPECT_TRUE(parseArguments({"--ppd", "a", "-h", "--bogus"}).help);
  const ParsedArguments wrongFirst = parseArguments({"--bogus", "--help"});
  EXPECT_FALSE(wrongFirst.help);
  EXPECT_EQ(wrongFirst.error, "unknown argument \"--bogus\"");
}

}  // namespace
}  // namespace printdialog
