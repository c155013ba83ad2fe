#pragma once
// The copy of the job stream kept in the machine-wide cache folder.

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

struct SavedJobFile {
  std::FILE* stream = nullptr;
  std::string path;
};

// Creates "<caches>/Quorin/<timestamp>.ps", or "<timestamp> - N.ps" when that name is
// taken, never reusing an existing file. On failure writes an "ERROR:" line and returns none.
std::optional<SavedJobFile> openSavedJobFile(std::ostream& status);

// Closes the file and makes it readable by all; false (after an "ERROR:" line) when any
// write or the close failed.
bool closeSavedJobFile(SavedJobFile& saved, std::ostream& status);
