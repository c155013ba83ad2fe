/*
 * Formats the current local time with strftime; a result over 63 bytes comes back empty.
 */
#include "LocalTime.h"

#include <ctime>

std::string localTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}
