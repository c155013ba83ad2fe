/*
 * Checks that dialogLanguage reduces locale-style names to ja or en and gives no value for any
 * other language or malformed name.
 */
#include <gtest/gtest.h>

#include "host/CommandLine.h"

namespace host {
namespace {

TEST(CommandLine, TheLanguagesAPersonNamesForTheTwoThePanelSpeaks) {
  const struct {
    const char* given;
    std::optional<std::string> language;
  } cases[] = {
      {"ja", "ja"},          {"ja_JP", "ja"},         {"ja-JP", "ja"},       {"ja_JP.UTF-8", "ja"},
      {"JA_jp.utf8", "ja"},  {"en", "en"},            {"en_US", "en"},       {"en_GB.UTF-8", "en"},
      {"en_US@euro", "en"},  {"xx", std::nullopt},    {"de_DE", std::nullopt}, {"", std::nullopt},
      {"C", std::nullopt},   {"jap", std::nullopt},   {"ja_JPN", std::nullopt}, {"ja_", std::nullopt},
  };
  // The cases expect the language part to match ignoring case, and a territory, when present, to
  // be exactly two letters.
  for (const auto& c : cases) EXPECT_EQ(dialogLanguage(c.given), c.language) << c.given;
}

}  // namespace
}  // namespace host
