#pragma once
// The dialog for a CUPS queue: where its PPD and saved options come from and
// how its Save buttons store the panel's choices. Every call into the queue
// library (web/queue/) is here.
#include <optional>
#include <string>
#include <vector>

#include "ChooserPage.h"
#include "Dialog.h"
#include "web/queue/QueueSource.h"

namespace web {

// The queue's PPD and saved choices. Without a name: the default
// destination when its PPD has the panel's options; otherwise absent, with
// *error naming the queues that have them (or saying none has).
std::optional<cupsqueue::QueueSnapshot> openQueue(const std::optional<std::string>& queue,
                                                  std::string* error);

// What the queue chooser offers: every queue whose PPD has the panel's
// options, and the default destination when it is one of them. Absent, with
// the reason in *error, when the scheduler cannot be asked.
std::optional<QueueOffer> panelQueueOffer(std::string* error);

// The saved choices as job options ("name=value"), to be marked after the
// PPD's defaults as lp marks them.
std::vector<std::string> savedChoiceOptions(const cupsqueue::QueueSnapshot& snapshot);

// Saves as the user's defaults (lpoptions) or as the queue's (lpadmin):
// a saved record, or a failed one with cupsd's refusal. Saved as the queue's,
// the user's own saved choices that differ from them are named: they still
// win for the user's jobs.
SaveInBackground queueSaver(std::string queue);

}  // namespace web
