#pragma once
// A fixture that runs the built jobfilter as the scheduler does, in folders of its own.
#include "FilterTestSupport.h"
#include "JobFilterProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline const std::string kUel = "\x1B%-12345X";
// A document as CUPS's PostScript stage hands it on: it ends with "%%EOF".
inline const std::string kData =
    "%!PS-Adobe-3.0\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\nshowpage\n%%EOF\n";

inline std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

class JobFilterRun : public testing::Test {
 protected:
  TempDir work;
  TempDir serverRoot;
  TempDir caches;

  FilterInvocation invocation(std::vector<std::string> args, std::optional<std::string> ppd = fixture("plain.ppd"),
                              const std::string& input = kData) const {
    FilterInvocation call;
    call.args = std::move(args);
    call.ppd = std::move(ppd);
    call.serverRoot = serverRoot.path().string();
    call.cacheDir = caches.path().string();
    call.input = input;
    return call;
  }
  FilterRun run(std::vector<std::string> args, std::optional<std::string> ppd = fixture("plain.ppd"),
                const std::string& input = kData) {
    return runFilterProcess(invocation(std::move(args), std::move(ppd), input), work.path());
  }
  FilterRun runJob(const std::string& options, const std::string& user = "alice",
                   std::optional<std::string> ppd = fixture("plain.ppd"), const std::string& title = "Report") {
    return run({"office", "7", user, title, "1", options}, std::move(ppd));
  }
  // The userauth fixture with alice's stored value replaced by the one a job asked to store.
  std::string ppdStoring(const FilterRun& storingJob, const std::string& name) {
    const std::string& err = storingJob.err;
    EXPECT_TRUE(err.starts_with("PPD:UADataalice=") && err.ends_with("\n")) << err;
    const std::string token = err.substr(err.find('=') + 1, err.size() - err.find('=') - 2);
    std::string ppd = readWholeFile(fixture("userauth.ppd"));
    ppd.replace(ppd.find("carol,pw1,0a0b,1"), 16, token);
    return work.write(name, ppd).string();
  }
  // The saved jobs: every file in the manufacturer's cache folder.
  std::vector<std::filesystem::path> savedFiles() const {
    std::vector<std::filesystem::path> files;
    const auto folder = caches.path() / "Quorin";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
  }
};

