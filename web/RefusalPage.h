#pragma once
// What a browser is shown when its address is not the page's: a short page
// in its language saying where to go instead. It names the program's address
// in full only when the address given carried the token; otherwise it points
// to the address the program printed, and never guesses the token.
#include <string>
#include <string_view>

#include "RequestGuard.h"

namespace web {

// In `language`, one of the dialog's (host/Languages.h), else the first. `page` is the
// page's full address, used only when verdict.hasToken.
std::string refusalPage(const Verdict& verdict, std::string_view language,
                        const std::string& origin, const std::string& page);

}  // namespace web
