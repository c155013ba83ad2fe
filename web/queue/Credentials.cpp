/*
 * Sets what libcups authenticates with on the calling thread and cleans up after it. A
 * CredentialsScope installs a password callback that hands over the request's password once, and
 * when the scope ends it restores the previous user and a callback that never gives a password.
 * After the request, forgetAuthorization wipes the copies of the credentials that libcups keeps in
 * the connection. refusalReason turns the scheduler's last status into a reason.
 */
#include "Credentials.h"

#include <malloc.h>
#include <sodium.h>

#include <cstring>
#include <string>

namespace cupsqueue {
namespace {

// Giving null means there is no password, so the request ends with the scheduler's refusal and
// nobody is prompted.
const char* giveNothing(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

const char* CredentialsScope::give(const char*, http_t*, const char*, const char*, void* data) {
  auto* scope = static_cast<CredentialsScope*>(data);
  // Only the first call of a scope gets the password. A later call, which comes once that password
  // was refused, gets null, so a wrong password is sent only once.
  if (!scope->credentials_ || scope->given_) return nullptr;
  scope->given_ = true;
  return scope->credentials_->password.c_str();
}

void neverPrompt() { cupsSetPasswordCB2(giveNothing, nullptr); }

CredentialsScope::CredentialsScope(const Credentials* credentials)
    : credentials_(credentials), userBefore_(cupsUser()) {
  // An empty user name keeps libcups's current user. userBefore_ was read first so that the
  // destructor can put the user back.
  if (credentials_ && !credentials_->user.empty()) cupsSetUser(credentials_->user.c_str());
  cupsSetPasswordCB2(give, this);
}

CredentialsScope::~CredentialsScope() {
  cupsSetUser(userBefore_.c_str());
  neverPrompt();
}

void forgetAuthorization(http_t* http, const Credentials& credentials) {
  if (http == nullptr) return;
  if (char* sent = httpGetAuthString(http)) wipeBytes(sent, std::strlen(sent));
  // The header's own copy is libcups's, and of no further use to it.
  if (const char* field = httpGetField(http, HTTP_FIELD_AUTHORIZATION))
    wipeBytes(const_cast<char*>(field), std::strlen(field));
  httpSetAuthString(http, nullptr, nullptr);
  // The rest is inside the connection's own block, which libcups does not
  // let anyone name: the texts are looked for there and wiped.
  Secret pair(cupsUser());
  pair.append(":");
  pair.append(credentials.password.view());
  const auto* plain = reinterpret_cast<const unsigned char*>(pair.view().data());
  // The encoded length counts a terminating NUL. That is why the scan below takes the Base64 text
  // through c_str() and not through the whole buffer.
  Secret encoded(std::string(sodium_base64_ENCODED_LEN(pair.view().size(), sodium_base64_VARIANT_ORIGINAL), '\0'));
  sodium_bin2base64(encoded.data(), encoded.view().size(), plain, pair.view().size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The scan covers the whole heap block of the http_t, as malloc reports its usable size. For
  // user "ann" with password "pw", both "ann:pw" and "YW5uOnB3" are zeroed wherever they appear.
  // The search resumes at the wiped spot, which no longer matches.
  const std::string_view block(reinterpret_cast<const char*>(http), malloc_usable_size(http));
  for (const std::string_view text : {pair.view(), std::string_view(encoded.c_str())})
    for (std::size_t at = block.find(text); !text.empty() && at != std::string_view::npos; at = block.find(text, at))
      wipeBytes(const_cast<char*>(block.data()) + at, text.size());
}

// Both a plain refusal and a cancelled authentication, where the callback gave no password, count
// as needsAuth.
host::Reason refusalReason() {
  switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return host::Reason::needsAuth;
    case IPP_STATUS_ERROR_FORBIDDEN:
      return host::Reason::forbidden;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return host::Reason::unreachable;
    default:
      return host::Reason::refused;
  }
}

}  // namespace cupsqueue
