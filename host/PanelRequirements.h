#pragma once
// The options without which the colour panel declines a PPD. The panel does
// not say why it gives no panel; the host names the missing options so that
// whoever checks a PPD knows what to add.
#include <cups/ppd.h>

#include <string>
#include <vector>

namespace host {

// The options the panel requires of every PPD, in the order it checks them.
const std::vector<std::string>& requiredPanelOptions();

// The required options the PPD lacks, in the order the panel checks them.
std::vector<std::string> missingPanelOptions(ppd_file_t* ppd);

}  // namespace host
