#include "UADataSeal.h"

#include "Folders.h"
#include "UniqueFd.h"
#include "common/WriteAll.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// "v2." tokens hold the four fields apart; "v1." tokens of earlier versions hold them
// joined by commas, which a field may itself contain.
constexpr std::string_view kFieldsTokenPrefix = "v2.";
constexpr std::string_view kCommaTokenPrefix = "v1.";
constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr const char* kCredentialsFolder = "credentials";
constexpr const char* kKeyFile = "uadata.key";
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// The key never outlives its use in memory.
struct Key {
  std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> bytes{};
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Anyone else who can reach the folder or file could read the key or put their own
// there; a second link to the key file is a name for it that this folder does not guard.
// Empty when the folder or file may be used, else why not.
std::string whyNotPrivate(const struct stat& st, mode_t type) {
  const bool folder = type == S_IFDIR;
  if ((st.st_mode & S_IFMT) != type) return folder ? "it is not a folder" : "it is not a plain file";
  if (st.st_uid != ::geteuid()) return "it is owned by another user";
  if ((st.st_mode & 077) != 0)
    return folder ? "others can reach it (it must be mode 0700)" : "others can reach it (it must be mode 0600)";
  if (!folder && st.st_nlink != 1) return "it has more than one link";
  return "";
}

std::string whyNotPrivate(int fd, mode_t type) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  return whyNotPrivate(st, type);
}

// Opening without following links fails with ELOOP, or ENOTDIR for a folder, where a link is.
std::string whyNotOpened(int parent, const char* name, int error) {
  struct stat st {};
  if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
    return S_ISLNK(st.st_mode) ? "it is a link" : "it is not a folder";
  return std::strerror(error);
}

// A folder or file that is not there yet is no problem; one that is there but cannot be
// used is the administrator's to mend.
void noteUnopened(std::string& problem, const std::string& path, int parent, const char* name,
                  const FolderOpening& opening) {
  if (opening.failure == FolderOpening::Failure::opening && opening.error != ENOENT)
    problem = path + ": " + whyNotOpened(parent, name, opening.error);
}

// Every later step works relative to the folder's descriptor, so the folder that was
// checked is the one used even if its path is swapped meanwhile. A folder that cannot
// be made, or made private, gives no key and no problem to report.
UniqueFd openCredentialsFolder(const std::string& cachesDir, bool create, std::string& problem) {
  UniqueFd caches(::open(cachesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!caches.valid()) return UniqueFd();
  FolderOpening manufacturer = openManufacturerFolder(caches.get(), create);
  if (!manufacturer.fd.valid()) {
    noteUnopened(problem, cachesDir + "/" + getManufacturer(), caches.get(), getManufacturer(), manufacturer);
    return UniqueFd();
  }
  FolderOpening credentials = openFolderAt(manufacturer.fd.get(), kCredentialsFolder, 0700, create, false);
  const std::string path = cachesDir + "/" + getManufacturer() + "/" + kCredentialsFolder;
  if (!credentials.fd.valid()) {
    noteUnopened(problem, path, manufacturer.fd.get(), kCredentialsFolder, credentials);
    return UniqueFd();
  }
  if (const std::string why = whyNotPrivate(credentials.fd.get(), S_IFDIR); !why.empty()) {
    problem = path + ": " + why;
    return UniqueFd();
  }
  return std::move(credentials.fd);
}

// The new key is written whole under a temporary name and then renamed to the final
// name, which fails if another job got there first; either way the file now in place
// is the one every job uses, and it is never seen half written. Renaming, unlike linking,
// never shows the key with two links to a job racing in; file systems without
// RENAME_NOREPLACE get the link, and such a racing job goes without the key once.
UniqueFd createKeyFile(int folder) {
  std::array<unsigned char, 8> suffix{};
  randombytes_buf(suffix.data(), suffix.size());
  std::array<char, 2 * 8 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), suffix.data(), suffix.size());
  const std::string tempName = std::string(kKeyFile) + ".new-" + hex.data();

  UniqueFd temp(::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (temp.valid()) {
    Key key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    const bool written = ::fchmod(temp.get(), 0600) == 0 &&
                         writeAll(temp.get(), key.bytes.data(), key.bytes.size()) == 0 &&
                         ::fsync(temp.get()) == 0;
    if (written && ::renameat2(folder, tempName.c_str(), folder, kKeyFile, RENAME_NOREPLACE) != 0 &&
        errno == EINVAL && ::linkat(folder, tempName.c_str(), folder, kKeyFile, 0) != 0) {
      // Another job's key is in place, or none could be made: the open below tells which.
    }
    // Left behind when the key was not renamed into place.
    ::unlinkat(folder, tempName.c_str(), 0);
  }
  return UniqueFd(::openat(folder, kKeyFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

bool readKey(int fd, Key& key, std::string& why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  why = whyNotPrivate(st, S_IFREG);
  if (why.empty() && st.st_size != static_cast<off_t>(key.bytes.size()))
    why = "it is not " + std::to_string(key.bytes.size()) + " bytes long";
  if (!why.empty()) return false;
  std::size_t got = 0;
  while (got < key.bytes.size()) {
    const ssize_t n = ::read(fd, key.bytes.data() + got, key.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "it ended early";
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// problem says why a folder or key file that is there was not used; it stays empty when
// there is simply no key (yet).
bool loadKey(const std::string& cachesDir, bool create, Key& key, std::string& problem) {
  if (sodium_init() < 0) return false;
  const UniqueFd folder = openCredentialsFolder(cachesDir, create, problem);
  if (!folder.valid()) return false;
  UniqueFd file(::openat(folder.get(), kKeyFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid() && errno == ENOENT && create) file = createKeyFile(folder.get());
  const std::string path = cachesDir + "/" + getManufacturer() + "/" + kCredentialsFolder + "/" + kKeyFile;
  if (!file.valid()) {
    if (errno != ENOENT) problem = path + ": " + whyNotOpened(folder.get(), kKeyFile, errno);
    return false;
  }
  std::string why;
  if (readKey(file.get(), key, why)) return true;
  problem = path + ": " + why;
  return false;
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Fields come from C strings, so a NUL between them keeps each one exactly as it is.
std::string joinFields(const StoredUAData& fields) {
  return fields.userName + '\0' + fields.password + '\0' + fields.obfuscatedId + '\0' + fields.useUserAuth;
}

// Exactly the four fields that were joined, or nothing.
std::optional<StoredUAData> splitFields(std::string_view clear) {
  if (std::count(clear.begin(), clear.end(), '\0') != 3) return std::nullopt;
  std::array<std::string, 4> fields;
  std::size_t field = 0;
  for (const char c : clear) {
    if (c == '\0')
      ++field;
    else
      fields[field] += c;
  }
  return StoredUAData{fields[0], fields[1], fields[2], fields[3]};
}

// A "v2." token is bound to its label and the user. A "v1." token was bound to the bare
// user name, which for a user named "v2.alice" is what alice's "v2." tokens are bound to;
// its value, though, was one C string and never holds the NULs that separate the fields
// of a "v2." value. So each version accepts only values of its own form, and a token
// relabelled to the other version opens for nobody, whatever the user's name.
std::string associatedData(std::string_view prefix, std::string_view loginUser) {
  return std::string(prefix) + std::string(loginUser);
}

}  // namespace

std::optional<std::string> sealUAData(const StoredUAData& fields, std::string_view loginUser,
                                      const std::string& cachesDir, std::string* keyProblem) {
  Key key;
  std::string problem;
  const bool loaded = loadKey(cachesDir, true, key, problem);
  if (keyProblem != nullptr) *keyProblem = problem;
  if (!loaded) return std::nullopt;

  const std::string clear = joinFields(fields);
  const std::string data = associatedData(kFieldsTokenPrefix, loginUser);
  std::vector<unsigned char> sealed(kNonceBytes + clear.size() + kTagBytes);
  randombytes_buf(sealed.data(), kNonceBytes);
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, nullptr, bytesOf(clear), clear.size(),
                                             bytesOf(data), data.size(), nullptr, sealed.data(), key.bytes.data());

  std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), kBase64Variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), kBase64Variant);
  encoded.resize(std::strlen(encoded.c_str()));
  return std::string(kFieldsTokenPrefix) + encoded;
}

std::optional<StoredUAData> openUAData(std::string_view token, std::string_view loginUser,
                                       const std::string& cachesDir, std::string* keyProblem) {
  const bool commaForm = token.starts_with(kCommaTokenPrefix);
  if (!commaForm && !token.starts_with(kFieldsTokenPrefix)) return std::nullopt;
  const std::string_view prefix = commaForm ? kCommaTokenPrefix : kFieldsTokenPrefix;
  const std::string_view encoded = token.substr(prefix.size());
  // Shorter than nonce and tag: not a token (and nothing to decode into). libsodium's
  // decoder (1.0.18) takes every byte >= 0x80 for "_", so each token would have
  // several spellings; only the alphabet itself is let through to it.
  if (encoded.size() + 1 < sodium_base64_ENCODED_LEN(kNonceBytes + kTagBytes, kBase64Variant) ||
      encoded.find_first_not_of(kBase64Alphabet) != std::string_view::npos)
    return std::nullopt;
  std::vector<unsigned char> sealed(encoded.size());
  std::size_t sealedSize = 0;
  const char* end = nullptr;
  if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr,
                        &sealedSize, &end, kBase64Variant) != 0 ||
      end != encoded.data() + encoded.size() || sealedSize < kNonceBytes + kTagBytes)
    return std::nullopt;

  Key key;
  std::string problem;
  const bool loaded = loadKey(cachesDir, false, key, problem);
  if (keyProblem != nullptr) *keyProblem = problem;
  if (!loaded) return std::nullopt;
  const std::string data = commaForm ? std::string(loginUser) : associatedData(prefix, loginUser);
  std::string clear(sealedSize - kNonceBytes - kTagBytes, '\0');
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(clear.data()), nullptr, nullptr, sealed.data() + kNonceBytes,
          sealedSize - kNonceBytes, bytesOf(data), data.size(), sealed.data(), key.bytes.data()) != 0)
    return std::nullopt;
  if (commaForm) return clear.find('\0') == std::string::npos ? std::optional(splitCommaForm(clear)) : std::nullopt;
  return splitFields(clear);
}

// A token never holds a comma; a clear value always does, even when its user name
// happens to begin like a token.
bool isSealedUAData(std::string_view stored) {
  return (stored.starts_with(kCommaTokenPrefix) || stored.starts_with(kFieldsTokenPrefix)) &&
         stored.find(',') == std::string_view::npos;
}

StoredUAData splitCommaForm(std::string_view value) {
  std::array<std::string, 4> fields;
  std::size_t count = 0;
  for (std::size_t start = 0; start <= value.size() && count < fields.size();) {
    const std::size_t end = std::min(value.find(',', start), value.size());
    if (end > start) fields[count++] = value.substr(start, end - start);
    start = end + 1;
  }
  return {fields[0], fields[1], fields[2], fields[3]};
}
