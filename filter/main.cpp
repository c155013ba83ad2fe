#include "QXUAfilterPSA.h"
#include "StandardStreams.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) {
  if (!fillClosedStandardStreams()) return 1;
  // A printer side that goes away is a write error the job reports, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  return runJobFilter(argc, argv, std::getenv("PPD"), std::cerr);
}
