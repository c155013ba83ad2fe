#pragma once
// The options a job prints with, in the form CUPS hands them to a queue's filters:
// what the job chose, else what the printer's defaults say, with the standard IPP
// attributes (media, trays, sides, colour mode, quality) also given as the PPD choices
// they stand for, as cupsd gives them. Values that are not the PPD's choices and
// combinations its constraints forbid are refused, naming the option.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PrinterModel.h"

// One IPP attribute as text: keywords and names as they are, enums and integers as
// numbers (pstops reads orientation-requested as a number), several values joined by commas.
using IppValues = std::map<std::string, std::string>;

struct FilterOptions {
  std::string options;  // "name=value ..." for the filters' fifth argument
  int copies = 1;
};

struct Refusal {
  std::string attribute;  // the IPP attribute the client should change
  std::string message;    // says which option and why, in English
};

struct JobRequest {
  IppValues job;              // the job's attributes
  IppValues printerDefaults;  // the printer's "xxx-default" values, by attribute name without "-default"
};

// The options, or why the job is refused. ppdPath is opened to check the constraints.
struct JobOptionsResult {
  std::optional<FilterOptions> options;
  std::optional<Refusal> refusal;
};
JobOptionsResult jobOptionsFor(const PrinterModel& model, const std::string& ppdPath, const JobRequest& request);

// The standard attributes passed on to the filters as they came; the rest of a job's
// attributes are PAPPL's own bookkeeping and mean nothing to the filters. Copies go as
// the filters' own argument.
inline constexpr const char* kPassedOnAttributes[] = {
    "media",        "media-source", "sides",        "number-up",   "number-up-layout", "orientation-requested",
    "page-ranges",  "print-color-mode", "print-quality", "print-scaling", "page-border", "mirror",
    "output-order", "page-set",     "multiple-document-handling"};
