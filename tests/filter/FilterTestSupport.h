#pragma once
// Temporary folders, environment overrides and in-memory streams for the filter tests.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include <unistd.h>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxtest-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& relative, const std::string& content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A FILE* whose bytes the test reads back as a string.
class MemoryFile {
 public:
  MemoryFile() : stream_(open_memstream(&buffer_, &size_)) {}
  ~MemoryFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// The computer name the filter reports for this machine.
inline std::string expectedComputerName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return std::string(name[0] != '\0' ? name : "Macintosh").substr(0, 60);
}

// The reception time changes from run to run; everything else is compared whole.
inline std::string withoutReceptionTime(const std::string& text) {
  static const std::regex time(R"(ReceptionTime=\d\d:\d\d:\d\d \d{4}/\d\d/\d\d)");
  return std::regex_replace(text, time, "ReceptionTime=T");
}
