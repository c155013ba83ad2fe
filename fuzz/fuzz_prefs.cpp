// Harness: the job-accounting prefs lookup and the account-ID obfuscation.
//
// Input: user \0 sizes (two bytes: the account and user-ID buffer sizes) \0 prefs file content.
//
// Checks, besides the sanitizers: the lookup finds the user exactly when a line's login
// field is the user; what it returns fits its buffers and comes from that line (or is
// "0" and the login name when the line leaves a field empty or too long); the
// obfuscated ID is lowercase hex that turns back into the start of the account ID.

#include "FuzzInput.h"
#include "ScratchFolder.h"
#include "Violation.h"

#include "filter/QXUAfilterPSA.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

ScratchFolder& scratch() {
  static ScratchFolder instance;
  return instance;
}

// The line of the prefs file (without its LF) whose login field is user, as getline reads them.
std::optional<std::string_view> userLine(std::string_view prefs, std::string_view user) {
  if (user.empty()) return std::nullopt;
  std::size_t pos = 0;
  while (pos < prefs.size()) {
    const std::size_t end = std::min(prefs.find('\n', pos), prefs.size());
    const std::string_view line = prefs.substr(pos, end - pos);
    // The login field ends at the first comma; only the last line may end without one.
    const std::size_t comma = line.find(',');
    if (line.substr(0, comma) == user && (comma != std::string_view::npos || end == prefs.size())) return line;
    pos = end + 1;
  }
  return std::nullopt;
}

// The documented transform undone: XOR with 0xA7, then rotate left by 1, 2, 3, 4, 1, ... bits.
std::string deobfuscated(std::string_view hex) {
  std::string clear;
  unsigned rotation = 1;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const auto byte = static_cast<unsigned>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)) ^ 0xA7u;
    clear += static_cast<char>(((byte << rotation) | (byte >> (8 - rotation))) & 0xFFu);
    rotation = rotation % 4 + 1;
  }
  return clear;
}

void checkObfuscation(const char* accountId, std::size_t size) {
  std::vector<char> obfuscated(size);
  obfuscateStrType2(accountId, obfuscated.data(), size);
  if (size == 0) return;
  const std::string_view hex(obfuscated.data(), strnlen(obfuscated.data(), size));
  require(hex.size() < size, "obfuscated ID not terminated within its buffer", hex);
  require(hex.size() % 2 == 0 && hex.find_first_not_of("0123456789abcdef") == std::string_view::npos,
          "obfuscated ID is not lowercase hex pairs", hex);
  const std::size_t shown = std::min(std::strlen(accountId), (size - 1) / 2);
  require(hex.size() == 2 * shown, "obfuscated ID leaves out bytes that fit", accountId);
  require(deobfuscated(hex) == std::string_view(accountId).substr(0, shown),
          "obfuscated ID does not turn back into the account ID", accountId);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("CUPS_SERVERROOT", scratch().path().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = splitFields(data, size, 3);
  const std::string user(fields[0]);
  const std::size_t accountSize = fields[1].size() > 0 ? static_cast<unsigned char>(fields[1][0]) % 64 : 256;
  const std::size_t userIdSize = fields[1].size() > 1 ? static_cast<unsigned char>(fields[1][1]) % 64 : 256;
  const std::string_view prefs = fields[2];
  scratch().write("Preferences/Quorin/QXJA.prefs", prefs);

  std::vector<char> accountId(accountSize + 1, '\x55');
  std::vector<char> userId(userIdSize + 1, '\x55');
  const bool found = getJAinformation(accountId.data(), userId.data(), user.c_str(), accountSize, userIdSize);
  const auto line = userLine(prefs, user);
  // A login name with a line feed cannot have a line of its own; what it matches is
  // left to the memory checks.
  const bool usable = accountSize > 0 && userIdSize > 0;
  if (user.find('\n') == std::string::npos)
    require(found == (usable && line.has_value()), "prefs lookup found a line that is not the user's, or missed it",
            user);
  require(accountId[accountSize] == '\x55' && userId[userIdSize] == '\x55', "prefs lookup wrote past its buffers");
  if (!found || !line) return 0;

  const std::string_view account(accountId.data(), strnlen(accountId.data(), accountSize));
  const std::string_view id(userId.data(), strnlen(userId.data(), userIdSize));
  require(account.size() < accountSize && id.size() < userIdSize, "prefs values not terminated within their buffers");
  const std::string_view afterLogin = line->substr(std::min(user.size() + 1, line->size()));
  // "0" as far as the buffer takes it.
  const std::string_view zero = std::string_view("0").substr(0, accountSize - 1);
  require(account == zero || (!account.empty() && afterLogin.starts_with(account)),
          "account ID is not the line's own account field", *line);
  require(account.find_first_of(",\r\n") == std::string_view::npos, "account ID runs into the next field", account);
  // Without a user ID of its own the login name stands in, whatever it holds.
  require(id.find_first_of("\r\n") == std::string_view::npos || std::string_view(user).starts_with(id),
          "user ID from the prefs file holds a line break", id);
  require(line->find(id) != std::string_view::npos, "user ID is not from the user's line", id);

  checkObfuscation(accountId.data(), accountSize);
  checkObfuscation(accountId.data(), 256);
  return 0;
}
