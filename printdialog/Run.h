#pragma once
// One run of printdialog after its command line is read: the script (or
// standard input, or the terminal) is opened, the dialog is opened
// (Session), the commands are run (Interpreter), and the exit status is
// returned: 0, or 1 when the dialog could not open, a command could not be
// carried out, or the panel broke a platform rule.
#include <filesystem>

#include "Arguments.h"
#include "host/Console.h"

namespace printdialog {

// `invokedAs` (argv[0]) locates the installed panel when /proc cannot.
int runPrintDialog(const Arguments& args, const std::filesystem::path& invokedAs, host::Console& console);

}  // namespace printdialog
