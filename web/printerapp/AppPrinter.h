#pragma once
// A printer of the Printer Application (quorin-printer-app) over IPP,
// through libcups: the driver's PPD it serves, the printer's defaults and
// setting them. Requests go over TCP to the printer URI's host and port, or
// through the application's domain socket when one is given (where it asks
// for no login). Every call opens its own connection; any thread may call,
// one call at a time per thread. When the application wants a login, the
// thread's credentials scope (web/queue/Credentials.h) gives it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "VendorChoices.h"
#include "host/Reason.h"
#include "web/queue/Credentials.h"
#include "web/queue/QueueSource.h"

namespace appprinter {

struct AppPrinter {
  // As given: ipp://localhost:8000/ipp/print/Office.
  std::string uri;
  std::string host;
  int port = 0;
  bool encrypted = false;
  // "/ipp/print/Office" and "Office".
  std::string resource;
  std::string name;
  // The application's domain socket, used instead of host and port.
  std::optional<std::filesystem::path> socket;
};

// Absent, with why in *error, unless the URI is ipp:// or ipps:// with a
// path /ipp/print/NAME.
std::optional<AppPrinter> appPrinterAt(const std::string& uri,
                                       std::optional<std::filesystem::path> socket,
                                       std::string* error);

// The driver's PPD (/quorin/driver.ppd of the application) in a temporary
// file; absent, with why in *error.
std::optional<cupsqueue::TemporaryFile> fetchDriverPpd(const AppPrinter& printer, std::string* error);

// The printer's "qx-...-default" values (Get-Printer-Attributes, all);
// absent, with the application's answer in *error.
std::optional<VendorValues> fetchVendorDefaults(const AppPrinter& printer, std::string* error);

struct SetOutcome {
  bool set = false;
  // Why not, as for a queue (cupsqueue::refusalReason).
  host::Reason reason = host::Reason::none;
  // The application's words when it did not: its status-message or
  // libcups's reason ("Unauthorized", "Forbidden").
  std::string message;
  // The first value it named as not supported (without "-default").
  std::optional<cupsqueue::OptionValue> refused;
};

// Sends the values as "<name>-default" keywords in one
// Set-Printer-Attributes request; the credentials the scope gives are
// wiped from the connection after it (forgetAuthorization).
SetOutcome setVendorDefaults(const AppPrinter& printer, const std::vector<cupsqueue::OptionValue>& values,
                             const cupsqueue::Credentials* credentials = nullptr);

}  // namespace appprinter
