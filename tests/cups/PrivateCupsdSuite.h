#pragma once
// A test suite sharing one private cupsd: started once before the suite's first test,
// stopped after its last. Without root every test of the suite is skipped; a scheduler
// that did not start fails each test with the reason. Suite is the deriving fixture, so
// each suite has a scheduler of its own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PrivateCupsd.h"

// libcups reads HOME once, at its first call in the process: every suite of the process
// that wants a private home gets this one folder, removed when the process ends.
class PrivateHome {
 public:
  static const std::string& path() {
    static const PrivateHome home;
    return home.path_;
  }
  ~PrivateHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  PrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  std::string path_;
};

template <class Suite>
class PrivateCupsdSuite : public ::testing::Test {
 protected:
  enum class Home { Kept, Private };

  // Called from the suite's SetUpTestSuite; false when there is no scheduler to use.
  // With Home::Private, HOME is an empty folder for the suite: the saved options
  // (lpoptions) of the test's user live there, also root's.
  static bool startScheduler(const std::string& filterBinary, Home home = Home::Kept) {
    if (::geteuid() != 0) {
      skipReason = "a private cupsd runs its filters as lp and needs root";
      return false;
    }
    if (home == Home::Private) {
      homeDir = PrivateHome::path();
      if (homeDir.empty()) {
        startError = "cannot make a temporary folder";
        return false;
      }
      ::setenv("HOME", homeDir.c_str(), 1);
    }
    server = PrivateCupsd::start(filterBinary, startError);
    return server != nullptr;
  }

  static void TearDownTestSuite() {
    server.reset();
    std::error_code ignored;
    if (!homeDir.empty())
      for (const auto& entry : std::filesystem::directory_iterator(homeDir, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
  }

  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    ASSERT_TRUE(server) << startError;
  }

  // A queue name no test of the suite has used yet.
  static std::string unusedQueueName() { return "qx" + std::to_string(++queues); }

  // A new queue made from the PPD.
  static std::string newQueue(const std::string& ppdSource) {
    const std::string queue = unusedQueueName();
    const auto failure = server->addQueue(queue, ppdSource);
    EXPECT_EQ(failure, std::nullopt) << failure.value_or("");
    return queue;
  }

  // Runs lpoptions with the arguments as the test's user; its output.
  static std::string lpoptions(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "lpoptions");
    const CommandResult result = run(arguments);
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  }

  static inline std::unique_ptr<PrivateCupsd> server;
  static inline std::string homeDir;

 private:
  static inline std::string skipReason;
  static inline std::string startError;
  static inline int queues = 0;
};
