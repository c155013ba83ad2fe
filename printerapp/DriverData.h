#pragma once
// The PAPPL driver made from the printer model: what IPP clients see of the printer
// (make and model, media, trays, duplex, resolutions, colour, supplies) and every
// vendor attribute with its choices and the PPD's default.

#include <pappl/pappl.h>

#include "PrinterModel.h"

inline constexpr const char* kDriverName = "quorin";
// What the filters are fed and what PAPPL sends documents of other formats through.
inline constexpr const char* kDriverFormat = "application/vnd.cups-postscript";

// Fills driver data that PAPPL has zeroed; the strings it points to live in model.
void fillDriverData(const PrinterModel& model, pappl_pr_driver_data_t& data);

// The attributes PAPPL cannot derive from driver data: the vendor attributes' supported
// and default values, and what IPP Everywhere clients expect to find. The caller owns it.
ipp_t* driverAttributes(const PrinterModel& model);

// The printer's supplies as far as the application can know them: the four toners,
// their levels unknown.
void setUnknownSupplies(pappl_printer_t* printer);
