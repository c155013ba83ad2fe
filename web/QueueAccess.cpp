/*
 * Connects the dialog to CUPS queues through the cupsqueue library. It chooses which queue to open
 * and with which saved choices, lists the queues the chooser may offer, and builds the background
 * saver used by the Save buttons. Error texts name the queues whose PPDs have the required panel
 * options, pointing the user to --queue or --ppd.
 */
#include "QueueAccess.h"

#include <algorithm>

#include "host/PanelRequirements.h"
#include "host/Text.h"
#include "web/queue/QueueDefaults.h"

namespace web {
namespace {

// Joins the names with ", "; an empty list gives the empty string.
std::string nameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

std::optional<cupsqueue::QueueSnapshot> openQueue(const std::optional<std::string>& queue,
                                                  std::string* error) {
  if (queue) {
    std::optional<cupsqueue::QueueSnapshot> snapshot = cupsqueue::fetchQueue(*queue, error);
    // An error starting with "cannot reach" means the scheduler itself failed, so listing queues
    // would fail too and the error is returned as it is. Any other failure keeps the fetch's text
    // and has the hint appended.
    if (snapshot || error->starts_with("cannot reach")) return snapshot;
    // A name the scheduler does not know, or a queue without a PPD: which
    // names would do.
    if (error->ends_with('.')) error->pop_back();
    std::string unused;
    // The search's own error is discarded: if the queues cannot be listed, the fetch's message is
    // left without a hint.
    if (const std::optional<cupsqueue::PanelQueues> found =
            cupsqueue::findPanelQueues(host::requiredPanelOptions(), &unused))
      *error += found->queues.empty() ? "; no queue has the colour panel (give --ppd FILE)"
                                      : "; the queues with the colour panel: " + nameList(found->queues);
    return std::nullopt;
  }
  const std::optional<cupsqueue::PanelQueues> found =
      cupsqueue::findPanelQueues(host::requiredPanelOptions(), error);
  if (!found) return std::nullopt;
  // The default destination is used only when it is among the queues that have the panel's
  // options; a default without them is explained in *error instead.
  const bool defaultFits =
      found->defaultQueue && std::ranges::find(found->queues, *found->defaultQueue) != found->queues.end();
  if (defaultFits) return cupsqueue::fetchQueue(*found->defaultQueue, error);
  std::string why = found->defaultQueue
                        ? "the default destination " + *found->defaultQueue + " has no colour panel"
                        : std::string("there is no default destination");
  if (found->queues.empty()) {
    *error = why + ", and no queue has one (give --ppd FILE)";
  } else {
    *error = why + "; the queues with one: " + nameList(found->queues) + " (give --queue NAME)";
  }
  return std::nullopt;
}

std::optional<QueueOffer> panelQueueOffer(std::string* error) {
  std::optional<cupsqueue::PanelQueues> found =
      cupsqueue::findPanelQueues(host::requiredPanelOptions(), error);
  if (!found) return std::nullopt;
  // The default is offered only when it is in the list, so the chooser never preselects a queue it
  // does not show.
  QueueOffer offer{std::move(found->queues), {}};
  if (found->defaultQueue && std::ranges::find(offer.queues, *found->defaultQueue) != offer.queues.end())
    offer.defaultQueue = *found->defaultQueue;
  return offer;
}

std::vector<std::string> savedChoiceOptions(const cupsqueue::QueueSnapshot& snapshot) {
  std::vector<std::string> options;
  for (const cupsqueue::OptionValue& saved : snapshot.savedChoices)
    options.push_back(saved.name + "=" + saved.value);
  return options;
}

SaveInBackground queueSaver(std::string queue) {
  return [queue](const SaveRequest& request, const std::vector<host::MarkedChoice>& choices) {
    // Its own thread: libcups keeps its password callback per thread.
    cupsqueue::neverPrompt();
    std::vector<cupsqueue::OptionValue> values;
    for (const host::MarkedChoice& choice : choices)
      values.push_back({choice.option, choice.choice});
    std::optional<cupsqueue::Credentials> credentials;
    // Credentials are passed only when the request carries a password; a missing user name becomes
    // the empty string.
    if (request.password)
      credentials = cupsqueue::Credentials{request.user.value_or(""), *request.password};
    std::string error;
    const bool saved =
        request.to == SaveTarget::user
            ? cupsqueue::saveUserDefaults(queue, values, &error)
            : cupsqueue::savePrinterDefaults(queue, values, &error,
                                             credentials ? &*credentials : nullptr);
    SaveOutcome outcome;
    // A failure records the library's refusal reason with the error text; a success records no
    // reason.
    outcome.record = host::Record(saved ? host::Record::Kind::saved : host::Record::Kind::failed,
                                  saved ? host::Reason::none : cupsqueue::refusalReason(), error);
    outcome.record.queue = queue;
    outcome.record.to = request.to == SaveTarget::user ? "user" : "printer";
    // After a printer save, the user's own saved options are read back and matched to the saved
    // values by name, ignoring case; each with another value is reported. If reading them back
    // fails, nothing is reported.
    if (saved && request.to == SaveTarget::printer)
      for (const cupsqueue::OptionValue& own : cupsqueue::savedOptions(queue).value_or(std::vector<cupsqueue::OptionValue>{})) {
        const auto same = std::ranges::find_if(values, [&](const cupsqueue::OptionValue& value) {
          return host::sameIgnoringCase(value.name, own.name);
        });
        if (same != values.end() && same->value != own.value)
          outcome.ownDefaults.push_back({same->name, own.value});
      }
    return outcome;
  };
}

}  // namespace web
