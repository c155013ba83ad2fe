#pragma once
// The present moment in the machine's local time, as the job's texts show it.

#include <string>

// The local time now in strftime's format (a short text: at most 63 bytes).
std::string localTimeText(const char* format);
