/*
 * Opens the script, builds the SessionSetup and opens the dialog, then reads lines either from an
 * editing terminal or from a plain stream and runs an Interpreter over them with Ctrl-C handled as
 * quit. An unreadable script, a session that does not open, or a ContractViolation each print one
 * error and return 1.
 */
#include "Run.h"

#include <unistd.h>

#include <fstream>
#include <iostream>

#include "Interpreter.h"
#include "Interrupt.h"
#include "host/PluginFolder.h"
#include "host/Session.h"
#include "controls/ContractViolation.h"

namespace printdialog {

int runPrintDialog(const Arguments& args, const std::filesystem::path& invokedAs,
                   host::Console& console) {
  std::ifstream scriptFile;
  if (args.script) {
    scriptFile.open(*args.script);
    // Checked before the session opens, so a bad script path never starts the dialog.
    if (!scriptFile) {
      console.error("cannot read script " + args.script->string());
      return 1;
    }
  }
  host::SessionSetup setup{args.ppd, {}, args.dialog.jobOptions, args.dialog.language,
                           args.negotiate};
  setup.plugin = args.dialog.plugin ? *args.dialog.plugin : host::installedPluginFolder(invokedAs);
  // The platform raises where AppKit would (a panel reading past a pop-up's
  // items, say); the dialog cannot go on, but it says so.
  try {
    std::string error;
    std::unique_ptr<host::Session> session = host::Session::open(setup, console, &error);
    if (!session) {
      console.error(error);
      return 1;
    }
    // A script named on the command line wins over a terminal. Input piped into stdin is run in
    // script style under the name "<stdin>".
    const bool terminal = !args.script && isatty(STDIN_FILENO);
    if (terminal)
      console.say(session->panelName() + " panel (" + session->panelKind() + ") for " +
                  session->printerName() + ". Type help for the commands, quit to finish.");
    if (!args.negotiate)
      console.say(
          "(no negotiation: the panel keeps its changes to itself, so the options line"
          " shows the print settings without them)");
    // The completion callback captures this pointer by reference because TerminalLines must exist
    // before the Interpreter that reads from it. The pointer is set right after construction, and
    // libedit completes only while run() is reading a line.
    Interpreter* interpreter = nullptr;
    std::unique_ptr<LineSource> lines;
    if (terminal)
      lines = std::make_unique<TerminalLines>([&interpreter](std::string_view before) {
        return completeWord(before, interpreter->completionNames());
      });
    else
      lines = std::make_unique<StreamLines>(args.script ? static_cast<std::istream&>(scriptFile)
                                                        : std::cin);
    Interpreter lineInterpreter(
        *session, console, *lines,
        args.script ? args.script->string()
        : terminal  ? ""
                    : "<stdin>",
        terminal ? Interpreter::Style::terminal : Interpreter::Style::script,
        wordsFor(args.dialog.language));
    interpreter = &lineInterpreter;
    // Installed only now, so Ctrl-C while the session opens keeps its previous effect. It is
    // destroyed first on return, putting the prior handler back.
    const QuitOnInterrupt quitOnInterrupt;
    return lineInterpreter.run() ? 0 : 1;
  } catch (const ui::ContractViolation& violation) {
    console.error(std::string("the panel broke a platform rule: ") + violation.what());
    return 1;
  }
}

}  // namespace printdialog
