/*
 * Decides each request PAPPL authorizes. A login, when given, must be valid. Administrator
 * requests need a valid login in the admin group, except a client acting without a login on a job
 * whose owner matches its requesting-user-name. New defaults from Set-Printer-Attributes are
 * checked against the PPD before PAPPL applies them. Job requests are spooled, then refused when
 * they carry a password-like attribute or choices the PPD rejects. They also need a login when the
 * requesting user keeps secrets.
 */
#include "RequestGate.h"

#include <grp.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "AppContext.h"
#include "AppSetup.h"
#include "IppValuesFrom.h"
#include "JobOptions.h"
#include "SecretStore.h"
#include "SpooledRaster.h"
#include "UserLogin.h"

namespace {

bool isInGroup(const std::string& user, gid_t group) {
  const passwd* account = getpwnam(user.c_str());
  if (account == nullptr) return false;
  // The primary group is checked first. Any getgrouplist failure, including more groups than the
  // 256 slots, counts as not a member.
  if (account->pw_gid == group) return true;
  std::vector<gid_t> groups(256);
  int count = static_cast<int>(groups.size());
  if (getgrouplist(user.c_str(), account->pw_gid, groups.data(), &count) < 0) return false;
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  return false;
}

// Names that carry passwords, whatever a client calls them.
bool looksLikeSecret(const std::string& name) {
  // Only these three spellings of "password" are matched besides the known secret options.
  return isSecretOption(name) || name.find("password") != std::string::npos ||
         name.find("PASSWORD") != std::string::npos || name.find("Password") != std::string::npos;
}

// Sends the refusal as the request's complete IPP answer and closes the connection.
http_status_t refuse(pappl_client_t* client, const std::string& attribute, const std::string& message) {
  ipp_t* response = papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s", message.c_str());
  // A password is named, never echoed; other values go back as clients expect.
  if (ipp_attribute_t* offending = ippFindAttribute(papplClientGetRequest(client), attribute.c_str(), IPP_TAG_ZERO)) {
    if (looksLikeSecret(attribute)) {
      ippAddOutOfBand(response, IPP_TAG_UNSUPPORTED_GROUP, IPP_TAG_UNSUPPORTED_VALUE, attribute.c_str());
    } else {
      ipp_attribute_t* copy = ippCopyAttribute(response, offending, 0);
      ippSetGroupTag(response, &copy, IPP_TAG_UNSUPPORTED_GROUP);
    }
  }
  http_t* http = papplClientGetHTTP(client);
  // A document still unread is read to its end and dropped, so the client is no longer sending
  // when the answer comes.
  if (httpGetState(http) == HTTP_STATE_POST_RECV) {
    char buffer[8192];
    while (httpRead2(http, buffer, sizeof buffer) > 0) {
    }
  }
  // The header carries the IPP response's length. It is flushed before shutdown closes both
  // directions.
  papplClientRespond(client, HTTP_STATUS_OK, nullptr, "application/ipp", 0, ippLength(response));
  httpFlushWrite(http);
  shutdown(httpGetFd(http), SHUT_RDWR);
  // The returned status only tells PAPPL the request is refused.
  return HTTP_STATUS_FORBIDDEN;
}

std::optional<std::pair<std::string, std::string>> secretInRequest(ipp_t* request) {
  // The first password-like attribute in any group is reported. Its name, never its value, goes
  // into the message.
  for (ipp_attribute_t* attribute = ippFirstAttribute(request); attribute != nullptr;
       attribute = ippNextAttribute(request)) {
    const char* name = ippGetName(attribute);
    if (name == nullptr || !looksLikeSecret(name)) continue;
    return std::make_pair(std::string(name), std::string("\"") + name +
                                                 "\" is not taken with a job: the printer would keep it where "
                                                 "others can read it. Keep it on the printer's \"My Print Secrets\" "
                                                 "page instead.");
  }
  return std::nullopt;
}

// A valid login wins, then requesting-user-name, else "guest".
std::string requestingUser(pappl_client_t* client, const Login& login) {
  if (login.valid) return login.user;
  if (ipp_attribute_t* name = ippFindAttribute(papplClientGetRequest(client), "requesting-user-name", IPP_TAG_NAME))
    return ippGetString(name, 0, nullptr);
  return "guest";
}

bool keepsSecrets(const AppContext& context, const std::string& user) {
  struct stat info {};
  // isStorableUser is checked first, so a name containing '/' never builds a path. A user keeps
  // secrets when their file exists.
  return isStorableUser(user) && stat((context.folders.secrets + "/" + user).c_str(), &info) == 0;
}

// PAPPL wants an administrator for a job whose owner is not the client's login. A
// client that did not log in is known by its requesting-user-name, as cupsd knows it;
// jobs of users who keep secrets came with a login and stay theirs.
bool isOwnJobWithoutLogin(pappl_client_t* client, const AppContext& context, const Login& login) {
  pappl_job_t* job = papplClientGetJob(client);
  const char* owner = job != nullptr ? papplJobGetUsername(job) : nullptr;
  // A client that gave a login never takes this path. A valid login is judged by the group checks
  // that follow.
  return !login.given && owner != nullptr && requestingUser(client, login) == owner && !keepsSecrets(context, owner);
}

std::optional<Refusal> checkJob(pappl_client_t* client, AppContext& context) {
  pappl_printer_t* printer = papplClientGetPrinter(client);
  // Without a printer there is nothing to check against.
  if (printer == nullptr) return std::nullopt;
  std::string why;
  const std::string ppd = printerPpd(context, papplPrinterGetID(printer), why);
  // A printer without its PPD refuses the job and names printer-uri.
  if (ppd.empty()) return Refusal{"printer-uri", why};
  const JobRequest request{jobValuesFrom(papplClientGetRequest(client), context.model),
                           printerDefaultsOf(printer, context.model)};
  return jobOptionsFor(context.model, ppd, request).refusal;
}

// New printer defaults are checked as a job that chooses every one of them would be.
std::optional<Refusal> checkDefaults(pappl_client_t* client, AppContext& context) {
  pappl_printer_t* printer = papplClientGetPrinter(client);
  if (printer == nullptr) return std::nullopt;
  ipp_t* request = papplClientGetRequest(client);
  JobRequest asJob{{}, printerDefaultsOf(printer, context.model)};
  const std::string suffix = "-default";
  for (ipp_attribute_t* attribute = ippFirstAttribute(request); attribute != nullptr;
       attribute = ippNextAttribute(request)) {
    const char* name = ippGetName(attribute);
    if (name == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) continue;
    std::string option = name;
    if (option.size() <= suffix.size() || option.compare(option.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    option.erase(option.size() - suffix.size());
    if (context.model.optionForAttribute(option) != nullptr) asJob.job[option] = ippValueText(attribute);
  }
  // With no vendor default in the request, the PPD is not read at all.
  if (asJob.job.empty()) return std::nullopt;
  std::string why;
  const std::string ppd = printerPpd(context, papplPrinterGetID(printer), why);
  if (ppd.empty()) return Refusal{"printer-uri", why};
  auto refusal = jobOptionsFor(context.model, ppd, asJob).refusal;
  // The suffix goes back on, so the client sees the name it sent.
  if (refusal) refusal->attribute += "-default";
  return refusal;
}

// PAPPL 1.3.1 takes sides-default from its own page only and refuses it over IPP. The
// gate sees the request first: it sets a supported value, already checked with the other
// defaults, and takes it out of what PAPPL goes on to read.
void takeSidesDefault(pappl_client_t* client) {
  pappl_printer_t* printer = papplClientGetPrinter(client);
  ipp_t* request = papplClientGetRequest(client);
  ipp_attribute_t* attribute = ippFindAttribute(request, "sides-default", IPP_TAG_KEYWORD);
  // Only a single keyword in the printer group is taken. Anything else stays for PAPPL to answer.
  if (printer == nullptr || attribute == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER ||
      ippGetCount(attribute) != 1)
    return;
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const auto sides = sidesFrom(ippGetString(attribute, 0, nullptr));
  // A value that cannot be read, or whose bit the driver does not support, is left in the request.
  if (!sides || (*sides & data.sides_supported) == 0) return;
  data.sides_default = *sides;
  papplPrinterSetDriverDefaults(printer, &data, 0, nullptr);
  // Removing the attribute keeps PAPPL from refusing a value already set.
  ippDeleteAttribute(request, attribute);
}

bool isJobCreation(ipp_op_t operation) {
  // Validate-Job runs the same checks, so it gives the answer a real job would get.
  return operation == IPP_OP_PRINT_JOB || operation == IPP_OP_PRINT_URI || operation == IPP_OP_CREATE_JOB ||
         operation == IPP_OP_VALIDATE_JOB;
}

}  // namespace

http_status_t gateRequest(pappl_client_t* client, const char* group, gid_t groupId, void* data) {
  auto& context = *static_cast<AppContext*>(data);
  const ipp_op_t operation = papplClientGetOperation(client);
  const bool ipp = papplClientGetRequest(client) != nullptr;
  const Login login = loginOf(client);
  // A wrong login is refused even for operations anyone may use.
  if (login.given && !login.valid) return HTTP_STATUS_UNAUTHORIZED;
  // A valid login becomes the client's user name, so PAPPL records jobs under it.
  if (login.valid) papplClientSetUsername(client, login.user.c_str());

  // A non-empty group marks an administrator request.
  const bool adminOnly = group != nullptr && *group != '\0';
  if (adminOnly) {
    if (ipp && isOwnJobWithoutLogin(client, context, login)) return HTTP_STATUS_CONTINUE;
    if (!login.valid) return HTTP_STATUS_UNAUTHORIZED;
    // A groupId of -1 means no group to check, so any valid login passes.
    if (groupId != static_cast<gid_t>(-1) && !isInGroup(login.user, groupId)) return HTTP_STATUS_FORBIDDEN;
    if (ipp && operation == IPP_OP_SET_PRINTER_ATTRIBUTES) {
      // A refused request changes nothing: sides-default is applied only after every vendor
      // default passed.
      if (auto refusal = checkDefaults(client, context)) return refuse(client, refusal->attribute, refusal->message);
      takeSidesDefault(client);
    }
    return HTTP_STATUS_CONTINUE;
  }
  if (ipp && (isJobCreation(operation) || operation == IPP_OP_SEND_DOCUMENT))
    spoolRaster(papplClientGetRequest(client), papplClientGetHTTP(client));
  if (ipp && isJobCreation(operation)) {
    // Secrets are checked before the PPD, so their message takes precedence.
    if (auto secret = secretInRequest(papplClientGetRequest(client)))
      return refuse(client, secret->first, secret->second);
    if (auto refusal = checkJob(client, context)) return refuse(client, refusal->attribute, refusal->message);
    // Validate-Job is exempt. Otherwise a request without a login, for a user who keeps secrets,
    // is asked to log in.
    if (operation != IPP_OP_VALIDATE_JOB && !login.valid && keepsSecrets(context, requestingUser(client, login)))
      return HTTP_STATUS_UNAUTHORIZED;
  }
  return HTTP_STATUS_CONTINUE;
}
