/*
 * Saves default choices for a queue in one of two ways. saveUserDefaults reads the destinations
 * libcups knows, adds the choices to the queue's options and writes every destination back.
 * savePrinterDefaults fetches the queue's PPD and checks each choice against it, turning it into
 * the PPD's spelling. It then rewrites the default lines in a temporary copy and sends that copy
 * in one Add-Modify-Printer request, the only step made with the credentials.
 */
#include "QueueDefaults.h"

#include <strings.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "CupsConnection.h"
#include "PpdDefaultLines.h"

namespace cupsqueue {

namespace {

void say(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// The choices in the PPD's own spelling; absent, with the reason, when one
// names an option or choice the PPD lacks (a custom value included: lpadmin
// would write it as it came, unchecked).
std::optional<std::vector<OptionValue>> ppdKeywords(ppd_file_t* ppd, const std::string& queue,
                                                    const std::vector<OptionValue>& choices,
                                                    std::string* error) {
  std::vector<OptionValue> keywords;
  for (const OptionValue& given : choices) {
    ppd_option_t* option = ppdFindOption(ppd, given.name.c_str());
    if (option == nullptr) {
      say(error, queue + ": the printer has no option " + given.name);
      return std::nullopt;
    }
    // ppdFindChoice compares without regard to case and answers a "Custom." value with the
    // option's Custom choice. The comparison of keywords turns such a custom value away, while a
    // value differing only in case passes and is stored in the PPD's own spelling.
    const ppd_choice_t* choice = ppdFindChoice(option, given.value.c_str());
    if (choice == nullptr || ::strcasecmp(choice->choice, given.value.c_str()) != 0) {
      say(error, queue + ": the printer's option " + given.name + " has no choice " + given.value);
      return std::nullopt;
    }
    keywords.push_back({option->keyword, choice->choice});
  }
  return keywords;
}

std::optional<TemporaryFile> writeTemporary(const std::string& text, std::string* error) {
  char name[1024];
  cups_file_t* out = cupsTempFile2(name, sizeof name);
  if (out == nullptr) {
    say(error, std::string("cannot make a temporary file: ") + cupsLastErrorString());
    return std::nullopt;
  }
  TemporaryFile file(name);
  // A short write shows as a smaller count. The file is closed either way, and on failure the
  // TemporaryFile removes the partial copy as it goes out of scope.
  const bool written = cupsFileWrite(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (cupsFileClose(out) != 0 || !written) {
    say(error, "cannot write " + file.path().string());
    return std::nullopt;
  }
  return file;
}

}  // namespace

bool saveUserDefaults(const std::string& queue, const std::vector<OptionValue>& choices, std::string* error) {
  const HttpConnection http = connectToScheduler(error);
  if (!http) return false;
  CupsDestinations dests(http.get());
  cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, dests.count, dests.list);
  bool saved = false;
  if (dest == nullptr) {
    say(error, queue + ": the print scheduler has no such queue");
  } else {
    // cupsAddOption replaces an option of the same name, so an earlier saved value is overwritten.
    // The full list, with every queue's options, is written back, which is how other queues'
    // options stay.
    for (const OptionValue& choice : choices) {
      dest->num_options = cupsAddOption(choice.name.c_str(), choice.value.c_str(), dest->num_options, &dest->options);
    }
    saved = cupsSetDests2(http.get(), dests.count, dests.list) == 0;
    if (!saved) say(error, queue + ": cannot save the options: " + cupsLastErrorString());
  }
  return saved;
}

bool savePrinterDefaults(const std::string& queue, const std::vector<OptionValue>& choices, std::string* error,
                         const Credentials* credentials) {
  const HttpConnection http = connectToScheduler(error);
  if (!http) return false;
  const std::optional<TemporaryFile> current = fetchPpd(http.get(), queue, error);
  if (!current) return false;
  std::optional<std::vector<OptionValue>> keywords;
  {
    const OpenedPpd ppd = openPpd(current->path(), error);
    if (!ppd) return false;
    keywords = ppdKeywords(ppd.get(), queue, choices, error);
    if (!keywords) return false;
  }
  std::ifstream in(current->path(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Reading to the end sets eof. A stream that failed without reaching eof broke off the read.
  if (!in && !in.eof()) {
    say(error, "cannot read " + current->path().string());
    return false;
  }
  const std::optional<TemporaryFile> changed = writeTemporary(withDefaults(text, *keywords), error);
  if (!changed) return false;

  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   queue.c_str());
  // The credentials are for this one request: the PPD was fetched without them.
  const CredentialsScope scope(credentials);
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // The response is dropped at once; only the status that libcups keeps for this thread is checked
  // below.
  ippDelete(cupsDoFileRequest(http.get(), request, "/admin/", changed->path().c_str()));
  // The wipe happens whether or not the request succeeded, and before the connection is closed
  // when this function returns.
  if (credentials) forgetAuthorization(http.get(), *credentials);
  // Statuses up to OK_CONFLICTING are successes. Anything above is a refusal, and schedulerAnswer
  // takes its wording from the same last error.
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    say(error, schedulerAnswer(queue));
    return false;
  }
  return true;
}

}  // namespace cupsqueue
