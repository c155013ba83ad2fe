#pragma once
// A PPD's default choices changed the way lpadmin changes them: in its text,
// line by line, so that everything else in it (the per-user values the
// filter stored, comments, line ends) stays byte for byte.
#include <string>
#include <string_view>
#include <vector>

#include "QueueSource.h"

namespace cupsqueue {

// The PPD text with the `*Default<name>:` line of each choice saying its
// value; a line that already does is left as it is. Names and values must be
// the PPD's own keywords (matched exactly). A page size also sets the default
// page region, paper dimension and imageable area, which name the same
// choice.
std::string withDefaults(std::string_view ppdText, const std::vector<OptionValue>& choices);

}  // namespace cupsqueue
