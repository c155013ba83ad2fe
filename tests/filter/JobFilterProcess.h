#pragma once
// Starts the built jobfilter the way the CUPS scheduler does: argv, the PPD variable,
// the CUPS folders, the job on standard input or as a file, and collects what it wrote.

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct FilterRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when it did not exit normally
};

struct FilterInvocation {
  std::vector<std::string> args;  // argv[0] (queue) .. argv[5] or argv[6]
  std::optional<std::string> ppd;
  std::string serverRoot;
  std::string cacheDir;
  std::string input;                   // standard input
  std::string stdoutPath;              // write standard output here instead of capturing it
};

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline FilterRun runFilterProcess(const FilterInvocation& call, const std::filesystem::path& workDir) {
  const auto inPath = workDir / "stdin";
  const auto outPath = call.stdoutPath.empty() ? workDir / "stdout" : std::filesystem::path(call.stdoutPath);
  const auto errPath = workDir / "stderr";
  std::ofstream(inPath, std::ios::binary) << call.input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> env = {"CUPS_SERVERROOT=" + call.serverRoot, "CUPS_CACHEDIR=" + call.cacheDir,
                                   "TZ=UTC"};
  if (call.ppd) env.push_back("PPD=" + *call.ppd);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("ASAN_") || entry.starts_with("UBSAN_") || entry.starts_with("LSAN_"))
      env.push_back(entry);
  }
  std::vector<char*> argv;
  for (const auto& a : call.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  FilterRun run;
  pid_t pid = -1;
  if (posix_spawn(&pid, JOBFILTER_PATH, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (call.stdoutPath.empty()) run.out = readWholeFile(outPath);
  run.err = readWholeFile(errPath);
  return run;
}
