#pragma once
// A printer of the Printer Application keeps each PPD option as a vendor
// attribute in IPP spelling ("QXControl" is "qx-control", its choice "Graph"
// is "graph"; printerapp/IppNames.h), its default as "qx-control-default".
// These turn the printer's defaults into the PPD's choices and back.
#include <cups/ppd.h>

#include <map>
#include <string>
#include <vector>

#include "web/queue/QueueSource.h"

namespace appprinter {

// Vendor attribute (without "-default") to the IPP keyword of its value:
// "qx-control" -> "graph".
using VendorValues = std::map<std::string, std::string>;

// The option's attribute and the choice's keyword: {"QXControl", "Graph"}
// -> {"qx-control", "graph"}.
cupsqueue::OptionValue vendorValueOf(const cupsqueue::OptionValue& ppdChoice);

struct PpdDefaults {
  // In PPD order, in the PPD's own spelling.
  std::vector<cupsqueue::OptionValue> choices;
  // "qx-control-default=foo": a value none of its option's choices is.
  std::vector<std::string> unmatched;
};

// The PPD choice each value names. A PPD option without a value (PageSize,
// which is a standard attribute) is left out; so is a value whose attribute
// names no option of the PPD.
PpdDefaults ppdChoicesOf(ppd_file_t* ppd, const VendorValues& values);

// The choices, those whose option the printer has a value for, as vendor
// values; "name=value" for a submit command line.
std::vector<cupsqueue::OptionValue> vendorValuesOf(const std::vector<cupsqueue::OptionValue>& ppdChoices,
                                                   const VendorValues& printerHas);

}  // namespace appprinter
