/*
 * Starts one colorpanel-web process per printer on request and makes its page reachable through
 * PAPPL's web server. serveColourPanel checks for an administrator, starts a panel when none is
 * running for the printer, and reads the loopback port and token from the panel's first line of
 * output. It then registers a resource callback for each of the page's paths under that token.
 * proxy replays each of those requests to the panel over loopback HTTP, adding the token header,
 * and passes the answer back. Panels stay allocated for the process's life because the registered
 * paths point at them; stopColourPanels ends the ones still running, and linkColourPanel adds each
 * printer's settings link once.
 */
#include "ColourPanel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <vector>

#include "AppContext.h"
#include "common/WriteAll.h"

namespace {

// One printer's running panel.
struct Panel {
  // A pid of -1 means never started; running() is false for it and for a child that has ended,
  // which waitpid also reaps.
  pid_t pid = -1;
  int port = 0;
  std::string token;
  bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
};

// Guards panels and allPanels; it is held across a panel's start, so two requests for one printer
// cannot start two panels.
std::mutex panelsLock;
// Every panel ever started stays: the page paths of one that ended still point to it.
std::vector<std::unique_ptr<Panel>> allPanels;
// Points into allPanels; when a panel has ended, its printer's entry is pointed at the new one
// while the old stays owned.
std::map<int, Panel*> panels;  // by printer ID
// Apart from the panels: a panel starting asks for the printer's attributes, which
// brings PAPPL's status callback here.
std::mutex linkedLock;
// A printer ID is inserted before its link is added, so repeated status callbacks add the link
// only once.
std::set<int> linkedPrinters;
// Set once from createSystem, before any panel can start.
std::string appSocket;

// The page's own files (its modules import one another) and requests, below its token.
const char* const kPageNames[] = {"",           "index.html",  "style.css",        "tables.js",
                                  "words.js",   "page.js",     "requests.js",      "controls.js",
                                  "surface.js", "records.js",  "administrator.js", "sheet.js",
                                  "app.js",     "api/state",   "api/event",        "api/elsewhere",
                                  "api/save",   "api/close",   "api/revert"};

// The printer's IPP address on this machine: colorpanel-web reaches it through the
// application's socket, and the print command it shows uses it as it stands.
std::string printerUri(pappl_printer_t* printer) {
  char path[256], uri[1024];
  papplPrinterGetPath(printer, nullptr, path, sizeof path);
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                   papplSystemGetHostPort(papplPrinterGetSystem(printer)), "/ipp/print%s", path);
  return uri;
}

// Starts colorpanel-web for the printer and reads the page's address from its first line.
bool startPanel(const AppContext& context, pappl_printer_t* printer, Panel& panel) {
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the panel's program; only the dup2 copy on standard
  // output survives exec.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  std::vector<std::string> args = {context.colorpanelWeb, "--printer-app", printerUri(printer),
                                   "--printer-app-socket", appSocket, "--port", "0"};
  if (!context.colorpanelPlugin.empty()) args.insert(args.end(), {"--plugin", context.colorpanelPlugin});
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A program of its own: none of the server's connections, signals as they start.
    const int devNull = open("/dev/null", O_RDWR);
    // In the child, standard input and error go to /dev/null and standard output to the pipe; if
    // that fails the child exits with 127.
    if (dup2(devNull, 0) < 0 || dup2(out[1], 1) < 0 || dup2(devNull, 2) < 0) _exit(127);
    // Closes every descriptor above standard error, including the originals of /dev/null and the
    // pipe.
    close_range(3, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its write end so that the read below ends at end-of-file if the child exits
  // without writing a newline.
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return false;
  }
  // The line is read one byte at a time, up to a newline, end-of-file or 512 characters, so
  // nothing after it is taken from the pipe.
  std::string line;
  char c = 0;
  while (line.size() < 512 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  static const std::regex address(R"(http://127\.0\.0\.1:([0-9]+)/([0-9a-f]+)/)");
  std::smatch found;
  if (!std::regex_search(line, found, address)) {
    // Without an address, the child is stopped and reaped, and the caller answers with a server
    // error.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  panel = Panel{pid, std::stoi(found[1].str()), found[2].str()};
  return true;
}

struct Forwarded {
  // 502 remains when the panel cannot be reached or its answer has no HTTP/1.1 status line and
  // header end.
  int status = 502;
  std::string contentType = "text/plain";
  std::string body;
};

// One request to the panel on the loopback interface, as the page itself would send it.
Forwarded forward(const Panel& panel, const std::string& method, const std::string& path, const std::string& body,
                  const char* language) {
  Forwarded answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(panel.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return answer;
  }
  const std::string host = "127.0.0.1:" + std::to_string(panel.port);
  // Connection: close lets the panel end the stream after its answer, so the read loop below gets
  // the whole response by reading to end-of-file.
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nX-Colorpanel-Token: " +
                        panel.token + "\r\nConnection: close\r\n";
  if (language != nullptr && *language != '\0') request += std::string("Accept-Language: ") + language + "\r\n";
  if (method == "POST")
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  std::string response;
  if (writeAll(fd, request)) {
    char buffer[65536];
    // Interrupted reads are retried; any other error stops the loop and keeps what was already
    // read.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      response.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  const std::size_t headEnd = response.find("\r\n\r\n");
  if (response.compare(0, 9, "HTTP/1.1 ") != 0 || headEnd == std::string::npos) return answer;
  // atoi reads the status code after "HTTP/1.1 ", so "HTTP/1.1 404 Not Found" gives 404.
  answer.status = std::atoi(response.c_str() + 9);
  const std::string head = response.substr(0, headEnd);
  // The header name is matched in any case; "text/plain" stays when there is none.
  static const std::regex type(R"(\r\nContent-Type: *([^\r]*))", std::regex::icase);
  std::smatch found;
  if (std::regex_search(head, found, type)) answer.contentType = found[1].str();
  answer.body = response.substr(headEnd + 4);
  return answer;
}

std::string readBody(http_t* http) {
  std::string body;
  char buffer[8192];
  // The 1 MiB limit is checked before each read, so a body can exceed it by less than one buffer.
  for (ssize_t n; body.size() < 1 << 20 && (n = httpRead2(http, buffer, sizeof buffer)) > 0;)
    body.append(buffer, static_cast<std::size_t>(n));
  return body;
}

bool isAdministrator(pappl_client_t* client) {
  const http_status_t status = papplClientIsAuthorized(client);
  // HTTP_STATUS_CONTINUE means the client is authorized; any other status is sent here, and
  // callers then return true because the request has been answered.
  if (status == HTTP_STATUS_CONTINUE) return true;
  papplClientRespond(client, status, nullptr, nullptr, 0, 0);
  return false;
}

// The page's requests, passed through to its panel.
bool proxy(pappl_client_t* client, void* data) {
  if (!isAdministrator(client)) return true;
  const auto* panel = static_cast<const Panel*>(data);
  http_t* http = papplClientGetHTTP(client);
  // Any method other than POST is forwarded as GET, with no body.
  const std::string method = papplClientGetMethod(client) == HTTP_STATE_POST ? "POST" : "GET";
  const std::string body = method == "POST" ? readBody(http) : "";
  std::string path = papplClientGetURI(client);
  // PAPPL keeps the query apart (the page's long poll, "api/state?since=N").
  if (const char* query = papplClientGetOptions(client); query != nullptr && *query != '\0') path += "?" + std::string(query);
  const Forwarded answer =
      forward(*panel, method, path, body, httpGetField(http, HTTP_FIELD_ACCEPT_LANGUAGE));
  // The panel's status and content type are passed on; false is returned when the header cannot be
  // sent.
  if (!papplClientRespond(client, static_cast<http_status_t>(answer.status), nullptr, answer.contentType.c_str(), 0,
                          answer.body.size()))
    return false;
  return httpWrite2(http, answer.body.data(), answer.body.size()) >= 0;
}

}  // namespace

void setColourPanelSocket(const std::string& socketPath) { appSocket = socketPath; }

// Holds panelsLock and waits for each stopped panel, so none is left unreaped.
void stopColourPanels() {
  std::lock_guard lock(panelsLock);
  for (const auto& panel : allPanels)
    if (panel->running()) {
      kill(panel->pid, SIGTERM);
      waitpid(panel->pid, nullptr, 0);
    }
}

bool serveColourPanel(pappl_client_t* client, void* data) {
  const auto& context = *static_cast<const AppContext*>(data);
  if (!isAdministrator(client)) return true;
  cups_option_t* query = nullptr;
  const int count = papplClientGetForm(client, &query);
  const char* id = cupsGetOption("printer", count, query);
  // A missing or non-numeric printer value gives 0, which is answered with 404.
  const int printerId = id != nullptr ? std::atoi(id) : 0;
  cupsFreeOptions(count, query);
  pappl_printer_t* printer =
      printerId > 0 ? papplSystemFindPrinter(papplClientGetSystem(client), nullptr, printerId, nullptr) : nullptr;
  if (printer == nullptr) return papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);

  std::lock_guard lock(panelsLock);
  // operator[] creates an empty entry for a printer seen for the first time.
  Panel*& panel = panels[printerId];
  if (panel == nullptr || !panel->running()) {
    auto started = std::make_unique<Panel>();
    if (!startPanel(context, printer, *started))
      return papplClientRespond(client, HTTP_STATUS_SERVER_ERROR, nullptr, nullptr, 0, 0);
    panel = started.get();
    allPanels.push_back(std::move(started));
    // Each path, such as "/<token>/api/state", is bound to this Panel; proxy replaces the
    // registered text/html with the panel's own content type.
    for (const char* page : kPageNames)
      papplSystemAddResourceCallback(papplClientGetSystem(client), ("/" + panel->token + "/" + page).c_str(),
                                     "text/html", proxy, panel);
  }
  // The browser is sent to the page's root under the token.
  return papplClientRespondRedirect(client, HTTP_STATUS_FOUND, ("/" + panel->token + "/").c_str());
}

void linkColourPanel(pappl_printer_t* printer) {
  const int id = papplPrinterGetID(printer);
  {
    std::lock_guard lock(linkedLock);
    // insert's second member is false when the ID was already linked.
    if (!linkedPrinters.insert(id).second) return;
  }
  const std::string path = std::string(kColourPanelPath) + "?printer=" + std::to_string(id);
  papplPrinterAddLink(printer, "Colour Settings", path.c_str(),
                      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_CONFIGURATION | PAPPL_LOPTIONS_PRINTER));
}
