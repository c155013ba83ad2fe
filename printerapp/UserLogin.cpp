/*
 * Reads HTTP Basic credentials from a request and checks them with PAM. The checks are
 * authentication and then account management, under PAPPL's auth service. converse answers PAM's
 * prompts with the given password, and every copy of the password made here is zeroed after use.
 */
#include "UserLogin.h"

#include <cups/cups.h>
#include <security/pam_appl.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Answer {
  const std::string* password;
};

// Answers every prompt, echoed or not, with the password and leaves other messages without a
// reply. PAM takes ownership of the calloc'd array and its strdup'd strings.
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  const auto* answer = static_cast<const Answer*>(data);
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (replies == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON) replies[i].resp = strdup(answer->password->c_str());
  }
  *responses = replies;
  return PAM_SUCCESS;
}

}  // namespace

bool basicCredentials(const std::string& header, std::string& user, std::string& password) {
  // The scheme name is matched case-sensitively.
  if (header.compare(0, 6, "Basic ") != 0) return false;
  // Decoded base64 is always shorter than its text, so the header's length is ample. One byte less
  // leaves room for the terminator.
  std::vector<char> decoded(header.size());
  int size = static_cast<int>(decoded.size()) - 1;
  httpDecode64_2(decoded.data(), &size, header.c_str() + 6);
  const std::string text(decoded.data(), static_cast<std::size_t>(size));
  sodium_memzero(decoded.data(), decoded.size());
  const std::size_t colon = text.find(':');
  // An empty user name is refused; an empty password is passed on to PAM.
  if (colon == std::string::npos || colon == 0) return false;
  user = text.substr(0, colon);
  password = text.substr(colon + 1);
  return true;
}

bool isUsersPassword(const std::string& service, const std::string& user, const std::string& password) {
  Answer answer{&password};
  pam_conv conversation{converse, &answer};
  pam_handle_t* handle = nullptr;
  if (pam_start(service.c_str(), user.c_str(), &conversation, &handle) != PAM_SUCCESS) return false;
  int status = pam_authenticate(handle, PAM_SILENT);
  // Account management also runs, so a correct password for an expired or locked account still
  // fails.
  if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, PAM_SILENT);
  pam_end(handle, status);
  return status == PAM_SUCCESS;
}

Login loginOf(pappl_client_t* client) {
  Login login;
  const char* header = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_AUTHORIZATION);
  std::string password;
  login.given = header != nullptr && *header != '\0' && basicCredentials(header, login.user, password);
  const char* service = papplSystemGetAuthService(papplClientGetSystem(client));
  // A fixed service name is used when PAPPL has none set.
  login.valid = login.given && isUsersPassword(service != nullptr ? service : "quorin-printer-app", login.user, password);
  sodium_memzero(password.data(), password.size());
  return login;
}
