/*
 * printDocument is PAPPL's per-document callback. runJob gathers the job's values and the
 * printer's defaults, finds the printer's PPD and works out the options, failing the job on a
 * refusal. It then fills a ChainJob, copies the spooled document when the filters run under their
 * own account, and runs the filter chain with output written to the device. Afterwards it applies
 * jobfilter's PPD updates under context.ppdCopies, records the impressions and, for IPP device
 * URIs, finishes the remote job. failJob sets the job's message, logs it and returns false, so a
 * caller can return its result directly. The raster callbacks refuse a streamed raster job and
 * otherwise let PAPPL read to the end.
 */
#include "JobPrinting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "AppSetup.h"
#include "FilterChain.h"
#include "IppDevice.h"
#include "IppValuesFrom.h"
#include "JobOptions.h"
#include "JobStartGuard.h"
#include "PpdUpdates.h"
#include "SecretStore.h"
#include "SpooledRaster.h"

namespace {

// The job's document where the filters' account can read it, removed with the holder.
class DocumentCopy {
 public:
  // Without a filter account, the spooled file is used as it is and never removed. Otherwise a
  // mkstemp file in the temp folder gets owner root, the account's group and mode 0640, so that
  // the group can read it.
  DocumentCopy(const char* spooled, const AppContext& context) {
    if (!context.filterAccount) {
      path_ = spooled;
      return;
    }
    path_ = context.folders.temp + "/document-XXXXXX";
    const int out = mkstemp(path_.data());
    const int in = open(spooled, O_RDONLY | O_CLOEXEC);
    bool copied = out >= 0 && in >= 0 && fchown(out, 0, context.filterAccount->second) == 0 && fchmod(out, 0640) == 0;
    char buffer[65536];
    // The loop ends when read returns 0. EINTR retries, and a short or failed write counts as a
    // failed copy.
    for (ssize_t n; copied && (n = read(in, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      copied = n > 0 && write(out, buffer, static_cast<std::size_t>(n)) == n;
    }
    if (!copied) why_ = std::strerror(errno);
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    // Any file mkstemp created is removed by the destructor, even after a failed copy.
    temporary_ = out >= 0;
  }
  ~DocumentCopy() {
    if (temporary_) unlink(path_.c_str());
  }
  // Not copyable, so the temporary file is unlinked only once.
  DocumentCopy(const DocumentCopy&) = delete;
  DocumentCopy& operator=(const DocumentCopy&) = delete;
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string why_;
  bool temporary_ = false;
};

bool failJob(pappl_job_t* job, const std::string& message) {
  papplJobSetMessage(job, "%s", message.c_str());
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
  return false;
}

bool runJob(AppContext& context, pappl_job_t* job, pappl_device_t* device, const char* format) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  const JobRequest request{jobValuesFrom(job, context.model), printerDefaultsOf(printer, context.model)};
  std::string why;
  const std::string ppd = printerPpd(context, papplPrinterGetID(printer), why);
  // printerPpd leaves its reason in why when it returns an empty path.
  if (ppd.empty()) return failJob(job, why);
  const JobOptionsResult options = jobOptionsFor(context.model, ppd, request);
  if (options.refusal) return failJob(job, options.refusal->message);

  const char* user = papplJobGetUsername(job);
  ChainJob chain;
  chain.cupsfilter = context.cupsfilter;
  chain.jobfilter = context.jobfilter;
  chain.ppd = ppd;
  chain.serverRoot = context.folders.config;
  chain.cacheDir = context.folders.cache;
  chain.tempDir = context.folders.temp;
  chain.queue = papplPrinterGetName(printer);
  chain.jobId = papplJobGetID(job);
  chain.user = user != nullptr ? user : "anonymous";
  chain.title = papplJobGetName(job) != nullptr ? papplJobGetName(job) : "";
  chain.copies = options.options->copies;
  chain.stageOptions = options.options->options;
  // Only the options without secretOptionsFor's text are logged; filterOptions adds it for this
  // user and job creation time.
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Options for the filters: %s", chain.stageOptions.c_str());
  chain.filterOptions = options.options->options + secretOptionsFor(context.folders.secrets, chain.user, papplJobGetTimeCreated(job));
  // PAPPL's spool is root's alone; the filters read a copy they may read.
  const char* spooled = papplJobGetFilename(job);
  if (spooled == nullptr) return failJob(job, "The job has no document to print.");
  // The copy must outlive runFilterChain, because its destructor unlinks the file.
  const DocumentCopy document(spooled, context);
  if (!document.ok()) return failJob(job, "Cannot copy the document for the filters: " + document.why());
  chain.document = document.path();
  chain.format = stageFormat(format);
  chain.runAs = context.filterAccount;

  const ChainOutcome outcome = runFilterChain(
      chain,
      [device](const char* bytes, std::size_t size) {
        // A write counts as done only when the device took every byte.
        return papplDeviceWrite(device, bytes, size) == static_cast<ssize_t>(size);
      },
      [job] { return papplJobIsCanceled(job); });
  papplDeviceFlush(device);
  // cupsd keeps what jobfilter reported even when the job failed, so must we.
  if (!outcome.ppdUpdates.empty()) {
    PpdUpdateList updates;
    for (const auto& [key, value] : outcome.ppdUpdates)
      for (auto& update : ppdUpdatesFromLine(key, value)) updates.push_back(std::move(update));
    // The lock keeps jobs on different threads from editing PPD copies at the same time.
    std::lock_guard lock(context.ppdCopies);
    if (!applyPpdUpdates(ppd, updates, why)) papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why.c_str());
  }
  // Impressions are recorded even for a job that then fails.
  if (outcome.impressions > 0) papplJobSetImpressionsCompleted(job, outcome.impressions);
  if (!outcome.printed) return failJob(job, outcome.error);
  // Only a printed job on an IPP device URI goes on to finishIppJob, and that step's failure still
  // fails the job.
  if (isIppDeviceUri(papplPrinterGetDeviceURI(printer)) && !finishIppJob(device, why))
    return failJob(job, why);
  return true;
}

}  // namespace

bool printDocument(pappl_job_t* job, pappl_device_t* device, void* data) {
  // The job thread is counted for the printer before anything else: jobsBegun and jobThreads go
  // up, and the thread key lowers jobThreads when the thread exits.
  countJobThread(papplJobGetPrinter(job));
  return runJob(*static_cast<AppContext*>(data), job, device, papplJobGetFormat(job));
}

bool refuseStreamedRaster(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  return failJob(job, "Raster sent through the application's socket cannot be printed: send it over IPP.");
}

// Returning true lets PAPPL keep reading the raster that refuseStreamedRaster already failed.
bool ignoreRasterPage(pappl_job_t*, pappl_pr_options_t*, pappl_device_t*, unsigned) { return true; }

bool ignoreRasterLine(pappl_job_t*, pappl_pr_options_t*, pappl_device_t*, unsigned, const unsigned char*) {
  return true;
}

bool endRasterJob(pappl_job_t*, pappl_pr_options_t*, pappl_device_t*) { return true; }
