#pragma once
// The dialog for a printer of the Printer Application: the driver's PPD
// marked with the printer's "qx-...-default" values, "Save as Printer
// Defaults" setting the changed ones, "Revert to Saved" reading them again,
// and the application's submit command in place of lp. Every call into the
// application's library (web/printerapp/) is here.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "Dialog.h"

namespace web {

struct AppPrinterArguments {
  // ipp://HOST:PORT/ipp/print/NAME
  std::string uri;
  // The application's domain socket, used for every request instead of TCP.
  std::optional<std::filesystem::path> socket;
  // The driver's PPD; absent: fetched from the application.
  std::optional<std::filesystem::path> ppd;
};

// Sets the dialog up for the printer: its PPD, its defaults as the job
// options (a value the PPD has no choice for is said on `err` and left
// out), and its save, revert and print command. False, with why in *error,
// when the application cannot be reached or does not know the printer.
bool setUpForAppPrinter(const AppPrinterArguments& args, DialogSetup& setup, std::ostream& err,
                        std::string* error);

}  // namespace web
