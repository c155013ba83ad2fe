/*
 * Tests resources::Bundle against a throwaway bundle folder. Cases cover reading Info.json, error
 * messages for broken bundles, and resource lookup order by language. Others cover strings-table
 * rules, reporting of bad strings files, the main-bundle fallback of forClass, and languages read
 * from the environment.
 */
#include "bundle/Bundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

class BundleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests from sharing a folder.
    folder_ = fs::temp_directory_path() /
              ("bundle-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".plugin");
    // Clears leftovers from an earlier aborted run.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Resources");
    // "version" is a number, so the test can check that infoValue returns only string values.
    write("Info.json",
          R"({"identifier": "com.example.test", "executable": "test.so", "factory": "TestFactory",
              "developmentRegion": "en", "version": 3})");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const fs::path& relative, const std::string& text) {
    fs::create_directories((folder_ / relative).parent_path());
    std::ofstream(folder_ / relative, std::ios::binary) << text;
  }

  // Uses EXPECT, not ASSERT, so it can return a value; callers assert on the result themselves.
  std::shared_ptr<resources::Bundle> open(std::vector<std::string> languages = {}) {
    std::string error;
    auto bundle = resources::Bundle::open(folder_, &error);
    EXPECT_TRUE(bundle) << error;
    if (bundle) bundle->setPreferredLanguages(std::move(languages));
    return bundle;
  }

  fs::path folder_;
};

TEST_F(BundleFolder, ReadsTheInformationFile) {
  auto bundle = open();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->identifier(), "com.example.test");
  EXPECT_EQ(bundle->factoryName(), "TestFactory");
  EXPECT_EQ(bundle->developmentRegion(), "en");
  EXPECT_EQ(bundle->executablePath().filename(), "test.so");
  EXPECT_FALSE(bundle->infoValue("version"));  // not a string
  EXPECT_FALSE(bundle->infoValue("missing"));
}

TEST_F(BundleFolder, OpenSaysWhyABundleIsBroken) {
  std::string error;
  EXPECT_FALSE(resources::Bundle::open(folder_ / "absent", &error));
  EXPECT_NE(error.find("no bundle folder"), std::string::npos) << error;
  write("Info.json", "{ not json");
  EXPECT_FALSE(resources::Bundle::open(folder_, &error));
  EXPECT_NE(error.find("not a JSON object"), std::string::npos) << error;
  fs::remove(folder_ / "Info.json");
  EXPECT_FALSE(resources::Bundle::open(folder_, &error));
  EXPECT_NE(error.find("no information file"), std::string::npos) << error;
}

// With de_CH then fr preferred, Only comes from de_CH and French from fr. Shadowed comes from
// Resources, since a global file beats any language. With de_AT alone, the lookup falls back to
// de. With ja, only the development region en remains, which has no French.
TEST_F(BundleFolder, FindsResourcesGlobalFirstThenByLanguageThenDevelopmentRegion) {
  write("Resources/en.lproj/Only.txt", "en");
  write("Resources/de.lproj/Only.txt", "de");
  write("Resources/de_CH.lproj/Only.txt", "de_CH");
  write("Resources/fr.lproj/French.txt", "fr");
  write("Resources/en.lproj/Shadowed.txt", "en");
  write("Resources/Shadowed.txt", "global");
  auto bundle = open({"de_CH", "fr"});
  ASSERT_TRUE(bundle);
  auto where = [&](const char* name) {
    auto path = bundle->pathForResource(name, "txt");
    return path ? path->parent_path().filename().string() : std::string("-");
  };
  EXPECT_EQ(where("Only"), "de_CH.lproj");
  EXPECT_EQ(where("French"), "fr.lproj");
  EXPECT_EQ(where("Shadowed"), "Resources");
  EXPECT_EQ(where("only"), "-");  // names match case-sensitively
  bundle->setPreferredLanguages({"de_AT"});
  EXPECT_EQ(where("Only"), "de.lproj");
  bundle->setPreferredLanguages({"ja"});
  EXPECT_EQ(where("Only"), "en.lproj");
  EXPECT_EQ(where("French"), "-");
}

TEST_F(BundleFolder, LocalizedStringsFollowThePlatformsRules) {
  write("Resources/en.lproj/Localizable.strings", "\"PanelName\" = \"Colour\";\n\"Empty\" = \"\";");
  write("Resources/en.lproj/Other.strings", "\"PanelName\" = \"Other\";");
  auto bundle = open();
  ASSERT_TRUE(bundle);
  struct Case {
    std::optional<std::string> key, value, table;
    std::string expected;
  };
  // An empty or absent table means Localizable. An unknown key yields a non-empty value, else the
  // key itself. An unknown table yields the key. A null key yields the value, else an empty
  // string.
  const std::vector<Case> cases{
      {"PanelName", std::nullopt, std::nullopt, "Colour"},
      {"PanelName", std::nullopt, "", "Colour"},
      {"PanelName", std::nullopt, "Localizable", "Colour"},
      {"PanelName", std::nullopt, "Other", "Other"},
      {"Empty", std::nullopt, std::nullopt, ""},
      {"Missing", std::nullopt, std::nullopt, "Missing"},
      {"Missing", "", std::nullopt, "Missing"},
      {"Missing", "Fallback", std::nullopt, "Fallback"},
      {"PanelName", std::nullopt, "NoSuchTable", "PanelName"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
      {std::nullopt, "Value", std::nullopt, "Value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected)
        << c.key.value_or("(null)") << " / " << c.value.value_or("(null)") << " / "
        << c.table.value_or("(null)");
  }
  EXPECT_TRUE(bundle->problems().empty());
}

TEST_F(BundleFolder, AStringsFileWithASyntaxErrorGivesKeysAndIsReported) {
  // The second entry lacks its semicolon. The whole file is then ignored, so even the valid key
  // comes back as itself.
  write("Resources/en.lproj/Localizable.strings", "\"PanelName\" = \"Colour\";\n\"Broken\" = \"x\"\n");
  auto bundle = open();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->localizedStringForKey("PanelName", std::nullopt, std::nullopt), "PanelName");
  ASSERT_EQ(bundle->problems().size(), 1u);
  EXPECT_NE(bundle->problems()[0].find("Localizable.strings:3:"), std::string::npos) << bundle->problems()[0];
}

TEST_F(BundleFolder, ForClassFallsBackToTheMainBundle) {
  // With no bundle registered for the class, forClass returns whatever the main bundle is.
  EXPECT_EQ(resources::Bundle::forClass(typeid(BundleFolder)), resources::Bundle::mainBundle());
  auto bundle = open();
  resources::Bundle::setMainBundle(bundle);
  EXPECT_EQ(resources::Bundle::forClass(typeid(BundleFolder)), bundle);
  // Clears the main bundle again so later tests see the default.
  resources::Bundle::setMainBundle(nullptr);
}

TEST(PreferredLanguages, ComeFromTheEnvironment) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lang;
    std::vector<std::string> expected;
  };
  // LANGUAGE wins as a colon list without C. LC_ALL and LANG lose their codeset and modifier. C,
  // C.UTF-8 and POSIX give no language, and an empty LANGUAGE falls through to the next variable.
  const std::vector<Case> cases{
      {"de_CH:fr:C", nullptr, "en_US.UTF-8", {"de_CH", "fr"}},
      {nullptr, "ja_JP.eucJP@x", "en_US.UTF-8", {"ja_JP"}},
      {nullptr, nullptr, "en_GB.UTF-8", {"en_GB"}},
      {nullptr, nullptr, "C.UTF-8", {}},
      {"", nullptr, "POSIX", {}},
  };
  for (const auto& c : cases) {
    auto set = [](const char* name, const char* value) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    set("LANGUAGE", c.language);
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", nullptr);
    set("LANG", c.lang);
    EXPECT_EQ(resources::languagesFromEnvironment(), c.expected) << (c.language ? c.language : "-");
  }
}

}  // namespace
