// Many jobs released at the same moment, all saving: every one keeps a file of its own.
#include "JobFilterFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Enough to share seconds many times over even when sanitizers slow every start.
constexpr int kJobs = 50;

TEST_F(JobFilterRun, JobsSavedInTheSameSecondAllKeepTheirOwnFile) {
  int gate[2];
  ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
  std::vector<std::unique_ptr<TempDir>> folders;
  std::vector<std::unique_ptr<FilterProcess>> jobs;
  for (int i = 0; i < kJobs; ++i) {
    folders.push_back(std::make_unique<TempDir>());
    const FilterInvocation call =
        invocation({"office", std::to_string(i), "alice", "Job-" + std::to_string(i), "1", "QXFileOutput=Save"});
    jobs.push_back(std::make_unique<FilterProcess>(call, folders.back()->path(), gate[0], gate[1]));
  }
  // Every job waits at the gate until it closes, then starts at once.
  close(gate[1]);
  close(gate[0]);
  for (auto& job : jobs) {
    const auto result = job->finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kUel);
  }

  const auto files = savedFiles();
  EXPECT_EQ(files.size(), static_cast<std::size_t>(kJobs));
  const std::regex title("DocumentName=(Job-\\d+)\"");
  std::set<std::string> titles;
  std::map<std::string, int> perSecond;
  for (const auto& file : files) {
    const std::string content = readWholeFile(file);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(content, match, title)) << file;
    EXPECT_TRUE(titles.insert(match[1]).second) << "two files hold " << match[1];
    // Each file holds exactly one whole job.
    EXPECT_TRUE(content.starts_with(kUel) && content.ends_with("@PJL EOJ\n" + kUel)) << file;
    EXPECT_EQ(content.find(kData), content.rfind(kData)) << file;
    ++perSecond[file.filename().string().substr(0, 19)];
  }
  EXPECT_EQ(titles.size(), static_cast<std::size_t>(kJobs));
  int mostInOneSecond = 0;
  for (const auto& [second, count] : perSecond) mostInOneSecond = std::max(mostInOneSecond, count);
  RecordProperty("most_jobs_saved_in_one_second", mostInOneSecond);
}

}  // namespace
