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

class RequestGuard {
 public:
  RequestGuard(std::string token, std::uint16_t port)
      : token_(std::move(token)), port_(port) {}

  // Empty when the request may go on, else why it is refused (403).
  std::string refusal(const RequestFacts& request) const;

  // "/<token>/": where the page lives.
  std::string home() const { return "/" + token_ + "/"; }

 private:
  bool isToken(std::string_view text) const;
  std::string token_;
  std::uint16_t port_;
};

// 32 hex digits from the system's random source.
std::string newToken();

}  // namespace web
