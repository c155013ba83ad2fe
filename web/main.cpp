// colorpanel-web: the colour panel as a page in the browser. See
// WebArguments.h for the command line, Dialog.h for how the panel runs and
// WebServer.h for what the page asks.
#include <iostream>

#include "WebArguments.h"
#include "WebRun.h"

int main(int argc, char** argv) {
  using namespace web;
  const ParsedWebArguments parsed =
      parseWebArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.arguments) {
    std::cout << parsed.stop.out;
    std::cerr << parsed.stop.err;
    return parsed.stop.status;
  }
  return runColorpanelWeb(*parsed.arguments, argv[0], std::cout, std::cerr);
}
