/*
 * Gives the program's libmicrohttpd servers their shared pieces: header lookup, the browser's
 * language, a non-blocking loopback listener, and the sending of replies and redirects. Both
 * senders create a response, add the no-store and no-referrer headers, queue it on the connection
 * and then drop their own reference, leaving the queued response with the connection.
 */
#include "Http.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "host/Languages.h"

namespace web {

// The _n lookup returns the value's length as well, and the view spans exactly that length. A
// header that is absent gives nullopt.
std::optional<std::string_view> requestHeader(MHD_Connection* connection, const char* name) {
  const char* value = nullptr;
  std::size_t size = 0;
  if (MHD_lookup_connection_value_n(connection, MHD_HEADER_KIND, name, std::strlen(name), &value,
                                    &size) != MHD_YES)
    return std::nullopt;
  return std::string_view(value, size);
}

// A missing header is passed on as an empty string, leaving the choice to host::panelLanguage.
std::string browserLanguage(MHD_Connection* connection) {
  return host::panelLanguage(std::string(requestHeader(connection, "Accept-Language").value_or("")));
}

// With port 0 the kernel picks a free port, and getsockname reads back the one actually bound. The
// socket is non-blocking and close-on-exec.
int listenOnLoopback(std::uint16_t port, std::uint16_t* bound) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A restart on the same port need not wait for the last run's closed
  // connections to expire.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  *bound = ntohs(address.sin_port);
  return fd;
}

// MUST_COPY makes libmicrohttpd copy the body, so `answer` may go away once this returns; the
// const_cast only satisfies the parameter's type.
MHD_Result sendReply(MHD_Connection* connection, const Reply& answer, const char* timing) {
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  const std::string type(answer.contentType);
  MHD_add_response_header(response, "Content-Type", type.c_str());
  // The page's address holds the token: it is kept in no cache and sent
  // to no other site.
  MHD_add_response_header(response, "Cache-Control", "no-store");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Content-Security-Policy",
                          "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
                          "form-action 'none'; base-uri 'none'");
  if (timing) MHD_add_response_header(response, "Server-Timing", timing);
  const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
  MHD_destroy_response(response);
  return queued;
}

// A 308 keeps the request's method and body at the new address.
MHD_Result sendRedirect(MHD_Connection* connection, const std::string& to) {
  MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Location", to.c_str());
  MHD_add_response_header(response, "Cache-Control", "no-store");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  const MHD_Result queued = MHD_queue_response(connection, 308, response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace web
