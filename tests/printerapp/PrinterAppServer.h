#pragma once
// quorin-printer-app running as a server of the tests' own: its state in a temporary
// folder, listening on a free port of 127.0.0.1, started through a link with a name of
// its own (PAPPL names its domain socket after the program), printers writing one file
// per job into their own folder. IPP requests go to it over TCP with libcups, as any
// client's do. Needs root, as the application runs its filters as lp.

#include <cups/cups.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cups/PrivateCupsd.h"

// One IPP attribute of a request. Integers and enums are given as decimal text.
struct IppAttribute {
  std::string name;
  ipp_tag_t tag = IPP_TAG_KEYWORD;
  std::vector<std::string> values;
};
using IppAttributes = std::vector<IppAttribute>;

IppAttribute keyword(std::string name, std::string value);
IppAttribute integer(std::string name, int value);
IppAttribute enumeration(std::string name, int value);

// Adds the attribute to the request in the group.
void addAttribute(ipp_t* request, ipp_tag_t group, const IppAttribute& attribute);

struct Login {
  std::string user;
  std::string password;
};

struct IppAnswer {
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  std::string message;  // status-message, else libcups's text
  int jobId = 0;
  std::vector<std::string> unsupported;  // names in the unsupported-attributes group
};

struct JobEnd {
  int state = 0;  // job-state; 0 when it did not end in time
  std::string message;  // job-state-message
  std::string reasons;
  int impressions = 0;  // job-impressions-completed
};

struct ServerSettings {
  std::string jobfilter = QX_JOBFILTER;
  std::vector<std::string> options;  // further "-o name=value" of the server
};

class PrinterAppServer {
 public:
  // Absent, with why, when the server does not start and answer.
  static std::unique_ptr<PrinterAppServer> start(const ServerSettings& settings, std::string& why);
  ~PrinterAppServer();
  PrinterAppServer(const PrinterAppServer&) = delete;
  PrinterAppServer& operator=(const PrinterAppServer&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string file(const std::string& name) const { return root_ + "/" + name; }
  std::string stateDirectory() const { return root_ + "/state"; }
  std::string printerUri(const std::string& printer) const;
  std::string log() const;

  // Runs one of the program's client subcommands (add, printers, shutdown, ...).
  CommandResult command(std::vector<std::string> arguments) const;
  // Adds a printer of the driver that writes into deviceFolder(printer); false, with why,
  // when the program refuses.
  bool addPrinter(const std::string& printer, std::string& why) const;
  std::string deviceFolder(const std::string& printer) const { return root_ + "/out/" + printer; }
  // What the printer's device got for the job of this name; absent when there is no file.
  std::optional<std::string> deviceOutput(const std::string& printer, const std::string& jobName) const;
  std::vector<std::string> deviceFiles(const std::string& printer) const;

  // Sends the request (and the document, if any) to resource over a TCP connection of
  // its own, as a network client does. The answer is ippDelete'd by the caller; nullptr
  // when nothing came.
  ipp_t* send(ipp_t* request, const std::string& resource, const std::string& document = "",
              const std::optional<Login>& login = std::nullopt) const;
  // The same over the program's domain socket, where PAPPL trusts every local client as
  // its administrator: how the tests watch jobs whatever their owners.
  ipp_t* sendLocally(ipp_t* request, const std::string& resource) const;
  IppAnswer printJob(const std::string& printer, const std::string& user, const std::string& jobName,
                     const std::string& document, const std::string& format, const IppAttributes& attributes,
                     ipp_op_t operation = IPP_OP_PRINT_JOB,
                     const std::optional<Login>& login = std::nullopt) const;
  IppAnswer setPrinterAttributes(const std::string& printer, const IppAttributes& attributes,
                                 const std::optional<Login>& login) const;
  // One printer attribute as ippAttributeString writes it; empty when there is none.
  std::string printerAttribute(const std::string& printer, const std::string& name) const;
  // Watched over the domain socket (see sendLocally).
  JobEnd waitForJob(const std::string& printer, int jobId,
                    std::chrono::seconds timeout = std::chrono::seconds(120)) const;
  // The job ids the printer holds, whatever their state, and their states (as one
  // Get-Jobs answer gives them); absent when it did not answer.
  std::optional<std::vector<int>> jobIds(const std::string& printer) const;
  std::optional<std::map<int, int>> jobStates(const std::string& printer) const;

  // Asks the server to shut down and waits until its process has ended; false, with why,
  // when it had to be killed or reported a fault of its own.
  bool shutdown(std::string& why);
  void kill();
  // False once the process has ended, whatever ended it.
  bool running();
  // Starts the program again on the same state folder and port.
  bool restart(std::string& why);

 private:
  PrinterAppServer() = default;
  static ipp_t* exchange(http_t* http, ipp_t* request, const std::string& resource, const std::string& document,
                         const std::optional<Login>& login);
  bool launch(std::string& why);
  bool waitUntilAnswering(std::string& why);

  ServerSettings settings_;
  std::string root_;
  std::string program_;  // the link the program is started through
  int port_ = 0;
  pid_t pid_ = -1;
};

// A local account in a group of its own with a random password, removed again with the
// holder: the administrator that PAM lets change the application's settings.
class ThrowawayAdministrator {
 public:
  static std::unique_ptr<ThrowawayAdministrator> make(std::string& why);
  ~ThrowawayAdministrator();
  ThrowawayAdministrator(const ThrowawayAdministrator&) = delete;
  ThrowawayAdministrator& operator=(const ThrowawayAdministrator&) = delete;
  const Login& login() const { return login_; }
  const std::string& group() const { return group_; }

 private:
  ThrowawayAdministrator() = default;
  Login login_;
  std::string group_;
  bool userMade_ = false;
  bool groupMade_ = false;
};

// A port on 127.0.0.1 that nothing listens on now; 0 when none is found.
int freeLoopbackPort();

// Documents made as applications make them, in folder: two-page PDF (pages.pdf),
// PostScript with and without DSC comments (pages.ps, plain.ps), text (notes.txt), PNG
// (picture.png), JPEG (photo.jpg) and PWG raster (page.pwg). What went wrong, if anything.
// A port on 127.0.0.1 that nothing listens on now; 0 when none is found.
int freeLoopbackPort();

std::string makeDocuments(const std::string& folder);

// Without the parts that differ between any two runs of the same job: jobfilter's
// time of reception and Ghostscript's creation date.
std::string withoutRunTimes(std::string stream);
