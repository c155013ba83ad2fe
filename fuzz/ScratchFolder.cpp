/*
 * Gives each harness process a folder of its own, named from the prefix, the process id and an
 * mkdtemp suffix, under /dev/shm or the temporary folder. The constructor first removes the
 * folders of ended processes, the destructor removes its own, and write truncates any earlier file
 * of the same name.
 */
#include "ScratchFolder.h"

#include "Violation.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// The harnesses rewrite their files for every input: in memory where the system offers it.
std::filesystem::path parentFolder() {
  std::error_code error;
  // /dev/shm is chosen only while TMPDIR is unset.
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

constexpr std::string_view kPrefix = "qxfuzz-";

// A harness stopped by a finding never removes its folder; the next one does, once the
// process named in the folder's name is gone.
void removeFoldersOfEndedHarnesses(const std::filesystem::path& parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix)) continue;
    // The id runs from the prefix to the next dash: "qxfuzz-4321-Ab12Cd" gives "4321"; with no
    // further dash the rest of the name is taken.
    const std::string pid = name.substr(kPrefix.size(), name.find('-', kPrefix.size()) - kPrefix.size());
    const bool named = !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
    // Names without an all-digit id are skipped, as are folders whose process still has a /proc
    // entry.
    if (named && !std::filesystem::exists("/proc/" + pid, error)) std::filesystem::remove_all(entry.path(), error);
  }
}

}  // namespace

ScratchFolder::ScratchFolder() {
  const std::filesystem::path parent = parentFolder();
  removeFoldersOfEndedHarnesses(parent);
  std::string pattern = (parent / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp fills in the X's in place, so pattern then names the created folder.
  require(::mkdtemp(pattern.data()) != nullptr, "harness: cannot create its scratch folder", pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& relative, std::string_view content) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(content.data(), static_cast<std::streamsize>(content.size()));
  require(stream.good(), "harness: cannot write a scratch file", file.string());
  return file;
}

std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}
