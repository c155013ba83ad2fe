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

// Closes the file and makes it readable by all; when any write or the close failed, the
// partial file is removed instead and false returned, after an "ERROR:" line.
bool closeSavedJobFile(SavedJobFile& saved, std::ostream& status);

// Closes and removes a file that will not hold the whole job, so that nothing that looks
// like a saved job is left behind; the "ERROR:" line gives the cause and says so.
void discardSavedJobFile(SavedJobFile& saved, std::ostream& status, const std::string& cause);
