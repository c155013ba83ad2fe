/*
 * Turns a PrinterModel into what PAPPL needs for a printer. fillDriverData fills PAPPL's driver
 * data and points its media, source and vendor lists at strings inside the model, so the model
 * must outlive that data. driverAttributes builds the extra IPP attributes for the same vendor
 * options, stopping at the same PAPPL_MAX_VENDOR count so both name the same options. setMedia
 * builds each media entry from a PWG size name, and setUnknownSupplies gives a printer its four
 * toner entries.
 */
#include "DriverData.h"

#include <cups/pwg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Margins the PPD's imageable areas keep: a sixth of an inch, in hundredths of millimetres.
constexpr int kMargin = 423;

// The entry is cleared first so no earlier field survives. A name pwgMediaForPWG does not know
// leaves width and length at zero but still sets the name, source, type and margins.
void setMedia(pappl_media_col_t& media, const std::string& pwgName, const std::string& source) {
  media = {};
  if (const pwg_media_t* size = pwgMediaForPWG(pwgName.c_str())) {
    media.size_width = size->width;
    media.size_length = size->length;
  }
  papplCopyString(media.size_name, pwgName.c_str(), sizeof(media.size_name));
  papplCopyString(media.source, source.c_str(), sizeof(media.source));
  papplCopyString(media.type, "stationery", sizeof(media.type));
  media.bottom_margin = media.top_margin = media.left_margin = media.right_margin = kMargin;
}

// Only logs the request: the driver offers the display action alone, so the device has nothing to
// do.
void identify(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: %s", message != nullptr ? message : "");
}

// The pointers borrow from values, which must stay alive for the length of the call.
void addKeywords(ipp_t* attributes, const std::string& name, const std::vector<std::string>& values) {
  std::vector<const char*> pointers;
  for (const std::string& value : values) pointers.push_back(value.c_str());
  ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, name.c_str(), static_cast<int>(pointers.size()),
                nullptr, pointers.data());
}

}  // namespace

void fillDriverData(const PrinterModel& model, pappl_pr_driver_data_t& data) {
  data.identify_cb = identify;
  data.format = kDriverFormat;
  papplCopyString(data.make_and_model, model.makeAndModel.c_str(), sizeof(data.make_and_model));
  // A pagesPerMinute of zero or less becomes 1; the colour speed then equals it on colour models
  // and is 0 otherwise.
  data.ppm = model.pagesPerMinute > 0 ? model.pagesPerMinute : 1;
  data.ppm_color = model.color ? data.ppm : 0;
  data.kind = PAPPL_KIND_DOCUMENT;
  data.has_supplies = true;
  data.orient_default = IPP_ORIENT_PORTRAIT;
  data.color_supported = model.color ? PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME
                                     : PAPPL_COLOR_MODE_MONOCHROME;
  data.color_default = model.color ? PAPPL_COLOR_MODE_COLOR : PAPPL_COLOR_MODE_MONOCHROME;
  data.content_default = PAPPL_CONTENT_AUTO;
  data.quality_default = IPP_QUALITY_NORMAL;
  data.scaling_default = PAPPL_SCALING_AUTO;
  data.raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
  data.duplex = model.duplex ? PAPPL_DUPLEX_NORMAL : PAPPL_DUPLEX_NONE;
  data.sides_supported = model.duplex ? PAPPL_SIDES_ONE_SIDED | PAPPL_SIDES_TWO_SIDED_LONG_EDGE |
                                            PAPPL_SIDES_TWO_SIDED_SHORT_EDGE
                                      : PAPPL_SIDES_ONE_SIDED;
  data.sides_default = PAPPL_SIDES_ONE_SIDED;
  data.identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data.identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;

  // Resolutions past PAPPL_MAX_RESOLUTION are dropped, keeping model order; each one is square,
  // with x equal to y.
  for (int resolution : model.resolutions) {
    if (data.num_resolution == PAPPL_MAX_RESOLUTION) break;
    data.x_resolution[data.num_resolution] = data.y_resolution[data.num_resolution] = resolution;
    ++data.num_resolution;
  }
  data.x_default = data.y_default = model.defaultResolution;
  data.left_right = data.bottom_top = kMargin;
  data.num_type = 1;
  data.type[0] = "stationery";

  // Entries past PAPPL's maxima are dropped, and the stored pointers refer to the model's strings.
  for (const StandardChoice& media : model.media) {
    if (data.num_media == PAPPL_MAX_MEDIA) break;
    data.media[data.num_media++] = media.ippValue.c_str();
  }
  for (const StandardChoice& source : model.sources) {
    if (data.num_source == PAPPL_MAX_SOURCE) break;
    data.source[data.num_source++] = source.ippValue.c_str();
  }
  // A model that lists no tray gets a single "auto" source, so source[0] exists for the default
  // source and for the ready loop below.
  if (data.num_source == 0) data.source[data.num_source++] = "auto";
  // An empty default source falls back to the first listed source (or "auto"), and an empty
  // default media falls back to the model's first media.
  const std::string defaultSource = model.defaultSource.empty() ? data.source[0] : model.defaultSource;
  setMedia(data.media_default, model.defaultMedia.empty() ? model.media.front().ippValue : model.defaultMedia,
           defaultSource);
  // Every source is loaded with the default size. For example, sources "tray-1" and "tray-2" with
  // default "iso_a4_210x297mm" both report A4 stationery.
  for (int i = 0; i < data.num_source; ++i) setMedia(data.media_ready[i], data.media_default.size_name, data.source[i]);

  // Vendor attribute names are taken in model order up to PAPPL_MAX_VENDOR; driverAttributes stops
  // at the same count.
  for (const ModelOption& option : model.options) {
    if (data.num_vendor == PAPPL_MAX_VENDOR) break;
    data.vendor[data.num_vendor++] = option.attribute.c_str();
  }
}

// Returns a new ipp_t. For each vendor option it adds NAME-supported with every choice's IPP
// value. It adds NAME-default only when the option's default keyword resolves to a choice.
ipp_t* driverAttributes(const PrinterModel& model) {
  ipp_t* attributes = ippNew();
  int vendorCount = 0;
  for (const ModelOption& option : model.options) {
    // The post-increment stops at the same count as fillDriverData: with a maximum of 3, options
    // 0, 1 and 2 are added and the fourth breaks the loop.
    if (vendorCount++ == PAPPL_MAX_VENDOR) break;
    std::vector<std::string> choices;
    for (const ModelChoice& choice : option.choices) choices.push_back(choice.ippValue);
    addKeywords(attributes, option.attribute + "-supported", choices);
    if (const ModelChoice* choice = option.choiceForKeyword(option.defaultChoice))
      addKeywords(attributes, option.attribute + "-default", {choice->ippValue});
  }
  static const int kNumberUp[] = {1, 2, 4, 6, 9, 16};
  // The count given here must match the six entries of kNumberUp.
  ippAddIntegers(attributes, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "number-up-supported", 6, kNumberUp);
  ippAddInteger(attributes, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "number-up-default", 1);
  ippAddBoolean(attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  addKeywords(attributes, "overrides-supported", {"document-number", "pages"});
  addKeywords(attributes, "print-rendering-intent-supported", {"auto"});
  addKeywords(attributes, "print-rendering-intent-default", {"auto"});
  return attributes;
}

void setUnknownSupplies(pappl_printer_t* printer) {
  struct Toner {
    pappl_supply_color_t color;
    const char* name;
  };
  static const Toner kToners[] = {{PAPPL_SUPPLY_COLOR_BLACK, "Black Toner"},
                                  {PAPPL_SUPPLY_COLOR_CYAN, "Cyan Toner"},
                                  {PAPPL_SUPPLY_COLOR_MAGENTA, "Magenta Toner"},
                                  {PAPPL_SUPPLY_COLOR_YELLOW, "Yellow Toner"}};
  pappl_supply_t supplies[4] = {};
  for (int i = 0; i < 4; ++i) {
    supplies[i].color = kToners[i].color;
    papplCopyString(supplies[i].description, kToners[i].name, sizeof(supplies[i].description));
    supplies[i].is_consumed = true;
    // Level -1 is the unknown level the header describes; each toner is marked as consumed.
    supplies[i].level = -1;
    supplies[i].type = PAPPL_SUPPLY_TYPE_TONER;
  }
  papplPrinterSetSupplies(printer, 4, supplies);
}
