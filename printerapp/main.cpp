// quorin-printer-app: the driver as an IPP Everywhere printer application, with PAPPL's
// usual command line (server, add, submit, drivers, printers, jobs, shutdown, ...).

#include <pappl/pappl.h>

#include <cstdio>

#include "App.h"
#include "ColourPanel.h"
#include "IppAnswerRepairs.h"
#include "IppDevice.h"
#include "JobStartGuard.h"

int main(int argc, char* argv[]) {
  addIppDeviceSchemes();
  if (!guardJobStarts())
    std::fputs("quorin-printer-app: this PAPPL has no job start to guard; jobs arriving together may clash.\n", stderr);
  if (!repairIppAnswers())
    std::fputs("quorin-printer-app: this PAPPL has no answers to mend; held jobs and loopback clients may see gaps.\n",
               stderr);
  pappl_pr_driver_t* drivers = nullptr;
  const int count = appDrivers(&drivers);
  const int status = papplMainloop(argc, argv, QX_VERSION, "Quorin colour PostScript printers", count, drivers,
                                   nullptr, makeDriver, nullptr, nullptr, createSystem, nullptr, argv[0]);
  stopColourPanels();
  return status;
}
