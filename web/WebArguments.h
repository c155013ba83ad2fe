#pragma once
// The command line of colorpanel-web:
//   colorpanel-web [--queue NAME | --ppd FILE [-o name=value ...]
//                   | --printer-app URI [--printer-app-socket PATH] [--ppd FILE]]
//                  [--choose] [--lang LANG] [--port PORT] [--open] [--plugin BUNDLE]
// The options it shares with printdialog are declared once
// (host/CommandLine.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/CommandLine.h"

namespace web {

struct WebArguments {
  // At most one of queue, ppd and printerApp; none: the default
  // destination. With printerApp, ppd is the driver's PPD.
  std::optional<std::string> queue;
  std::optional<std::filesystem::path> ppd;
  // A printer of the Printer Application and, optionally, its domain socket.
  std::optional<std::string> printerApp;
  std::optional<std::filesystem::path> printerAppSocket;
  // Without --lang, the browser's Accept-Language decides.
  host::DialogOptions dialog;
  // 0: a free port.
  std::uint16_t port = 0;
  bool open = false;
  // Without queue, ppd or printerApp: a page first chooses among the
  // queues with the panel, or says there is none (ChooserPage.h).
  bool choose = false;
};

struct ParsedWebArguments {
  std::optional<WebArguments> arguments;  // absent on --help or an error
  host::CommandLineStop stop;             // then: what to print, and the exit status
};

ParsedWebArguments parseWebArguments(const std::vector<std::string>& args);

}  // namespace web
