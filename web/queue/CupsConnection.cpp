#include "CupsConnection.h"

#include <cerrno>
#include <cstring>

namespace cupsqueue {

Connection connectToScheduler(std::string* error) {
  // Blocking, with libcups's own default timeout: a scheduler that is not
  // there fails at once, one that stalls is given the time lp would give it.
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                               30000, nullptr));
  if (!http && error != nullptr) {
    *error = std::string("cannot reach the print scheduler at ") + cupsServer() + ": " +
             std::strerror(errno);
  }
  return http;
}

OpenedPpd openPpd(const std::filesystem::path& file, std::string* error) {
  OpenedPpd ppd(ppdOpenFile(file.c_str()));
  if (!ppd && error != nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    *error = "cannot read the PPD " + file.string() + ": " + ppdErrorString(status) + " on line " +
             std::to_string(line);
  }
  return ppd;
}

std::optional<TemporaryFile> fetchPpd(http_t* http, const std::string& queue, std::string* error) {
  const char* file = cupsGetPPD2(http, queue.c_str());
  if (file == nullptr) {
    if (error != nullptr) *error = schedulerAnswer(queue);
    return std::nullopt;
  }
  return TemporaryFile(file);
}

std::string schedulerAnswer(const std::string& queue) {
  return queue + ": " + cupsLastErrorString();
}

}  // namespace cupsqueue
