#pragma once
// An array of job options that libcups allocates, freed with its holder. libcups calls
// that fill or extend an array (cupsParseOptions, cupsGetConflicts, cupsResolveConflicts)
// take the addresses of count and list.

#include <cups/cups.h>

struct CupsOptions {
  int count = 0;
  cups_option_t* list = nullptr;

  CupsOptions() = default;
  explicit CupsOptions(const char* text) { add(text); }
  CupsOptions(const CupsOptions&) = delete;
  CupsOptions& operator=(const CupsOptions&) = delete;
  ~CupsOptions() { cupsFreeOptions(count, list); }

  // Adds the options of "name=value ..." text; a value replaces the one an option already has.
  void add(const char* text) { count = cupsParseOptions(text, count, &list); }
};
