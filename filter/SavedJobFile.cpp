/*
 * Creates, closes or discards the saved copy of a job in the manufacturer's cache folder.
 * openSavedJobFile names the file after the local time and tries numbered variants until an
 * exclusive create succeeds, then returns the stream with the folder's descriptor and the bare
 * name. closeSavedJobFile and discardSavedJobFile remove a failed file through that descriptor and
 * name rather than by looking up the path again. Each failure is reported as one "ERROR:" line.
 */
#include "SavedJobFile.h"

#include "Folders.h"
#include "LocalTime.h"
#include "StatusLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kMaxPathLength = 511;
// Far more jobs in one second than any printer sees; ends the search in a folder gone wrong.
constexpr int kMaxNumberedNames = 10000;

// Number 0 gives "<timestamp>.ps" and number 3 gives "<timestamp> - 3.ps".
std::string candidateName(const std::string& timestamp, int number) {
  if (number == 0) return timestamp + ".ps";
  return timestamp + " - " + std::to_string(number) + ".ps";
}

std::optional<SavedJobFile> fail(std::ostream& status, const std::string& path, const std::string& problem) {
  reportError(status, "Unable to save the job to \"" + path + "\": " + problem);
  return std::nullopt;
}

std::optional<SavedJobFile> fail(std::ostream& status, const std::string& what, const std::string& path, int error) {
  return fail(status, path, what + ": " + std::strerror(error));
}

}  // namespace

std::string getFileName() { return localTimeText("%Y-%m-%d %H.%M.%S"); }

std::optional<SavedJobFile> openSavedJobFile(std::ostream& status) {
  const std::string timestamp = getFileName();
  OpenedFolder folder = openCacheFolder(getManufacturer());
  if (!folder.fd.valid()) return fail(status, folder.path, folder.problem);

  for (int number = 0; number < kMaxNumberedNames; ++number) {
    const std::string name = candidateName(timestamp, number);
    const std::string path = folder.path + "/" + name;
    // Refused before anything is created, so an over-long folder path leaves no file behind.
    if (path.size() > kMaxPathLength) return fail(status, "path too long", path, ENAMETOOLONG);
    // O_EXCL: two jobs saved in the same second must never share or overwrite a file.
    const int fd = openat(folder.fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a taken name moves on to the next number; any other error ends the search.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(status, "cannot create the file", path, errno);
    // Set on the descriptor: the name may be someone else's file by the time a path is used.
    const bool readable = fchmod(fd, 0644) == 0;
    std::FILE* stream = readable ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
      // Saved first, because close and unlinkat may overwrite errno.
      const int error = errno;
      close(fd);
      unlinkat(folder.fd.get(), name.c_str(), 0);
      return fail(status, readable ? "cannot open the file" : "cannot make the file readable", path, error);
    }
    // The folder descriptor moves into the result, so a later removal uses the same folder.
    return SavedJobFile{stream, path, std::move(folder.fd), name};
  }
  // The message names the first number that was not tried.
  return fail(status, "no free file name", folder.path + "/" + candidateName(timestamp, kMaxNumberedNames), EEXIST);
}

bool closeSavedJobFile(SavedJobFile& saved, std::ostream& status) {
  // Buffered writes can fail without the caller noticing; ferror catches any earlier failure
  // before the file is kept.
  if (std::ferror(saved.stream) != 0) {
    discardSavedJobFile(saved, status, "write failed");
    return false;
  }
  const int closeResult = std::fclose(saved.stream);
  const int error = errno;
  // fclose releases the stream even when it fails, so discard must not close it again.
  saved.stream = nullptr;
  if (closeResult != 0) {
    discardSavedJobFile(saved, status, std::strerror(error));
    return false;
  }
  return true;
}

void discardSavedJobFile(SavedJobFile& saved, std::ostream& status, const std::string& cause) {
  // Still open when this is called directly in the middle of a job rather than from
  // closeSavedJobFile.
  if (saved.stream != nullptr) std::fclose(saved.stream);
  saved.stream = nullptr;
  const bool removed = unlinkat(saved.folder.get(), saved.name.c_str(), 0) == 0;
  const std::string outcome = removed ? "the partial file was removed"
                                      : std::string("the partial file could not be removed: ") + std::strerror(errno);
  reportError(status, "Unable to save the job to \"" + saved.path + "\": " + cause + "; " + outcome);
}
