#pragma once
// What the local scheduler knows about its queues, read through libcups: a
// queue's PPD and the options saved for it, and which queues can show the
// colour panel. The scheduler is the one libcups picks (CUPS_SERVER,
// client.conf, else the local one); every call opens its own connection, so
// any thread may call, one call at a time per thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cupsqueue {

struct OptionValue {
  std::string name;
  std::string value;
  bool operator==(const OptionValue&) const = default;
};

// A file that is removed when its owner goes away. Move-only.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;  // empty once moved from
};

struct QueueSnapshot {
  std::string queue;
  // The queue's PPD (its defaults and every line the filter stored) as
  // cupsGetPPD2 hands it over: a temporary copy, or, for a client on the
  // scheduler's machine that may read the scheduler's own file, a temporary
  // link to that file. Read it at once; the copy or link (never the
  // scheduler's file) is removed when the snapshot goes away.
  TemporaryFile ppd;
  // The options saved for the queue that name an option of its PPD, as
  // cupsGetDests2 gives them: the user's lpoptions (and root's
  // /etc/cups/lpoptions) over the queue's own. Mark them on the PPD, after its
  // defaults, to show what `lp -d QUEUE` would print with. The scheduler's
  // printer attributes (printer-info, device-uri ...) are left out.
  std::vector<OptionValue> savedChoices;
};

// The queue's PPD and saved choices. Absent, with a message for a person in
// *error, when the scheduler cannot be reached, does not know the queue, or
// the queue has no PPD ("Quorin: The printer or class does not exist.").
std::optional<QueueSnapshot> fetchQueue(const std::string& queue, std::string* error);

// The options saved for the queue as cupsGetDests2 gives them (the user's
// lpoptions over the queue's own), by name; absent when the scheduler cannot
// be reached.
std::optional<std::vector<OptionValue>> savedOptions(const std::string& queue);

struct PanelQueues {
  // The queues (not instances) whose PPD has every required option, by name.
  std::vector<std::string> queues;
  // The default destination as cupsGetDests2 tells it (the user's lpoptions
  // Default, else the scheduler's); absent when there is none. It is in
  // `queues` only when its PPD has the options.
  std::optional<std::string> defaultQueue;
};

// Asks the scheduler for its queues and reads the PPD of each. A queue whose
// PPD cannot be fetched is left out. Absent, with the reason in *error, only
// when the scheduler cannot be reached; a scheduler without queues gives an
// empty list.
std::optional<PanelQueues> findPanelQueues(const std::vector<std::string>& requiredOptions,
                                           std::string* error);

}  // namespace cupsqueue
