#pragma once
// Each user's print secrets (the user-authentication account and password, the
// secure-print password), kept apart from the jobs: a job's attributes are stored,
// logged and shown to other users, a secret must never be one. One file per user, 0600
// in a folder only the application can enter; read when the user's job prints.

#include <ctime>
#include <map>
#include <optional>
#include <string>

// The options a user's secrets are given to jobfilter as, and which of them a user may keep.
inline constexpr const char* kSecretOptions[] = {"QXUAUserName", "QXUAPassword",
                                                 "com.corvalt.print.SecurePrint.Password"};
bool isSecretOption(const std::string& name);

using Secrets = std::map<std::string, std::string>;

// A user name that can name a file (no '/', no leading '.', printable ASCII).
bool isStorableUser(const std::string& user);

Secrets readSecrets(const std::string& folder, const std::string& user);
// Replaces the user's secrets; an empty set removes the file. False when it cannot.
bool writeSecrets(const std::string& folder, const std::string& user, const Secrets& secrets);

// The user's secrets as " name=value ..." to append to jobfilter's options, for a job
// created at `jobCreated`: secrets kept after that are not given to it, since the job
// was not asked for the user's login when it came.
std::string secretOptionsFor(const std::string& folder, const std::string& user, time_t jobCreated);
