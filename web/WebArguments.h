#pragma once
// The command line of colorpanel-web:
//   colorpanel-web [--queue NAME | --ppd FILE [-o name=value ...]] [--lang LANG]
//                  [--port PORT] [--open] [--plugin BUNDLE]
// Options may also be written --name=value; "-o" takes what lp takes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace web {

struct WebArguments {
  // At most one of the two; neither: the default destination.
  std::optional<std::string> queue;
  std::optional<std::filesystem::path> ppd;
  std::vector<std::string> jobOptions;
  // Absent: the browser's Accept-Language decides.
  std::optional<std::string> language;
  // 0: a free port.
  std::uint16_t port = 0;
  bool open = false;
  // Absent: the bundle installed beside the program.
  std::optional<std::filesystem::path> plugin;
};

struct ParsedWebArguments {
  std::optional<WebArguments> arguments;  // absent on --help or an error
  bool help = false;
  std::string error;  // names the argument that is wrong
};

ParsedWebArguments parseWebArguments(const std::vector<std::string>& args);

std::string webUsageText();

}  // namespace web
