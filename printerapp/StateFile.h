#pragma once
// The application's state (printers, their defaults) saved so that a crash or a power
// cut while saving leaves the last complete state: PAPPL writes the file in place,
// so it writes a temporary file here, which is flushed to disk and renamed over the old.

#include <pappl/pappl.h>

#include <string>

// A save callback for papplSystemSetSaveCallback; data is the state file's path (a
// std::string that outlives the system).
bool saveStateSafely(pappl_system_t* system, void* data);

// Renames a complete temporary file over target, after flushing both file and folder.
bool replaceWithFlushed(const std::string& temporary, const std::string& target);
