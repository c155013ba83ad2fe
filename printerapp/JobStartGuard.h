#pragma once
// One job of a printer started at a time, each job once, and each on a device of its own.
//
// PAPPL 1.3.1 (Debian 12) looks for an idle printer before it takes the printer's lock,
// and a job becomes the printer's job only once the thread started for it runs. Two
// looks at once (one client's job arriving while another's ends, which many clients make
// common) start one job twice, or two jobs together on one device, and a job started
// again after it ended leaves the printer busy with it for good. PAPPL makes every such
// look through one library-internal function, which the program replaces with one that
// lets a printer's looks through one at a time, each waiting until the job it started
// has begun, and none while the last job's thread may still be closing the device.

#include <pappl/pappl.h>

// Finds PAPPL's own look; false (and PAPPL's looks stay unguarded) where the library
// has none to wrap.
bool guardJobStarts();

// Called by each job's thread as its printing begins: until the thread is gone, no other
// job of the printer starts.
void countJobThread(pappl_printer_t* printer);
