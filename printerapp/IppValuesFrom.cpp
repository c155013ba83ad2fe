/*
 * Turns the IPP attributes of a request, a PAPPL job or a printer's driver settings into the
 * IppValues text map that jobOptionsFor reads. Both jobValuesFrom overloads go through valuesFrom,
 * which takes a lookup function so the same names (copies, the passed-on standard attributes, each
 * model option's vendor attribute, then media-col) are read either from a raw ipp_t or from the
 * job. ippValueText renders every value found. printerDefaultsOf reads the vendor "-default"
 * attributes and PAPPL's driver data instead. kSides serves both sidesKeyword and sidesFrom, so
 * the two directions share one table.
 */
#include "IppValuesFrom.h"

#include <cups/pwg.h>

#include <functional>
#include <memory>

namespace {

// media-col only fills gaps: a client that sent both "media" and a media-col keeps its "media".
// The size name is preferred. Otherwise the dimensions, in hundredths of a millimetre, are looked
// up among the PWG sizes, so 21000 x 29700 gives "iso_a4_210x297mm".
void addMediaCol(ipp_attribute_t* mediaCol, IppValues& values) {
  ipp_t* collection = ippGetCollection(mediaCol, 0);
  if (collection == nullptr) return;
  // valuesFrom calls this last, so any directly sent media is already in values here.
  if (!values.contains("media")) {
    if (ipp_attribute_t* name = ippFindAttribute(collection, "media-size-name", IPP_TAG_ZERO)) {
      values["media"] = ippValueText(name);
    } else if (ipp_attribute_t* size = ippFindAttribute(collection, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
      ipp_t* dimensions = ippGetCollection(size, 0);
      ipp_attribute_t* x = ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER);
      ipp_attribute_t* y = ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER);
      // With either dimension missing, or no PWG size of those dimensions, media stays unset.
      if (x != nullptr && y != nullptr)
        if (const pwg_media_t* media = pwgMediaForSize(ippGetInteger(x, 0), ippGetInteger(y, 0)))
          values["media"] = media->pwg;
    }
  }
  if (!values.contains("media-source"))
    if (ipp_attribute_t* source = ippFindAttribute(collection, "media-source", IPP_TAG_ZERO))
      values["media-source"] = ippValueText(source);
}

// find returns nullptr for an absent attribute. A later lookup overwrites an earlier one of the
// same name, and media-col comes last so that it can only add.
IppValues valuesFrom(const std::function<ipp_attribute_t*(const char*)>& find, const PrinterModel& model) {
  IppValues values;
  if (ipp_attribute_t* copies = find("copies")) values["copies"] = ippValueText(copies);
  for (const char* name : kPassedOnAttributes)
    if (ipp_attribute_t* attribute = find(name)) values[name] = ippValueText(attribute);
  for (const ModelOption& option : model.options)
    if (ipp_attribute_t* attribute = find(option.attribute.c_str())) values[option.attribute] = ippValueText(attribute);
  if (ipp_attribute_t* mediaCol = find("media-col")) addMediaCol(mediaCol, values);
  return values;
}

// Every mode not listed, PAPPL_COLOR_MODE_COLOR among them, reads as "color".
const char* colorModeKeyword(pappl_color_mode_t mode) {
  switch (mode) {
    case PAPPL_COLOR_MODE_AUTO: return "auto";
    case PAPPL_COLOR_MODE_AUTO_MONOCHROME: return "auto-monochrome";
    case PAPPL_COLOR_MODE_BI_LEVEL: return "bi-level";
    case PAPPL_COLOR_MODE_MONOCHROME: return "monochrome";
    case PAPPL_COLOR_MODE_PROCESS_MONOCHROME: return "process-monochrome";
    default: return "color";
  }
}

constexpr std::pair<pappl_sides_t, std::string_view> kSides[] = {
    {PAPPL_SIDES_ONE_SIDED, "one-sided"},
    {PAPPL_SIDES_TWO_SIDED_LONG_EDGE, "two-sided-long-edge"},
    {PAPPL_SIDES_TWO_SIDED_SHORT_EDGE, "two-sided-short-edge"},
};

// A value missing from kSides reports as "one-sided".
std::string sidesKeyword(pappl_sides_t sides) {
  for (const auto& [value, keyword] : kSides)
    if (value == sides) return std::string(keyword);
  return "one-sided";
}

}  // namespace

// The match is exact and case-sensitive; an unknown keyword gives nullopt.
std::optional<pappl_sides_t> sidesFrom(std::string_view keyword) {
  for (const auto& [value, word] : kSides)
    if (word == keyword) return value;
  return std::nullopt;
}

// The value tag is read from the whole attribute, and each value is appended after a comma.
// Integers 1 and 3 give "1,3", and a range of 2 to 5 gives "2-5". Keywords, names and text go
// through ippGetString. A tag with no string form adds nothing but its comma.
std::string ippValueText(ipp_attribute_t* attribute) {
  std::string text;
  for (int i = 0; i < ippGetCount(attribute); ++i) {
    if (i > 0) text += ",";
    switch (ippGetValueTag(attribute)) {
      case IPP_TAG_INTEGER:
      case IPP_TAG_ENUM:
        text += std::to_string(ippGetInteger(attribute, i));
        break;
      case IPP_TAG_BOOLEAN:
        text += ippGetBoolean(attribute, i) ? "true" : "false";
        break;
      case IPP_TAG_RANGE: {
        int upper = 0;
        const int lower = ippGetRange(attribute, i, &upper);
        text += std::to_string(lower) + "-" + std::to_string(upper);
        break;
      }
      default:
        if (const char* value = ippGetString(attribute, i, nullptr)) text += value;
    }
  }
  return text;
}

IppValues jobValuesFrom(ipp_t* attributes, const PrinterModel& model) {
  return valuesFrom([attributes](const char* name) { return ippFindAttribute(attributes, name, IPP_TAG_ZERO); },
                    model);
}

IppValues jobValuesFrom(pappl_job_t* job, const PrinterModel& model) {
  return valuesFrom([job](const char* name) { return papplJobGetAttribute(job, name); }, model);
}

// papplPrinterGetDriverAttributes hands back a copy the caller must free, hence the unique_ptr
// with ippDelete.
IppValues printerDefaultsOf(pappl_printer_t* printer, const PrinterModel& model) {
  IppValues defaults;
  std::unique_ptr<ipp_t, decltype(&ippDelete)> attributes(papplPrinterGetDriverAttributes(printer), &ippDelete);
  for (const ModelOption& option : model.options)
    if (ipp_attribute_t* value =
            ippFindAttribute(attributes.get(), (option.attribute + "-default").c_str(), IPP_TAG_ZERO))
      defaults[option.attribute] = ippValueText(value);
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  // PAPPL's standard defaults are always written, even when they equal the PPD's; jobOptionsFor
  // drops those that match the PPD default.
  defaults["print-color-mode"] = colorModeKeyword(data.color_default);
  // The number is IPP's print-quality enum (3 draft, 4 normal, 5 high), which
  // chooseColorAndQuality compares as text.
  defaults["print-quality"] = std::to_string(static_cast<int>(data.quality_default));
  defaults["media"] = data.media_default.size_name;
  defaults["media-source"] = data.media_default.source;
  defaults["sides"] = sidesKeyword(data.sides_default);
  return defaults;
}
