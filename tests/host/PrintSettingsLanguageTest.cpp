// The example PPD's option and choice texts in the language asked for, read
// with real libcups.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/PrintSettings.h"

namespace host {
namespace {

struct Texts {
  std::string option;
  std::string choice;
};

Texts textsOf(const PrintSettings& settings, const char* option, const char* choice) {
  ppd_option_t* found = ppdFindOption(settings.ppd(), option);
  if (found == nullptr) return {};
  ppd_choice_t* text = ppdFindChoice(found, choice);
  return {found->text, text ? text->text : ""};
}

TEST(PrintSettingsLanguage, TextsComeInTheLanguageTheExamplePpdTranslates) {
  // libcups has settled this thread's language before the PPD is read, as a
  // program that asked the scheduler for the queue first has.
  ASSERT_NE(cupsLangDefault(), nullptr);
  ::setenv("LC_ALL", "C", 1);

  struct Case {
    const char* language;
    std::string optionText, choiceText, pageSizeText;
  };
  const std::vector<Case> cases = {
      {"ja", "カラーモード", "オフィスカラー", "用紙サイズ"},
      {"ja_JP", "カラーモード", "オフィスカラー", "用紙サイズ"},
      {"ja-JP", "カラーモード", "オフィスカラー", "用紙サイズ"},
      {"en", "Color Mode", "Office Color", "Media Size"},
      {"de", "Color Mode", "Office Color", "Media Size"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto settings = PrintSettings::openLocalized(EXAMPLE_PPD, c.language, &error);
    ASSERT_TRUE(settings) << c.language << ": " << error;
    const Texts control = textsOf(*settings, "QXControl", "Office");
    EXPECT_EQ(control.option, c.optionText) << c.language;
    EXPECT_EQ(control.choice, c.choiceText) << c.language;
    EXPECT_EQ(textsOf(*settings, "PageSize", "A4").option, c.pageSizeText) << c.language;
    // Marks are the PPD's defaults, whatever the language.
    EXPECT_EQ(settings->markedChoice("QXControl"), "Auto") << c.language;
    EXPECT_STREQ(std::getenv("LC_ALL"), "C") << "the environment is put back";
  }
}

TEST(PrintSettingsLanguage, AnUnreadablePpdSaysWhyInAnyLanguage) {
  std::string error;
  EXPECT_FALSE(PrintSettings::openLocalized("/nonexistent/printer.ppd", "ja", &error));
  EXPECT_NE(error.find("cannot open PPD /nonexistent/printer.ppd"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
