#pragma once
// Checks and cleaning for text that comes from whoever submits a job (options, user
// name, queue name) or from the prefs file, before it is placed in PJL lines, the
// PostScript setup block or a "PPD:" request.

#include <optional>
#include <string>
#include <string_view>

// Text for a PJL line: cut before the first control byte, double quotes become blanks.
std::optional<std::string> pjlSafeText(const char* text);

// A value that a PJL line carries unquoted (a password, an account ID): the printer reads
// it up to the next blank, so it must be one run of printable ASCII, without quotes, and
// without '=', which a PJL parser takes for the start of another parameter.
bool isPjlToken(std::string_view value);

// A value that the setup block may carry: one PostScript number, true, false or a literal name.
bool isPostScriptValue(std::string_view value);

// "PPD:key=value\n" when the scheduler will store exactly that one keyword and the PPD
// stays readable; absent otherwise.
std::optional<std::string> formatPPDRequest(std::string_view key, std::string_view value);
bool isStorablePPDKey(std::string_view key);
