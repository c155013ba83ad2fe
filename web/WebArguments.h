#pragma once
// The command line of colorpanel-web:
//   colorpanel-web [--queue NAME | --ppd FILE [-o name=value ...]] [--lang LANG]
//                  [--port PORT] [--open] [--plugin BUNDLE]
// The options it shares with printdialog are declared once
// (host/CommandLine.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace web {

struct WebArguments {
  // At most one of the two; neither: the default destination.
  std::optional<std::string> queue;
  std::optional<std::filesystem::path> ppd;
  // Without --lang, the browser's Accept-Language decides.
  host::DialogOptions dialog;
  // 0: a free port.
  std::uint16_t port = 0;
  bool open = false;
};

struct ParsedWebArguments {
  std::optional<WebArguments> arguments;  // absent on --help or an error
  host::CommandLineStop stop;             // then: what to print, and the exit status
};

ParsedWebArguments parseWebArguments(const std::vector<std::string>& args);

}  // namespace web
