#pragma once
// Finding a job option by name in the array libcups parses the options into.

#include <cups/cups.h>

// Value of the first option, in array order, whose name equals name ignoring case.
const char* getCupsOptionValue(cups_option_t* options, int count, const char* name);
