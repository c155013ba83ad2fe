#pragma once
// Values cut from the raw option string of the command line by plain text search
// (first occurrence, case-sensitive), as the printer's job settings arrive there.

#include <string>
#include <string_view>

// The copies value followed by one blank when it is 1 to 8 ASCII digits, else "1 ".
std::string copiesTextFromOptions(std::string_view rawOptions);

// 0, 1 or 2 from "TileOrientation", then replaced by orientation-requested when present.
int orientationCodeFromOptions(std::string_view rawOptions);

// The leading digits of the two characters behind "number-up=", else "1".
std::string nupTextFromOptions(std::string_view rawOptions);
