#include "Credentials.h"

namespace cupsqueue {
namespace {

const char* giveNothing(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

const char* CredentialsScope::give(const char*, http_t*, const char*, const char*, void* data) {
  auto* scope = static_cast<CredentialsScope*>(data);
  if (!scope->credentials_ || scope->given_) return nullptr;
  scope->given_ = true;
  return scope->credentials_->password.c_str();
}

void neverPrompt() { cupsSetPasswordCB2(giveNothing, nullptr); }

CredentialsScope::CredentialsScope(const Credentials* credentials)
    : credentials_(credentials), userBefore_(cupsUser()) {
  if (credentials_ && !credentials_->user.empty()) cupsSetUser(credentials_->user.c_str());
  cupsSetPasswordCB2(give, this);
}

CredentialsScope::~CredentialsScope() {
  cupsSetUser(userBefore_.c_str());
  neverPrompt();
}

std::string refusalReason() {
  switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return "needsAuth";
    case IPP_STATUS_ERROR_FORBIDDEN:
      return "forbidden";
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return "unreachable";
    default:
      return "refused";
  }
}

}  // namespace cupsqueue
