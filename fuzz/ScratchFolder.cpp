#include "ScratchFolder.h"

#include "Violation.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The harnesses rewrite their files for every input: in memory where the system offers it.
std::filesystem::path parentFolder() {
  std::error_code error;
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (parentFolder() / "qxfuzz-XXXXXX").string();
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
