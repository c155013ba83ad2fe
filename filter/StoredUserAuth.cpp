/*
 * Stores and reads back the user-authentication data a job leaves in the queue's PPD. Writing
 * seals the four fields with the key under the caches folder and sends the token as a "PPD:"
 * request. Reading either unseals a token or splits an older clear comma value. A key that exists
 * but is refused produces an "ERROR:" line in both directions.
 */
#include "StoredUserAuth.h"

#include "Folders.h"
#include "StatusLines.h"

#include <string>

namespace {

// A key or folder that is there but unsafe is the administrator's to mend.
void reportKeyProblem(std::ostream& status, const std::string& problem, std::string_view consequence) {
  // An empty problem means there is simply no key yet, which needs no error.
  if (!problem.empty()) reportError(status, "Credentials key refused, " + problem + "; " + std::string(consequence));
}

}  // namespace

void writeUAInfoToDynamicPPD(std::ostream& status, const char* attributeName, const UAInfo& info,
                             std::string_view loginUser) {
  auto text = [](const char* field) { return std::string(field != nullptr ? field : ""); };
  const StoredUAData fields{text(info.userName), text(info.password), text(info.obfuscatedId), text(info.useUserAuth)};
  const auto caches = getCachesDirectoryPath();
  std::string keyProblem;
  const auto sealed = caches ? sealUAData(fields, loginUser, *caches, &keyProblem) : std::nullopt;
  if (!sealed) {
    reportKeyProblem(status, keyProblem, "the user-authentication data is not stored");
    // Only when no error line has already explained the absence.
    if (keyProblem.empty()) reportDebug(status, "No key to protect the user-authentication data; it is not stored");
    return;
  }
  writePPDRequest(status, attributeName, *sealed);
}

std::optional<StoredUAData> readStoredUAData(std::ostream& status, const char* stored, std::string_view loginUser) {
  if (stored == nullptr) return std::nullopt;
  // A clear comma value needs no key and is split directly.
  if (!isSealedUAData(stored)) return splitCommaForm(stored);
  const auto caches = getCachesDirectoryPath();
  if (!caches) return std::nullopt;
  std::string keyProblem;
  auto clear = openUAData(stored, loginUser, *caches, &keyProblem);
  reportKeyProblem(status, keyProblem, "the stored user-authentication data is not used");
  return clear;
}
