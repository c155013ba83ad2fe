#pragma once
// The filter's run from command line to job stream, and the option and identity
// lookups it is built on.

#include <cups/cups.h>

#include <cstddef>
#include <ostream>

// Value of the first option, in array order, whose name equals name ignoring case.
const char* getCupsOptionValue(cups_option_t* options, int count, const char* name);

// Looks userName up in the job-accounting prefs file; fills the two buffers on success.
bool getJAinformation(char* accountId, char* userId, const char* userName, std::size_t accountIdSize,
                      std::size_t userIdSize);

// The account ID as the printer's access control expects it: each byte rotated right by
// 1, 2, 3, 4, 1, ... bits, XORed with 0xA7, written as two lowercase hex digits.
void obfuscateStrType2(const char* source, char* destination, std::size_t destinationSize);

// One job: argv as CUPS passes it, ppdPath from the PPD variable (null when unset).
// Writes the job stream to standard output and the lines for the scheduler ("ERROR:",
// "DEBUG:", "PPD:") to status; returns the process exit status.
int runJobFilter(int argc, char* argv[], const char* ppdPath, std::ostream& status);
