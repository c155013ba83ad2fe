// The built jobfilter on a broken machine: each fault must end in a failing status (or a
// clear warning), an "ERROR:" line that names the cause, and nothing misleading on disk.
#include "JobFilterFixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// What reaches the printer side.
enum class Sent { Nothing, ClosingUelOnly, NotCaptured };

// One fault row: how the invocation is bent, then the expected exit status, the whole standard
// error, what reached the printer side, and how many files remain in the saved-jobs subfolder.
struct Fault {
  std::string fault;
  std::string options;
  // The row's own work and cache folders are passed in, so a row can point standard input at a
  // folder or plant a link or a foreign owner in the cache.
  std::function<void(FilterInvocation&, const TempDir& work, const TempDir& caches)> arrange;
  int status;
  std::string statusLines;  // the whole of standard error, as a regular expression
  Sent sent;
  std::size_t savedJobsLeft;
  // Set only where the filter reads from a file; with piped input FilterProcess closes its own
  // read end, so inputOffset cannot show how far the filter read.
  bool copyStops = false;  // the only target failed: the rest of the large job is never read
};

// A prepared document, ended as CUPS's PostScript stage ends it.
const std::string kLargeJob = std::string((4 << 20) - 7, 'x') + "\n%%EOF\n";
// The saved file's name changes with each run, so only its shape is matched: a quoted path with no
// quote or line break inside, ending in ".ps".
const std::string kSavePath = "\"[^\"\n]+\\.ps\"";

// The empty subclass only gives these tests their own suite name while reusing the work,
// server-root and cache folders and helpers of JobFilterRun.
class JobFilterFaults : public JobFilterRun {};

TEST_F(JobFilterFaults, EachFaultFailsClearlyAndLeavesNothingMisleading) {
  const std::vector<Fault> faults = {
      {"print file is a folder", "",
       [](FilterInvocation& call, const TempDir& w, const TempDir&) { call.args.push_back(w.path().string()); }, 1,
       "ERROR: Unable to read the job from \"[^\"]+\": Is a directory\n", Sent::Nothing, 0},
      {"print file is a folder, job saved", "QXFileOutput=Save",
       [](FilterInvocation& call, const TempDir& w, const TempDir&) { call.args.push_back(w.path().string()); }, 1,
       "ERROR: Unable to save the job to " + kSavePath +
           ": the job could not be read; the partial file was removed\n"
           "ERROR: Unable to read the job from \"[^\"]+\": Is a directory\n",
       Sent::Nothing, 0},
      {"standard input is a folder", "",
       [](FilterInvocation& call, const TempDir& w, const TempDir&) {
         call.inputPath = w.path().string();
         // With O_DIRECTORY the folder itself becomes descriptor 0, so the open succeeds and the
         // filter's first read fails with "Is a directory".
         call.inputFlags = O_RDONLY | O_DIRECTORY;
       },
       1, "ERROR: Unable to read the job from standard input: Is a directory\n", Sent::Nothing, 0},
      {"standard input open only for writing", "",
       [](FilterInvocation& call, const TempDir& w, const TempDir&) {
         call.inputPath = w.write("write-only", "").string();
         // A descriptor opened write-only is readable by nobody, so the filter's read returns
         // EBADF, reported as "Bad file descriptor".
         call.inputFlags = O_WRONLY;
       },
       1, "ERROR: Unable to read the job from standard input: Bad file descriptor\n", Sent::Nothing, 0},
      {"standard input closed", "",
       [](FilterInvocation& call, const TempDir&, const TempDir&) { call.closedStreams = {STDIN_FILENO}; }, 1,
       "ERROR: Unable to read the job from standard input: Bad file descriptor\n", Sent::Nothing, 0},
      {"standard output closed", "",
       [](FilterInvocation& call, const TempDir&, const TempDir&) { call.closedStreams = {STDOUT_FILENO}; }, 1,
       "ERROR: Unable to write the job to the printer: Bad file descriptor; stopping copy\n", Sent::NotCaptured, 0},
      {"printer side full", "",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         // kLargeJob is (4 << 20) - 7 bytes of 'x' plus the 7 bytes of "\n%%EOF\n", 4194304 bytes
         // in all, so the failure comes while much of the job is still unread.
         call.input = kLargeJob;
         // /dev/full accepts the open but fails every write with ENOSPC, which the expected line
         // reports as "No space left on device".
         call.stdoutPath = "/dev/full";
       },
       1, "ERROR: Unable to write the job to the printer: No space left on device; stopping copy\n",
       Sent::NotCaptured, 0, true},
      {"printer side gone", "",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         // FilterProcess closes the pipe's read end before the filter starts, so its writes fail
         // with EPIPE.
         call.stdoutBrokenPipe = true;
       },
       1, "ERROR: Unable to write the job to the printer: Broken pipe; stopping copy\n", Sent::NotCaptured, 0,
       true},
      {"printer side gone, job through a pipe", "",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         // No copyStops here: the offset of a pipe cannot be measured.
         call.inputThroughPipe = true;
         call.stdoutBrokenPipe = true;
       },
       1, "ERROR: Unable to write the job to the printer: Broken pipe; stopping copy\n", Sent::NotCaptured, 0},
      // The saved copy is a target of its own and is finished whole.
      {"printer side gone, job printed and saved", "QXFileOutput=PrintSave",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         // Printing and saving are separate targets: the broken printer side fails the job with
         // status 1, yet the saved copy is completed and stays, which is the 1 at the end of the
         // row.
         call.stdoutBrokenPipe = true;
       },
       1, "ERROR: Unable to write the job to the printer: Broken pipe\n", Sent::NotCaptured, 1},
      {"disk full while saving", "QXFileOutput=Save",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         // 256 << 10 is 262144 bytes, a sixteenth of the job, so the save fails with EFBIG; the
         // child ignores SIGXFSZ, so the write returns an error rather than killing the filter.
         call.fileSizeLimit = 256 << 10;
       },
       1, "ERROR: Unable to save the job to " + kSavePath + ": File too large; the partial file was removed\n",
       Sent::ClosingUelOnly, 0, true},
      {"disk full while printing and saving", "QXFileOutput=PrintSave",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         call.fileSizeLimit = 256 << 10;
         // With /dev/null the printer still takes the whole job, so the failed saved copy is
         // reported but the status stays 0.
         call.stdoutPath = "/dev/null";
       },
       0, "ERROR: Unable to save the job to " + kSavePath + ": File too large; the partial file was removed\n",
       Sent::NotCaptured, 0},
      {"disk full while printing and saving, between pipes", "QXFileOutput=PrintSave",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         call.inputThroughPipe = true;
         // Pipes on both sides run the same case through the shape the scheduler uses between
         // filters.
         call.stdoutThroughPipe = true;
         call.fileSizeLimit = 256 << 10;
       },
       0, "ERROR: Unable to save the job to " + kSavePath + ": File too large; the partial file was removed\n",
       Sent::NotCaptured, 0},
      {"printer side gone, job printed and saved between pipes", "QXFileOutput=PrintSave",
       [](FilterInvocation& call, const TempDir&, const TempDir&) {
         call.input = kLargeJob;
         call.inputThroughPipe = true;
         call.stdoutBrokenPipe = true;
       },
       1, "ERROR: Unable to write the job to the printer: Broken pipe\n", Sent::NotCaptured, 1},
      {"cache folder replaced by a link", "QXFileOutput=Save",
       [](FilterInvocation&, const TempDir& w, const TempDir& c) {
         std::filesystem::create_directory(w.path() / "elsewhere");
         // The cache subfolder is a link to another folder; the expected line shows the filter
         // refuses it rather than writing through it.
         std::filesystem::create_directory_symlink(w.path() / "elsewhere", c.path() / "Quorin");
       },
       1, "ERROR: Unable to save the job to \"[^\"]+/Quorin\": the folder is a symbolic link\n", Sent::ClosingUelOnly,
       0},
      {"cache folder of another user", "QXFileOutput=Save",
       [](FilterInvocation&, const TempDir&, const TempDir& c) {
         std::filesystem::create_directory(c.path() / "Quorin");
         // Hands the folder to uid and gid 65534; chown to another owner needs root, and the row
         // expects the filter to refuse a folder it does not own.
         ASSERT_EQ(chown((c.path() / "Quorin").c_str(), 65534, 65534), 0);
       },
       1, "ERROR: Unable to save the job to \"[^\"]+/Quorin\": the folder belongs to another user\n",
       Sent::ClosingUelOnly, 0},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.fault);
    // Fresh folders for every row.
    const TempDir rowWork;
    const TempDir rowCaches;
    // Each row starts from the fixture's invocation with the row's options; cacheDir is then moved
    // to the row's own cache folder.
    FilterInvocation call = invocation({"office", "7", "alice", "Report", "1", f.options});
    call.cacheDir = rowCaches.path().string();
    // arrange runs last, so a row can override any field set above.
    f.arrange(call, rowWork, rowCaches);
    const auto result = runFilterProcess(call, rowWork.path());
    EXPECT_EQ(result.status, f.status);
    // regex_match must cover all of standard error, so an extra or missing line fails the row, not
    // just a wrong message.
    EXPECT_TRUE(std::regex_match(result.err, std::regex(f.statusLines))) << result.err;
    // NotCaptured rows check nothing on the printer side: their output went to /dev/full,
    // /dev/null, a broken pipe, a closed descriptor or a pipe.
    if (f.sent == Sent::Nothing) {
      EXPECT_EQ(result.out, "");
    } else if (f.sent == Sent::ClosingUelOnly) {
      // Only the closing UEL was sent: none of the job reached the printer side.
      EXPECT_EQ(result.out, kUel);
    }
    if (f.copyStops) {
      EXPECT_LT(result.inputOffset, static_cast<off_t>(kLargeJob.size()));
    }
    std::size_t left = 0;
    // The subfolder may never have been created, as when the save fails before making it; the
    // count then stays 0.
    if (std::filesystem::is_directory(rowCaches.path() / "Quorin"))
      for (const auto& entry : std::filesystem::directory_iterator(rowCaches.path() / "Quorin"))
        left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, f.savedJobsLeft);
  }
}

// A file system mounted over a folder for one test; the mount lives in a namespace of the
// test's own, so nothing outside it sees the mount.
class ScopedMount {
 public:
  // The type string doubles as the mount source, since tmpfs needs no device.
  ScopedMount(const std::filesystem::path& at, const char* type, unsigned long flags, const char* options) : at_(at) {
    mounted_ = ::mount(type, at.c_str(), type, flags, options) == 0;
  }
  ~ScopedMount() {
    // Only a mount that succeeded is undone.
    if (mounted_) ::umount(at_.c_str());
  }
  // Copying is deleted so each mount is undone exactly once.
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// The file size limit above stands in for a full disk; here the disks are real.
TEST_F(JobFilterFaults, AFullAndAReadOnlyDisk) {
  // A private mount namespace, made recursively private from "/", keeps the tmpfs mounts below
  // from reaching the rest of the machine; without root this fails and the test is skipped.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "mounting needs root and a mount namespace of its own";
  {
    // A 256 KiB tmpfs over the cache folder cannot hold the 4 MiB job, so the save meets a real
    // ENOSPC instead of the file size limit used above.
    const ScopedMount small(caches.path(), "tmpfs", 0, "size=256k");
    ASSERT_TRUE(small.mounted());
    FilterInvocation call =
        invocation({"office", "7", "alice", "Report", "1", "QXFileOutput=Save"}, fixture("plain.ppd"), kLargeJob);
    // Standard output and error files live in the work folder, outside the small mount, so only
    // the save runs out of space.
    const auto result = runFilterProcess(call, work.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(std::regex_match(result.err, std::regex("ERROR: Unable to save the job to " + kSavePath +
                                                        ": No space left on device; the partial file was removed\n")))
        << result.err;
    EXPECT_EQ(result.out, kUel);
    // The partial saved file must be gone from the full disk.
    EXPECT_TRUE(savedFiles().empty());
  }
  {
    // The first mount has been undone at the end of its block; this one is read-only, so creating
    // the saved-jobs subfolder fails with EROFS.
    const ScopedMount readOnly(caches.path(), "tmpfs", MS_RDONLY, "size=256k");
    ASSERT_TRUE(readOnly.mounted());
    // runJob sends the small kData job; the failure comes when the folder is created, before any
    // job data is written.
    const auto result = runJob("QXFileOutput=Save");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR: Unable to save the job to \"" + caches.path().string() +
                              "/Quorin\": cannot create the folder: Read-only file system\n");
    EXPECT_EQ(result.out, kUel);
  }
}

}  // namespace
