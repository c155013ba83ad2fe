#pragma once
// The IPP spelling of PPD names: IPP keywords are lower case words joined by dashes,
// PPD keywords are camel case ("QXOutputModeBlack", "JapanColor2001"). Options become
// vendor attributes with the "qx-" prefix that marks them as this driver's.

#include <string>
#include <string_view>

// "OutputModeBlack" -> "output-mode-black", "CMYKInputProfile" -> "cmyk-input-profile",
// "Tray1" -> "tray-1", "600dpi" -> "600dpi"; characters IPP keywords cannot hold become dashes.
std::string ippKeywordFor(std::string_view ppdKeyword);

// "QXControl" -> "qx-control"; a keyword without the "QX" prefix keeps all of it.
std::string vendorAttributeFor(std::string_view optionKeyword);
