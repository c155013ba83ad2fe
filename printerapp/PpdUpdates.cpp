/*
 * Turns jobfilter's "PPD:" text into key/value pairs and keeps only pairs whose key starts with
 * PosAdj, WhiteAdj or UAData and whose value is safe to write. It rewrites the PPD text with each
 * kept key's new line right after the first line and drops every older line with that keyword.
 * applyPpdUpdates reads the file and writes nothing when the text is unchanged. Otherwise it
 * writes a ".new" file with the PPD's owner, group and mode, flushes it and renames it over the
 * PPD.
 */
#include "PpdUpdates.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/CupsOptions.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The main keyword of a PPD line ("*Key: ..." or "*Key Option/Text: ..."), empty for others.
std::string mainKeyword(const std::string& line) {
  // Comment lines ("*%") and lines that do not start with '*' have no keyword.
  if (line.empty() || line[0] != '*' || line.compare(0, 2, "*%") == 0) return "";
  const std::size_t end = line.find_first_of(": \t", 1);
  if (end == std::string::npos || line[end] != ':') return "";
  // For "*PosAdjX: 3" the colon is at 8, so the 7 characters from index 1 give "PosAdjX". The
  // 40-character cap matches the longest key isKeepableUpdate accepts.
  return line.substr(1, std::min<std::size_t>(end - 1, 40));
}

}  // namespace

PpdUpdateList ppdUpdatesFromLine(const std::string& key, const std::string& value) {
  // Joins key and value into one option string, so a value holding several name=value words yields
  // one pair for each word CupsOptions parses.
  CupsOptions parsed((key + "=" + value).c_str());
  PpdUpdateList updates;
  for (int i = 0; i < parsed.count; ++i) updates.emplace_back(parsed.list[i].name, parsed.list[i].value);
  return updates;
}

bool isKeepableUpdate(const std::string& key, const std::string& value) {
  if (!startsWith(key, "PosAdj") && !startsWith(key, "WhiteAdj") && !startsWith(key, "UAData")) return false;
  if (key.size() > 40) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '.'))
      return false;
  for (char c : value)
    if (c < 0x21 || c > 0x7e || c == '"') return false;
  // The 4 covers the "*", the ": " and the newline of the written line, so every written line
  // stays within 255 bytes.
  return key.size() + value.size() + 4 <= 255;
}

std::string withUpdates(const std::string& ppdText, const PpdUpdateList& updates) {
  PpdUpdateList kept;
  for (const auto& [key, value] : updates) {
    if (!isKeepableUpdate(key, value)) continue;
    // Within one job the last value of a key wins.
    std::erase_if(kept, [&name = key](const auto& k) { return strcasecmp(k.first.c_str(), name.c_str()) == 0; });
    kept.emplace_back(key, value);
  }
  // With nothing keepable, the text comes back unchanged, and applyPpdUpdates then leaves the file
  // alone.
  if (kept.empty()) return ppdText;
  std::istringstream in(ppdText);
  std::string first, line, out;
  // The first line stays first and the kept updates follow it. The remaining lines come after,
  // except those whose keyword matches a kept key, ignoring case. Every output line ends with a
  // newline.
  std::getline(in, first);
  out = first + "\n";
  for (const auto& [key, value] : kept) out += "*" + key + ": " + value + "\n";
  while (std::getline(in, line)) {
    const std::string keyword = mainKeyword(line);
    bool replaced = false;
    for (const auto& update : kept) replaced = replaced || strcasecmp(keyword.c_str(), update.first.c_str()) == 0;
    if (!replaced) out += line + "\n";
  }
  return out;
}

bool applyPpdUpdates(const std::string& ppdPath, const PpdUpdateList& updates, std::string& why) {
  std::ifstream in(ppdPath, std::ios::binary);
  if (!in) {
    why = ppdPath + ": " + std::strerror(errno);
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::string updated = withUpdates(text, updates);
  // Equal text means the file, its inode and its times are not touched.
  if (updated == text) return true;
  struct stat info {};
  if (stat(ppdPath.c_str(), &info) != 0) {
    why = ppdPath + ": " + std::strerror(errno);
    return false;
  }
  const std::string temporary = ppdPath + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 07777);
  // open's mode is reduced by the umask and is ignored when a ".new" file is already there, so
  // fchmod sets the PPD's bits exactly.
  bool written = fd >= 0 && fchown(fd, info.st_uid, info.st_gid) == 0 && fchmod(fd, info.st_mode & 07777) == 0;
  for (std::size_t at = 0; written && at < updated.size();) {
    const ssize_t n = write(fd, updated.data() + at, updated.size() - at);
    // An interrupted write is retried. A write of 0 bytes or an error ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) at += static_cast<std::size_t>(n);
  }
  // fsync runs before the rename, so the name never points at content that is not yet on disk.
  written = written && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  // Any failed step leaves the PPD as it was and removes the partial ".new" file. why reports the
  // errno of the step that failed.
  if (!written || rename(temporary.c_str(), ppdPath.c_str()) != 0) {
    why = temporary + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
