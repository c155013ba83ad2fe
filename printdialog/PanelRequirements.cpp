/*
 * Checks a PPD for a fixed list of option keywords and returns, in the list's order, those that
 * ppdFindOption does not find there; an empty vector means the PPD has every one of them.
 */
#include "PanelRequirements.h"

namespace printdialog {

std::vector<std::string> missingPanelOptions(ppd_file_t* ppd) {
  static constexpr const char* kRequired[] = {
      "QXControl",     "QXColorRenderStyle", "QXTargetColor",     "QXBlackSubstitution",
      "QXAlwaysPrnHT", "QXOverPrint",        "QXScreenObo",       "QXSeparationorder",
      "QXColorICMS",   "QXColorMatch",       "QXPreserveBlack",   "QXRGBProfile",
      "QXCMYKProfile", "QXCMYKInputProfile", "QXCMYKLinkProfile", "QXSimProfile",
      "QXOutProfile",  "QXColorRenderDict",  "QXBlackSubGra",     "QXPureBlack"};
  std::vector<std::string> missing;
  for (const char* keyword : kRequired)
    if (!ppdFindOption(ppd, keyword)) missing.emplace_back(keyword);
  return missing;
}

}  // namespace printdialog
