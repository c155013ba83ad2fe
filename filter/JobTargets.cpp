#include "JobTargets.h"

#include "Folders.h"
#include "StatusLines.h"
#include "UniqueFd.h"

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

// Repeats a call that moves up to `left` bytes and returns how many it moved (or -1),
// until `count` bytes went or a call moves nothing; how many went.
template <typename Transfer>
std::size_t transferAll(std::size_t count, Transfer transfer) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t now = transfer(done, count - done);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) break;
    done += static_cast<std::size_t>(now);
  }
  return done;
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
      documentEnd_.see({copyBlock, blockSize_});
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
  if (!readBlock()) return false;
  readUntil_ = ::lseek(input_, 0, SEEK_CUR);
  return true;
}

// With the printer as the only target, the rest of the input moves inside the kernel when
// either side is a pipe, as it is under the scheduler. True when it reached the end of
// the input. A call that fails moves nothing, so the read and write loop takes over where
// it stopped, meeting and naming the same error.
bool JobTargets::splicedToPrinter() {
  if (!toStdout() || file() != nullptr) return false;
  struct stat info {};
  if (::fstat(input_, &info) != 0) return false;
  if (S_ISFIFO(info.st_mode)) return splicedFromPipe();
  // Other inputs are never looked at on their way, so only a file's end can be read back.
  if (!S_ISREG(info.st_mode)) return false;
  for (;;) {
    const ssize_t moved = ::splice(input_, nullptr, STDOUT_FILENO, nullptr, kSpliceLength, SPLICE_F_MOVE);
    if (moved == 0) break;
    if (moved < 0 && errno != EINTR) return false;
  }
  seeFileEnd(::lseek(input_, 0, SEEK_CUR));
  return true;
}

// The bytes a pipe hands on are never in this process; tee() lends each stretch to a
// second pipe first, so the document's end can be read from there once the input ends. The
// lending pipe is large and emptied only when half full, so a stretch costs little more
// than the splice alone.
bool JobTargets::splicedFromPipe() {
  int lent[2];
  if (::pipe2(lent, O_CLOEXEC) != 0) return false;
  const UniqueFd lentOut(lent[0]), lentIn(lent[1]);
  const UniqueFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!nowhere.valid()) return false;
  ::fcntl(lentIn.get(), F_SETPIPE_SZ, static_cast<int>(kSpliceLength));
  const int capacity = ::fcntl(lentIn.get(), F_GETPIPE_SZ);
  const std::size_t emptyAbove = capacity > 0 ? static_cast<std::size_t>(capacity) / 2 : DocumentEnd::kKept;
  const Lent lending{lentOut.get(), nowhere.get()};
  std::size_t held = 0;
  for (;;) {
    const ssize_t lentNow = ::tee(input_, lentIn.get(), kSpliceLength, 0);
    if (lentNow < 0 && errno == EINTR) continue;
    if (lentNow <= 0) {
      seeLentBytes(lending, held, held);
      return lentNow == 0;
    }
    held += static_cast<std::size_t>(lentNow);
    const std::size_t moved = moveToPrinter(static_cast<std::size_t>(lentNow));
    if (moved < static_cast<std::size_t>(lentNow)) {
      // The read and write loop reads again what was lent and not moved.
      seeLentBytes(lending, held, held - static_cast<std::size_t>(lentNow) + moved);
      return false;
    }
    if (held > emptyAbove) {
      const std::size_t dropped = dropLentBytes(lending, held - DocumentEnd::kKept);
      held -= dropped;
      if (held > emptyAbove) {
        seeLentBytes(lending, held, held);
        return false;
      }
    }
  }
}

std::size_t JobTargets::moveToPrinter(std::size_t length) {
  return transferAll(length, [&](std::size_t, std::size_t left) {
    return ::splice(input_, nullptr, STDOUT_FILENO, nullptr, left, SPLICE_F_MOVE);
  });
}

// Drops the oldest `count` held bytes; how many went.
std::size_t JobTargets::dropLentBytes(const Lent& lending, std::size_t count) {
  return transferAll(count, [&](std::size_t, std::size_t left) {
    return ::splice(lending.out, nullptr, lending.nowhere, nullptr, left, SPLICE_F_MOVE);
  });
}

// The first `sent` of the `held` bytes in the lending pipe went on: their end is seen.
void JobTargets::seeLentBytes(const Lent& lending, std::size_t held, std::size_t sent) {
  const std::size_t dropped = dropLentBytes(lending, sent > DocumentEnd::kKept ? sent - DocumentEnd::kKept : 0);
  const std::size_t wanted = std::min(held, sent) - std::min(dropped, sent);
  std::string bytes(wanted, '\0');
  const std::size_t got = transferAll(wanted, [&](std::size_t done, std::size_t left) {
    return ::read(lending.out, bytes.data() + done, left);
  });
  documentEnd_.see(std::string_view(bytes).substr(0, got));
}

// The last bytes before `reached` of a file input that went on without being read here.
void JobTargets::seeFileEnd(off_t reached) {
  if (reached <= readUntil_) return;
  const off_t from = std::max<off_t>(readUntil_, reached - static_cast<off_t>(DocumentEnd::kKept));
  std::string bytes(static_cast<std::size_t>(reached - from), '\0');
  const ssize_t got = ::pread(input_, bytes.data(), bytes.size(), from);
  // An end that cannot be read back counts as not seen: the job is not called complete.
  documentEnd_.see(std::string_view(bytes).substr(0, got > 0 ? static_cast<std::size_t>(got) : 0));
  readUntil_ = reached;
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
  seeFileEnd(offset);
  ::lseek(input_, offset, SEEK_SET);
}

bool JobTargets::copyJobData() {
  if (!flushHeader()) return true;
  if (!copyToTargets()) return false;
  // A copy that stopped because every target failed has already failed the job.
  if (inputEnded_ && !documentEnd_.complete()) reportCutDocument();
  return true;
}

bool JobTargets::copyToTargets() {
  if (blockSize_ == 0) return inputEnded_ = true;
  if (!writeToTargets(copyBlock, blockSize_)) return true;
  if (splicedToPrinter()) return inputEnded_ = true;
  sendFromSpoolFile();
  for (;;) {
    if (!readBlock()) return false;
    if (blockSize_ == 0) return inputEnded_ = true;
    if (!writeToTargets(copyBlock, blockSize_)) return true;
  }
}

void JobTargets::reportCutDocument() {
  documentCut_ = true;
  reportError(status_, "The document ends without \"%%EOF\": the stage before jobfilter stopped before "
                       "it had prepared the whole document, so the job is incomplete");
  if (saved_) discardSavedFile("the document is incomplete");
}

int JobTargets::finish() {
  if (printerWorks() && std::fflush(stdout) != 0) printerFailed(errno);
  bool savedKept = false;
  if (saved_) {
    savedKept = closeSavedJobFile(*saved_, status_);
    saved_.reset();
  }
  const bool savedLost = fileIsOnlyDestination_ && !savedKept;
  return readFailed_ || printerFailed_ || documentCut_ || savedLost ? 1 : 0;
}
