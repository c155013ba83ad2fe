/*
 * Runs the printer application as a child server in a temporary folder on a free loopback port,
 * and gives tests helpers to reach it over IPP, run its client subcommands, read its device
 * outputs and log, and stop it. start makes the folder and a uniquely named link to the program,
 * so that the domain socket PAPPL derives from that name differs per run; then launch forks it and
 * waitUntilAnswering polls until it replies. Requests go through send over TCP or sendLocally over
 * the socket, both via exchange; answerOf and the other callers free the response. pid_ is shared
 * by shutdown, kill, running and the destructor, and is set to -1 whenever the child has been
 * reaped. The file also makes throwaway administrator accounts and sample documents, and blanks
 * run times out of outputs.
 */
#include "PrinterAppServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The process environment, copied and edited for the server and for the client subcommands.
extern char** environ;

namespace {

// A missing or unreadable file gives an empty string, because the iterator starts at end.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name PAPPL gives the domain socket of a program started as root under this name.
std::string socketPathFor(const std::string& program) {
  // For example, /tmp/qx-printerapp-Ab12Cd/qxpa-Ab12Cd gives /run/qxpa-Ab12Cd.sock; only the file
  // name counts.
  return "/run/" + fs::path(program).filename().string() + ".sock";
}

// The client subcommands end with leaks inside PAPPL's own main loop (the options it
// parses are never freed), which LeakSanitizer would turn into a failed exit.
std::vector<std::string> clientEnvironment() {
  // Every entry but ASAN_OPTIONS is kept, so the one added below is the only setting the child
  // sees.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string_view(*entry).rfind("ASAN_OPTIONS=", 0) != 0) environment.emplace_back(*entry);
  environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  return environment;
}

std::string randomText(std::size_t length) {
  // 57 letters and digits, leaving out I, O, l, 0 and 1; each random byte picks one by remainder,
  // e.g. byte 200 gives 200 % 57 = 29, which is 'f'.
  static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(random.get());
    text += kAlphabet[byte % (sizeof kAlphabet - 1)];
  }
  return text;
}

// Takes ownership of the response and frees it. A null response means the request never got an
// answer, so the status and message come from CUPS's last error instead.
IppAnswer answerOf(ipp_t* response) {
  IppAnswer answer;
  if (response == nullptr) {
    answer.status = cupsLastError();
    answer.message = cupsLastErrorString();
    return answer;
  }
  answer.status = ippGetStatusCode(response);
  if (ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT))
    answer.message = ippGetString(message, 0, nullptr);
  if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) answer.jobId = ippGetInteger(id, 0);
  // Attributes in the unsupported group are the ones the printer refused or ignored; only their
  // names are kept.
  for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
       attribute = ippNextAttribute(response))
    if (ippGetGroupTag(attribute) == IPP_TAG_UNSUPPORTED_GROUP && ippGetName(attribute) != nullptr)
      answer.unsupported.emplace_back(ippGetName(attribute));
  ippDelete(response);
  return answer;
}

// Runs an account tool, again while another run of one holds the account files' lock
// (tests side by side make and remove accounts too).
CommandResult runAccountTool(const std::vector<std::string>& argv) {
  // Retries only when the failure says "cannot lock", at most 50 times 100 ms apart (about 5 s);
  // any other failure comes back at once.
  CommandResult result = run(argv);
  // shadow-utils say "cannot lock /etc/passwd; try again later." (or the group file).
  for (int tries = 0; tries < 50 && result.status != 0 && result.output.find("cannot lock") != std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(100ms);
    result = run(argv);
  }
  return result;
}

// No request of the tests may ask for a password at a terminal.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

// These helpers build one-valued attributes; numbers are kept as decimal text and parsed back in
// addAttribute.
IppAttribute keyword(std::string name, std::string value) { return {std::move(name), IPP_TAG_KEYWORD, {std::move(value)}}; }
IppAttribute integer(std::string name, int value) {
  return {std::move(name), IPP_TAG_INTEGER, {std::to_string(value)}};
}
IppAttribute enumeration(std::string name, int value) {
  return {std::move(name), IPP_TAG_ENUM, {std::to_string(value)}};
}

// Integer and enum values go through std::stoi, so non-numeric text throws; every other tag is
// added as strings with no language. Several values make one multi-valued attribute.
void addAttribute(ipp_t* request, ipp_tag_t group, const IppAttribute& attribute) {
  const int count = static_cast<int>(attribute.values.size());
  if (attribute.tag == IPP_TAG_INTEGER || attribute.tag == IPP_TAG_ENUM) {
    std::vector<int> numbers;
    for (const std::string& value : attribute.values) numbers.push_back(std::stoi(value));
    ippAddIntegers(request, group, attribute.tag, attribute.name.c_str(), count, numbers.data());
    return;
  }
  std::vector<const char*> texts;
  for (const std::string& value : attribute.values) texts.push_back(value.c_str());
  ippAddStrings(request, group, attribute.tag, attribute.name.c_str(), count, nullptr, texts.data());
}

// Binding port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed again, so the port is only likely to stay free; 0 means no port was found.
int freeLoopbackPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool found = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (probe >= 0) ::close(probe);
  return found ? ntohs(address.sin_port) : 0;
}

// Sets the password callback before any request. When this returns null, `why` says why, and the
// half-made server is destroyed with its folder.
std::unique_ptr<PrinterAppServer> PrinterAppServer::start(const ServerSettings& settings, std::string& why) {
  cupsSetPasswordCB2(noPassword, nullptr);
  std::unique_ptr<PrinterAppServer> server(new PrinterAppServer());
  server->settings_ = settings;
  // mkdtemp replaces the XXXXXX in place, so the pattern becomes the folder's name.
  std::string pattern = (fs::temp_directory_path() / "qx-printerapp-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    why = "cannot make a temporary folder";
    return nullptr;
  }
  server->root_ = pattern;
  // The filters run as lp and read their scripts and documents below the root.
  std::error_code ec;
  fs::permissions(pattern, fs::perms(0755), ec);
  fs::create_directories(pattern + "/out", ec);
  // For a root of /tmp/qx-printerapp-Ab12Cd, the program becomes
  // /tmp/qx-printerapp-Ab12Cd/qxpa-Ab12Cd, so the socket name follows the random suffix.
  server->program_ = pattern + "/qxpa-" + fs::path(pattern).filename().string().substr(std::string("qx-printerapp-").size());
  fs::create_symlink(QX_PRINTER_APP, server->program_, ec);
  server->port_ = freeLoopbackPort();
  // Each filesystem call that takes an error code clears it on success, so `ec` reflects only the
  // symlink here.
  if (ec || server->port_ == 0) {
    why = "cannot link the program or find a free port";
    return nullptr;
  }
  if (!server->launch(why) || !server->waitUntilAnswering(why)) return nullptr;
  return server;
}

bool PrinterAppServer::launch(std::string& why) {
  // The state, log and port all live under this run's root and port, so tests side by side do not
  // share them.
  std::vector<std::string> argv = {program_,
                                   "server",
                                   "-o",
                                   "state-directory=" + stateDirectory(),
                                   "-o",
                                   std::string("ppd=") + QX_EXAMPLE_PPD,
                                   "-o",
                                   "jobfilter=" + settings_.jobfilter,
                                   "-o",
                                   "server-port=" + std::to_string(port_),
                                   "-o",
                                   "listen-hostname=127.0.0.1",
                                   "-o",
                                   "log-file=" + file("app.log"),
                                   "-o",
                                   "log-level=debug",
                                   "-o",
                                   "log-max-size=0"};
  // Extra options from the settings come after the fixed ones.
  for (const std::string& option : settings_.options) argv.insert(argv.end(), {"-o", option});
  // args points into argv's strings, so argv must outlive execve; both are built before fork so
  // the child only calls system functions.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  // Whole stacks, so that only PAPPL's own leaks are let pass.
  std::vector<std::string> environment;
  // Drops both sanitizer settings so the two added below are the only ones.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.rfind("ASAN_OPTIONS=", 0) != 0 && text.rfind("LSAN_OPTIONS=", 0) != 0) environment.emplace_back(text);
  }
  // Slow unwinding gives whole stacks, which the suppressions file needs to match PAPPL's frames.
  environment.emplace_back("ASAN_OPTIONS=fast_unwind_on_malloc=0");
  environment.emplace_back("LSAN_OPTIONS=suppressions=" QX_LSAN_SUPPRESSIONS);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The output file name is made before fork for the same reason as args.
  const std::string out = file("server.out");
  // In the child, output is appended, so a restart adds to the same server.out. setsid puts the
  // server in its own session, away from the test's terminal; a failed exec exits with 127.
  pid_ = ::fork();
  if (pid_ == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::setsid();
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  // A negative pid means fork failed and no child exists.
  if (pid_ < 0) {
    why = "cannot fork";
    return false;
  }
  return true;
}

// Polls every 50 ms for up to 30 s. A child that has already ended fails at once with its output
// and log. Otherwise the socket file must exist and a Get-System-Attributes over TCP must answer
// OK.
bool PrinterAppServer::waitUntilAnswering(std::string& why) {
  for (auto waited = 0ms; waited < 30s; waited += 50ms) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // The child is reaped here, so pid_ is cleared to keep shutdown and the destructor from
      // waiting on it.
      why = "the server ended at start: " + readFile(file("server.out")) + log();
      return false;
    }
    struct stat info {};
    if (::stat(socketPathFor(program_).c_str(), &info) == 0) {
      ipp_t* request = ippNewRequest(IPP_OP_GET_SYSTEM_ATTRIBUTES);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                   ("ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/system").c_str());
      ipp_t* response = send(request, "/ipp/system");
      const bool answered = response != nullptr && ippGetStatusCode(response) == IPP_STATUS_OK;
      ippDelete(response);
      if (answered) return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  why = "the server did not answer within 30 s: " + readFile(file("server.out"));
  return false;
}

// Stops a server still running and ignores the reason. The socket file is removed here as well,
// then the whole root.
PrinterAppServer::~PrinterAppServer() {
  if (pid_ > 0) {
    std::string ignored;
    shutdown(ignored);
  }
  std::error_code ec;
  fs::remove(socketPathFor(program_), ec);
  // QX_KEEP_TEST_FOLDERS keeps the logs, state and outputs of a run to look into.
  if (!root_.empty() && std::getenv("QX_KEEP_TEST_FOLDERS") == nullptr) fs::remove_all(root_, ec);
}

std::string PrinterAppServer::printerUri(const std::string& printer) const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/" + printer;
}

std::string PrinterAppServer::log() const { return readFile(file("app.log")); }

// Runs a client subcommand of the same linked program, so it finds the server through the same
// socket name, with leak detection off.
CommandResult PrinterAppServer::command(std::vector<std::string> arguments) const {
  Command command;
  command.argv = {program_};
  command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
  command.environment = clientEnvironment();
  return run(command);
}

bool PrinterAppServer::addPrinter(const std::string& printer, std::string& why) const {
  std::error_code ec;
  fs::create_directories(deviceFolder(printer), ec);
  const CommandResult added = command({"add", "-d", printer, "-m", "quorin", "-v", "file://" + deviceFolder(printer)});
  if (added.status != 0) {
    why = "add " + printer + ": " + added.output;
    return false;
  }
  return true;
}

// nullopt tells a file not yet written apart from an empty one.
std::optional<std::string> PrinterAppServer::deviceOutput(const std::string& printer,
                                                         const std::string& jobName) const {
  const std::string path = deviceFolder(printer) + "/" + jobName + ".prn";
  if (!fs::exists(path)) return std::nullopt;
  return readFile(path);
}

// Names only, in directory order, which is unspecified; a missing folder gives an empty list.
std::vector<std::string> PrinterAppServer::deviceFiles(const std::string& printer) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(deviceFolder(printer), ec)) names.push_back(entry.path().filename());
  return names;
}

// Opens a blocking TCP connection with a 30 s timeout; a non-empty document is sent as the request
// body.
ipp_t* PrinterAppServer::send(ipp_t* request, const std::string& resource, const std::string& document,
                              const std::optional<Login>& login) const {
  return exchange(httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr),
                  request, resource, document, login);
}

// Same as send, but over the domain socket without encryption, and never with a document or login.
ipp_t* PrinterAppServer::sendLocally(ipp_t* request, const std::string& resource) const {
  return exchange(httpConnect2(socketPathFor(program_).c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 30000,
                               nullptr),
                  request, resource, "", std::nullopt);
}

// Takes ownership of the request: it is deleted here when the connection failed, and by the CUPS
// request call otherwise. Each connection is closed after one exchange; the caller frees the
// response.
ipp_t* PrinterAppServer::exchange(http_t* http, ipp_t* request, const std::string& resource,
                                  const std::string& document, const std::optional<Login>& login) {
  if (http == nullptr) {
    ippDelete(request);
    return nullptr;
  }
  if (login) {
    const std::string pair = login->user + ":" + login->password;
    // Basic authorization carries base64 of "user:password".
    std::array<char, 512> encoded{};
    httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), pair.c_str(), static_cast<int>(pair.size()));
    httpSetAuthString(http, "Basic", encoded.data());
  }
  ipp_t* response = document.empty() ? cupsDoRequest(http, request, resource.c_str())
                                     : cupsDoFileRequest(http, request, resource.c_str(), document.c_str());
  httpClose(http);
  return response;
}

// Sends a document only for Print-Job; other operations such as Validate-Job go without one.
// document-format is left out when empty, and every extra attribute goes into the job group.
IppAnswer PrinterAppServer::printJob(const std::string& printer, const std::string& user, const std::string& jobName,
                                     const std::string& document, const std::string& format,
                                     const IppAttributes& attributes, ipp_op_t operation,
                                     const std::optional<Login>& login) const {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName.c_str());
  if (!format.empty())
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
  for (const IppAttribute& attribute : attributes) addAttribute(request, IPP_TAG_JOB, attribute);
  return answerOf(send(request, "/ipp/print/" + printer, operation == IPP_OP_PRINT_JOB ? document : "", login));
}

IppAnswer PrinterAppServer::setPrinterAttributes(const std::string& printer, const IppAttributes& attributes,
                                                 const std::optional<Login>& login) const {
  ipp_t* request = ippNewRequest(IPP_OP_SET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
  // Without a login the request names root as its user.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               login ? login->user.c_str() : "root");
  for (const IppAttribute& attribute : attributes) addAttribute(request, IPP_TAG_PRINTER, attribute);
  return answerOf(send(request, "/ipp/print/" + printer, "", login));
}

// Returns one attribute as ippAttributeString renders it, e.g. "0" for printer-up-time, cut to fit
// 4096 bytes. A missing attribute or failed request gives an empty string.
std::string PrinterAppServer::printerAttribute(const std::string& printer, const std::string& name) const {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name.c_str());
  ipp_t* response = send(request, "/ipp/print/" + printer);
  std::string value;
  if (ipp_attribute_t* attribute = ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO)) {
    std::array<char, 4096> text{};
    ippAttributeString(attribute, text.data(), text.size());
    value = text.data();
  }
  ippDelete(response);
  return value;
}

// Polls every 50 ms over the domain socket. Canceled, aborted and completed are at or above
// IPP_JSTATE_CANCELED, so any of them ends the wait.
JobEnd PrinterAppServer::waitForJob(const std::string& printer, int jobId, std::chrono::seconds timeout) const {
  JobEnd end;
  for (auto waited = 0ms; waited < timeout; waited += 50ms) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    static const char* const wanted[] = {"job-state", "job-state-message", "job-state-reasons",
                                         "job-impressions-completed"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t* response = sendLocally(request, "/ipp/print/" + printer);
    end = JobEnd{};
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) end.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-message", IPP_TAG_TEXT))
      end.message = ippGetString(a, 0, nullptr);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(a); ++i) end.reasons += std::string(i ? " " : "") + ippGetString(a, i, nullptr);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER))
      end.impressions = ippGetInteger(a, 0);
    ippDelete(response);
    if (end.state >= IPP_JSTATE_CANCELED) return end;
    std::this_thread::sleep_for(50ms);
  }
  // State 0 marks a timeout, since no IPP job state is 0; the message, reasons and impressions
  // last seen are kept.
  end.state = 0;
  return end;
}

// Maps each job id to its state, or nullopt when the request fails. A job-state belongs to the
// last job-id before it; a state before any id is dropped, and a job with no state stays at 0.
std::optional<std::map<int, int>> PrinterAppServer::jobStates(const std::string& printer) const {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  static const char* const wanted[] = {"job-id", "job-state"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  ipp_t* response = sendLocally(request, "/ipp/print/" + printer);
  if (response == nullptr || ippGetStatusCode(response) != IPP_STATUS_OK) {
    ippDelete(response);
    return std::nullopt;
  }
  std::map<int, int> states;
  int id = 0;
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
    const std::string_view name = ippGetName(a) != nullptr ? ippGetName(a) : "";
    if (name == "job-id") states[id = ippGetInteger(a, 0)] = 0;
    else if (name == "job-state" && id != 0) states[id] = ippGetInteger(a, 0);
  }
  ippDelete(response);
  return states;
}

// Ids come out in ascending order because the map is sorted.
std::optional<std::vector<int>> PrinterAppServer::jobIds(const std::string& printer) const {
  const auto states = jobStates(printer);
  if (!states) return std::nullopt;
  std::vector<int> ids;
  for (const auto& [id, state] : *states) ids.push_back(id);
  return ids;
}

// `why` is appended to, not cleared, so it must come in empty for this to return true. An already
// ended server counts as a clean shutdown.
bool PrinterAppServer::shutdown(std::string& why) {
  if (pid_ <= 0) return true;
  const CommandResult asked = command({"shutdown"});
  int status = 0;
  bool ended = false;
  // PAPPL waits up to a minute for active jobs before it gives up on them. Its main loop
  // looks at the request only when it wakes, which a new connection makes it do.
  for (auto waited = 0ms; waited < 90s && !ended; waited += 100ms) {
    // Each connection below wakes PAPPL's loop, so the shutdown request is seen; the wait allows
    // 90 s to cover PAPPL's minute for active jobs.
    ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended) break;
    if (http_t* poke = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr))
      httpClose(poke);
    std::this_thread::sleep_for(100ms);
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    why = "the server did not end after shutdown (" + asked.output + ")";
  }
  // The child has been reaped in either branch, so pid_ is cleared.
  pid_ = -1;
  const std::string output = readFile(file("server.out"));
  // server.out holds every run since the folder was made, so a fault from an earlier run before a
  // restart is reported too.
  for (const char* fault : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
    if (output.find(fault) != std::string::npos) {
      why += "the server reported a fault: " + output;
      break;
    }
  return why.empty();
}

// Ends the server at once, without shutdown and without the fault scan.
void PrinterAppServer::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Reaps a child that has ended, so a crash shows as not running.
bool PrinterAppServer::running() {
  int status = 0;
  if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
  return pid_ > 0;
}

// Reuses the same root, port and program link; output is appended to the same files.
bool PrinterAppServer::restart(std::string& why) { return launch(why) && waitUntilAnswering(why); }

// The 8-character suffix keeps names apart across tests side by side. groupMade_ and userMade_
// record what exists, so that the destructor removes only that, even after a failure here.
std::unique_ptr<ThrowawayAdministrator> ThrowawayAdministrator::make(std::string& why) {
  std::unique_ptr<ThrowawayAdministrator> account(new ThrowawayAdministrator());
  const std::string suffix = randomText(8);
  account->group_ = "qxadmins-" + suffix;
  account->login_ = {"qxadmin-" + suffix, randomText(24)};
  const CommandResult group = runAccountTool({"groupadd", account->group_});
  account->groupMade_ = group.status == 0;
  // The user has no home, the new group as its primary group, and no login shell.
  const CommandResult user = runAccountTool({"useradd", "--no-create-home", "--no-user-group", "--gid", account->group_,
                                  "--shell", "/usr/sbin/nologin", account->login_.user});
  account->userMade_ = user.status == 0;
  if (!account->groupMade_ || !account->userMade_) {
    why = "cannot make the account: " + group.output + user.output;
    return nullptr;
  }
  // The password goes to chpasswd through a file only root can read, never on a command line.
  char folder[] = "/tmp/qx-password-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    why = "cannot make a temporary folder";
    return nullptr;
  }
  const std::string input = std::string(folder) + "/input";
  std::ofstream(input) << account->login_.user << ':' << account->login_.password << '\n';
  Command chpasswd;
  chpasswd.argv = {"chpasswd"};
  chpasswd.input = input;
  const CommandResult set = run(chpasswd);
  std::error_code ec;
  // The password file is removed whether chpasswd succeeded or not.
  fs::remove_all(folder, ec);
  if (set.status != 0) {
    why = "chpasswd: " + set.output;
    return nullptr;
  }
  return account;
}

// The user goes first, because groupdel refuses a group that is still a user's primary group.
ThrowawayAdministrator::~ThrowawayAdministrator() {
  if (userMade_) runAccountTool({"userdel", login_.user});
  if (groupMade_) runAccountTool({"groupdel", group_});
}

// Writes a two-page PostScript file with page comments, one without them and a text file, then has
// Ghostscript turn pages.ps into the others. Returns an empty string, or the first failure, after
// which nothing more is made.
std::string makeDocuments(const std::string& folder) {
  std::ofstream(folder + "/pages.ps", std::ios::binary)
      << "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n%%Page: 1 1\n"
         "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page one) show\n"
         "0.2 0.4 0.8 setrgbcolor 72 600 200 100 rectfill showpage\n"
         "%%Page: 2 2\n/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page two) show showpage\n%%EOF\n";
  std::ofstream(folder + "/plain.ps", std::ios::binary)
      << "/Helvetica findfont 24 scalefont setfont 72 720 moveto (First) show showpage\n"
         "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Second) show showpage\n";
  std::ofstream(folder + "/notes.txt", std::ios::binary) << "Notes\n\nA plain text file, one page.\n";
  struct Made {
    std::string file;
    std::vector<std::string> arguments;
  };
  // -r30 keeps the pictures small, and -dLastPage=1 keeps one page of the two.
  const std::vector<Made> made = {
      {"pages.pdf", {"-sDEVICE=pdfwrite"}},
      {"picture.png", {"-sDEVICE=png16m", "-r30", "-dLastPage=1"}},
      {"photo.jpg", {"-sDEVICE=jpeg", "-r30", "-dLastPage=1"}},
      // Raster at a resolution the printer offers, as a phone sends it.
      {"page.pwg", {"-sDEVICE=pwgraster", "-r600", "-dLastPage=1", "-sPAPERSIZE=a4"}},
  };
  for (const Made& document : made) {
    std::vector<std::string> argv = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER"};
    argv.insert(argv.end(), document.arguments.begin(), document.arguments.end());
    argv.insert(argv.end(), {"-o", folder + "/" + document.file, folder + "/pages.ps"});
    const CommandResult result = run(argv);
    if (result.status != 0) return "Ghostscript could not make " + document.file + ": " + result.output;
  }
  return "";
}

// Erases the text after each key up to, but not including, the next end character, so outputs of
// different runs compare equal; e.g. "%%CreationDate: x\n" becomes "%%CreationDate:\n". An
// occurrence with no end character after it stops the search, leaving the rest unchanged.
std::string withoutRunTimes(std::string stream) {
  const auto blank = [&stream](const std::string& key, char end) {
    for (std::size_t at = stream.find(key); at != std::string::npos; at = stream.find(key, at + key.size())) {
      const std::size_t stop = stream.find(end, at + key.size());
      if (stop == std::string::npos) break;
      stream.erase(at + key.size(), stop - at - key.size());
    }
  };
  blank("ReceptionTime=", '"');
  blank("%%CreationDate:", '\n');
  return stream;
}
