#pragma once
// One run of colorpanel-web after its command line is read: the dialog is
// opened for the PPD or the queue, the server bound and its address printed,
// then the dialog runs on this thread until the page's Close, SIGINT or
// SIGTERM; the lp command is printed last. Returns the exit status: 0, or 1
// when the dialog cannot open or the panel broke a platform rule.
#include <filesystem>
#include <iosfwd>

#include "WebArguments.h"

namespace web {

// `invokedAs` (argv[0]) locates the installed panel when /proc cannot.
int runColorpanelWeb(const WebArguments& args, const std::filesystem::path& invokedAs,
                     std::ostream& out, std::ostream& err);

}  // namespace web
