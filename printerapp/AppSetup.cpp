/*
 * Builds the context every part of the application shares from the server options: the PPD,
 * jobfilter and colour panel paths, the printer model read from the PPD, the account the filters
 * run as, and the folders under the state folder, each made with its own mode and group.
 * printerPpd keeps one PPD copy per printer. It rebuilds the copy from the driver's PPD when that
 * file is newer, carrying over the keepable values jobfilter wrote into the old copy. It writes
 * the new text beside the copy and renames it into place while holding the context's ppdCopies
 * lock.
 */
#include "AppSetup.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "PpdUpdates.h"

namespace {

// An empty value counts as absent, so "-o ppd=" gives the default just as a missing option does.
std::string optionOr(int numOptions, cups_option_t* options, const char* name, const char* fallback) {
  const char* value = cupsGetOption(name, numOptions, options);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// A folder with this mode and group, made when missing and corrected when it exists.
bool makeFolder(const std::string& path, mode_t mode, gid_t group, std::string& why) {
  // EEXIST is accepted so that an existing folder is kept; the steps below then bring its mode and
  // owner in line.
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // lstat rather than stat: a symbolic link in the folder's place is refused, not followed.
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    why = path + ": not a folder";
    return false;
  }
  // chmod runs even on a new folder because mkdir's mode is narrowed by the umask; the owner is
  // changed only when running as root.
  if (chmod(path.c_str(), mode) != 0 || (geteuid() == 0 && chown(path.c_str(), 0, group) != 0)) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The values jobfilter left in a PPD copy, to carry into a newer copy.
PpdUpdateList keptValues(const std::string& ppdText) {
  PpdUpdateList kept;
  std::istringstream lines(ppdText);
  for (std::string line; std::getline(lines, line);) {
    // Only keyword lines of the form "*Key: value" are looked at; "*Foo: Bar" gives key "Foo" and
    // value "Bar", and isKeepableUpdate decides what is carried.
    if (line.size() < 2 || line[0] != '*') continue;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(1, colon - 1), value = line.substr(colon + 2);
    if (isKeepableUpdate(key, value)) kept.emplace_back(std::move(key), std::move(value));
  }
  return kept;
}

}  // namespace

std::unique_ptr<AppContext> setUpApp(int numOptions, cups_option_t* options, std::string& why) {
  auto context = std::make_unique<AppContext>();
  context->ppd = optionOr(numOptions, options, "ppd", kDefaultPpd);
  context->jobfilter = optionOr(numOptions, options, "jobfilter", kDefaultJobfilter);
  context->colorpanelWeb = optionOr(numOptions, options, "colorpanel-web", kDefaultColorpanelWeb);
  context->colorpanelPlugin = optionOr(numOptions, options, "colorpanel-plugin", "");
  auto model = readPrinterModel(context->ppd, why);
  // The model is read before any folder is made, so an unreadable PPD leaves the disk untouched.
  if (!model) return nullptr;
  context->model = std::move(*model);

  // As cupsd does, the filters run as lp when the application runs as root: a document's
  // interpreter never runs with root's rights.
  gid_t filterGroup = 0;
  // Without an lp account, filterAccount stays empty and the filter folders keep group 0.
  if (geteuid() == 0) {
    if (const passwd* lp = getpwnam("lp")) {
      context->filterAccount = std::make_pair(lp->pw_uid, lp->pw_gid);
      filterGroup = lp->pw_gid;
    }
  }
  AppFolders& folders = context->folders;
  folders.state = optionOr(numOptions, options, "state-directory", kDefaultStateDirectory);
  folders.spool = folders.state + "/spool";
  folders.ppds = folders.state + "/ppd";
  folders.cache = folders.state + "/cache";
  folders.config = folders.state + "/config";
  folders.temp = folders.state + "/tmp";
  folders.secrets = folders.state + "/secrets";
  // jobfilter opens every folder on the way to its cache folder, as lp: the state folder
  // must be readable; what is private in it is closed by its own folders.
  const bool made = makeFolder(folders.state, 0755, 0, why) && makeFolder(folders.spool, 0700, 0, why) &&
                    makeFolder(folders.ppds, 0750, filterGroup, why) &&
                    makeFolder(folders.cache, 0770, filterGroup, why) &&
                    makeFolder(folders.config, 0750, filterGroup, why) &&
                    makeFolder(folders.temp, 01770, filterGroup, why) && makeFolder(folders.secrets, 0700, 0, why);
  // The chain above stops at the first folder that fails, leaving why naming it; folders made
  // before it remain.
  if (!made) return nullptr;
  return context;
}

std::string printerPpd(AppContext& context, int printerId, std::string& why) {
  // Printer 3, for example, gets "<state>/ppd/printer-3.ppd".
  const std::string copy = context.folders.ppds + "/printer-" + std::to_string(printerId) + ".ppd";
  std::lock_guard lock(context.ppdCopies);
  struct stat copyInfo {}, driverInfo {};
  if (stat(context.ppd.c_str(), &driverInfo) != 0) {
    why = context.ppd + ": " + std::strerror(errno);
    return "";
  }
  const bool exists = stat(copy.c_str(), &copyInfo) == 0;
  // Only whole seconds are compared, so a copy made in the same second as the driver's PPD counts
  // as current.
  if (exists && copyInfo.st_mtim.tv_sec >= driverInfo.st_mtim.tv_sec) return copy;

  // A first copy takes no kept values: there is nothing to carry.
  const std::string text = withUpdates(readAll(context.ppd), exists ? keptValues(readAll(copy)) : PpdUpdateList{});
  const std::string temporary = copy + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      why = temporary + ": cannot be written";
      return "";
    }
  }
  // The copy's group is lp's when filters run as lp, else the process's own; the group can only be
  // set as root.
  const gid_t group = context.filterAccount ? context.filterAccount->second : getegid();
  // The mode and owner are set before the rename, so the copy never appears under its name with
  // other rights.
  if (chmod(temporary.c_str(), 0640) != 0 || (geteuid() == 0 && chown(temporary.c_str(), 0, group) != 0) ||
      rename(temporary.c_str(), copy.c_str()) != 0) {
    why = copy + ": " + std::strerror(errno);
    return "";
  }
  return copy;
}
