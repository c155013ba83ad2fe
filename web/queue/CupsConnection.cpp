#include "CupsConnection.h"

#include <cerrno>
#include <cstring>

namespace cupsqueue {

HttpConnection connectToScheduler(std::string* error) {
  // Made without connecting (no time given), then connected, so that the
  // connection's own error says why it failed. Blocking, with lp's time: a
  // scheduler that is not there fails at once, one that stalls is waited for.
  HttpConnection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0,
                               nullptr));
  if (http && httpReconnect2(http.get(), 30000, nullptr) == 0) return http;
  if (error != nullptr) {
    const std::string server = cupsServer();
    const std::string address =
        server.starts_with('/') ? server : server + ":" + std::to_string(ippPort());
    // libcups says "host is down" for any address where nothing listens.
    const int why = http ? httpError(http.get()) : errno;
    *error = "cannot reach the print scheduler at " + address + ": " +
             (why == EHOSTDOWN ? "nothing accepts connections there"
              : why != 0       ? std::strerror(why)
                               : cupsLastErrorString());
  }
  return nullptr;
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
