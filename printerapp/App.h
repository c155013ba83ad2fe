#pragma once
// The application's PAPPL system: made from the "server" options, with the one driver
// built from the PPD, the job path for every document format, the checks on requests,
// the names of the options in each of the PPD's languages, and its state kept safely.

#include <pappl/pappl.h>

#include <string>

// The drivers papplMainloop lists and creates printers with.
int appDrivers(pappl_pr_driver_t** drivers);

bool makeDriver(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                pappl_pr_driver_data_t* data, ipp_t** attributes, void* context);

// papplMainloop's system callback.
pappl_system_t* createSystem(int numOptions, cups_option_t* options, void* data);

// Where papplMainloop's client commands reach the server: its domain socket.
std::string serverSocketPath(const char* programName);
