#pragma once
// The user-authentication data a job leaves in the queue's PPD for the user's later jobs.

#include "UADataSeal.h"
#include "Utility.h"

#include <optional>
#include <ostream>
#include <string_view>

// Stores the user-authentication data of this job for later jobs of loginUser, sealed
// so that the PPD, which every local user can read, never shows the password; an absent
// field is stored empty.
void writeUAInfoToDynamicPPD(std::ostream& status, const char* attributeName, const UAInfo& info,
                             std::string_view loginUser);

// The stored fields: unsealed, or split from the clear comma form of earlier versions.
// Absent when it is sealed but does not open (other key, other user, altered).
std::optional<StoredUAData> readStoredUAData(std::ostream& status, const char* stored, std::string_view loginUser);
