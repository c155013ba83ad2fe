#include "IppDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/CupsHandles.h"

namespace {

// A job for a printer over IPP: its bytes kept in a file until they are complete, so
// that the printer gets one whole document (a printer waits only so long for data).
struct IppJob {
  std::string uri;
  std::string name;
  std::string file;
  int fd = -1;
  bool taken = false;
  std::string why;
};

bool openDevice(pappl_device_t* device, const char* uri, const char* name) {
  auto* job = new IppJob;
  job->uri = uri;
  job->name = name != nullptr ? name : "job";
  char file[1024];
  job->fd = papplCreateTempFile(file, sizeof file, "quorin-ipp", "prn");
  if (job->fd < 0) {
    papplDeviceError(device, "Cannot keep the job for the printer: %s", std::strerror(errno));
    delete job;
    return false;
  }
  job->file = file;
  papplDeviceSetData(device, job);
  return true;
}

ssize_t writeDevice(pappl_device_t* device, const void* buffer, size_t bytes) {
  auto* job = static_cast<IppJob*>(papplDeviceGetData(device));
  if (job == nullptr) return -1;
  for (std::size_t at = 0; at < bytes;) {
    const ssize_t n = write(job->fd, static_cast<const char*>(buffer) + at, bytes - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    at += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(bytes);
}

ssize_t readDevice(pappl_device_t*, void*, size_t) { return 0; }

// Sends the kept job in one Print-Job request and reads the printer's answer.
void sendJob(IppJob& job) {
  job.taken = false;
  job.why.clear();
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, job.uri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK) {
    job.why = "Bad printer address \"" + job.uri + "\".";
    return;
  }
  const http_encryption_t encryption =
      std::strcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
  const HttpConnection http(httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, 30000, nullptr));
  if (http == nullptr) {
    job.why = "Cannot reach the printer at " + job.uri + ": " + cupsLastErrorString();
    return;
  }
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, job.uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "quorin-printer-app");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.name.c_str());
  // The stream is the printer's own language (PJL around PostScript): the printer types it.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/octet-stream");
  ipp_t* response = cupsDoFileRequest(http.get(), request, resource, job.file.c_str());
  job.taken = response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  if (!job.taken) job.why = "The printer at " + job.uri + " did not take the job: " + cupsLastErrorString();
  ippDelete(response);
}

void closeDevice(pappl_device_t* device) {
  auto* job = static_cast<IppJob*>(papplDeviceGetData(device));
  if (job == nullptr) return;
  close(job->fd);
  unlink(job->file.c_str());
  delete job;
  papplDeviceSetData(device, nullptr);
}

pappl_preason_t deviceStatus(pappl_device_t*) { return PAPPL_PREASON_NONE; }

// IPP printers are found by DNS-SD, which PAPPL lists itself.
bool listNone(pappl_device_cb_t, void*, pappl_deverror_cb_t, void*) { return false; }

}  // namespace

void addIppDeviceSchemes() {
  // PAPPL 1.3.1 makes its own schemes (file, socket, usb ...) when it first lists
  // devices, and not at all once another scheme exists: a listing makes them first.
  papplDeviceList(PAPPL_DEVTYPE_FILE, [](const char*, const char*, const char*, void*) { return true; }, nullptr,
                  nullptr, nullptr);
  for (const char* scheme : {"ipp", "ipps"})
    papplDeviceAddScheme(scheme, PAPPL_DEVTYPE_CUSTOM_NETWORK, listNone, openDevice, closeDevice, readDevice,
                         writeDevice, deviceStatus, nullptr);
}

bool isIppDeviceUri(const char* uri) {
  return uri != nullptr && (std::strncmp(uri, "ipp://", 6) == 0 || std::strncmp(uri, "ipps://", 7) == 0);
}

bool finishIppJob(pappl_device_t* device, std::string& why) {
  auto* job = static_cast<IppJob*>(papplDeviceGetData(device));
  if (job == nullptr) return true;
  sendJob(*job);
  why = job->why;
  // PAPPL keeps the device open for the printer's next job: it starts empty.
  const bool emptied = ftruncate(job->fd, 0) == 0 && lseek(job->fd, 0, SEEK_SET) == 0;
  if (!emptied && job->taken) {
    why = std::string("Cannot empty the job kept for the printer: ") + std::strerror(errno);
    return false;
  }
  return job->taken;
}
