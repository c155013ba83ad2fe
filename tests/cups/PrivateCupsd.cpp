/*
 * Runs a CUPS scheduler of its own in a temporary folder and drives it for tests. start builds the
 * folder tree and a ServerBin of links to the system's programs, with the filter under test copied
 * in; it then writes both configuration files and launches cupsd, waiting for its socket. run
 * forks a command, optionally as another user, with a chosen input file and environment, and
 * captures its standard output. print submits a job with lp and reads back its id; waitForJob
 * polls over IPP until the job stops or ends. filterByHand rebuilds the filter's command line and
 * environment from the lines the scheduler logged at debug level, so the log must be kept whole.
 */
#include "PrivateCupsd.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Builds the null-terminated pointer array that exec wants. The pointers point into the strings'
// own buffers, so the vector of strings must outlive the result and stay unchanged; the const_cast
// only satisfies exec's char* parameter.
std::vector<char*> cStrings(const std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

// Only after fork: execs the program, also where the test's PATH lacks the sbin folders.
[[noreturn]] void execProgram(const Command& command) {
  std::vector<char*> args = cStrings(command.argv);
  std::vector<char*> env;
  if (command.environment) env = cStrings(*command.environment);
  // An empty program means argv's first entry names the program to run.
  const std::string& program = command.program.empty() ? command.argv.front() : command.program;
  // With an environment, execve takes the name as a path, so a bare name is not searched on PATH;
  // without one, execvp searches PATH for bare names.
  const auto exec = [&](const std::string& path) {
    if (command.environment)
      ::execve(path.c_str(), args.data(), env.data());
    else if (path.find('/') != std::string::npos)
      ::execv(path.c_str(), args.data());
    else
      ::execvp(path.c_str(), args.data());
  };
  // Each exec returns only when it fails, so control falls through to the next try and finally to
  // exit code 127.
  exec(program);
  // The fallback applies only to bare names: "lpadmin" is tried as given, then as
  // /usr/sbin/lpadmin, then as /usr/bin/lpadmin.
  if (program.find('/') == std::string::npos) {
    exec("/usr/sbin/" + program);
    exec("/usr/bin/" + program);
  }
  ::_exit(127);
}

// Replaces any earlier content, so empty text leaves an empty file; false when opening, writing or
// closing failed.
bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return !out.fail();
}

// A missing or unreadable file gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True only when the path exists and is a socket, which tells that cupsd is listening.
bool isSocket(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// Reverses the escaping in logged values: a backslash and three digits is one octal byte ("\\041"
// gives "!"), a backslash and any other character gives that character, and a trailing lone
// backslash is kept.
std::string unescapeLogText(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
    } else if (i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      // The condition needs the three digit characters to exist; i then skips past them.
      plain += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 3)), nullptr, 8));
      i += 3;
    } else {
      plain += text[++i];
    }
  }
  return plain;
}

// Any failure before the child runs returns the result untouched, with no output.
CommandResult run(const Command& command) {
  CommandResult result;
  // Looked up before forking: only plain system calls are safe in the child.
  const passwd* entry = command.account.empty() ? nullptr : ::getpwnam(command.account.c_str());
  // An unknown account runs nothing rather than running the command as the current user.
  if (!command.account.empty() && entry == nullptr) return result;
  const bool switchUser = entry != nullptr;
  const uid_t uid = switchUser ? entry->pw_uid : 0;
  const gid_t gid = switchUser ? entry->pw_gid : 0;
  int out[2];
  if (command.argv.empty() || ::pipe(out) != 0) return result;
  // O_CLOEXEC keeps this descriptor out of the command except as the stdin that dup2 gives it; if
  // the open fails, the child keeps the test's stdin.
  const int input = command.input.empty() ? -1 : ::open(command.input.c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A session of its own: no command may ask for a password at the test's terminal.
    ::setsid();
    // Groups and gid must change before uid, because after setuid drops root the process may no
    // longer change them; any failure exits 127 so the command never runs as the wrong user.
    if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    // Standard error goes either into the captured output or to /dev/null, never to the test's
    // terminal.
    if (command.mergeErrors) {
      ::dup2(out[1], STDERR_FILENO);
    } else {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
    }
    if (input >= 0) ::dup2(input, STDIN_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    execProgram(command);
  }
  ::close(out[1]);
  // The parent closes its write end so that read sees end of file once the child and its
  // descendants have closed theirs.
  if (input >= 0) ::close(input);
  if (pid < 0) {
    ::close(out[0]);
    return result;
  }
  // Reads until end of file, retrying on EINTR; another read error stops with the output gathered
  // so far.
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A command killed by a signal reports -1; otherwise its exit code.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

CommandResult run(std::vector<std::string> argv) {
  Command command;
  command.argv = std::move(argv);
  return run(command);
}

// On failure, why is set and nullptr returned. Once root_ is set, the discarded server's
// destructor removes the folder; an empty dataDir writes no DataDir line.
std::unique_ptr<PrivateCupsd> PrivateCupsd::start(const std::string& filterBinary, std::string& why,
                                                  const std::string& dataDir) {
  std::unique_ptr<PrivateCupsd> server(new PrivateCupsd());
  // mkdtemp fills in the X's in place, so pattern becomes the new folder's path.
  std::string pattern = (fs::temp_directory_path() / "qx-cupsd-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    why = "cannot make a temporary folder";
    return nullptr;
  }
  server->root_ = pattern;
  server->socket_ = pattern + "/cups.sock";
  server->dataDir_ = dataDir;
  const std::string& t = server->root_;

  // The scheduler's user lp must be able to reach everything below the root.
  std::error_code ec;
  // mkdtemp makes the folder 0700; errors here are ignored and surface in later steps.
  fs::permissions(t, fs::perms(0755), ec);
  for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "out"}) {
    fs::create_directories(t + "/" + sub, ec);
    fs::permissions(t + "/" + sub, fs::perms(0755), ec);
  }
  if (!server->makeServerBin(filterBinary)) {
    why = "cannot install " + filterBinary + " into " + server->serverBin() + "/filter";
    return nullptr;
  }

  if (!server->writeConfiguration("")) {
    why = "cannot write the scheduler's configuration";
    return nullptr;
  }
  if (!server->launch(why)) return nullptr;
  return server;
}

// Mirrors the system's ServerBin with symlinks, except for a real filter folder whose jobfilter is
// a copy of the binary under test; any failed link returns false.
bool PrivateCupsd::makeServerBin(const std::string& filterBinary) const {
  const fs::path system = QX_CUPS_SERVERBIN;
  const fs::path folder = serverBin();
  const fs::path filters = folder / "filter";
  std::error_code ec;
  fs::create_directories(filters, ec);
  for (const auto& entry : fs::directory_iterator(system, ec)) {
    if (entry.path().filename() != "filter") fs::create_symlink(entry.path(), folder / entry.path().filename(), ec);
    if (ec) return false;
  }
  for (const auto& entry : fs::directory_iterator(system / "filter", ec)) {
    if (entry.path().filename() != "jobfilter") fs::create_symlink(entry.path(), filters / entry.path().filename(), ec);
    if (ec) return false;
  }
  // The scheduler starts a filter only from a root-owned file and folder that nobody
  // else may write; the links' targets are the system's, which it checks the same way.
  fs::copy_file(filterBinary, installedFilter(), ec);
  // Making the copy root-owned needs chown, so this succeeds only when the test runs as root.
  return !ec && ::chown(installedFilter().c_str(), 0, 0) == 0 && ::chmod(installedFilter().c_str(), 0755) == 0 &&
         ::chmod(folder.c_str(), 0755) == 0 && ::chmod(filters.c_str(), 0755) == 0;
}

// Writing over an existing name replaces that filter; the same ownership rule as in makeServerBin
// applies.
bool PrivateCupsd::installFilter(const std::string& name, const std::string& script) const {
  const std::string path = serverBin() + "/filter/" + name;
  return writeFile(path, script) && ::chown(path.c_str(), 0, 0) == 0 && ::chmod(path.c_str(), 0755) == 0;
}

// policyLimits is inserted into the default policy before its catch-all Limit All, so callers can
// add their own Limit blocks; a loopbackPort of 0 listens on the socket only.
bool PrivateCupsd::writeConfiguration(const std::string& policyLimits, int loopbackPort) const {
  const std::string& t = root_;
  return writeFile(t + "/etc/cups-files.conf",
                   "ServerRoot " + t + "/etc\n" + "ServerBin " + serverBin() + "\n" + "RequestRoot " + t + "/spool\n" + "TempDir " + t +
                       "/spool/tmp\n" + "CacheDir " + t + "/cache\n" + "StateDir " + t + "/state\n" +
                       "AccessLog " + t + "/log/access_log\n" + "ErrorLog " + t + "/log/error_log\n" +
                       "PageLog " + t + "/log/page_log\n" + "Printcap " + t + "/state/printcap\n" +
                       (dataDir_.empty() ? "" : "DataDir " + dataDir_ + "\n") +
                       "FileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n") &&
         writeFile(t + "/etc/cupsd.conf",
                   // The tests find each job's lines in the one log, which must not be rotated.
                   "LogLevel debug\nMaxLogSize 0\n"
                   "Listen " + socket_ + "\n" +
                   (loopbackPort ? "Listen 127.0.0.1:" + std::to_string(loopbackPort) + "\n" : "") +
                   "Browsing No\nBrowseLocalProtocols none\nWebInterface No\nDefaultAuthType Basic\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                   "<Policy default>\n" + policyLimits +
                   "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                   "<Policy authenticated>\n"
                   "  <Limit Create-Job Print-Job Print-URI Validate-Job>\n"
                   "    AuthType Default\n    Order deny,allow\n  </Limit>\n"
                   "  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes "
                   "Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job "
                   "Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job "
                   "CUPS-Get-Document>\n"
                   "    AuthType Default\n    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n"
                   "  <Limit Cancel-Job CUPS-Authenticate-Job>\n"
                   "    AuthType Default\n    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n"
                   "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                   "</Policy>\n");
}

// Stops first so that launch starts a scheduler reading the new files; the root, queues and spool
// stay.
bool PrivateCupsd::restartWithPolicy(const std::string& policyLimits, std::string& why,
                                     int loopbackPort) {
  stop();
  if (!writeConfiguration(policyLimits, loopbackPort)) {
    why = "cannot write the scheduler's configuration";
    return false;
  }
  return launch(why);
}

// -f keeps cupsd in the foreground, so pid_ is cupsd itself and waitpid can watch it; cupsd.out is
// truncated at each launch.
bool PrivateCupsd::launch(std::string& why) {
  const std::string log = root_ + "/log/cupsd.out";
  pid_ = ::fork();
  if (pid_ == 0) {
    // The scheduler rewrites a queue's PPD with its umask; 022 keeps it readable for lp.
    ::umask(022);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    Command cupsd;
    cupsd.argv = {"cupsd", "-f", "-c", root_ + "/etc/cupsd.conf", "-s", root_ + "/etc/cups-files.conf"};
    execProgram(cupsd);
  }
  if (pid_ < 0) {
    why = "cannot fork the scheduler";
    return false;
  }
  // Polls every 10 ms for up to 10 s, and stops early when cupsd has already exited.
  for (auto waited = 0ms; waited < 10s; waited += 10ms) {
    if (isSocket(socket_)) {
      // Its clients, the test and the tools it runs, use its configuration folder as
      // their own: they read a queue's PPD from there as local clients do, and root's
      // saved options (lpoptions) land there instead of in the machine's.
      ::setenv("CUPS_SERVERROOT", serverRoot().c_str(), 1);
      ::setenv("CUPS_SERVER", socket_.c_str(), 1);
      // The variables reach every child that run starts, while cupsSetServer points this process's
      // own IPP requests at the socket.
      cupsSetServer(socket_.c_str());
      return true;
    }
    int status = 0;
    // Reaps a scheduler that ended at start and reports both of its logs.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why = "cupsd ended at start: " + readFile(log) + readFile(root_ + "/log/error_log");
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  // pid_ stays set, so a later stop or the destructor still ends the process.
  why = "cupsd did not open its socket within 10 s";
  return false;
}

// Sends SIGTERM, waits up to 15 s in 20 ms steps, then sends SIGKILL; resetting pid_ makes a
// second call do nothing.
void PrivateCupsd::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool ended = false;
  for (auto waited = 0ms; waited < 15s && !ended; waited += 20ms) {
    ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (!ended) std::this_thread::sleep_for(20ms);
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

// Stops before removing the tree so cupsd writes nothing into it afterwards.
PrivateCupsd::~PrivateCupsd() {
  stop();
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

// Reads the whole log afresh at each call.
std::string PrivateCupsd::errorLog() const { return readFile(root_ + "/log/error_log"); }

// -E enables the queue and makes it accept jobs, and its device is a file URI, allowed by
// FileDevice Yes; nullopt means success.
std::optional<std::string> PrivateCupsd::addQueue(const std::string& queue, const std::string& ppdSource) {
  const CommandResult added =
      run({"lpadmin", "-p", queue, "-E", "-v", "file://" + outputPath(queue), "-P", ppdSource});
  if (added.status != 0) return "lpadmin failed: " + added.output;
  return std::nullopt;
}

// A copies value of 0 or less passes no -n, leaving lp's default.
std::optional<int> PrivateCupsd::print(const Job& job, const std::string& file, std::string& lpOutput) {
  // The scheduler may not truncate a file device's output between jobs.
  if (!writeFile(outputPath(job.queue), "")) {
    lpOutput = "cannot empty " + outputPath(job.queue);
    return std::nullopt;
  }
  std::vector<std::string> argv = {"lp", "-d", job.queue};
  if (!job.user.empty()) argv.insert(argv.end(), {"-U", job.user});
  if (!job.title.empty()) argv.insert(argv.end(), {"-t", job.title});
  if (job.copies > 0) argv.insert(argv.end(), {"-n", std::to_string(job.copies)});
  for (const std::string& option : job.options) argv.insert(argv.end(), {"-o", option});
  argv.push_back(file);
  Command lp;
  lp.argv = argv;
  lp.account = job.account;
  const CommandResult submitted = run(lp);
  lpOutput = submitted.output;
  const std::string marker = "request id is " + job.queue + "-";
  const std::size_t at = submitted.output.find(marker);
  if (submitted.status != 0 || at == std::string::npos) return std::nullopt;
  // atoi reads the digits after the marker, so "request id is q-17 (1 file(s))" gives 17; a result
  // of 0 means no id was found.
  const int id = std::atoi(submitted.output.c_str() + at + marker.size());
  if (id <= 0) return std::nullopt;
  return id;
}

// The status is reset each round, so a failed request leaves the default state and polling goes
// on. States from stopped upward end the wait; on timeout the last status is returned.
JobStatus PrivateCupsd::waitForJob(int jobId, std::chrono::seconds timeout) const {
  JobStatus status;
  for (auto waited = 0ms; waited < timeout; waited += 20ms) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(jobId)).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    status = JobStatus{};
    if (response != nullptr) {
      if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) status.state = ippGetInteger(a, 0);
      if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i) status.reasons += std::string(i ? " " : "") + ippGetString(a, i, nullptr);
      if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
        status.message = ippGetString(a, 0, nullptr);
      ippDelete(response);
    }
    if (status.state >= IPP_JSTATE_STOPPED) return status;
    std::this_thread::sleep_for(20ms);
  }
  return status;
}

// Returns one attribute as text, truncated to the 255 characters that the buffer holds, or an
// empty string when it is absent.
std::string PrivateCupsd::jobAttribute(int jobId, const std::string& name) const {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
               ("ipp://localhost/jobs/" + std::to_string(jobId)).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name.c_str());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string value;
  if (ipp_attribute_t* attribute = ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO)) {
    char buffer[256];
    ippAttributeString(attribute, buffer, sizeof buffer);
    value = buffer;
  }
  ippDelete(response);
  return value;
}

// True only when cancel exits with status 0.
bool PrivateCupsd::cancelJob(int jobId) const {
  return run({"cancel", std::to_string(jobId)}).status == 0;
}

// Collects, in log order, the values of every line of the form [Job N] name[i]="value" whose final
// character is the closing quote; the value between the quotes is unescaped.
std::vector<std::string> PrivateCupsd::loggedList(int jobId, const std::string& name) const {
  std::vector<std::string> entries;
  const std::string marker = "[Job " + std::to_string(jobId) + "] " + name + "[";
  std::istringstream lines(errorLog());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) continue;
    const std::size_t open = line.find("]=\"", at + marker.size());
    if (open == std::string::npos || line.back() != '"') continue;
    // line.size() - open - 4 skips the three characters of ]=" and the final quote.
    entries.push_back(unescapeLogText(std::string_view(line).substr(open + 3, line.size() - open - 4)));
  }
  return entries;
}

// Rebuilds the scheduler's call as user lp with the logged argv and environment; standard error is
// discarded, so the output holds only what the filter writes to stdout.
Command PrivateCupsd::filterByHand(int jobId, const std::string& input) const {
  Command command;
  command.argv = loggedList(jobId, "argv");
  // The scheduler's spool file is gone: the filter reads standard input instead.
  if (command.argv.size() == 7) command.argv.pop_back();
  command.program = installedFilter();
  command.environment = loggedList(jobId, "envp");
  command.input = input;
  command.mergeErrors = false;
  command.account = "lp";
  return command;
}
