#include "App.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "AppSetup.h"
#include "ColourPanel.h"
#include "DriverData.h"
#include "JobPrinting.h"
#include "RequestGate.h"
#include "SecretsPage.h"
#include "SpooledRaster.h"
#include "StateFile.h"

namespace {

// The application runs one system for its whole life; PAPPL's callbacks reach it here.
AppContext* theContext = nullptr;
std::string* theStateFile = nullptr;
std::string* theSocketPath = nullptr;
pappl_pr_driver_t theDrivers[1] = {{kDriverName, "Quorin colour PostScript printer", nullptr, nullptr}};

const char* const kDocumentFormats[] = {"application/pdf", "application/postscript", "text/plain", "image/jpeg",
                                        "image/png", "application/octet-stream"};

const char* optionOr(int numOptions, cups_option_t* options, const char* name, const char* fallback) {
  const char* value = cupsGetOption(name, numOptions, options);
  return value != nullptr && *value != '\0' ? value : fallback;
}

pappl_loglevel_t logLevel(const char* name) {
  static const std::pair<const char*, pappl_loglevel_t> kLevels[] = {{"debug", PAPPL_LOGLEVEL_DEBUG},
                                                                      {"info", PAPPL_LOGLEVEL_INFO},
                                                                      {"warn", PAPPL_LOGLEVEL_WARN},
                                                                      {"error", PAPPL_LOGLEVEL_ERROR},
                                                                      {"fatal", PAPPL_LOGLEVEL_FATAL}};
  for (const auto& [levelName, level] : kLevels)
    if (std::strcmp(name, levelName) == 0) return level;
  return PAPPL_LOGLEVEL_INFO;
}

bool printPostScript(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  return printDocument(job, device, theContext);
}

std::string stringsPath(const std::string& language) { return "/quorin/" + language + ".strings"; }

void addStringsAttributes(pappl_system_t* system, ipp_t* attributes) {
  char host[256] = "localhost";
  papplSystemGetHostName(system, host, sizeof host);
  std::vector<const char*> languages;
  for (const std::string& language : theContext->model.languages) languages.push_back(language.c_str());
  ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_TAG_LANGUAGE, "printer-strings-languages-supported",
                static_cast<int>(languages.size()), nullptr, languages.data());
  char uri[1024];
  httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "http", nullptr, host, papplSystemGetHostPort(system),
                  stringsPath("en").c_str());
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-strings-uri", nullptr, uri);
}

// Runs until the socket is there and restricted; false ends the timer.
bool restrictSocket(pappl_system_t* system, void* data) {
  const auto& path = *static_cast<const std::string*>(data);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return true;
  if ((info.st_mode & 0777) != 0600 && chmod(path.c_str(), 0600) != 0)
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot restrict %s: %s", path.c_str(), std::strerror(errno));
  return false;
}

bool reportStatus(pappl_printer_t* printer) {
  setUnknownSupplies(printer);
  linkColourPanel(printer);
  return true;
}

}  // namespace

int appDrivers(pappl_pr_driver_t** drivers) {
  *drivers = theDrivers;
  return 1;
}

bool makeDriver(pappl_system_t* system, const char* driverName, const char*, const char*, pappl_pr_driver_data_t* data,
                ipp_t** attributes, void*) {
  if (theContext == nullptr || std::strcmp(driverName, kDriverName) != 0) return false;
  fillDriverData(theContext->model, *data);
  data->printfile_cb = printPostScript;
  data->rstartjob_cb = refuseStreamedRaster;
  data->rstartpage_cb = ignoreRasterPage;
  data->rwriteline_cb = ignoreRasterLine;
  data->rendpage_cb = ignoreRasterPage;
  data->rendjob_cb = endRasterJob;
  data->status_cb = reportStatus;
  *attributes = driverAttributes(theContext->model);
  addStringsAttributes(system, *attributes);
  return true;
}

std::string serverSocketPath(const char* programName) {
  const char* slash = std::strrchr(programName, '/');
  const std::string base = slash != nullptr ? slash + 1 : programName;
  if (getuid() == 0) return "/run/" + base + ".sock";
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + base + std::to_string(getuid()) + ".sock";
}

pappl_system_t* createSystem(int numOptions, cups_option_t* options, void* data) {
  std::string why;
  std::unique_ptr<AppContext> context = setUpApp(numOptions, options, why);
  if (context == nullptr) {
    std::fprintf(stderr, "quorin-printer-app: %s\n", why.c_str());
    return nullptr;
  }
  const char* programName = static_cast<const char*>(data);
  const int port = std::atoi(optionOr(numOptions, options, "server-port", "8000"));
  const char* authService = optionOr(numOptions, options, "auth-service", "quorin-printer-app");
  pappl_system_t* system = papplSystemCreate(
      static_cast<pappl_soptions_t>(PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                    PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY),
      optionOr(numOptions, options, "server-name", "Quorin Printer Application"), port, "_print,_universal",
      context->folders.spool.c_str(), optionOr(numOptions, options, "log-file", "-"),
      logLevel(optionOr(numOptions, options, "log-level", "info")), authService, false);
  if (system == nullptr) return nullptr;
  if (const char* size = optionOr(numOptions, options, "log-max-size", nullptr))
    papplSystemSetMaxLogSize(system, static_cast<size_t>(std::strtoull(size, nullptr, 10)));
  papplSystemSetAdminGroup(system, optionOr(numOptions, options, "admin-group", "lpadmin"));
  // PAPPL trusts whoever reaches its socket with everything (adding printers, printing
  // under any name), so only the application's own account may. papplMainloop makes
  // the socket open to all once the system runs; it is closed down then.
  theSocketPath = new std::string(serverSocketPath(programName));
  // PAPPL saves a change of state when its main loop wakes; a timer wakes it every
  // second, so that an acknowledged change is on disk within a second.
  papplSystemAddTimerCallback(system, 0, 1, [](pappl_system_t*, void*) { return true; }, nullptr);
  if (!papplSystemAddTimerCallback(system, 0, 1, restrictSocket, theSocketPath))
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot watch the socket %s.", theSocketPath->c_str());
  papplSystemAddListeners(system, optionOr(numOptions, options, "listen-hostname", nullptr));
  papplSystemSetFooterHTML(system, "Quorin colour PostScript printers");

  theContext = context.release();
  papplSystemSetPrinterDrivers(system, 1, theDrivers, nullptr, nullptr, makeDriver, theContext);
  for (const char* format : kDocumentFormats)
    papplSystemAddMIMEFilter(system, format, kDriverFormat, printDocument, theContext);
  for (const char* format : kSpooledRasterFormats)
    papplSystemAddMIMEFilter(system, format, kDriverFormat, printDocument, theContext);
  papplSystemSetMIMECallback(system, detectRaster, nullptr);
  papplSystemSetAuthCallback(system, "Basic", gateRequest, theContext);
  // The names of options and choices. PAPPL's own pages take them from its
  // localizations, which only a strings resource with a language feeds; but PAPPL 1.3.1
  // adds another printer-strings-languages-supported to the printer at every
  // Get-Printer-Attributes while such a resource is registered. So each file feeds the
  // localization and is then served again as a plain file, which the driver's
  // attributes name.
  for (const std::string& language : theContext->model.languages) {
    std::string& strings = theContext->stringsFiles[language];
    strings = stringsFor(theContext->model, language);
    const std::string path = stringsPath(language);
    papplSystemAddStringsData(system, path.c_str(), language.c_str(), strings.c_str());
    papplSystemRemoveResource(system, path.c_str());
    papplSystemAddResourceData(system, path.c_str(), "text/strings", strings.data(), strings.size());
  }
  // The driver's PPD, for the colour panel's page: it holds no per-user values.
  papplSystemAddResourceFile(system, "/quorin/driver.ppd", "application/vnd.cups-ppd", theContext->ppd.c_str());
  setColourPanelSocket(*theSocketPath);
  papplSystemAddResourceCallback(system, kColourPanelPath, "text/html", serveColourPanel, theContext);
  papplSystemAddResourceCallback(system, kSecretsPath, "text/html", serveSecretsPage, theContext);
  papplSystemAddLink(system, "My Print Secrets", kSecretsPath, PAPPL_LOPTIONS_NAVIGATION);

  theStateFile = new std::string(theContext->folders.stateFile());
  papplSystemLoadState(system, theStateFile->c_str());
  papplSystemSetSaveCallback(system, saveStateSafely, theStateFile);
  return system;
}
