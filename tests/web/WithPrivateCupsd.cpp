// Runs a command beside a private cupsd that has one queue made from a PPD, for
// tests written in another language:
//
//   with-private-cupsd [--loopback] JOBFILTER PPD QUEUE POLICY COMMAND [ARGUMENT...]
//
// POLICY is a file of <Limit> blocks put first in the scheduler's default
// policy (one that wants an administrator, for example), or "-" for none. In
// it, ${ADMINISTRATOR} stands for an account name of this run's own, which the
// command finds in QX_ADMINISTRATOR: the command makes that local account
// (and removes it), so that runs side by side never share one.
// The command finds the scheduler through CUPS_SERVER, as any CUPS client does:
// its local socket, or with --loopback an address on 127.0.0.1, where clients
// come over TCP without the socket's peer credentials (so cupsd asks even root
// for a password where the policy wants one). HOME is an empty folder of its own; its exit status is this program's. 77 (a
// skipped test) when not run as root, which the scheduler needs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "tests/cups/PrivateCupsd.h"

namespace fs = std::filesystem;

namespace {

// The command's exit status; 1 when it could not be run or waited for.
int runCommand(char** argv) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[0], argv);
    std::cerr << "with-private-cupsd: cannot run " << argv[0] << '\n';
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The policy's text with every ${ADMINISTRATOR} replaced by the name.
std::string withAdministrator(std::string limits, const std::string& name) {
  static constexpr std::string_view placeholder = "${ADMINISTRATOR}";
  for (std::size_t at; (at = limits.find(placeholder)) != std::string::npos;)
    limits.replace(at, placeholder.size(), name);
  return limits;
}

// A port on 127.0.0.1 that nothing listens on now; 0 when none is found.
int freeLoopbackPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool found = probe >= 0 &&
                     ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (probe >= 0) ::close(probe);
  return found ? ntohs(address.sin_port) : 0;
}

// Starts the scheduler with the queue, then the command.
int besideScheduler(char** argv, bool loopback) {
  std::string why;
  const std::unique_ptr<PrivateCupsd> server = PrivateCupsd::start(argv[1], why);
  if (!server) {
    std::cerr << "with-private-cupsd: " << why << '\n';
    return 1;
  }
  if (const auto failed = server->addQueue(argv[3], argv[2])) {
    std::cerr << "with-private-cupsd: lpadmin: " << *failed << '\n';
    return 1;
  }
  const int port = loopback ? freeLoopbackPort() : 0;
  if (loopback && port == 0) {
    std::cerr << "with-private-cupsd: no free port on 127.0.0.1\n";
    return 1;
  }
  if (std::string_view(argv[4]) != "-" || loopback) {
    std::string limits;
    if (std::string_view(argv[4]) != "-") {
      std::ifstream in(argv[4]);
      limits.assign(std::istreambuf_iterator<char>(in), {});
      if (!in) {
        std::cerr << "with-private-cupsd: cannot read the policy " << argv[4] << '\n';
        return 1;
      }
    }
    const std::string administrator = "qxadmin-" + std::to_string(::getpid());
    ::setenv("QX_ADMINISTRATOR", administrator.c_str(), 1);
    if (!server->restartWithPolicy(withAdministrator(limits, administrator), why, port)) {
      std::cerr << "with-private-cupsd: policy " << argv[4] << ": " << why << '\n';
      return 1;
    }
  }
  if (loopback) ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  return runCommand(argv + 5);
}

}  // namespace

int main(int argc, char** argv) {
  const bool loopback = argc > 1 && std::string_view(argv[1]) == "--loopback";
  if (loopback) {
    --argc;
    ++argv;
  }
  if (argc < 6) {
    std::cerr << "usage: with-private-cupsd [--loopback] JOBFILTER PPD QUEUE POLICY COMMAND "
                 "[ARGUMENT...]\n";
    return 2;
  }
  if (::geteuid() != 0) {
    std::cout << "skipped: a private cupsd runs its filters as lp and needs root\n";
    return 77;
  }
  std::string home = (fs::temp_directory_path() / "qx-home-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) return 1;
  ::setenv("HOME", home.c_str(), 1);
  const int status = besideScheduler(argv, loopback);
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return status;
}
