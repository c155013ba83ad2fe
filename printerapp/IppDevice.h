#pragma once
// Printers reached over IPP (ipp:// and ipps:// device URIs), which PAPPL 1.3 does not
// offer as devices: each job is one Print-Job request whose document is what jobfilter
// wrote. Whether the printer took it is known only from its answer, so the job's
// printing sends it and asks before the job may count as printed; a job that failed
// before is never sent. PAPPL may keep the device open for the next job, which then
// starts with nothing kept.

#include <pappl/pappl.h>

#include <string>

void addIppDeviceSchemes();

bool isIppDeviceUri(const char* uri);

// Sends the job and reads the printer's answer; false, with why, when it did not take it.
bool finishIppJob(pappl_device_t* device, std::string& why);
