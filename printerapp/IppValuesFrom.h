#pragma once
// IPP attributes as the text the job options are built from: keywords and names as they
// are, enums and integers as numbers (pstops reads orientation-requested as a number;
// PAPPL's own text would say "landscape"), ranges as "1-2", several values joined by
// commas; media-col's size and source as media and media-source, which is how clients
// that send a collection choose them.

#include <pappl/pappl.h>

#include <optional>
#include <string>
#include <string_view>

#include "JobOptions.h"

std::string ippValueText(ipp_attribute_t* attribute);

// The attributes of a request or job that choose options.
IppValues jobValuesFrom(ipp_t* attributes, const PrinterModel& model);
IppValues jobValuesFrom(pappl_job_t* job, const PrinterModel& model);

// The printer's defaults: the vendor attributes' "-default" values and PAPPL's own.
IppValues printerDefaultsOf(pappl_printer_t* printer, const PrinterModel& model);

// PAPPL's value for a sides keyword.
std::optional<pappl_sides_t> sidesFrom(std::string_view keyword);
