/*
 * Works out the PPD choices and the filter option string for a job. jobOptionsFor runs vendor
 * options, media, media-source and sides in turn, stopping at the first refusal. It then maps
 * colour mode and quality onto options no earlier step claimed, and finally checks the PPD's
 * constraints against everything marked. Chosen is the state these steps share: choices maps a PPD
 * keyword to its choice, and byJob holds the options that the colour and quality step must leave
 * alone and that a conflict message names first. The result joins the passed-on attributes and the
 * chosen choices into space-separated "name=value" words.
 */
#include "JobOptions.h"

#include <cups/ppd.h>

#include <algorithm>
#include <memory>
#include <set>

#include "common/CupsHandles.h"

namespace {

// A missing value and an empty one are treated alike, so a job's "" falls back to the printer's
// default.
std::optional<std::string> valueOf(const IppValues& values, const std::string& name) {
  const auto found = values.find(name);
  if (found == values.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

struct Chosen {
  std::map<std::string, std::string> choices;  // PPD option keyword -> choice keyword
  std::set<std::string> byJob;                 // the options the job itself chose
};

// Without an "en" text the label is empty.
std::string englishText(const std::map<std::string, std::string>& texts) {
  const auto found = texts.find("en");
  return found != texts.end() ? found->second : "";
}

// For example, attribute "qx-control", label "Control" and value "x" give "\"x\" is not a choice
// of Control (qx-control)."
Refusal notAChoice(const std::string& attribute, const std::string& label, const std::string& value) {
  return {attribute, "\"" + value + "\" is not a choice of " + label + " (" + attribute + ")."};
}

// The job's value wins over the printer's default. A value the option cannot map to a choice
// refuses the job at once, before any later option is looked at.
std::optional<Refusal> chooseVendorOptions(const PrinterModel& model, const JobRequest& request, Chosen& chosen) {
  for (const ModelOption& option : model.options) {
    const auto fromJob = valueOf(request.job, option.attribute);
    const auto value = fromJob ? fromJob : valueOf(request.printerDefaults, option.attribute);
    if (!value) continue;
    const ModelChoice* choice = option.choiceForIppValue(*value);
    if (choice == nullptr) return notAChoice(option.attribute, englishText(option.texts), *value);
    // The PPD's own default goes without saying, as a queue's filters are not told it.
    if (!fromJob && choice->keyword == option.defaultChoice) continue;
    chosen.choices[option.keyword] = choice->keyword;
    // A choice taken from the printer's default is kept in choices but not in byJob, so colour
    // mode or quality may still replace it.
    if (fromJob) chosen.byJob.insert(option.keyword);
  }
  return std::nullopt;
}

// A standard value counts as a choice only when the job sent it and it is not the
// printer's default: clients send every default they know, and a phone that sends
// "print-color-mode=color" has not asked to undo the administrator's Graphic Pro.
std::optional<std::string> chosenStandard(const JobRequest& request, const std::string& name) {
  const auto value = valueOf(request.job, name);
  // With job "color" and default "color", nothing counts as chosen. With job "monochrome" and
  // default "color", "monochrome" is returned.
  if (!value || value == valueOf(request.printerDefaults, name)) return std::nullopt;
  return value;
}

// A standard attribute's value: the job's, else the printer's default where the
// administrator changed it from the PPD's.
std::optional<std::string> standardValue(const JobRequest& request, const std::string& attribute,
                                         const std::string& ppdDefault) {
  if (auto value = valueOf(request.job, attribute)) return value;
  auto fallback = valueOf(request.printerDefaults, attribute);
  // A default equal to the PPD's own adds nothing. When there is no default, the empty optional
  // never equals ppdDefault, and nullopt is returned either way.
  if (fallback == ppdDefault) return std::nullopt;
  return fallback;
}

// table maps an IPP value to its PPD choice. An unmatched value is refused with the attribute as
// its own label. The option is put in byJob whether the value came from the job or from a changed
// default.
std::optional<Refusal> chooseStandard(const std::vector<StandardChoice>& table, const std::string& attribute,
                                      const std::string& optionKeyword, const std::string& ppdDefault,
                                      const JobRequest& request, Chosen& chosen) {
  const auto value = standardValue(request, attribute, ppdDefault);
  if (!value) return std::nullopt;
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&value](const StandardChoice& c) { return c.ippValue == *value; });
  if (found == table.end()) return notAChoice(attribute, attribute, *value);
  chosen.choices[optionKeyword] = found->ppdKeyword;
  chosen.byJob.insert(optionKeyword);
  return std::nullopt;
}

// A model without duplex accepts only "one-sided" and then writes no Duplex option. On a duplex
// model, "two-sided-short-edge" gives Duplex=DuplexTumble.
std::optional<Refusal> chooseSides(const PrinterModel& model, const JobRequest& request, Chosen& chosen) {
  const auto sides = standardValue(request, "sides", "one-sided");
  if (!sides) return std::nullopt;
  static const std::map<std::string, std::string> kDuplex = {
      {"one-sided", "None"}, {"two-sided-long-edge", "DuplexNoTumble"}, {"two-sided-short-edge", "DuplexTumble"}};
  const auto found = kDuplex.find(*sides);
  if (found == kDuplex.end() || (!model.duplex && *sides != "one-sided")) return notAChoice("sides", "sides", *sides);
  if (model.duplex) {
    chosen.choices["Duplex"] = found->second;
    chosen.byJob.insert("Duplex");
  }
  return std::nullopt;
}

// The chosen value comes first, then the PPD default. A keyword the model does not know gives "".
std::string effectiveChoice(const PrinterModel& model, const Chosen& chosen, const std::string& keyword) {
  const auto found = chosen.choices.find(keyword);
  if (found != chosen.choices.end()) return found->second;
  const ModelOption* option = model.optionForKeyword(keyword);
  return option != nullptr ? option->defaultChoice : "";
}

// Colour mode and quality stand for the PPD's colour and resolution options unless
// the job chose those itself.
void chooseColorAndQuality(const PrinterModel& model, const JobRequest& request, Chosen& chosen) {
  const ModelOption* control = model.optionForKeyword("QXControl");
  if (const auto mode = chosenStandard(request, "print-color-mode");
      mode && control != nullptr && !chosen.byJob.contains(control->keyword)) {
    // For example, a job sending "monochrome" against a "color" default sets QXControl to Gray
    // when the PPD offers it. A colour request while Gray is in effect goes back to the PPD
    // default, or to "Auto" when that default is Gray. "auto" changes nothing.
    const bool grey = *mode == "monochrome" || *mode == "bi-level" || *mode == "process-monochrome";
    const bool isGrey = effectiveChoice(model, chosen, control->keyword) == "Gray";
    if (grey && control->choiceForKeyword("Gray") != nullptr) {
      chosen.choices[control->keyword] = "Gray";
    } else if (!grey && isGrey && *mode != "auto") {
      chosen.choices[control->keyword] = control->defaultChoice != "Gray" ? control->defaultChoice : "Auto";
    }
  }
  const ModelOption* resolution = model.optionForKeyword("QXResolution");
  if (const auto quality = chosenStandard(request, "print-quality");
      quality && resolution != nullptr && !chosen.byJob.contains(resolution->keyword)) {
    // Draft is the lowest resolution, high the highest, normal the PPD's default.
    std::string keyword = resolution->defaultChoice;
    // "3" is draft and "5" is high. With resolutions {300, 600, 1200}, draft asks for "300dpi". If
    // the PPD lacks that choice, or the quality is "4", the PPD default is kept.
    if (*quality == "3" || *quality == "5") {
      const auto [lowest, highest] = std::minmax_element(model.resolutions.begin(), model.resolutions.end());
      const std::string dpi = std::to_string(*quality == "3" ? *lowest : *highest) + "dpi";
      if (resolution->choiceForKeyword(dpi) != nullptr) keyword = dpi;
    }
    chosen.choices[resolution->keyword] = keyword;
  }
}

std::string labelOf(const PrinterModel& model, const std::string& keyword) {
  if (const ModelOption* option = model.optionForKeyword(keyword))
    return englishText(option->texts) + " (" + option->attribute + ")";
  return keyword;
}

// The PPD is opened on every call, its defaults are marked, and then every chosen choice is marked
// over them. ppdConflicts returning 0 means the combination is allowed.
std::optional<Refusal> checkConstraints(const PrinterModel& model, const std::string& ppdPath, const Chosen& chosen) {
  OpenedPpd ppd(ppdOpenFile(ppdPath.c_str()));
  if (ppd == nullptr) return Refusal{"printer-state", "The printer's PPD file cannot be read."};
  ppdMarkDefaults(ppd.get());
  for (const auto& [keyword, choice] : chosen.choices) ppdMarkOption(ppd.get(), keyword.c_str(), choice.c_str());
  if (ppdConflicts(ppd.get()) == 0) return std::nullopt;

  // Name the job's own choices first: they are what the client can change.
  std::vector<std::string> clashing;
  for (int g = 0; g < ppd->num_groups; ++g)
    for (int o = 0; o < ppd->groups[g].num_options; ++o) {
      const ppd_option_t& option = ppd->groups[g].options[o];
      if (option.conflicted) clashing.push_back(option.keyword);
    }
  // stable_partition keeps the PPD's order within each half.
  std::stable_partition(clashing.begin(), clashing.end(),
                        [&chosen](const std::string& keyword) { return chosen.byJob.contains(keyword); });
  std::string message;
  for (const std::string& keyword : clashing) {
    const ModelOption* option = model.optionForKeyword(keyword);
    const std::string choice = effectiveChoice(model, chosen, keyword);
    const ModelChoice* modelChoice = option != nullptr ? option->choiceForKeyword(choice) : nullptr;
    // The clashes are joined with " and ", for example: Label (attr) "Choice text" and Label2
    // (attr2) "Other". The raw keyword stands in when the model has no text for it.
    message += (message.empty() ? "" : " and ") + labelOf(model, keyword) + " \"" +
               (modelChoice != nullptr ? englishText(modelChoice->texts) : choice) + "\"";
  }
  // The refusal points at the first clashing option's vendor attribute. When no option was
  // flagged, or the model does not know that keyword, it points at "job-template".
  const ModelOption* first = clashing.empty() ? nullptr : model.optionForKeyword(clashing.front());
  return Refusal{first != nullptr ? first->attribute : "job-template",
                 "The printer cannot combine " + message + "."};
}

std::string optionText(const std::string& name, const std::string& value) {
  if (value.find_first_of(" \t\"'\\") == std::string::npos) return name + "=" + value;
  std::string escaped;
  for (char c : value) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return name + "=\"" + escaped + "\"";
}

}  // namespace

// The refusal checks run in a fixed order, so only the first refusal is reported. The constraint
// check sees every choice, colour and quality included.
JobOptionsResult jobOptionsFor(const PrinterModel& model, const std::string& ppdPath, const JobRequest& request) {
  Chosen chosen;
  std::optional<Refusal> refusal = chooseVendorOptions(model, request, chosen);
  if (!refusal) refusal = chooseStandard(model.media, "media", "PageSize", model.defaultMedia, request, chosen);
  if (!refusal) refusal = chooseStandard(model.sources, "media-source", "InputSlot", model.defaultSource, request, chosen);
  if (!refusal) refusal = chooseSides(model, request, chosen);
  if (refusal) return {std::nullopt, refusal};
  chooseColorAndQuality(model, request, chosen);
  if (auto clash = checkConstraints(model, ppdPath, chosen)) return {std::nullopt, clash};

  FilterOptions result;
  // A non-numeric or non-positive copies value gives 1.
  if (const auto copies = valueOf(request.job, "copies")) result.copies = std::max(1, std::atoi(copies->c_str()));
  std::vector<std::string> parts;
  for (const char* name : kPassedOnAttributes)
    if (const auto value = valueOf(request.job, name)) parts.push_back(optionText(name, *value));
  // The choices map iterates in keyword order, so the PPD choices follow the passed-on attributes
  // alphabetically.
  for (const auto& [keyword, choice] : chosen.choices) parts.push_back(optionText(keyword, choice));
  for (const std::string& part : parts) result.options += (result.options.empty() ? "" : " ") + part;
  return {result, std::nullopt};
}
