/*
 * Builds a "v1." token as earlier filter versions sealed them, so harnesses can test the reading
 * side. It reads the key the filter stored in the caches folder, encrypts the clear comma text
 * with XChaCha20-Poly1305 under a fresh random nonce, binds the login user as associated data, and
 * encodes nonce plus ciphertext as URL-safe base64 without padding.
 */
#include "CommaFormToken.h"

#include "ScratchFolder.h"
#include "Violation.h"

#include <sodium.h>

#include <cstring>
#include <vector>

std::string sealedCommaForm(std::string_view clear, std::string_view loginUser, const std::string& cachesDir) {
  const std::string key = readWholeFile(cachesDir + "/Quorin/credentials/uadata.key");
  require(key.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES, "harness: no key to seal a v1 token", cachesDir);
  constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  // Layout: nonce first, then the ciphertext with its authentication tag appended.
  std::vector<unsigned char> sealed(nonceBytes + clear.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  randombytes_buf(sealed.data(), nonceBytes);
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed.data() + nonceBytes, nullptr, reinterpret_cast<const unsigned char*>(clear.data()), clear.size(),
      reinterpret_cast<const unsigned char*>(loginUser.data()), loginUser.size(), nullptr, sealed.data(),
      reinterpret_cast<const unsigned char*>(key.data()));
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), variant);
  // The encoded length counts a terminating NUL, so the string is cut back to the encoded text
  // alone.
  encoded.resize(std::strlen(encoded.c_str()));
  return "v1." + encoded;
}
