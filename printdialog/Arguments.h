#pragma once
// The command line of printdialog:
//   printdialog --ppd FILE [--plugin BUNDLE] [-o name=value ...] [--lang LANG]
//               [--no-negotiation] [--script FILE]
// The options it shares with colorpanel-web are declared once
// (host/CommandLine.h).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/CommandLine.h"

namespace printdialog {

struct Arguments {
  std::filesystem::path ppd;
  host::DialogOptions dialog;
  // False: the host does not offer willChangePPDOptionKeyValue to the panel.
  bool negotiate = true;
  // Absent: commands come from standard input.
  std::optional<std::filesystem::path> script;
};

struct ParsedArguments {
  std::optional<Arguments> arguments;  // absent on --help or an error
  host::CommandLineStop stop;          // then: what to print, and the exit status
};

ParsedArguments parseArguments(const std::vector<std::string>& args);

}  // namespace printdialog
