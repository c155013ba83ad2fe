#pragma once
// What both host programs take on their command line, declared once with its
// help (CLI11), so that the terminal and the browser face read -o, --lang and
// --plugin alike.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DialogOptions {
  // Each -o argument as given ("name=value ..."); marked in order, as lp's
  // options are.
  std::vector<std::string> jobOptions;
  // "en" or "ja"; absent: the program decides.
  std::optional<std::string> language;
  // Absent: the bundle installed beside the program (installedPluginFolder).
  std::optional<std::filesystem::path> plugin;
};

// Declares -o, --lang and --plugin on the program's command line.
void addDialogOptions(CLI::App& app, DialogOptions& options);

// The panel's language for a language a person names: "ja" for ja, ja_JP,
// ja-JP, ja_JP.UTF-8...; "en" for en, en_US, en_GB.UTF-8...; absent for
// anything else.
std::optional<std::string> dialogLanguage(std::string_view given);

// Where parsing stopped short of running the program: --help (status 0, the
// help on standard output) or a wrong argument (status 2, the error and a
// pointer to --help on standard error).
struct CommandLineStop {
  int status = 0;
  std::string out;
  std::string err;
};

// Parses the arguments (the program's name left out); absent when the
// program is to run.
std::optional<CommandLineStop> parseCommandLine(CLI::App& app, const std::vector<std::string>& args);

}  // namespace host
