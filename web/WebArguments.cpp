#include "WebArguments.h"

namespace web {

ParsedWebArguments parseWebArguments(const std::vector<std::string>& args) {
  WebArguments result;
  CLI::App app(
      "Shows the colour panel as a page in your browser, for a CUPS queue or a PPD file,\n"
      "on 127.0.0.1 only. Without --queue or --ppd it uses the default destination when\n"
      "its PPD has the panel's options, and otherwise lists the queues that have them.\n"
      "It prints the address to open; Ctrl-C or the page's Close button ends it and\n"
      "prints an lp command with the panel's settings.",
      "colorpanel-web");
  CLI::Option* queue = app.add_option("--queue", result.queue,
                                      "a queue of the local CUPS scheduler (the page can save)")
                           ->type_name("NAME");
  CLI::Option* ppd =
      app.add_option("--ppd", result.ppd, "a PPD file, marked with its defaults and the -o options")
          ->type_name("FILE")
          ->excludes(queue);
  host::addDialogOptions(app, result.dialog);
  // A queue's own saved options are used; -o goes with a PPD file.
  app.get_option("-o")->needs(ppd);
  app.add_option("--port", result.port, "listen on this port (default: a free one)")
      ->type_name("PORT")
      ->check(CLI::Range(1, 65535));
  app.add_flag("--open", result.open, "open the page with xdg-open");
  ParsedWebArguments parsed;
  if (std::optional<host::CommandLineStop> stop = host::parseCommandLine(app, args))
    parsed.stop = std::move(*stop);
  else
    parsed.arguments = std::move(result);
  return parsed;
}

}  // namespace web
