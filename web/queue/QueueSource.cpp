/*
 * Reads what the scheduler holds for its queues, each call over a connection of its own.
 * fetchQueue fetches and opens the queue's PPD and keeps only the saved options that the PPD has.
 * savedOptions gives every saved option, and findPanelQueues fetches each queue's PPD in turn,
 * keeping the queues that have all the required options. TemporaryFile removes its file when
 * destroyed and hands its path over on a move.
 */
#include "QueueSource.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "CupsConnection.h"

namespace cupsqueue {

TemporaryFile::~TemporaryFile() {
  std::error_code ignored;
  // A removal error is ignored, so the destructor does not throw. A moved-from object has an empty
  // path and removes nothing.
  if (!path_.empty()) std::filesystem::remove(path_, ignored);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    // The current file is moved into a local object first. It is removed when that object ends,
    // after this object has taken the other's path.
    TemporaryFile old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

std::optional<QueueSnapshot> fetchQueue(const std::string& queue, std::string* error) {
  const HttpConnection http = connectToScheduler(error);
  if (!http) return std::nullopt;
  std::optional<TemporaryFile> ppdFile = fetchPpd(http.get(), queue, error);
  if (!ppdFile) return std::nullopt;
  const OpenedPpd ppd = openPpd(ppdFile->path(), error);
  if (!ppd) return std::nullopt;

  std::vector<OptionValue> saved;
  const CupsDestinations destinations(http.get());
  if (const cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, destinations.count, destinations.list)) {
    for (int i = 0; i < dest->num_options; ++i) {
      const cups_option_t& option = dest->options[i];
      if (ppdFindOption(ppd.get(), option.name) != nullptr) saved.push_back({option.name, option.value});
    }
  }
  // The fetched file moves into the snapshot and outlives the opened PPD, which is closed as the
  // function returns.
  return QueueSnapshot{queue, std::move(*ppdFile), std::move(saved)};
}

std::optional<std::vector<OptionValue>> savedOptions(const std::string& queue) {
  const HttpConnection http = connectToScheduler(nullptr);
  if (!http) return std::nullopt;
  const CupsDestinations destinations(http.get());
  std::vector<OptionValue> saved;
  // A queue the destinations lack gives an empty list, not an absent one.
  if (const cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, destinations.count, destinations.list))
    for (int i = 0; i < dest->num_options; ++i) saved.push_back({dest->options[i].name, dest->options[i].value});
  return saved;
}

std::optional<PanelQueues> findPanelQueues(const std::vector<std::string>& requiredOptions,
                                           std::string* error) {
  const HttpConnection http = connectToScheduler(error);
  if (!http) return std::nullopt;
  const CupsDestinations destinations(http.get());
  // No destinations together with NOT_FOUND means the scheduler has no queues; only another error
  // status counts as a failure.
  if (destinations.count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    if (error != nullptr) *error = std::string("cannot list the queues: ") + cupsLastErrorString();
    return std::nullopt;
  }

  PanelQueues found;
  for (int i = 0; i < destinations.count; ++i) {
    const cups_dest_t& dest = destinations.list[i];
    // The default is taken before instances are skipped, so a default instance still names its
    // queue.
    if (dest.is_default) found.defaultQueue = dest.name;
    if (dest.instance != nullptr) continue;
    const std::optional<TemporaryFile> ppdFile = fetchPpd(http.get(), dest.name, nullptr);
    if (!ppdFile) continue;
    const OpenedPpd ppd = openPpd(ppdFile->path(), nullptr);
    // A PPD that cannot be opened counts as lacking the options. An empty requiredOptions accepts
    // every PPD that opens.
    const bool hasAll = ppd && std::ranges::all_of(requiredOptions, [&](const std::string& keyword) {
      return ppdFindOption(ppd.get(), keyword.c_str()) != nullptr;
    });
    if (hasAll) found.queues.emplace_back(dest.name);
  }
  std::ranges::sort(found.queues);
  return found;
}

}  // namespace cupsqueue
