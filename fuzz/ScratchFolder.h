#pragma once
// A private folder for one harness process (its CUPS folders, PPD, prefs and job files),
// removed when the process ends normally.

#include <filesystem>
#include <string>
#include <string_view>

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes content to the file at relative (folders made as needed); returns its path.
  std::filesystem::path write(const std::string& relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

std::string readWholeFile(const std::filesystem::path& file);
