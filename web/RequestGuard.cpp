/*
 * Judges each request by its Host, the token at the head of its path and, for a change, the token
 * header; also makes the run's random token.
 */
#include "RequestGuard.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace web {

bool RequestGuard::isToken(std::string_view text) const {
  // Compared in constant time, so that timing tells nothing of the token.
  return text.size() == token_.size() && sodium_memcmp(text.data(), token_.data(), text.size()) == 0;
}

Verdict RequestGuard::check(const RequestFacts& request) const {
  std::string_view path = request.path;
  // A path without a leading slash is emptied whole, so it never matches the token.
  path.remove_prefix(path.starts_with('/') ? 1 : path.size());
  const std::size_t slash = path.find('/');
  // hasToken is found before the Host check, so a wrong-Host verdict still tells whether the page
  // may be named.
  const bool hasToken = isToken(path.substr(0, slash));
  const std::string expectedHost = "127.0.0.1:" + std::to_string(port_);
  if (!request.host || *request.host != expectedHost)
    return {Verdict::Kind::wrongHost, "the Host header must be " + expectedHost, hasToken};
  if (!hasToken) return {Verdict::Kind::noToken, "the address lacks the token", false};
  // "/TOKEN/x" gives the segment TOKEN; "/TOKEN" has no second slash and is refused here.
  if (slash == std::string_view::npos)
    return {Verdict::Kind::missingSlash, "the address lacks its final slash", true};
  if (request.method != "GET" && request.method != "HEAD" &&
      !(request.tokenHeader && isToken(*request.tokenHeader)))
    return {Verdict::Kind::noTokenHeader,
            std::string("a change needs the token in the ") + kTokenHeader + " header", true};
  return {};
}

std::string newToken() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, 33> hex{};
  // 16 random bytes give 32 hex digits; the 33rd char holds the terminating NUL.
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data(), 32);
}

}  // namespace web
