// Harness: sealing and opening of stored credentials, on arbitrary text.
//
// Input: user \0 clear text \0 stored text \0 edit (a position byte and a replacement byte).
//
// Checks, besides the sanitizers: a sealed value is a storable token that opens to exactly
// its clear text for its user, and to nothing for another user, with another key, or
// after any change (so each value has one spelling); arbitrary stored text never opens;
// a stored text that is not in the sealed form comes back unchanged as a legacy value.

#include "DeterministicRandom.h"
#include "FuzzInput.h"
#include "JobStreamRules.h"
#include "ScratchFolder.h"
#include "Violation.h"

#include "UADataSeal.h"
#include "Utility.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct Keys {
  ScratchFolder scratch;
  std::string cacheDir = (scratch.path() / "cache").string();
  std::string foreignCacheDir = (scratch.path() / "foreign-cache").string();
};

Keys& keys() {
  static Keys instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useDeterministicRandomBytes();
  for (const std::string* folder : {&keys().cacheDir, &keys().foreignCacheDir}) {
    std::filesystem::create_directories(*folder);
    // Made here, in this order, so that every run of the harness has the same two keys.
    require(sealUAData("", "", *folder).has_value(), "harness: cannot make a key", *folder);
  }
  setenv("CUPS_CACHEDIR", keys().cacheDir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  restartRandomBytes();
  const auto fields = splitFields(data, size, 4);
  const std::string user(fields[0]);
  const std::string_view clear = fields[1];
  const std::string stored(fields[2]);
  const std::string_view edit = fields[3];
  const std::string& cacheDir = keys().cacheDir;

  const auto token = sealUAData(clear, user, cacheDir);
  require(token.has_value(), "sealing failed with a usable key folder", cacheDir);
  require(isStorableValue(*token), "sealed value is not storable in a PPD", *token);
  require(isSealedUAData(*token), "sealed value is not recognized as sealed", *token);
  const auto opened = openUAData(*token, user, cacheDir);
  require(opened.has_value() && *opened == clear, "sealed value does not open to its clear text", *token);
  require(readStoredUAData(token->c_str(), user) == opened, "stored token not read as its clear text", *token);

  require(!openUAData(*token, anotherUser(user), cacheDir), "sealed value opens for another user", *token);
  require(!openUAData(*token, user, keys().foreignCacheDir), "sealed value opens with a foreign key", *token);
  const std::string changed = alteredToken(*token, edit.empty() ? 0 : static_cast<unsigned char>(edit[0]),
                                           edit.size() < 2 ? 0 : static_cast<unsigned char>(edit[1]));
  require(!openUAData(changed, user, cacheDir), "altered sealed value still opens", changed);

  require(!openUAData(stored, user, cacheDir), "arbitrary stored text opens", stored);
  if (!isSealedUAData(stored))
    require(readStoredUAData(stored.c_str(), user) == stored, "legacy clear value not passed back unchanged", stored);
  else
    require(!readStoredUAData(stored.c_str(), user), "arbitrary stored token yields a value", stored);
  return 0;
}
