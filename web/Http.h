#pragma once
// What the program's two servers, the panel's (WebServer.h) and the queue
// chooser's (QueueChooser.h), share on the HTTP side: the loopback listener
// and how an answer leaves, with the headers that keep the token's address
// out of caches and other sites and allow only the page's own files.
#include <microhttpd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Answer.h"

namespace web {

inline constexpr std::string_view kHtml = "text/html; charset=utf-8";

// The request's header of that name, if it has one.
std::optional<std::string_view> requestHeader(MHD_Connection* connection, const char* name);

// The panel's language the request's Accept-Language prefers.
std::string browserLanguage(MHD_Connection* connection);

// A socket listening on 127.0.0.1:port (0: a free one), its port in *bound;
// -1 when it cannot be had.
int listenOnLoopback(std::uint16_t port, std::uint16_t* bound);

// Head and body are handed over together and leave in one write; `timing`,
// when given, is the Server-Timing header.
MHD_Result sendReply(MHD_Connection* connection, const Reply& answer, const char* timing = nullptr);

// 308 to `to`.
MHD_Result sendRedirect(MHD_Connection* connection, const std::string& to);

}  // namespace web
