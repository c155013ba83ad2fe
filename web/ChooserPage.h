#pragma once
// The pages that come before the panel when colorpanel-web is started to
// choose (--choose): a choice among the queues with the colour panel, or a
// notice that there is none to show. Both in one of the dialog's languages
// (host/Languages.h), else the first; their words are the program's own,
// only the queue names and the scheduler's message come from outside and are
// escaped.
#include <string>
#include <string_view>
#include <vector>

namespace web {

struct QueueOffer {
  // The queues with the colour panel, by name.
  std::vector<std::string> queues;
  // The default destination, when it is one of them; else none is marked.
  std::string defaultQueue;
};

// A labelled group of radio buttons, one for each queue, the default one
// checked (else the first), and an Open button; chooser.js sends the choice.
std::string chooserPage(const QueueOffer& offer, std::string_view language);

// Nothing to choose: no queue has the panel, or (`schedulerError` not empty)
// the scheduler could not be asked.
std::string noQueuePage(std::string_view language, const std::string& schedulerError);

// The words for a queue the panel could not open, with the reason.
std::string cannotOpenText(std::string_view language, const std::string& queue,
                           const std::string& why);

}  // namespace web
