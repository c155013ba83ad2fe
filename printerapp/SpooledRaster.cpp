/*
 * Maps PWG and Apple raster to private MIME types so PAPPL spools them whole instead of decoding
 * them. The type is taken from the declared document-format or, when the document is untyped, from
 * its leading bytes. stageFormat maps the private type back for the later stages.
 */
#include "SpooledRaster.h"

#include <cstring>

namespace {

struct RasterType {
  const char* format;
  const char* spooled;
  const char* magic;
};

// Each entry joins a public raster type, its private type by position in kSpooledRasterFormats,
// and the leading bytes that mark it.
const RasterType kRasterTypes[] = {{"image/pwg-raster", kSpooledRasterFormats[0], "RaS2"},
                                   {"image/urf", kSpooledRasterFormats[1], "UNIRAST"}};

}  // namespace

const char* spooledRasterFormat(const char* format) {
  for (const RasterType& type : kRasterTypes)
    if (format != nullptr && std::strcmp(format, type.format) == 0) return type.spooled;
  return nullptr;
}

// The inverse of spooledRasterFormat; any type that is not private passes through unchanged, null
// included.
const char* stageFormat(const char* format) {
  for (const RasterType& type : kRasterTypes)
    if (format != nullptr && std::strcmp(format, type.spooled) == 0) return type.format;
  return format;
}

void spoolRaster(ipp_t* request, http_t* http) {
  ipp_attribute_t* attribute = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE);
  const char* format = attribute != nullptr ? ippGetString(attribute, 0, nullptr) : nullptr;
  const char* spooled = spooledRasterFormat(format);
  // Sniffing happens only for an untyped document whose body is still being received. A declared
  // non-raster type is never overridden.
  if (spooled == nullptr && (format == nullptr || std::strcmp(format, "application/octet-stream") == 0) &&
      httpGetState(http) == HTTP_STATE_POST_RECV) {
    // Eight bytes cover the longest marker, which is seven.
    unsigned char header[8];
    const ssize_t got = httpPeek(http, reinterpret_cast<char*>(header), sizeof header);
    // Bytes read by httpPeek stay on the connection for PAPPL to read as the document.
    if (got > 0) spooled = detectRaster(header, static_cast<size_t>(got), nullptr);
  }
  if (spooled == nullptr) return;
  if (attribute != nullptr)
    ippSetString(request, &attribute, 0, spooled);
  else
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, spooled);
}

// A header shorter than a marker cannot match it. Each marker is compared as a byte prefix, with
// no terminator.
const char* detectRaster(const unsigned char* header, size_t size, void*) {
  for (const RasterType& type : kRasterTypes) {
    const std::size_t length = std::strlen(type.magic);
    if (size >= length && std::memcmp(header, type.magic, length) == 0) return type.spooled;
  }
  return nullptr;
}
