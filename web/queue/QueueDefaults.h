#pragma once
// Saving choices where every Linux print dialog and `lp` read them, through
// libcups only: as the user's own defaults for a queue (what `lpoptions -p
// QUEUE -o name=value` writes), or as the queue's defaults for everybody
// (what `lpadmin -p QUEUE -o name=value` sends to the scheduler).
#include <string>
#include <vector>

#include "Credentials.h"
#include "QueueSource.h"

namespace cupsqueue {

// Stores the choices in the user's lpoptions file for the queue
// (cupsGetDests2, cupsAddOption, cupsSetDests2; root's is
// /etc/cups/lpoptions). A saved option named in `choices` takes its new
// value; every other saved option, of this queue and of others, stays.
// False, with a message for a person in *error, when the scheduler cannot be
// reached, the queue is unknown, or the file cannot be written.
bool saveUserDefaults(const std::string& queue, const std::vector<OptionValue>& choices,
                      std::string* error);

// Makes the choices the queue's defaults: fetches its PPD, changes only the
// `*Default<option>:` lines of the named options (every other line is sent
// byte for byte, so the per-user values the filter stored there survive) and
// sends the copy in a CUPS-Add-Modify-Printer request. Each choice must name
// an option of the PPD and one of its choices; otherwise nothing is sent.
// False, with a message for a person in *error, on such a choice, when the
// PPD cannot be fetched, or when the scheduler refuses (its own words:
// "Forbidden", "The printer or class does not exist."; refusalReason() then
// says why). When the scheduler wants a password for the change, the
// credentials are given (CredentialsScope) on that one request, never on the
// PPD's fetch, and wiped from the connection after it; nobody is asked on the
// terminal.
bool savePrinterDefaults(const std::string& queue, const std::vector<OptionValue>& choices,
                         std::string* error, const Credentials* credentials = nullptr);

}  // namespace cupsqueue
