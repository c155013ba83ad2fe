#pragma once
// The filter's messages to the scheduler: each goes as one whole line to the status
// stream the run is given (standard error when CUPS runs the filter).

#include <ostream>
#include <string>
#include <string_view>

// "ERROR:" lines: the scheduler shows them as the job's state and logs them.
void reportError(std::ostream& status, std::string_view message);
// "DEBUG:" lines: logged only when the scheduler's log level asks for them.
void reportDebug(std::ostream& status, std::string_view message);

// Asks the scheduler to store key=value in the printer's PPD; a request that could add
// keywords or break the PPD is not sent (a "DEBUG:" line says why).
void writePPDRequest(std::ostream& status, std::string_view key, std::string_view value);

// A text from whoever submits a job (a user name) as it may appear inside a status line:
// at most maxLength bytes, every blank, control byte and non-ASCII byte shown as '?', so that it can
// never end the line and start one of its own.
std::string shownText(std::string_view text, std::size_t maxLength = 64);
