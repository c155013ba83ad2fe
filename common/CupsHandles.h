#pragma once
// The libcups objects our code holds, each freed with its holder so that no path leaks
// them: an opened PPD, a connection to a scheduler or printer, the destinations array.
#include <cups/cups.h>
#include <cups/ppd.h>

#include <memory>

struct PpdClose {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using OpenedPpd = std::unique_ptr<ppd_file_t, PpdClose>;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpClose>;

// The destinations libcups lists (cupsGetDests2), freed with the holder; libcups calls
// that change the array take the addresses of count and list.
struct CupsDestinations {
  int count = 0;
  cups_dest_t* list = nullptr;

  CupsDestinations() = default;
  explicit CupsDestinations(http_t* http) { count = cupsGetDests2(http, &list); }
  CupsDestinations(const CupsDestinations&) = delete;
  CupsDestinations& operator=(const CupsDestinations&) = delete;
  ~CupsDestinations() { cupsFreeDests(count, list); }
};
