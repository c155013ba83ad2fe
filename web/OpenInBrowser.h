#pragma once
// `--open`: the page's address holds the token, and a command line is open
// to every local user (/proc/PID/cmdline), so the browser is not handed the
// address. It is handed a small page that sends it on to the address,
// written where only this user can read it and removed when the program
// ends (the browser may start late).
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

namespace web {

class RedirectPage {
 public:
  // Writes the page for `url` in a new folder of its own (mode 0700, the
  // page 0600) under $XDG_RUNTIME_DIR, else the temporary folder. Null with
  // the reason in *error.
  static std::unique_ptr<RedirectPage> write(const std::string& url, std::string* error);
  // Removes the page and its folder.
  ~RedirectPage();
  RedirectPage(const RedirectPage&) = delete;
  RedirectPage& operator=(const RedirectPage&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit RedirectPage(std::filesystem::path folder);
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

// Starts xdg-open on the file, in the background; a message to `err` when it
// cannot be started.
void openInBrowser(const std::filesystem::path& file, std::ostream& err);

}  // namespace web
