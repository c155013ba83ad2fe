/*
 * Talks to one printer of a Printer Application over IPP through libcups: checks its URI,
 * downloads its driver PPD into a temporary file, reads its "qx-...-default" keyword attributes
 * and sets them. Each public call opens its own connection through connect(), which uses the
 * domain socket when one is given and host and port otherwise, and puts a likely cause in the
 * error when that fails. Requests carry the printer URI and the current user. Vendor names are
 * kept without the "-default" suffix, which is added back when values are sent.
 */
#include "AppPrinter.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "web/queue/CupsConnection.h"

namespace appprinter {
namespace {

constexpr std::string_view kPrinterPath = "/ipp/print/";
constexpr std::string_view kDefaultSuffix = "-default";

// A null error pointer means the caller wants no reason, so the message is dropped.
void say(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// libcups tells no cause (its errno is EHOSTDOWN for every failure); the
// socket's own state says the likely ones.
std::string whyUnreachable(const AppPrinter& printer) {
  // Over TCP there is no file to inspect, so only the host and port are reported.
  if (!printer.socket)
    return "cannot reach the Printer Application at " + printer.host + ":" + std::to_string(printer.port) +
           "; is it running there?";
  const std::string path = printer.socket->string();
  // Existence is tested first so that a missing socket reads differently from one the user may not
  // open; the second test reports access's errno, such as a permission error.
  if (access(path.c_str(), F_OK) != 0) return path + ": no such socket; is the Printer Application running?";
  if (access(path.c_str(), R_OK | W_OK) != 0) return path + ": " + std::strerror(errno);
  return "cannot reach the Printer Application through " + path;
}

HttpConnection connect(const AppPrinter& printer, std::string* error) {
  const std::string host = printer.socket ? printer.socket->string() : printer.host;
  // With a socket, its path goes in as the host and the port is 0; ipps always encrypts, ipp only
  // if the server asks; the timeout is 30000 ms.
  HttpConnection http(httpConnect2(host.c_str(), printer.socket ? 0 : printer.port, nullptr, AF_UNSPEC,
                                          printer.encrypted ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED,
                                          1, 30000, nullptr));
  if (!http) say(error, whyUnreachable(printer));
  return http;
}

// cupsDoRequest frees the request it is given, so callers do not delete what this returns.
ipp_t* newRequest(ipp_op_t operation, const AppPrinter& printer) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// Owns each response so that it is freed on every return path, the early failures included.
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Response = std::unique_ptr<ipp_t, IppDelete>;

// The name must be longer than the suffix: "-default" alone fails, "a-default" passes.
bool endsWithDefault(std::string_view name) {
  return name.size() > kDefaultSuffix.size() && name.ends_with(kDefaultSuffix);
}

}  // namespace

std::optional<AppPrinter> appPrinterAt(const std::string& uri, std::optional<std::filesystem::path> socket,
                                       std::string* error) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // A status below OK is a parse error; any scheme other than ipp or ipps is refused as well.
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      (std::strcmp(scheme, "ipp") != 0 && std::strcmp(scheme, "ipps") != 0)) {
    say(error, uri + ": not an ipp:// printer URI");
    return std::nullopt;
  }
  const std::string_view path = resource;
  // min keeps substr in range when the path is shorter than the prefix; the prefix itself is
  // checked just below. For example, "/ipp/print/Office" gives "Office".
  const std::string name(path.substr(std::min(path.size(), kPrinterPath.size())));
  // An empty name or one with a further slash, such as "/ipp/print/a/b", is refused.
  if (!path.starts_with(kPrinterPath) || name.empty() || name.find('/') != std::string::npos) {
    say(error, uri + ": a printer of the Printer Application is ipp://HOST:PORT/ipp/print/NAME");
    return std::nullopt;
  }
  return AppPrinter{uri, host, port, std::strcmp(scheme, "ipps") == 0, resource, name, std::move(socket)};
}

std::optional<cupsqueue::TemporaryFile> fetchDriverPpd(const AppPrinter& printer, std::string* error) {
  const HttpConnection http = connect(printer, error);
  if (!http) return std::nullopt;
  char name[1024];
  const int fd = cupsTempFd(name, sizeof name);
  if (fd < 0) {
    say(error, std::string("cannot make a temporary file: ") + std::strerror(errno));
    return std::nullopt;
  }
  // cupsGetFd writes the body to fd; the descriptor is closed on both outcomes and only the file's
  // name is kept.
  cupsqueue::TemporaryFile file(name);
  const http_status_t status = cupsGetFd(http.get(), "/quorin/driver.ppd", fd);
  close(fd);
  if (status != HTTP_STATUS_OK) {
    say(error, printer.name + ": the Printer Application gives no driver PPD: " + httpStatus(status));
    return std::nullopt;
  }
  return file;
}

std::optional<VendorValues> fetchVendorDefaults(const AppPrinter& printer, std::string* error) {
  const HttpConnection http = connect(printer, error);
  if (!http) return std::nullopt;
  ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  const Response response(cupsDoRequest(http.get(), request, printer.resource.c_str()));
  // Statuses up to OK_CONFLICTING count as success; no response, or any higher status, fails with
  // libcups's last message.
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    say(error, printer.name + ": " + cupsLastErrorString());
    return std::nullopt;
  }
  VendorValues values;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    // Only named printer-group attributes of keyword type are read.
    if (name == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER || ippGetValueTag(attribute) != IPP_TAG_KEYWORD)
      continue;
    const std::string_view attributeName = name;
    if (!attributeName.starts_with("qx-") || !endsWithDefault(attributeName)) continue;
    // "qx-gloss-default" is stored as "qx-gloss"; only the first value is kept, and a repeated
    // name overwrites the earlier one.
    values[std::string(attributeName.substr(0, attributeName.size() - kDefaultSuffix.size()))] =
        ippGetString(attribute, 0, nullptr);
  }
  return values;
}

SetOutcome setVendorDefaults(const AppPrinter& printer, const std::vector<cupsqueue::OptionValue>& values,
                             const cupsqueue::Credentials* credentials) {
  SetOutcome outcome;
  // When the connection fails, connect writes its cause into the outcome's message.
  const HttpConnection http = connect(printer, &outcome.message);
  if (!http) {
    outcome.reason = host::Reason::unreachable;
    return outcome;
  }
  ipp_t* request = newRequest(IPP_OP_SET_PRINTER_ATTRIBUTES, printer);
  for (const cupsqueue::OptionValue& value : values)
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (value.name + std::string(kDefaultSuffix)).c_str(),
                 nullptr, value.value.c_str());
  const Response response(cupsDoRequest(http.get(), request, printer.resource.c_str()));
  // The login is forgotten right after the request, whether it succeeded or not.
  if (credentials) cupsqueue::forgetAuthorization(http.get(), *credentials);
  outcome.set = response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
  if (outcome.set) return outcome;
  outcome.reason = cupsqueue::refusalReason();
  outcome.message = cupsLastErrorString();
  // Without a response there is no unsupported-attributes group to read, so only the reason and
  // message are returned.
  if (!response) return outcome;
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    // Only the first unsupported attribute ending in "-default" is reported, with the suffix
    // stripped; a missing value becomes an empty string.
    if (ippGetGroupTag(attribute) != IPP_TAG_UNSUPPORTED_GROUP || name == nullptr || !endsWithDefault(name)) continue;
    const char* value = ippGetString(attribute, 0, nullptr);
    const std::string_view attributeName = name;
    outcome.refused = cupsqueue::OptionValue{
        std::string(attributeName.substr(0, attributeName.size() - kDefaultSuffix.size())), value ? value : ""};
    break;
  }
  return outcome;
}

}  // namespace appprinter
