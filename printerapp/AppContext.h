#pragma once
// What every part of the running application shares: where its files are, and the
// printer model read from the PPD at start.

#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "PrinterModel.h"

struct AppFolders {
  std::string state;    // everything the application keeps
  std::string spool;    // PAPPL's job files
  std::string ppds;     // one PPD copy per printer, which jobfilter's PPD: lines update
  std::string cache;    // jobfilter's CUPS_CACHEDIR: saved jobs and its key
  std::string config;   // jobfilter's CUPS_SERVERROOT: the job-accounting preferences
  std::string temp;     // the filters' TMPDIR
  std::string secrets;  // the per-user secret store
  std::string stateFile() const { return state + "/quorin-printer-app.state"; }
};

struct AppContext {
  AppFolders folders;
  std::string ppd;        // the driver's PPD
  std::string jobfilter;
  std::string cupsfilter = "cupsfilter";
  std::string colorpanelWeb;  // the colour panel's page, started for a printer's defaults
  std::string colorpanelPlugin;  // its plug-in bundle, where it is not installed beside it
  PrinterModel model;
  std::optional<std::pair<uid_t, gid_t>> filterAccount;  // who the filters run as
  std::mutex ppdCopies;   // guards the printers' PPD copies
  std::map<std::string, std::string> stringsFiles;  // language -> what PAPPL serves, kept while it runs
};
