// printdialog: a print-dialog host for the colour panel. See Arguments.h for
// the command line, Command.h for the commands and Session.h for what the
// host does with the panel.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "Arguments.h"
#include "Interpreter.h"
#include "Session.h"
#include "controls/ContractViolation.h"

int main(int argc, char** argv) {
  using namespace printdialog;
  Console console(std::cout, std::cerr);
  const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::cout << usageText();
    return 0;
  }
  if (!parsed.arguments) {
    console.error(parsed.error);
    std::cerr << usageText();
    return 2;
  }
  const Arguments& args = *parsed.arguments;

  std::ifstream scriptFile;
  if (args.script) {
    scriptFile.open(*args.script);
    if (!scriptFile) {
      console.error("cannot read script " + args.script->string());
      return 1;
    }
  }
  SessionSetup setup{args.ppd, {}, args.jobOptions, args.language, args.negotiate};
  if (args.plugin) {
    setup.plugin = *args.plugin;
  } else {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    setup.plugin = defaultPluginFolder(ec ? std::filesystem::path(argv[0]) : program);
  }
  std::string error;
  std::unique_ptr<Session> session = Session::open(setup, console, &error);
  if (!session) {
    console.error(error);
    return 1;
  }
  const bool terminal = !args.script && isatty(STDIN_FILENO);
  if (terminal)
    console.say(session->panelName() + " panel for " + session->printerName() +
                ". Type help for the commands, quit to finish.");
  if (!args.negotiate)
    console.say("(no negotiation: the panel keeps its changes to itself, so the options line"
                " shows the print settings without them)");
  Interpreter* interpreter = nullptr;
  std::unique_ptr<LineSource> lines;
  if (terminal)
    lines = std::make_unique<TerminalLines>([&interpreter](std::string_view before) {
      return completeWord(before, interpreter->completionNames());
    });
  else
    lines = std::make_unique<StreamLines>(args.script ? static_cast<std::istream&>(scriptFile)
                                                      : std::cin);
  Interpreter lineInterpreter(*session, console, *lines,
                                  args.script ? args.script->string() : terminal ? "" : "<stdin>",
                                  terminal ? Interpreter::Style::terminal
                                           : Interpreter::Style::script);
  interpreter = &lineInterpreter;
  try {
    return interpreter->run() ? 0 : 1;
  } catch (const ui::ContractViolation& violation) {
    // The platform raises where AppKit would; the dialog cannot go on.
    console.error(std::string("the panel broke a platform rule: ") + violation.what());
    return 1;
  }
}
