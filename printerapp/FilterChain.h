#pragma once
// One document through CUPS's own stages for the PPD (cupsfilter, which runs pstops,
// pdftopdf and pdftops, texttopdf, imagetopdf as a queue would) and then jobfilter,
// started as cupsd starts a queue's last filter, its output handed to the device.
// What the filters report on standard error is read the way cupsd reads it: "ERROR:"
// lines say why a job failed, "PPD:" lines are values to keep in the printer's PPD. Nothing else a stage writes is kept: cupsfilter repeats
// its command line there.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChainJob {
  std::string cupsfilter = "cupsfilter";
  std::string jobfilter;
  std::string ppd;         // the printer's own PPD copy, which the PPD: lines update
  std::string serverRoot;  // jobfilter's CUPS_SERVERROOT (job-accounting preferences)
  std::string cacheDir;    // jobfilter's CUPS_CACHEDIR (saved jobs, its key)
  std::string tempDir;
  std::string queue;
  int jobId = 0;
  std::string user;
  std::string title;
  int copies = 1;
  std::string stageOptions;   // what the stages may see
  std::string filterOptions;  // what jobfilter gets: the stages' options and the job's secrets
  std::string document;
  std::string format;  // the document's MIME type; "application/octet-stream" lets cupsfilter type it
  std::optional<std::pair<uid_t, gid_t>> runAs;  // the account the filters run as, when started as root
};

struct ChainOutcome {
  bool printed = false;
  std::string error;  // the first ERROR: text, else what went wrong, when not printed
  int impressions = 0;  // pages times copies, as the prepared job asks the printer for them
  std::vector<std::pair<std::string, std::string>> ppdUpdates;  // PPD: key=value, in order
};

// write takes the printer's bytes and says whether they went; cancelled is asked while
// the job runs, and a true answer stops the filters.
ChainOutcome runFilterChain(const ChainJob& job, const std::function<bool(const char*, std::size_t)>& write,
                            const std::function<bool()>& cancelled);

// One line of a filter's standard error, read as cupsd reads it.
struct StatusLine {
  enum class Kind { Error, PpdUpdate, Other } kind = Kind::Other;
  std::string text;   // the message; the key for PPD:
  std::string value;  // the value for PPD:
};
StatusLine parseStatusLine(const std::string& line);
