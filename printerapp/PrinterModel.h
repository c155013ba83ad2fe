#pragma once
// What the printer application offers for one PPD, read once: the printer's make and
// model, media, trays, duplex, resolutions and colour, and every option that clients
// set as a vendor attribute, with its choices and their texts in each of the PPD's
// languages. Plain data: the PPD is closed again once it has been read.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ModelChoice {
  std::string keyword;   // the PPD's choice keyword ("Graph")
  std::string ippValue;  // the keyword clients send ("graph")
  std::map<std::string, std::string> texts;  // language ("en", "ja") -> the PPD's text
};

struct ModelOption {
  std::string keyword;    // the PPD's option keyword ("QXControl")
  std::string attribute;  // the vendor attribute ("qx-control")
  std::string defaultChoice;  // the PPD's default choice keyword
  std::map<std::string, std::string> texts;
  std::vector<ModelChoice> choices;

  const ModelChoice* choiceForIppValue(const std::string& value) const;
  const ModelChoice* choiceForKeyword(const std::string& keyword) const;
};

// A PPD choice that a standard IPP value stands for (a tray, a page size).
struct StandardChoice {
  std::string ippValue;
  std::string ppdKeyword;
};

struct PrinterModel {
  std::string manufacturer;
  std::string makeAndModel;
  std::vector<std::string> languages;  // "en" first, then the PPD's other languages
  bool color = false;
  bool duplex = false;
  int pagesPerMinute = 0;
  std::vector<int> resolutions;  // dots per inch, the PPD's order
  int defaultResolution = 0;
  std::vector<StandardChoice> media;    // PWG media names <-> PageSize
  std::string defaultMedia;
  std::vector<StandardChoice> sources;  // media-source <-> InputSlot
  std::string defaultSource;
  std::vector<ModelOption> options;     // every option clients set as a vendor attribute

  const ModelOption* optionForAttribute(const std::string& attribute) const;
  const ModelOption* optionForKeyword(const std::string& keyword) const;
};

// The PPD's options that standard IPP attributes stand for; they are not vendor attributes.
bool isStandardOption(const std::string& keyword);

// Absent, with the reason in why, when the PPD cannot be read.
std::optional<PrinterModel> readPrinterModel(const std::string& ppdPath, std::string& why);

// A strings file (Apple's "key" = "text"; format, as PAPPL and IPP clients read it through
// printer-strings-uri) naming every vendor attribute and choice in the language.
std::string stringsFor(const PrinterModel& model, const std::string& language);
