#pragma once
// The copy of the job stream kept in the machine-wide cache folder.

#include "UniqueFd.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

struct SavedJobFile {
  std::FILE* stream = nullptr;
  std::string path;
  UniqueFd folder;  // the folder it was made in, which is where it is removed from
  std::string name;
};

// The local time now as saved jobs are named: "YYYY-MM-DD HH.MM.SS".
std::string getFileName();

// Creates "<caches>/Quorin/<timestamp>.ps", or "<timestamp> - N.ps" when that name is
// taken, never reusing an existing file, readable by all. On failure writes an "ERROR:"
// line and returns none.
std::optional<SavedJobFile> openSavedJobFile(std::ostream& status);

// Closes the file; when any write or the close failed, the partial file is removed
// instead and false returned, after an "ERROR:" line.
bool closeSavedJobFile(SavedJobFile& saved, std::ostream& status);

// Closes and removes a file that will not hold the whole job, so that nothing that looks
// like a saved job is left behind; the "ERROR:" line gives the cause and says so.
void discardSavedJobFile(SavedJobFile& saved, std::ostream& status, const std::string& cause);
