/*
 * Declares colorpanel-web's options with CLI11 and parses them, returning either the filled
 * WebArguments or the stop that parseCommandLine reports.
 */
#include "WebArguments.h"

namespace web {

ParsedWebArguments parseWebArguments(const std::vector<std::string>& args) {
  WebArguments result;
  CLI::App app(
      "Shows the colour panel as a page in your browser, for a CUPS queue, a PPD file or\n"
      "a printer of the Printer Application, on 127.0.0.1 only. Without --queue, --ppd or\n"
      "--printer-app it uses the default destination when its PPD has the panel's\n"
      "options, and otherwise lists the queues that have them; with --choose a page\n"
      "chooses among them first, or says that there is none.\n"
      "Its first line on standard output is \"Open http://127.0.0.1:PORT/TOKEN/ in your\n"
      "browser (Ctrl-C ends).\"; Ctrl-C, SIGTERM or the page's Close button ends it and\n"
      "prints the print command with the panel's settings.",
      "colorpanel-web");
  CLI::Option* queue = app.add_option("--queue", result.queue,
                                      "a queue of the local CUPS scheduler (the page can save)")
                           ->type_name("NAME");
  // --ppd excludes --queue but not --printer-app, with which it names the driver's PPD.
  CLI::Option* ppd =
      app.add_option("--ppd", result.ppd,
                     "a PPD file, marked with its defaults and the -o options; with --printer-app, the "
                     "driver's PPD (default: the one the application serves, /quorin/driver.ppd)")
          ->type_name("FILE")
          ->excludes(queue);
  CLI::Option* printerApp =
      app.add_option("--printer-app", result.printerApp,
                     "a printer of quorin-printer-app, ipp://localhost:PORT/ipp/print/NAME: the page "
                     "shows and saves its qx-...-default values")
          ->type_name("URI")
          ->excludes(queue);
  // The socket is only a way to reach --printer-app, so it needs it.
  app.add_option("--printer-app-socket", result.printerAppSocket,
                 "reach the application through its domain socket (such as "
                 "/run/quorin-printer-app.sock) instead of the URI's host and port")
      ->type_name("PATH")
      ->needs(printerApp);
  host::addDialogOptions(app, result.dialog);
  // A printer's own saved options are used; -o goes with a PPD file alone.
  app.get_option("-o")->needs(ppd)->excludes(printerApp);
  // The range 0 to 65535 is what fits the uint16_t port field; 0 asks for a free port.
  app.add_option("--port", result.port, "listen on this port (default or 0: a free one)")
      ->type_name("PORT")
      ->check(CLI::Range(0, 65535));
  app.add_flag("--open", result.open, "open the page with xdg-open");
  // --choose picks among queues itself, so it excludes every way of naming one.
  app.add_flag("--choose", result.choose,
               "with several queues that have the colour panel, a page chooses one first (the "
               "default destination checked); with none, a page says so")
      ->excludes(queue)
      ->excludes(ppd)
      ->excludes(printerApp);
  ParsedWebArguments parsed;
  // arguments is filled only when parseCommandLine reports no stop; otherwise the stop says what
  // to print and the exit status.
  if (std::optional<host::CommandLineStop> stop = host::parseCommandLine(app, args))
    parsed.stop = std::move(*stop);
  else
    parsed.arguments = std::move(result);
  return parsed;
}

}  // namespace web
