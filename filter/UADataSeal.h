#pragma once
// Sealing of the stored user-authentication value. The scheduler writes it into the
// queue's PPD, which every local user can usually read, so the value goes there only
// encrypted and authenticated, bound to the login user it belongs to.
//
// A sealed value is one token "v1." + URL-safe base64 (no padding) of nonce and
// ciphertext (XChaCha20-Poly1305). Its key is 32 random bytes in
// <cachesDir>/Quorin/credentials/uadata.key: the folder mode 0700 and the file mode
// 0600 with one link, both owned by the filter's user. A folder or key file that others
// can reach, that another user owns, that is a link or that has a second link is never
// used; keyProblem, when given, then receives the path and why (else it is emptied).

#include <optional>
#include <string>
#include <string_view>

// The token for clearValue, creating the key on first use (racing first jobs end up
// sharing one key). Absent when no key can be had.
std::optional<std::string> sealUAData(std::string_view clearValue, std::string_view loginUser,
                                      const std::string& cachesDir, std::string* keyProblem = nullptr);

// The clear value of a token sealed for loginUser with the stored key. Absent when
// there is no key (none is created here), when the text is not a token, or when it
// does not decrypt: another key, another user, or altered.
std::optional<std::string> openUAData(std::string_view token, std::string_view loginUser,
                                      const std::string& cachesDir, std::string* keyProblem = nullptr);

// Whether a stored value has the sealed form, as opposed to the clear comma-separated
// form written before values were sealed.
bool isSealedUAData(std::string_view stored);
