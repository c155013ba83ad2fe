#include "SavedJobFile.h"

#include "StatusLines.h"
#include "Utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kMaxPathLength = 511;
// Far more jobs in one second than any printer sees; ends the search in a folder gone wrong.
constexpr int kMaxNumberedNames = 10000;

std::string candidatePath(const std::string& folder, const std::string& name, int number) {
  if (number == 0) return folder + "/" + name + ".ps";
  return folder + "/" + name + " - " + std::to_string(number) + ".ps";
}

std::optional<SavedJobFile> fail(std::ostream& status, const std::string& what, const std::string& path, int error) {
  reportError(status, "Unable to save the job to \"" + path + "\": " + what + ": " + std::strerror(error));
  return std::nullopt;
}

}  // namespace

std::optional<SavedJobFile> openSavedJobFile(std::ostream& status) {
  const auto caches = getCachesDirectoryPath();
  const std::string name = getFileName();
  const bool folderReady = createDirectoryToCaches(getManufacturer());
  const std::string folder = caches.value_or("") + "/" + getManufacturer();
  if (!caches || !folderReady) return fail(status, "cannot create the folder", folder, errno);

  for (int number = 0; number < kMaxNumberedNames; ++number) {
    const std::string path = candidatePath(folder, name, number);
    if (path.size() > kMaxPathLength) return fail(status, "path too long", path, ENAMETOOLONG);
    // O_EXCL: two jobs saved in the same second must never share or overwrite a file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(status, "cannot create the file", path, errno);
    std::FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
      const int error = errno;
      close(fd);
      return fail(status, "cannot open the file", path, error);
    }
    return SavedJobFile{stream, path};
  }
  return fail(status, "no free file name", candidatePath(folder, name, kMaxNumberedNames), EEXIST);
}

bool closeSavedJobFile(SavedJobFile& saved, std::ostream& status) {
  if (std::ferror(saved.stream) != 0) {
    discardSavedJobFile(saved, status, "write failed");
    return false;
  }
  const int closeResult = std::fclose(saved.stream);
  const int error = errno;
  saved.stream = nullptr;
  if (closeResult != 0) {
    discardSavedJobFile(saved, status, std::strerror(error));
    return false;
  }
  chmod(saved.path.c_str(), 0644);
  return true;
}

void discardSavedJobFile(SavedJobFile& saved, std::ostream& status, const std::string& cause) {
  if (saved.stream != nullptr) std::fclose(saved.stream);
  saved.stream = nullptr;
  const bool removed = unlink(saved.path.c_str()) == 0;
  const std::string outcome = removed ? "the partial file was removed"
                                      : std::string("the partial file could not be removed: ") + std::strerror(errno);
  reportError(status, "Unable to save the job to \"" + saved.path + "\": " + cause + "; " + outcome);
}
