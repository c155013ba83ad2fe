#pragma once
// Where the job stream goes: the printer (standard output) and the saved file. Header
// and trailer texts go through stdio with print(); the job data is copied between
// descriptors in large blocks. A target whose write fails is dropped at once with an
// "ERROR:" line, and the copy stops when no target is left.

#include "DocumentEnd.h"
#include "SavedJobFile.h"

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

class JobTargets {
 public:
  // toPrinter: the whole stream goes to standard output, not only the closing UEL.
  // fileIsOnlyDestination: losing the saved file fails the job.
  JobTargets(std::ostream& status, bool toPrinter, std::optional<SavedJobFile> saved, bool fileIsOnlyDestination);
  JobTargets(const JobTargets&) = delete;
  JobTargets& operator=(const JobTargets&) = delete;

  // The targets of the whole stream, as print() takes them.
  bool toStdout() const { return toPrinter_ && !printerFailed_; }
  std::FILE* file() const { return saved_ ? saved_->stream : nullptr; }
  // The closing UEL goes to the printer in every output mode.
  bool printerWorks() const { return !printerFailed_; }

  // Reads the first block of the job data from input, before anything is written, so that
  // an input that cannot be read at all fails the job with no stream sent. False after a
  // read error, which is reported naming inputName and fails the job.
  bool startReading(int input, const std::string& inputName);

  // Copies the job data, from the block read first to the end of the input, to the
  // targets. False when reading failed: the job is incomplete and must not be ended. A
  // document that reached the end of the input without its "%%EOF" was cut before
  // jobfilter: it is reported, the saved file is removed and the job fails, but its stream
  // is still ended so that the printer leaves the job.
  bool copyJobData();

  // Ends the job: flushes the printer side, closes the saved file (removing it when the
  // job did not reach it whole). Returns the exit status: 1 when the input could not be
  // read or was cut, the printer side failed, or the saved file was lost while it was the
  // only target.
  int finish();

 private:
  bool flushHeader();
  bool readBlock();
  bool copyToTargets();
  bool splicedToPrinter();
  bool splicedFromPipe();
  std::size_t moveToPrinter(std::size_t length);
  bool seeLentBytes(int lentOut, std::size_t count);
  void seeFileEnd(off_t reached);
  void sendToBoth();
  void lendToPrinter();
  void sendSpoolFileToBoth(off_t size);
  void sendFromSpoolFile();
  void reportCutDocument();
  bool writeToTargets(const char* data, std::size_t size);
  void printerFailed(int error);
  void discardSavedFile(const std::string& cause);

  std::ostream& status_;
  bool toPrinter_;
  bool printerFailed_ = false;
  std::optional<SavedJobFile> saved_;
  bool fileIsOnlyDestination_;
  bool readFailed_ = false;
  int input_ = -1;
  std::string inputName_;
  std::size_t blockSize_ = 0;  // bytes read and not yet written
  off_t readUntil_ = -1;       // a file input's offset after the first block
  bool inputEnded_ = false;
  DocumentEnd documentEnd_;
  bool lentLost_ = false;  // bytes that went on could not be read back to be seen
  bool documentCut_ = false;
};
