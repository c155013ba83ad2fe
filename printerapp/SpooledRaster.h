#pragma once
// PWG and Apple raster as the stages take them: PAPPL 1.3.1 decodes raster as it
// arrives and hands the driver lines, never the document, while cupsfilter needs the
// document itself for the same bytes as a queue. Raster is therefore given a private
// type of its own before PAPPL sees the request (declared, or found from its first
// bytes), which PAPPL spools and passes to the MIME filter like any other document.

#include <pappl/pappl.h>

// The private type for a raster format, or null for any other format.
const char* spooledRasterFormat(const char* format);

// The format the stages are told for a document of this type: the raster's own type
// for the private ones, the type itself otherwise.
const char* stageFormat(const char* format);

// Gives raster its private type in a Print-Job, Send-Document or Validate-Job: declared,
// or untyped ("application/octet-stream" or none) and found from the document's first
// bytes, which are peeked at on the connection and left there.
void spoolRaster(ipp_t* request, http_t* http);

// PAPPL's MIME callback: the private type for raster found by its first bytes, else
// null (PAPPL then types the document itself).
const char* detectRaster(const unsigned char* header, size_t size, void* data);

// The private types, for the MIME filters.
inline constexpr const char* kSpooledRasterFormats[] = {"application/vnd.quorin.pwg-raster",
                                                        "application/vnd.quorin.urf"};
