#include "JobTargets.h"

#include "Folders.h"
#include "StatusLines.h"
#include "UniqueFd.h"
#include "common/WriteAll.h"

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
constexpr std::size_t kWidePipeSize = 1 << 20;
// One block for the whole run: the job is streamed, never held.
char copyBlock[kCopyBlockSize];

bool isPipe(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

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

// Repeats a call that a signal interrupted.
template <typename Call>
ssize_t retried(Call call) {
  for (;;) {
    const ssize_t result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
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
  // Other inputs are never looked at on their way, so only a file can be read back. Each
  // stretch is read back while the next stage still takes it from the pipe.
  if (!S_ISREG(info.st_mode)) return false;
  for (off_t reached = readUntil_;;) {
    const ssize_t moved = ::splice(input_, nullptr, STDOUT_FILENO, nullptr, kSpliceLength, SPLICE_F_MOVE);
    if (moved == 0) return true;
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return false;
    reached += moved;
    seeFileEnd(reached);
  }
}

// The bytes a pipe hands on are never in this process; tee() lends each stretch to a
// second pipe first, from which the stretch is read to see it after it went on. That is one
// copy of every byte, where a read and write loop makes two.
bool JobTargets::splicedFromPipe() {
  int lent[2];
  if (::pipe2(lent, O_CLOEXEC) != 0) return false;
  const UniqueFd lentOut(lent[0]), lentIn(lent[1]);
  ::fcntl(lentIn.get(), F_SETPIPE_SZ, static_cast<int>(kWidePipeSize));
  for (;;) {
    const ssize_t lentNow = ::tee(input_, lentIn.get(), kSpliceLength, 0);
    if (lentNow < 0 && errno == EINTR) continue;
    if (lentNow <= 0) return lentNow == 0;
    const auto length = static_cast<std::size_t>(lentNow);
    const std::size_t moved = moveToPrinter(length);
    // The read and write loop reads again what was lent and not moved.
    if (!seeLentBytes(lentOut.get(), moved) || moved < length) return false;
  }
}

std::size_t JobTargets::moveToPrinter(std::size_t length) {
  return transferAll(length, [&](std::size_t, std::size_t left) {
    return ::splice(input_, nullptr, STDOUT_FILENO, nullptr, left, SPLICE_F_MOVE);
  });
}

// The next `count` bytes of the lending pipe went on: they are seen. False when they could
// not be read back; the job is then not called complete.
bool JobTargets::seeLentBytes(int lentOut, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::read(lentOut, copyBlock, std::min(count, sizeof copyBlock));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      lentLost_ = true;
      return false;
    }
    documentEnd_.see({copyBlock, static_cast<std::size_t>(got)});
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// The bytes up to `reached` of a file input that went on without being read here.
void JobTargets::seeFileEnd(off_t reached) {
  while (readUntil_ < reached) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(reached - readUntil_, sizeof copyBlock));
    const ssize_t got = ::pread(input_, copyBlock, wanted, readUntil_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      lentLost_ = true;
      return;
    }
    documentEnd_.see({copyBlock, static_cast<std::size_t>(got)});
    readUntil_ += got;
  }
}

// With the printer and the saved file as targets, the printer gets the data without a copy
// where the kernel can move it, and the bytes are read once, for the check and the file.
// It stops at the end of the input or at the first failure, where both targets agree, and
// the loops after it meet the end or name the error.
void JobTargets::sendToBoth() {
  struct stat info {};
  if (!toStdout() || file() == nullptr || ::fstat(input_, &info) != 0) return;
  if (S_ISREG(info.st_mode))
    sendSpoolFileToBoth(info.st_size);
  else if (S_ISFIFO(info.st_mode) && isPipe(STDOUT_FILENO))
    lendToPrinter();
}

// Between pipes, tee() hands the printer a stretch of the input's bytes, which are then read
// block by block for the check and the file.
void JobTargets::lendToPrinter() {
  while (toStdout() && file() != nullptr) {
    const ssize_t lent = retried([&] { return ::tee(input_, STDOUT_FILENO, kSpliceLength, 0); });
    if (lent <= 0) return;
    for (auto left = static_cast<std::size_t>(lent); left > 0;) {
      const std::size_t wanted = std::min(left, sizeof copyBlock);
      const std::size_t got = transferAll(
          wanted, [&](std::size_t done, std::size_t rest) { return ::read(input_, copyBlock + done, rest); });
      documentEnd_.see({copyBlock, got});
      // The printer has bytes that neither the check nor the file will see.
      if (got < wanted) {
        lentLost_ = true;
        if (file() != nullptr) discardSavedFile("the job could not be read");
        return;
      }
      left -= got;
      if (file() == nullptr) continue;
      if (const int error = writeAll(fileno(file()), copyBlock, got)) discardSavedFile(std::strerror(error));
    }
  }
}

// From a spool file the printer gets each stretch straight from the page cache; the stretch
// is then read back block by block, for the check and the file.
void JobTargets::sendSpoolFileToBoth(off_t size) {
  off_t offset = ::lseek(input_, 0, SEEK_CUR);
  if (offset < 0) return;
  while (offset < size && toStdout() && file() != nullptr) {
    const off_t until = std::min<off_t>(offset + static_cast<off_t>(kSpliceLength), size);
    const off_t reached = sendRange(STDOUT_FILENO, input_, offset, until).reached;
    // Every byte the printer got is seen, whatever became of the file.
    while (offset < reached) {
      const auto wanted = static_cast<std::size_t>(std::min<off_t>(reached - offset, sizeof copyBlock));
      int readError = 0;
      const std::size_t got = transferAll(wanted, [&](std::size_t done, std::size_t left) {
        const ssize_t now = ::pread(input_, copyBlock + done, left, offset + static_cast<off_t>(done));
        if (now < 0 && errno != EINTR) readError = errno;
        return now;
      });
      documentEnd_.see({copyBlock, got});
      offset += static_cast<off_t>(got);
      if (got < wanted) {
        // The printer got bytes that neither the check nor the file will see.
        lentLost_ = true;
        if (file() != nullptr) discardSavedFile(shortCopyCause(readError));
        break;
      }
      if (file() == nullptr) continue;
      if (const int error = writeAll(fileno(file()), copyBlock, got)) discardSavedFile(std::strerror(error));
    }
    offset = reached;
    readUntil_ = offset;
    if (reached < until) break;
  }
  ::lseek(input_, offset, SEEK_SET);
}

// From a spool file a single target gets the data straight from the page cache, read back
// stretch by stretch for the check. On a failure the input is left where the target got to,
// and the read and write loop meets and names the same error.
void JobTargets::sendFromSpoolFile() {
  struct stat info {};
  off_t offset = ::lseek(input_, 0, SEEK_CUR);
  if (offset < 0 || ::fstat(input_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Two targets still alive here are kept in step by the read and write loop.
  if (toStdout() == (file() != nullptr)) return;
  const int target = toStdout() ? STDOUT_FILENO : fileno(file());
  while (offset < info.st_size) {
    const off_t until = std::min<off_t>(offset + static_cast<off_t>(kSpliceLength), info.st_size);
    const off_t reached = sendRange(target, input_, offset, until).reached;
    offset = reached;
    seeFileEnd(offset);
    if (reached < until) break;
  }
  ::lseek(input_, offset, SEEK_SET);
}

bool JobTargets::copyJobData() {
  if (!flushHeader()) return true;
  if (!copyToTargets()) return false;
  // A copy that stopped because every target failed has already failed the job.
  if (inputEnded_ && (lentLost_ || !documentEnd_.complete())) reportCutDocument();
  return true;
}

bool JobTargets::copyToTargets() {
  if (blockSize_ == 0) return inputEnded_ = true;
  // Larger pipes let each call move more and wake this process and its neighbours less
  // often; a pipe that stays small only costs more calls.
  for (const int fd : {input_, STDOUT_FILENO})
    if (isPipe(fd)) ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kWidePipeSize));
  if (!writeToTargets(copyBlock, blockSize_)) return true;
  if (splicedToPrinter()) return inputEnded_ = true;
  sendToBoth();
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
