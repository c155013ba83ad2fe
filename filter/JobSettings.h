#pragma once
// The job's settings, read in one place from the command line, the job options and the
// PPD; the rest of the filter reads this record. Texts that may be absent are nullable C
// strings pointing into argv, the parsed option array and the PPD, which the run keeps
// open until the job ends.

#include "SetupBlock.h"
#include "Utility.h"

#include <cups/ppd.h>

#include <optional>
#include <string>

// The user-authentication data a job brings in its options.
struct UserAuthOptions {
  const char* useUserAuth = nullptr;
  const char* userName = nullptr;
  const char* password = nullptr;
  bool given() const { return useUserAuth != nullptr && userName != nullptr && password != nullptr; }
};

struct JobSettings {
  // The command line.
  const char* queueName = nullptr;
  std::string loginUser;
  // The title as PJL lines carry it; absent when it is not valid UTF-8.
  std::optional<std::string> title;

  // The PPD; "ERROR" and "UNKNOWN" without one or without the keyword.
  const char* qxUser = "ERROR";
  const char* qxType = "UNKNOWN";
  // What an earlier job of the login user stored, when its key may be stored at all.
  const char* storedUserAuth = nullptr;

  // The options.
  const char* fileOutput = nullptr;
  const char* jobSpool = nullptr;
  const char* applicationName = nullptr;
  SecurePrintInfo securePrint;
  UserAuthOptions userAuth;
  // Absent when the copies are collated by whoever sends the job.
  const char* rotateSort = nullptr;
  std::string copiesText;
  const char* drumClean = nullptr;
  AdjustmentValues adjustments;
  LayoutValues layout;
};

// argv as CUPS passes it (job-id user title copies options, after the program name);
// ppd may be null.
JobSettings readJobSettings(char* argv[], cups_option_t* options, int count, ppd_file_t* ppd);
