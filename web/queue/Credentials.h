#pragma once
// Who libcups authenticates as when the scheduler asks. A program with a
// page never lets libcups ask on its terminal: the password callback gives
// the credentials that came with the request, once, or none, and the
// request then fails with the scheduler's "not authorized".
#include <cups/cups.h>

#include <string>

#include "Secret.h"
#include "host/Reason.h"

namespace cupsqueue {

struct Credentials {
  std::string user;
  Secret password;
};

// For the calling thread (libcups keeps its callback per thread): from now
// on a request that needs a password fails instead of prompting.
void neverPrompt();

// While alive, requests of the calling thread authenticate with the
// credentials (given once: a wrong password is not tried again); then
// neverPrompt() holds again.
class CredentialsScope {
 public:
  explicit CredentialsScope(const Credentials* credentials);
  ~CredentialsScope();
  CredentialsScope(const CredentialsScope&) = delete;
  CredentialsScope& operator=(const CredentialsScope&) = delete;

 private:
  const Credentials* credentials_;
  std::string userBefore_;
  bool given_ = false;
  // libcups's password callback, with the scope as its data.
  static const char* give(const char* prompt, http_t* http, const char* method,
                          const char* resource, void* scope);
};

// After the one request that needed the credentials, on the connection it
// went on: libcups keeps them there, as the "name:password" it encoded and as
// the header it sent, for its next requests. Every such copy in the
// connection is wiped, so none is left in memory when it is closed.
void forgetAuthorization(http_t* http, const Credentials& credentials);

// Why the scheduler's last answer on this thread refused a change: it wants
// a password (needsAuth), refuses who asks (forbidden), cannot be reached
// (unreachable), else refused in its own words.
host::Reason refusalReason();

}  // namespace cupsqueue
