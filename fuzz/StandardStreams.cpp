/*
 * Swaps descriptors 0, 1 and 2 for memory files around one call to body, then restores the saved
 * descriptors and reads what was written. Descriptor closes each file when runOnMemoryStreams
 * returns, so the memory files and saved copies last for one run.
 */
#include "StandardStreams.h"

#include "Violation.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) { require(fd >= 0, "harness: no descriptor left"); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

int memoryFile(const char* name, std::string_view content) {
  // MFD_CLOEXEC closes these files in any program the filter code execs; a failed memfd_create
  // returns -1, which Descriptor rejects.
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < content.size()) {
    // pwrite leaves the file offset at 0, so code reading descriptor 0 starts at the input's first
    // byte.
    const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    require(n > 0, "harness: cannot fill a memory file");
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

// A harness started without standard input (as CI may start it) must not hand out
// descriptor 0 as one of its memory files.
void ensureStandardDescriptorsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::fcntl(fd, F_GETFD) < 0) require(::open("/dev/null", O_RDWR) == fd, "harness: cannot open /dev/null");
}

std::string contentOf(const Descriptor& file) {
  std::string content;
  char block[1 << 16];
  for (off_t at = 0;;) {
    // Reading by offset gets everything written, wherever the filter left the shared offset.
    const ssize_t n = ::pread(file.get(), block, sizeof block, at);
    if (n <= 0) break;
    content.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return content;
}

void resetStdio() {
  std::fflush(stdout);
  std::fflush(stderr);
  // Drops whatever the last run left unread in stdin's buffer, and its end-of-file mark.
  std::fflush(stdin);
  std::clearerr(stdin);
  std::clearerr(stdout);
  std::clearerr(stderr);
}

}  // namespace

StreamsRun runOnMemoryStreams(std::string_view input, const std::function<int()>& body) {
  ensureStandardDescriptorsOpen();
  const Descriptor in(memoryFile("stdin", input));
  const Descriptor out(memoryFile("stdout", {}));
  const Descriptor err(memoryFile("stderr", {}));
  // Flushed before the swap so buffered output of earlier code reaches the real descriptors, not
  // the memory files.
  resetStdio();
  const Descriptor savedIn(::dup(STDIN_FILENO));
  const Descriptor savedOut(::dup(STDOUT_FILENO));
  const Descriptor savedErr(::dup(STDERR_FILENO));
  ::dup2(in.get(), STDIN_FILENO);
  ::dup2(out.get(), STDOUT_FILENO);
  ::dup2(err.get(), STDERR_FILENO);

  StreamsRun run;
  run.status = body();

  resetStdio();
  ::dup2(savedIn.get(), STDIN_FILENO);
  ::dup2(savedOut.get(), STDOUT_FILENO);
  ::dup2(savedErr.get(), STDERR_FILENO);
  run.out = contentOf(out);
  run.err = contentOf(err);
  return run;
}
