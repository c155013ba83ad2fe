#pragma once
// The values jobfilter leaves for a user's next job ("PPD:" lines: print-position and
// white adjustments, stored user-authentication data) kept in the printer's own PPD copy,
// as cupsd keeps them: each key's new line just below the first line, older lines of the
// same key (compared ignoring case) dropped. Only the keys jobfilter writes are kept, and
// only values that leave the PPD readable; the file is replaced by rename, so a reader or
// a crash never sees half of it.

#include <string>
#include <utility>
#include <vector>

using PpdUpdateList = std::vector<std::pair<std::string, std::string>>;

// The lines' text as cupsd reads it (several keywords per line, quoted values).
PpdUpdateList ppdUpdatesFromLine(const std::string& key, const std::string& value);

// Whether a key=value pair may go into the PPD.
bool isKeepableUpdate(const std::string& key, const std::string& value);

// The PPD text with the updates applied; the keepable ones only.
std::string withUpdates(const std::string& ppdText, const PpdUpdateList& updates);

// Applies the updates to the file; false, with why, when it cannot be rewritten.
bool applyPpdUpdates(const std::string& ppdPath, const PpdUpdateList& updates, std::string& why);
