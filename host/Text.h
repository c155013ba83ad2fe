#pragma once
// Case-insensitive matching of names and commands as a person types them
// (ASCII, as PPD keywords and layout names are), and the checks a text from
// a PPD needs before a person sees it.
#include <string>
#include <string_view>

namespace host {

bool sameIgnoringCase(std::string_view a, std::string_view b);
bool startsIgnoringCase(std::string_view text, std::string_view start);
std::string lowerCase(std::string_view text);
// The text in double quotes, as messages and show name texts.
std::string inQuotes(std::string_view text);

// The text when it is non-empty and valid UTF-8, else the keyword, so that a
// PPD text is never shown blank or garbled.
std::string displayText(const char* text, const std::string& keyword);

}  // namespace host
