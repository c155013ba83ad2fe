#pragma once
// The command line of printdialog:
//   printdialog --ppd FILE [--plugin BUNDLE] [-o name=value ...] [--lang LANG]
//               [--no-negotiation] [--script FILE]
// Options may also be written --name=value; "-o" takes what lp takes, several
// name=value pairs separated by spaces included.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace printdialog {

struct Arguments {
  std::filesystem::path ppd;
  // Absent: the bundle installed beside the program (host::installedPluginFolder).
  std::optional<std::filesystem::path> plugin;
  // Each -o argument as given; marked in order, as lp's options are.
  std::vector<std::string> jobOptions;
  // The panel's language ("ja", "en"); absent: from the environment.
  std::optional<std::string> language;
  // False: the host does not offer willChangePPDOptionKeyValue to the panel.
  bool negotiate = true;
  // Absent: commands come from standard input.
  std::optional<std::filesystem::path> script;
};

struct ParsedArguments {
  std::optional<Arguments> arguments;  // absent on --help or an error
  bool help = false;
  std::string error;  // names the argument that is wrong
};

ParsedArguments parseArguments(const std::vector<std::string>& args);

std::string usageText();

}  // namespace printdialog
