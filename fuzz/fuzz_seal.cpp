// Harness: sealing and opening of stored credentials, on arbitrary text.
//
// Input: user \0 clear text \0 stored text \0 edit (a position byte and a replacement byte).
// The clear text is the four stored fields cut at 0x1F (the last takes the rest); as a
// whole it is also the comma form sealed into a "v1." token as earlier versions did.
//
// Checks, besides the sanitizers: a sealed value is a storable token that opens to exactly
// its four fields for its user, and to nothing for another user, with another key, or
// after any change (so each value has one spelling); a "v1." token opens to its comma
// form for its user only; relabelled to the other version, no token opens for its user
// or for the names its label makes of the user's ("v2." + user, and the reverse);
// arbitrary stored text never opens; a stored text that is not in the sealed form comes
// back as a legacy value: its comma-separated fields.

#include "CommaFormToken.h"
#include "DeterministicRandom.h"
#include "FuzzInput.h"
#include "JobStreamRules.h"
#include "ScratchFolder.h"
#include "Violation.h"

#include "filter/UADataSeal.h"
#include "filter/StoredUserAuth.h"

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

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
    require(sealUAData({}, "", *folder).has_value(), "harness: cannot make a key", *folder);
  }
  setenv("CUPS_CACHEDIR", keys().cacheDir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  restartRandomBytes();
  const auto fields = splitFields(data, size, 4);
  const std::string user(fields[0]);
  const std::string_view clear = fields[1];
  const StoredUAData clearFields = storedFields(clear);
  const std::string stored(fields[2]);
  const std::string_view edit = fields[3];
  const std::string& cacheDir = keys().cacheDir;
  std::ostringstream status;

  const auto token = sealUAData(clearFields, user, cacheDir);
  require(token.has_value(), "sealing failed with a usable key folder", cacheDir);
  require(isStorableValue(*token), "sealed value is not storable in a PPD", *token);
  require(isSealedUAData(*token), "sealed value is not recognized as sealed", *token);
  const auto opened = openUAData(*token, user, cacheDir);
  require(opened.has_value() && *opened == clearFields, "sealed value does not open to exactly its fields", *token);
  require(readStoredUAData(status, token->c_str(), user) == opened, "stored token not read as its fields", *token);

  require(!openUAData(*token, anotherUser(user), cacheDir), "sealed value opens for another user", *token);
  require(!openUAData(*token, user, keys().foreignCacheDir), "sealed value opens with a foreign key", *token);
  const std::string changed = alteredToken(*token, edit.empty() ? 0 : static_cast<unsigned char>(edit[0]),
                                           edit.size() < 2 ? 0 : static_cast<unsigned char>(edit[1]));
  require(!openUAData(changed, user, cacheDir), "altered sealed value still opens", changed);

  // A token of earlier versions still opens, as its comma form, for its user only.
  const std::string commaToken = sealedCommaForm(clear, user, cacheDir);
  require(isStorableValue(commaToken) && isSealedUAData(commaToken), "v1 token not recognized as sealed", commaToken);
  require(openUAData(commaToken, user, cacheDir) == commaFields(clear), "v1 token does not open to its comma form",
          commaToken);
  require(!openUAData(commaToken, anotherUser(user), cacheDir), "v1 token opens for another user", commaToken);
  const std::string changedComma = alteredToken(commaToken, edit.empty() ? 0 : static_cast<unsigned char>(edit[0]),
                                                edit.size() < 2 ? 0 : static_cast<unsigned char>(edit[1]));
  require(!openUAData(changedComma, user, cacheDir), "altered v1 token still opens", changedComma);

  // A user whose name begins with the other version's label keeps both kinds of token, and
  // a token relabelled to the other version opens for nobody, least of all for a name its
  // label makes of its user's.
  const std::string labelledUser = "v2." + user;
  const std::string labelledComma = sealedCommaForm(clear, labelledUser, cacheDir);
  require(openUAData(labelledComma, labelledUser, cacheDir) == commaFields(clear),
          "v1 token of a user named like a label does not open", labelledComma);
  const auto labelledToken = sealUAData(clearFields, labelledUser, cacheDir);
  require(labelledToken && openUAData(*labelledToken, labelledUser, cacheDir) == clearFields,
          "v2 token of a user named like a label does not open", labelledUser);
  const std::pair<const std::string*, const std::string*> sealedFor[] = {
      {&*token, &user}, {&commaToken, &user}, {&labelledComma, &labelledUser}, {&*labelledToken, &labelledUser}};
  for (const auto& [sealed, owner] : sealedFor) {
    const std::string relabelled = relabelledToken(*sealed);
    for (const std::string& name : namesFromLabels(*owner))
      require(!openUAData(relabelled, name, cacheDir), "relabelled token opens", relabelled + " for " + name);
  }

  require(!openUAData(stored, user, cacheDir), "arbitrary stored text opens", stored);
  if (!isSealedUAData(stored))
    require(readStoredUAData(status, stored.c_str(), user) == commaFields(stored),
            "legacy clear value not passed back as its comma-separated fields", stored);
  else
    require(!readStoredUAData(status, stored.c_str(), user), "arbitrary stored token yields a value", stored);
  return 0;
}
