#pragma once
// The pieces of libcups every queue call needs: a connection to the scheduler,
// the PPD it gives and its opened form.
#include <cups/cups.h>
#include <cups/ppd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "QueueSource.h"
#include "common/CupsHandles.h"

namespace cupsqueue {

// A new connection to the scheduler libcups is set up for; null, with a
// message for a person in *error, when it cannot be reached.
HttpConnection connectToScheduler(std::string* error);

// Null, with libcups's reason and line in *error, when libcups cannot read it.
OpenedPpd openPpd(const std::filesystem::path& file, std::string* error);

// The queue's PPD as the scheduler has it now, in a temporary file; absent,
// with the scheduler's answer in *error (when given), when it has none to give.
std::optional<TemporaryFile> fetchPpd(http_t* http, const std::string& queue, std::string* error);

// "QUEUE: " and the scheduler's answer to the last request of this thread.
std::string schedulerAnswer(const std::string& queue);

}  // namespace cupsqueue
