/*
 * Keeps each user's secrets as name=value lines in one file named after the user. Reading keeps
 * only known secret names with values jobfilter can take. Writing refuses the whole set on any
 * other pair, and writes a 0600 ".new" file that replaceWithFlushed puts in place. An empty set
 * deletes the file. secretOptionsFor gives the secrets to a job only when the file is no newer
 * than the job.
 */
#include "SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "StateFile.h"

namespace {

std::string pathFor(const std::string& folder, const std::string& user) { return folder + "/" + user; }

// A value jobfilter can take in its option string: one word of printable ASCII.
bool isStorableValue(const std::string& value) {
  // 1 to 255 bytes with no space, quote or backslash, so the value stays one option word.
  return !value.empty() && value.size() <= 255 &&
         std::all_of(value.begin(), value.end(), [](char c) { return c > 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

}  // namespace

bool isSecretOption(const std::string& name) {
  return std::find(std::begin(kSecretOptions), std::end(kSecretOptions), name) != std::end(kSecretOptions);
}

bool isStorableUser(const std::string& user) {
  // A leading '.' excludes "." and "..", and no '/' keeps the name one path component.
  return !user.empty() && user.size() <= 128 && user[0] != '.' &&
         std::all_of(user.begin(), user.end(), [](char c) { return c > 0x20 && c < 0x7f && c != '/'; });
}

Secrets readSecrets(const std::string& folder, const std::string& user) {
  Secrets secrets;
  if (!isStorableUser(user)) return secrets;
  // With O_NOFOLLOW, a symbolic link at the path fails to open.
  const int fd = open(pathFor(folder, user).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return secrets;
  std::string text;
  char buffer[4096];
  // A read error ends the loop, and whatever was read is still parsed.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The line is split at its first '=', so "QXUAPassword=a=b" keeps "a=b". A later duplicate
    // name wins.
    std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (isSecretOption(name) && isStorableValue(value)) secrets[name] = value;
  }
  return secrets;
}

bool writeSecrets(const std::string& folder, const std::string& user, const Secrets& secrets) {
  if (!isStorableUser(user)) return false;
  const std::string path = pathFor(folder, user);
  // Removing a file that is already absent counts as success.
  if (secrets.empty()) return unlink(path.c_str()) == 0 || errno == ENOENT;
  std::string text;
  for (const auto& [name, value] : secrets) {
    // One bad pair refuses the whole set before any file is touched.
    if (!isSecretOption(name) || !isStorableValue(value)) return false;
    text += name + "=" + value + "\n";
  }
  const std::string temporary = path + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // A short write counts as failure.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written || !replaceWithFlushed(temporary, path)) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string secretOptionsFor(const std::string& folder, const std::string& user, time_t jobCreated) {
  std::string options;
  struct stat info {};
  // A missing file, or one changed after the job was created, gives the job no secrets.
  if (!isStorableUser(user) || stat(pathFor(folder, user).c_str(), &info) != 0 || info.st_mtime > jobCreated)
    return options;
  for (const auto& [name, value] : readSecrets(folder, user)) options += " " + name + "=" + value;
  return options;
}
