// The loader against real bundles: the test plug-in, one without its entry
// point, and broken bundles made on the spot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "bundle/Bundle.h"
#include "printext/PluginLoader.h"

namespace {

namespace fs = std::filesystem;

// A good load gives a plugin and an empty error. The layout resource must be found in the bundle,
// or the panel could not build its view.
TEST(PluginLoader, LoadsTheTestPluginAndItsFactory) {
  auto result = printext::loadPlugin(TEST_PLUGIN_DIR);
  ASSERT_TRUE(result.plugin) << result.error;
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(result.plugin->bundle().identifier(), "com.example.print.pde.TestPanel");
  EXPECT_EQ(result.plugin->bundle().factoryName(), "TestPanelFactory");
  EXPECT_TRUE(result.plugin->bundle().pathForResource("TestPanel", "layout.json"));
}

// Each test gets its own folder in the temp directory, named after the process id and the test, so
// concurrent runs do not collide. SetUp removes anything left behind before creating it.
class BrokenBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("broken-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                           ".plugin");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void info(const std::string& json) { std::ofstream(folder_ / "Info.json") << json; }
  // Every broken bundle must give no plugin; the error text is returned so it can be matched.
  std::string loadError() {
    auto result = printext::loadPlugin(folder_);
    EXPECT_FALSE(result.plugin);
    return result.error;
  }

  fs::path folder_;
};

TEST_F(BrokenBundle, EachMissingOrBrokenPartHasItsOwnMessage) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  };
  // Each case builds exactly one broken state, and its expected text must appear somewhere in the
  // loader's message.
  const std::vector<Case> cases{
      {"no information file", [] {}, "no information file"},
      {"information file not JSON", [&] { info("factory = X"); }, "is not a JSON object"},
      {"no executable named", [&] { info(R"({"factory": "F"})"); }, "Info.json names no \"executable\""},
      {"no factory named", [&] { info(R"({"executable": "x.so"})"); }, "Info.json names no \"factory\""},
      {"library missing", [&] { info(R"({"executable": "x.so", "factory": "F"})"); }, "its library x.so is missing"},
      {"library not a library",
       [&] {
         info(R"({"executable": "x.so", "factory": "F"})");
         std::ofstream(folder_ / "x.so") << "not an ELF file";
       },
       "its library cannot be loaded"},
      {"factory the library does not make",
       [&] {
         info(R"({"executable": "testpanel.so", "factory": "OtherFactory"})");
         // Links the real test library, so the load gets as far as asking the entry point for a
         // factory name the library does not provide.
         fs::create_symlink(fs::path(TEST_PLUGIN_DIR) / "testpanel.so", folder_ / "testpanel.so");
       },
       "its entry point gives no factory \"OtherFactory\" for interface version 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is rebuilt for each case so no file from one case leaks into the next.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    c.make();
    std::string error = loadError();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Every message must also contain the bundle folder's path.
    EXPECT_NE(error.find(folder_.string()), std::string::npos) << error;
  }
  // A path where no folder exists gets its own message.
  EXPECT_NE(printext::loadPlugin(folder_ / "absent").error.find("no bundle folder"), std::string::npos);
}

// This library contains a factory class but no entry point, and the message must name the missing
// symbol.
TEST(PluginLoader, RefusesALibraryWithoutTheEntryPoint) {
  auto result = printext::loadPlugin(NO_ENTRY_PLUGIN_DIR);
  EXPECT_FALSE(result.plugin);
  EXPECT_NE(result.error.find("its library has no entry point printext_plugin_factory"), std::string::npos)
      << result.error;
}

}  // namespace
