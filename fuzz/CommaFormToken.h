#pragma once
// "v1." tokens as earlier versions sealed them: the four fields joined by commas, sealed
// with the key in the cache folder and bound to the login user alone. The filter no
// longer writes them, so the harnesses make their own to feed the reading side.

#include <string>
#include <string_view>

// Absent key file: the harness stops, as it made the key itself.
std::string sealedCommaForm(std::string_view clear, std::string_view loginUser, const std::string& cachesDir);
