// printdialog: a print-dialog host for the colour panel. See Arguments.h for
// the command line, Command.h for the commands, Session.h for what the host
// does with the panel and Run.h for the order of it all.
#include <iostream>

#include "Arguments.h"
#include "Run.h"

int main(int argc, char** argv) {
  using namespace printdialog;
  host::Console console(std::cout, std::cerr, "printdialog");
  const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.arguments) {
    std::cout << parsed.stop.out;
    std::cerr << parsed.stop.err;
    return parsed.stop.status;
  }
  return runPrintDialog(*parsed.arguments, argv[0], console);
}
