#include "JobTargets.h"

#include "Folders.h"
#include "StatusLines.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>

namespace {

// Large blocks keep the number of system calls per byte as low as cat's.
constexpr std::size_t kCopyBlockSize = 1 << 17;
constexpr std::size_t kSpliceLength = 1 << 20;
// One block for the whole run: the job is streamed, never held.
char copyBlock[kCopyBlockSize];

struct SentRange {
  off_t reached;
  int error;  // errno of the failure when short of the end; 0 when the input ended early
};

// Sends bytes [from, until) of the input to fd from the page cache.
SentRange sendRange(int fd, int input, off_t from, off_t until) {
  while (from < until) {
    const ssize_t sent = ::sendfile(fd, input, &from, static_cast<std::size_t>(until - from));
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return {from, errno};
    if (sent == 0) break;
  }
  return {from, 0};
}

std::string shortCopyCause(int error) {
  return error != 0 ? std::strerror(error) : "the job file became shorter while it was copied";
}

}  // namespace

JobTargets::JobTargets(std::ostream& status, bool toPrinter, std::optional<SavedJobFile> saved,
                       bool fileIsOnlyDestination)
    : status_(status),
      toPrinter_(toPrinter),
      saved_(std::move(saved)),
      fileIsOnlyDestination_(fileIsOnlyDestination) {}

void JobTargets::printerFailed(int error) {
  printerFailed_ = true;
  const bool stopping = toPrinter_ && file() == nullptr;
  reportError(status_, std::string("Unable to write the job to the printer: ") + std::strerror(error) +
                           (stopping ? "; stopping copy" : ""));
}

void JobTargets::discardSavedFile(const std::string& cause) {
  discardSavedJobFile(*saved_, status_, cause);
  saved_.reset();
}

// The header is in the stdio buffers; it must reach the targets before the data does.
bool JobTargets::flushHeader() {
  if (toStdout() && std::fflush(stdout) != 0) printerFailed(errno);
  if (file() != nullptr && std::fflush(file()) != 0) discardSavedFile(std::strerror(errno));
  return toStdout() || file() != nullptr;
}

bool JobTargets::writeToTargets(const char* data, std::size_t size) {
  if (toStdout()) {
    if (const int error = writeAll(STDOUT_FILENO, data, size)) printerFailed(error);
  }
  if (file() != nullptr) {
    if (const int error = writeAll(fileno(file()), data, size)) discardSavedFile(std::strerror(error));
  }
  return toStdout() || file() != nullptr;
}

bool JobTargets::readBlock() {
  for (;;) {
    const ssize_t got = ::read(input_, copyBlock, sizeof copyBlock);
    if (got >= 0) {
      blockSize_ = static_cast<std::size_t>(got);
      return true;
    }
    if (errno == EINTR) continue;
    readFailed_ = true;
    const std::string cause = std::strerror(errno);
    if (saved_) discardSavedFile("the job could not be read");
    reportError(status_, "Unable to read the job from " + inputName_ + ": " + cause);
    return false;
  }
}

bool JobTargets::startReading(int input, const std::string& inputName) {
  input_ = input;
  inputName_ = inputName;
  return readBlock();
}

// With the printer as the only target, the rest of the input moves inside the kernel when
// either side is a pipe, as it is under the scheduler. True when it reached the end of
// the input. A call that fails moves nothing, so the read and write loop takes over where
// it stopped, meeting and naming the same error.
bool JobTargets::splicedToPrinter() {
  if (!toStdout() || file() != nullptr) return false;
  for (;;) {
    const ssize_t moved = ::splice(input_, nullptr, STDOUT_FILENO, nullptr, kSpliceLength, SPLICE_F_MOVE);
    if (moved == 0) return true;
    if (moved < 0 && errno != EINTR) return false;
  }
}

// From a spool file every target gets the data straight from the page cache, the saved
// file exactly the bytes the printer got. On a failure the input is left where all live
// targets agree, and the read and write loop meets and names the same error.
void JobTargets::sendFromSpoolFile() {
  struct stat info {};
  off_t offset = ::lseek(input_, 0, SEEK_CUR);
  if (offset < 0 || ::fstat(input_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  while (offset < info.st_size && (toStdout() || file() != nullptr)) {
    const off_t until = std::min<off_t>(offset + static_cast<off_t>(kSpliceLength), info.st_size);
    const off_t reached = sendRange(toStdout() ? STDOUT_FILENO : fileno(file()), input_, offset, until).reached;
    if (toStdout() && file() != nullptr) {
      if (const SentRange copy = sendRange(fileno(file()), input_, offset, reached); copy.reached < reached)
        discardSavedFile(shortCopyCause(copy.error));
    }
    offset = reached;
    if (reached < until) break;
  }
  ::lseek(input_, offset, SEEK_SET);
}

bool JobTargets::copyJobData() {
  if (!flushHeader() || blockSize_ == 0) return true;
  if (!writeToTargets(copyBlock, blockSize_) || splicedToPrinter()) return true;
  sendFromSpoolFile();
  for (;;) {
    if (!readBlock()) return false;
    if (blockSize_ == 0 || !writeToTargets(copyBlock, blockSize_)) return true;
  }
}

int JobTargets::finish() {
  if (printerWorks() && std::fflush(stdout) != 0) printerFailed(errno);
  bool savedKept = false;
  if (saved_) {
    savedKept = closeSavedJobFile(*saved_, status_);
    saved_.reset();
  }
  const bool savedLost = fileIsOnlyDestination_ && !savedKept;
  return readFailed_ || printerFailed_ || savedLost ? 1 : 0;
}
