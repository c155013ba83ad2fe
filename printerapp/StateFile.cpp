/*
 * Saves PAPPL's state to a temporary file, flushes it, and renames it over the state file, then
 * flushes the folder so the rename itself lasts.
 */
#include "StateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

bool replaceWithFlushed(const std::string& temporary, const std::string& target) {
  const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  // The rename happens only after the temporary file's data is on disk, so the target is never
  // replaced by a partial file.
  const bool flushed = fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  if (!flushed || std::rename(temporary.c_str(), target.c_str()) != 0) return false;
  const std::size_t slash = target.rfind('/');
  // Examples: "state" gives ".", "/state" gives "/", and "/var/lib/a/state" gives "/var/lib/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // The rename has already happened, so a failed folder flush does not change the result.
    fsync(dir);
    close(dir);
  }
  return true;
}

bool saveStateSafely(pappl_system_t* system, void* data) {
  const std::string& path = *static_cast<const std::string*>(data);
  const std::string temporary = path + ".new";
  if (!papplSystemSaveState(system, temporary.c_str())) {
    std::remove(temporary.c_str());
    return false;
  }
  return replaceWithFlushed(temporary, path);
}
