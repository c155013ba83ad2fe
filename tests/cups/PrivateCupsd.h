#pragma once
// A CUPS scheduler of the tests' own: its configuration, spool, cache and logs in one
// temporary folder, reachable only through a Unix socket, printing to files. Besides
// the open default policy it has Debian's "authenticated" operation policy for job
// submission, with Basic as the default authentication type, as Debian's cupsd.conf.
// Its program folder (ServerBin) is the system's, made of links, except that the
// filter under test stands in its filter folder as a package installs it (root-owned,
// 0755, in a folder nobody else can write): a PPD naming "jobfilter" gets it, after
// CUPS's own conversion filters. Needs root: the scheduler runs its filters as user lp.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Command {
  std::vector<std::string> argv;
  std::string program;  // the file to run when argv[0] is not its name
  std::optional<std::vector<std::string>> environment;  // else the test's own
  std::string input;  // file for standard input, else the test's own
  bool mergeErrors = true;  // else standard error is discarded
  std::string account;  // local account to run as (needs root), else the test's own
};

struct CommandResult {
  int status = -1;  // exit status, -1 when the program could not run or was killed
  std::string output;
};

CommandResult run(const Command& command);
CommandResult run(std::vector<std::string> argv);

// A text as the scheduler's log wrote it (a backslash before quotes and backslashes,
// control characters as three octal digits), as it was.
std::string unescapeLogText(std::string_view text);

struct JobStatus {
  int state = 0;  // IPP job-state; 0 when the scheduler could not be asked
  std::string reasons;
  std::string message;  // job-printer-state-message
};

struct Job {
  std::string queue;
  std::string user;
  std::string title;
  std::vector<std::string> options;  // each "name=value", passed as one "-o" argument
  std::string account = {};  // local account that runs lp, else the test's own
  int copies = 0;  // lp -n, when above 0
};

class PrivateCupsd {
 public:
  // Absent, with the reason in why, when the scheduler cannot be set up or started.
  // dataDir replaces CUPS's data folder (DataDir), whose model/ folder the driver
  // list (lpinfo -m) offers.
  static std::unique_ptr<PrivateCupsd> start(const std::string& filterBinary, std::string& why,
                                             const std::string& dataDir = "");
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // A path in the scheduler's temporary folder, which lp can read.
  std::string file(const std::string& name) const { return root_ + "/" + name; }
  std::string cacheDir() const { return root_ + "/cache"; }
  std::string serverRoot() const { return root_ + "/etc"; }
  std::string ppdPath(const std::string& queue) const { return root_ + "/etc/ppd/" + queue + ".ppd"; }
  std::string outputPath(const std::string& queue) const { return root_ + "/out/" + queue + ".out"; }
  std::string serverBin() const { return root_ + "/serverbin"; }
  std::string installedFilter() const { return serverBin() + "/filter/jobfilter"; }
  pid_t pid() const { return pid_; }
  std::string errorLog() const;

  // Puts a filter program with this shell script as its text into the scheduler's filter
  // folder, installed as a filter must be; false when it cannot.
  bool installFilter(const std::string& name, const std::string& script) const;

  // Adds a queue made from ppdSource, printing to its own file; the lpadmin output on
  // failure.
  std::optional<std::string> addQueue(const std::string& queue, const std::string& ppdSource);

  // Stops the scheduler and starts it again, its queues kept, with these <Limit>
  // blocks first in its default policy (for example one that refuses an operation);
  // false, with the reason in why, when it does not come back.
  // With a loopback port the scheduler also listens on 127.0.0.1 there, where
  // clients come over TCP, without the peer credentials of its socket.
  bool restartWithPolicy(const std::string& policyLimits, std::string& why, int loopbackPort = 0);

  // Empties the queue's output file, submits the file with lp and waits until the job
  // has ended (completed, stopped, cancelled or aborted). Absent when lp refused it;
  // lpOutput then says why.
  std::optional<int> print(const Job& job, const std::string& file, std::string& lpOutput);
  JobStatus waitForJob(int jobId, std::chrono::seconds timeout = std::chrono::seconds(60)) const;
  // The value the scheduler holds for one of the job's attributes (its options, for
  // example), as ippAttributeString gives it; empty when it has none.
  std::string jobAttribute(int jobId, const std::string& name) const;
  bool cancelJob(int jobId) const;
  // The argument or environment entries ("argv", "envp") the scheduler logged for the
  // job's filters, as they were.
  std::vector<std::string> loggedList(int jobId, const std::string& name) const;
  // The job's last filter, the installed jobfilter, started by hand as the scheduler
  // started it (its logged arguments and environment, as user lp), reading the job
  // from the input file instead of the spool file.
  Command filterByHand(int jobId, const std::string& input) const;

 private:
  PrivateCupsd() = default;
  bool makeServerBin(const std::string& filterBinary) const;
  bool writeConfiguration(const std::string& policyLimits, int loopbackPort = 0) const;
  bool launch(std::string& why);
  void stop();

  std::string root_;
  std::string socket_;
  std::string dataDir_;
  pid_t pid_ = -1;
};
