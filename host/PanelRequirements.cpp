/*
 * Holds the fixed keywords the colour panel needs and checks a PPD against them one at a time with
 * ppdFindOption.
 */
#include "PanelRequirements.h"

namespace host {

const std::vector<std::string>& requiredPanelOptions() {
  // The list is built on the first call, and the returned reference stays valid for the program's
  // life.
  static const std::vector<std::string> required = {
      "QXControl",     "QXColorRenderStyle", "QXTargetColor",     "QXBlackSubstitution",
      "QXAlwaysPrnHT", "QXOverPrint",        "QXScreenObo",       "QXSeparationorder",
      "QXColorICMS",   "QXColorMatch",       "QXPreserveBlack",   "QXRGBProfile",
      "QXCMYKProfile", "QXCMYKInputProfile", "QXCMYKLinkProfile", "QXSimProfile",
      "QXOutProfile",  "QXColorRenderDict",  "QXBlackSubGra",     "QXPureBlack"};
  return required;
}

std::vector<std::string> missingPanelOptions(ppd_file_t* ppd) {
  std::vector<std::string> missing;
  for (const std::string& keyword : requiredPanelOptions())
    if (!ppdFindOption(ppd, keyword.c_str())) missing.push_back(keyword);
  return missing;
}

}  // namespace host
