/*
 * Resolves the filter's configuration and cache folders from the CUPS environment, and opens
 * folders one component at a time through descriptors. openFolderAt makes and opens a single
 * component, reporting which step failed along with its errno. openCacheFolder walks every
 * component of the cache path plus the given name with it, starting from the root or the current
 * folder, then checks who owns the final folder.
 */
#include "Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Saved jobs are read by other users, so their folder is open to all whatever the umask.
constexpr mode_t kSharedFolderMode = 0755;

// A folder from the environment that CUPS gives every filter; empty counts as unset.
std::string folderFromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // An empty variable falls back too: CUPS_CACHEDIR set to "" gives /var/cache/cups.
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> components;
  // Example: "/var//cache/" yields var and cache, because empty pieces from leading, doubled or
  // trailing slashes are skipped. The loop runs up to start == size so that a last piece with no
  // slash after it is taken, and npos from find is clamped to the size.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

}  // namespace

const char* getManufacturer() { return "Quorin"; }

std::optional<std::string> GetLibraryDirPath() { return folderFromEnvironment("CUPS_SERVERROOT", "/etc/cups"); }

std::optional<std::string> getCachesDirectoryPath() {
  return folderFromEnvironment("CUPS_CACHEDIR", "/var/cache/cups");
}

FolderOpening openFolderAt(int parent, const char* name, mode_t mode, bool create, bool follow) {
  FolderOpening opening;
  auto fail = [&opening](FolderOpening::Failure failure) {
    opening.failure = failure;
    // errno is read here, before anything else can change it.
    opening.error = errno;
    opening.fd = UniqueFd();
    return std::move(opening);
  };
  // made is true only when this call created the folder; an existing one (EEXIST) is opened rather
  // than made.
  const bool made = create && ::mkdirat(parent, name, mode) == 0;
  if (create && !made && errno != EEXIST) return fail(FolderOpening::Failure::making);
  // A folder made here is opened without following links, so a link swapped in after mkdirat makes
  // openat fail instead of leading elsewhere.
  const int noFollow = made || !follow ? O_NOFOLLOW : 0;
  opening.fd = UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
  if (!opening.fd.valid()) return fail(FolderOpening::Failure::opening);
  // The umask may have taken bits from a folder made just now.
  if (made && ::fchmod(opening.fd.get(), mode) != 0) return fail(FolderOpening::Failure::settingMode);
  return opening;
}

FolderOpening openManufacturerFolder(int caches, bool create) {
  return openFolderAt(caches, getManufacturer(), kSharedFolderMode, create, false);
}

bool isSymbolicLinkAt(int parent, const char* name) {
  struct stat info {};
  return ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

OpenedFolder openCacheFolder(const char* name) {
  OpenedFolder opened;
  const auto caches = getCachesDirectoryPath();
  // With no cache path or no name, the result has an invalid descriptor and no problem text.
  if (!caches || name == nullptr) return opened;
  opened.path = *caches + "/" + name;
  auto refuse = [&opened](const std::string& problem) {
    opened.fd = UniqueFd();
    opened.problem = problem;
    return std::move(opened);
  };
  // The cache folder itself is the scheduler's configuration and is followed as named.
  UniqueFd folder(::open(caches->front() == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A relative cache path starts from the current folder. Every component but the last is followed
  // through links, while name itself is opened without following.
  std::vector<std::string> components = pathComponents(*caches);
  components.push_back(name);
  for (std::size_t i = 0; i < components.size() && folder.valid(); ++i) {
    const bool last = i + 1 == components.size();
    FolderOpening next = openFolderAt(folder.get(), components[i].c_str(), kSharedFolderMode, true, !last);
    switch (next.failure) {
      case FolderOpening::Failure::none:
        break;
      case FolderOpening::Failure::making:
        return refuse(std::string("cannot create the folder: ") + std::strerror(next.error));
      case FolderOpening::Failure::opening:
        // An open that failed on a symbolic link is reported as such; any other failure gives its
        // errno text.
        if (isSymbolicLinkAt(folder.get(), components[i].c_str())) return refuse("the folder is a symbolic link");
        return refuse(std::string("cannot open the folder: ") + std::strerror(next.error));
      case FolderOpening::Failure::settingMode:
        return refuse(std::string("cannot set the folder's mode: ") + std::strerror(next.error));
    }
    folder = std::move(next.fd);
  }
  // Reached when opening "/" or "." failed, since the loop then never runs.
  if (!folder.valid()) return refuse(std::string("cannot open the folder: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0)
    return refuse(std::string("cannot open the folder: ") + std::strerror(errno));
  // The owner is checked on the open descriptor, so the check applies to the very folder handed
  // back.
  if (info.st_uid != ::geteuid()) return refuse("the folder belongs to another user");
  opened.fd = std::move(folder);
  return opened;
}

