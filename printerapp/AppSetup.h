#pragma once
// The server's own options (-o name=value on "server") and the folders they give, made
// with the modes the filters need.

#include <cups/cups.h>

#include <memory>
#include <string>

#include "AppContext.h"

inline constexpr const char* kDefaultStateDirectory = "/var/lib/quorin-printer-app";
inline constexpr const char* kDefaultPpd = "/usr/share/ppd/quorin/quorin-color.ppd";
inline constexpr const char* kDefaultJobfilter = "/usr/lib/cups/filter/jobfilter";
inline constexpr const char* kDefaultColorpanelWeb = "/usr/bin/colorpanel-web";

// Absent, with why, when the PPD cannot be read or a folder cannot be made.
std::unique_ptr<AppContext> setUpApp(int numOptions, cups_option_t* options, std::string& why);

// The printer's PPD copy, made from the driver's PPD on first use and made again when the
// driver's PPD is newer (a package upgrade), the values jobfilter left kept.
std::string printerPpd(AppContext& context, int printerId, std::string& why);
