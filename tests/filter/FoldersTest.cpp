// The machine-wide folders and the saved-job file.
#include "FilterTestSupport.h"
#include "filter/SavedJobFile.h"
#include "filter/Folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <sstream>

namespace {

// Keeps the set-id and sticky bits as well as the permissions; if stat fails, info stays zeroed
// and 0 is returned.
mode_t permissionsOf(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(Folders, ComeFromTheCupsEnvironmentWithDefaults) {
  {
    // An unset server root and an empty cache folder both fall back to the defaults. This scope
    // ends before the next variables are set, so the restores do not undo them.
    ScopedEnv serverRoot("CUPS_SERVERROOT", std::nullopt);
    ScopedEnv cacheDir("CUPS_CACHEDIR", "");
    EXPECT_EQ(GetLibraryDirPath(), "/etc/cups");
    EXPECT_EQ(getCachesDirectoryPath(), "/var/cache/cups");
  }
  ScopedEnv serverRoot("CUPS_SERVERROOT", "/srv/conf");
  ScopedEnv cacheDir("CUPS_CACHEDIR", "/srv/cache");
  EXPECT_EQ(GetLibraryDirPath(), "/srv/conf");
  EXPECT_EQ(getCachesDirectoryPath(), "/srv/cache");
  // The manufacturer name is also the folder name the saved jobs go under.
  EXPECT_STREQ(getManufacturer(), "Quorin");
}

TEST(OpenCacheFolder, CreatesWith0755AndLeavesExistingThingsAlone) {
  TempDir caches;
  ScopedEnv env("CUPS_CACHEDIR", (caches.path() / "missing-parent/cache").string());
  // With umask 077 a folder created through the mask would be 0700, so 0755 below shows the modes
  // are set whatever the mask; the mask is restored right away.
  const mode_t oldMask = umask(077);
  const OpenedFolder made = openCacheFolder("Quorin");
  umask(oldMask);
  EXPECT_TRUE(made.fd.valid()) << made.problem;
  EXPECT_EQ(made.path, (caches.path() / "missing-parent/cache/Quorin").string());
  for (const char* folder : {"missing-parent", "missing-parent/cache", "missing-parent/cache/Quorin"})
    EXPECT_EQ(permissionsOf(caches.path() / folder), 0755u) << folder;

  // A folder that already exists keeps its 0700: opening it does not change its mode.
  std::filesystem::create_directory(caches.path() / "missing-parent/cache/kept");
  chmod((caches.path() / "missing-parent/cache/kept").c_str(), 0700);
  EXPECT_TRUE(openCacheFolder("kept").fd.valid());
  EXPECT_EQ(permissionsOf(caches.path() / "missing-parent/cache/kept"), 0700u);

  // A plain file in the folder's place gives ENOTDIR and is left as it was.
  caches.write("missing-parent/cache/plain", "x");
  const OpenedFolder plain = openCacheFolder("plain");
  EXPECT_FALSE(plain.fd.valid());
  EXPECT_NE(plain.problem.find(std::strerror(ENOTDIR)), std::string::npos) << plain.problem;
  EXPECT_TRUE(std::filesystem::is_regular_file(caches.path() / "missing-parent/cache/plain"));
}

// Any member of group lp can write in the cache folder: a link or a folder of theirs in
// place of the manufacturer's folder would receive the saved jobs.
TEST(OpenCacheFolder, RefusesALinkOrAFolderOfAnotherUser) {
  TempDir caches;
  ScopedEnv env("CUPS_CACHEDIR", caches.path().string());
  std::filesystem::create_directory(caches.path() / "elsewhere");
  // The link points at a real folder and is still refused.
  std::filesystem::create_directory_symlink(caches.path() / "elsewhere", caches.path() / "Quorin");
  const OpenedFolder linked = openCacheFolder("Quorin");
  EXPECT_FALSE(linked.fd.valid());
  EXPECT_EQ(linked.problem, "the folder is a symbolic link");

  // The symbolic-link check above runs without root; only the ownership check below needs it.
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  std::filesystem::create_directory(caches.path() / "Foreign");
  // Gives the folder to a user and group other than root's, the test's own.
  ASSERT_EQ(chown((caches.path() / "Foreign").c_str(), 65534, 65534), 0);
  const OpenedFolder foreign = openCacheFolder("Foreign");
  EXPECT_FALSE(foreign.fd.valid());
  EXPECT_EQ(foreign.problem, "the folder belongs to another user");
}

TEST(OpenCacheFolder, RelativeCacheFolderIsCreatedFromTheWorkingFolder) {
  TempDir work;
  const auto previous = std::filesystem::current_path();
  // A relative CUPS_CACHEDIR is resolved from here; the working folder is restored before work is
  // removed, and the expectation above does not abort the test, so the restore always runs.
  std::filesystem::current_path(work.path());
  ScopedEnv env("CUPS_CACHEDIR", "cache/jobs");
  EXPECT_TRUE(openCacheFolder("Quorin").fd.valid());
  std::filesystem::current_path(previous);
  EXPECT_EQ(permissionsOf(work.path() / "cache"), 0755u);
  EXPECT_TRUE(std::filesystem::is_directory(work.path() / "cache/jobs/Quorin"));
}

TEST(GetFileName, TimestampPattern) {
  // Date and time with dots in place of colons.
  EXPECT_TRUE(std::regex_match(getFileName(), std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)")));
}

TEST(SavedJobFile, NumbersNamesThatAreTakenAndNeverOverwrites) {
  TempDir caches;
  ScopedEnv env("CUPS_CACHEDIR", caches.path().string());
  // Pre-create the names of this second and the next so the numbering is exercised
  // whatever second the test runs in.
  const std::string name = getFileName();
  // The base name and " - 1" are taken, so a save within this same second must get " - 2".
  caches.write("Quorin/" + name + ".ps", "first");
  caches.write("Quorin/" + name + " - 1.ps", "second");
  std::ostringstream status;
  const mode_t oldMask = umask(077);
  auto saved = openSavedJobFile(status);
  umask(oldMask);
  ASSERT_TRUE(saved);
  // If the second changed after getFileName, the saved name belongs to the new, free second, and
  // the numbering is not checked.
  if (saved->path.find(name) != std::string::npos) {
    EXPECT_EQ(saved->path, (caches.path() / "Quorin" / (name + " - 2.ps")).string());
  }
  // Readable by all from the start, whatever the umask.
  EXPECT_EQ(permissionsOf(saved->path), 0644u);
  // Closing reports nothing to the status stream, and the file already there keeps its content.
  std::fputs("job", saved->stream);
  EXPECT_TRUE(closeSavedJobFile(*saved, status));
  EXPECT_EQ(status.str(), "");
  std::ifstream first(caches.path() / "Quorin" / (name + ".ps"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "first");
}

TEST(SavedJobFile, FailureIsReportedAsAnError) {
  TempDir caches;
  // A file named after the manufacturer stands where the folder goes.
  caches.write("Quorin", "a file where the folder should be");
  ScopedEnv env("CUPS_CACHEDIR", caches.path().string());
  std::ostringstream status;
  EXPECT_FALSE(openSavedJobFile(status));
  const std::string message = status.str();
  // rfind from position 0 returns 0 only when the message starts with this text.
  EXPECT_EQ(message.rfind("ERROR: Unable to save the job to", 0), 0u);
  EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
}

}  // namespace
