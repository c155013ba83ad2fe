/*
 * Declares printdialog's options on one CLI::App and parses `args` with it. The options shared
 * with the other host come from host::addDialogOptions.
 */
#include "Arguments.h"

namespace printdialog {

ParsedArguments parseArguments(const std::vector<std::string>& args) {
  Arguments result;
  CLI::App app(
      "Shows the colour panel for the printer described by the PPD FILE, marked with its\n"
      "defaults and then the -o options, and takes commands (\"help\" lists them) from the\n"
      "script FILE, or from standard input. On quit it prints an lp command with the\n"
      "panel's settings as -o options.",
      "printdialog");
  app.add_option("--ppd", result.ppd, "the printer's PPD file")->type_name("FILE")->required();
  host::addDialogOptions(app, result.dialog);
  app.add_flag_callback("--no-negotiation", [&result] { result.negotiate = false; },
                        "the panel keeps its choices without telling the host");
  app.add_option("--script", result.script, "commands from FILE, not standard input")
      ->type_name("FILE");
  ParsedArguments parsed;
  // The option bindings fill `result` during parsing, so it is moved out only when the parser did
  // not stop. Any stop is returned on its own, with `arguments` left absent.
  if (std::optional<host::CommandLineStop> stop = host::parseCommandLine(app, args))
    parsed.stop = std::move(*stop);
  else
    parsed.arguments = std::move(result);
  return parsed;
}

}  // namespace printdialog
