#pragma once
// Writing all of a buffer to a descriptor, through short writes and interruptions.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

// 0, or the errno of the write that failed.
inline int writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

inline bool writeAll(int fd, std::string_view bytes) { return writeAll(fd, bytes.data(), bytes.size()) == 0; }
