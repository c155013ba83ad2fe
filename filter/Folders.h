#pragma once
// The filter's machine-wide folders, and the descriptor work in them: folders are opened
// and made one component at a time through descriptors, so that the folder that was
// checked is the one used even when a path is swapped meanwhile.

#include "UniqueFd.h"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

const char* getManufacturer();

// Machine-wide folders: CUPS hands every filter its configuration and cache folders.
std::optional<std::string> GetLibraryDirPath();
std::optional<std::string> getCachesDirectoryPath();

struct FolderOpening {
  enum class Failure { none, making, opening, settingMode };
  UniqueFd fd;             // valid when the folder is open
  Failure failure = Failure::none;
  int error = 0;           // errno of the step that failed
};

// The folder name in parent. With create, a missing one is made, and given exactly mode
// whatever the umask; one that another job made meanwhile keeps its permissions. A folder
// made here, and any when follow is false, is never reached through a symbolic link.
FolderOpening openFolderAt(int parent, const char* name, mode_t mode, bool create, bool follow);

// The manufacturer's folder in the cache folder, shared by the saved jobs and the
// credentials: mode 0755 when made here, never a link.
FolderOpening openManufacturerFolder(int caches, bool create);

// Whether name in parent is itself a symbolic link.
bool isSymbolicLinkAt(int parent, const char* name);

struct OpenedFolder {
  UniqueFd fd;          // valid when the folder is open
  std::string path;
  std::string problem;  // why it is not, otherwise
};

// The folder name (one path component) in the cache folder, opened and created through
// descriptors: missing folders on the way are made 0755 whatever the umask. The cache
// folder is a member of group lp's to write in, so name is refused when it is a symbolic
// link or a folder that is not the filter's user's own.
OpenedFolder openCacheFolder(const char* name);
