#pragma once
// Sealing of the stored user-authentication value. The scheduler writes it into the
// queue's PPD, which every local user can usually read, so the value goes there only
// encrypted and authenticated, bound to the login user it belongs to.
//
// A sealed value is one token "v2." + URL-safe base64 (no padding) of nonce and
// ciphertext (XChaCha20-Poly1305) of the four fields kept apart, so that each comes back
// exactly as stored. "v1." tokens of earlier versions sealed the fields joined by commas
// and still open. Its key is 32 random bytes in
// <cachesDir>/Quorin/credentials/uadata.key: the folder mode 0700 and the file mode
// 0600 with one link, both owned by the filter's user. A folder or key file that others
// can reach, that another user owns, that is a link or that has a second link is never
// used; keyProblem, when given, then receives the path and why (else it is emptied).

#include <optional>
#include <string>
#include <string_view>

// The stored fields, in their stored order. Each comes from a C string and holds no NUL;
// an absent field is empty, which the job stream treats alike.
struct StoredUAData {
  std::string userName;
  std::string password;
  std::string obfuscatedId;
  std::string useUserAuth;
  bool operator==(const StoredUAData&) const = default;
};

// The "v2." token for the fields, creating the key on first use (racing first jobs end up
// sharing one key). Absent when no key can be had.
std::optional<std::string> sealUAData(const StoredUAData& fields, std::string_view loginUser,
                                      const std::string& cachesDir, std::string* keyProblem = nullptr);

// The fields of a token sealed for loginUser with the stored key; a "v1." token is split
// as the comma form. Absent when there is no key (none is created here), when the text is
// not a token in its one canonical spelling, or when it does not decrypt to a value of
// its version's form: another key, another user, altered, or relabelled.
std::optional<StoredUAData> openUAData(std::string_view token, std::string_view loginUser,
                                       const std::string& cachesDir, std::string* keyProblem = nullptr);

// Whether a stored value has the sealed form, as opposed to the clear comma form written
// before values were sealed.
bool isSealedUAData(std::string_view stored);

// The comma form of earlier versions, in the clear or inside a "v1." token, read as it
// always was: split at every comma, empty fields skipped, fields past the fourth ignored.
// A comma inside a field cannot be told from one between fields.
StoredUAData splitCommaForm(std::string_view value);
