/*
 * Writes a small page that forwards the browser to the panel's address, and starts xdg-open on
 * that file rather than on the address. RedirectPage::write makes a fresh folder, then the page
 * inside it. The returned object owns both, and its destructor removes the whole folder, so it
 * must be kept alive until the browser has read the page. openInBrowser only launches the child
 * and reaps it; it never learns whether a browser opened.
 */
#include "OpenInBrowser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

#include "common/WriteAll.h"

extern char** environ;

namespace web {
namespace {

// $XDG_RUNTIME_DIR is used only when it is set and absolute; a relative or unset value falls back
// to the system's temporary folder.
std::filesystem::path privateBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && std::filesystem::path(runtime).is_absolute()) return runtime;
  return std::filesystem::temp_directory_path();
}

// The url is put into two double-quoted attributes as given, so it must hold no double quote. The
// no-referrer meta keeps the address out of the Referer header of whatever the panel loads.
std::string pageFor(const std::string& url) {
  return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta http-equiv=\"refresh\" content=\"0; url=" + url + "\">\n"
         "<title>Colour panel</title>\n"
         "<a href=\"" + url + "\">Open the colour panel</a>\n";
}

}  // namespace

RedirectPage::RedirectPage(std::filesystem::path folder)
    : folder_(std::move(folder)), path_(folder_ / "colorpanel.html") {}

RedirectPage::~RedirectPage() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::unique_ptr<RedirectPage> RedirectPage::write(const std::string& url, std::string* error) {
  const std::filesystem::path base = privateBase();
  std::string folder = (base / "colorpanel-web-XXXXXX").string();
  // mkdtemp makes the folder 0700 under a name nobody could have chosen before.
  if (!mkdtemp(folder.data())) {
    *error = "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<RedirectPage> page(new RedirectPage(folder));
  // O_EXCL and O_NOFOLLOW make the open fail rather than reuse or follow anything already at the
  // path; mode 0600 leaves the page readable by this user only.
  const int fd = open(page->path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
  bool written = fd >= 0 && writeAll(fd, pageFor(url));
  // A failed close also counts as failure, so a late write error is not lost. When null is
  // returned, `page` is destroyed and its destructor removes the folder just made.
  if (fd >= 0) written = close(fd) == 0 && written;
  if (!written) {
    *error = "cannot write " + page->path_.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return page;
}

void openInBrowser(const std::filesystem::path& file, std::ostream& err) {
  pid_t child = 0;
  std::string program = "xdg-open";
  std::string argument = file.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    err << "colorpanel-web: cannot run xdg-open; open the address yourself\n";
    return;
  }
  // Its status is of no interest; it is only collected.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace web
