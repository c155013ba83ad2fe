#pragma once
// Who may drive the dialog. The server listens on the loopback interface
// only; on top of that every request must carry the random token of this
// run as the first part of its path, name the loopback address and port as
// its Host (so a web site that rebinds its own name to 127.0.0.1 gets
// nothing), and a request that changes anything must also carry the token in
// the X-Colorpanel-Token header, which a page of another site cannot add to
// a request without the server's consent (CORS), which it never gives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

inline constexpr const char* kTokenHeader = "X-Colorpanel-Token";

struct RequestFacts {
  std::string_view method;
  std::string_view path;
  std::optional<std::string_view> host;
  std::optional<std::string_view> tokenHeader;
};

// What becomes of a request.
struct Verdict {
  enum class Kind { pass, wrongHost, noToken, noTokenHeader, missingSlash };
  Kind kind = Kind::pass;
  // Why, for a person; empty when it passes.
  std::string why;
  // The address carries the token: the page may be named in full.
  bool hasToken = false;
};

class RequestGuard {
 public:
  RequestGuard(std::string token, std::uint16_t port)
      : token_(std::move(token)), port_(port) {}

  // Refused: a wrong Host, an address without the token, a change without
  // the token header. The token alone as the path is the page's address
  // without its final slash.
  Verdict check(const RequestFacts& request) const;

  // "/<token>/": where the page lives.
  std::string home() const { return "/" + token_ + "/"; }
  // "http://127.0.0.1:PORT": the one origin the page has.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  bool isToken(std::string_view text) const;
  std::string token_;
  std::uint16_t port_;
};

// 32 hex digits from the system's random source.
std::string newToken();

}  // namespace web
