/*
 * Reads a PPD through libcups into a PrinterModel: make and model, languages, colour, throughput,
 * duplex, resolutions, page sizes named by PWG media names, input slots, and every other option
 * with its choices. The file is opened once in English for the model. It is then opened again for
 * each further listed language, to fill the texts from that language's translation attributes.
 * stringsFor turns the model into strings-file text for one language, falling back to English
 * entry by entry. The lookup methods search linearly and return pointers into the model's vectors.
 */
#include "PrinterModel.h"

#include <cups/ppd.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "IppNames.h"
#include "common/CupsHandles.h"
#include "common/EnvironmentOverride.h"

namespace {

const char* attributeValue(ppd_file_t* ppd, const char* name) {
  const ppd_attr_t* attribute = ppdFindAttr(ppd, name, nullptr);
  return attribute != nullptr ? attribute->value : nullptr;
}

// A PPD translation ("*ja.Translation QXControl/...", "*ja.QXControl Graph/...") keeps
// its text in the attribute's text field.
std::string translation(ppd_file_t* ppd, const std::string& language, const std::string& name,
                        const std::string& keyword) {
  // name is "Translation" for an option's own text, or the option keyword for a choice:
  // "ja.QXControl" with spec "Graph". A missing attribute gives an empty text, which stringsFor
  // replaces with English.
  const ppd_attr_t* attribute = ppdFindAttr(ppd, (language + "." + name).c_str(), keyword.c_str());
  return attribute != nullptr ? attribute->text : "";
}

// libcups keeps the translations of the language it opens a PPD in only.
OpenedPpd openIn(const std::string& ppdPath, const std::string& language) {
  // For "en" the locale is "C". Any other code is set as LC_ALL as it stands, for example "ja".
  const EnvironmentOverride languageForLibcups("LC_ALL", language == "en" ? "C" : language);
  return OpenedPpd(ppdOpenFile(ppdPath.c_str()));
}

// Every option and choice gets an entry for the language, empty where the PPD has none. A PPD that
// fails to open adds nothing.
void addTranslations(const std::string& ppdPath, const std::string& language, PrinterModel& model) {
  OpenedPpd ppd = openIn(ppdPath, language);
  if (ppd == nullptr) return;
  for (ModelOption& option : model.options) {
    option.texts[language] = translation(ppd.get(), language, "Translation", option.keyword);
    for (ModelChoice& choice : option.choices)
      choice.texts[language] = translation(ppd.get(), language, option.keyword, choice.keyword);
  }
}

std::vector<std::string> languagesOf(ppd_file_t* ppd) {
  // "en" always comes first. Words from cupsLanguages are added once each, so "en ja ja" gives
  // {"en", "ja"}.
  std::vector<std::string> languages{"en"};
  if (const char* listed = attributeValue(ppd, "cupsLanguages")) {
    std::istringstream words(listed);
    for (std::string language; words >> language;)
      if (std::find(languages.begin(), languages.end(), language) == languages.end()) languages.push_back(language);
  }
  return languages;
}

ModelOption modelOption(const ppd_option_t& option) {
  // The vendor attribute and each choice's IPP value come from the PPD keywords. The default stays
  // a PPD choice keyword.
  ModelOption model{.keyword = option.keyword, .attribute = vendorAttributeFor(option.keyword),
                    .defaultChoice = option.defchoice, .texts = {{"en", option.text}}, .choices = {}};
  for (int i = 0; i < option.num_choices; ++i) {
    const ppd_choice_t& choice = option.choices[i];
    model.choices.push_back(
        {.keyword = choice.choice, .ippValue = ippKeywordFor(choice.choice), .texts = {{"en", choice.text}}});
  }
  return model;
}

// For page sizes, a choice that libcups cannot map to a PWG media name is dropped, and the PWG
// name replaces the IPP keyword. defaultValue is set only when the PPD's default is among the kept
// choices; otherwise it is left as it was.
std::vector<StandardChoice> standardChoices(ppd_file_t* ppd, const char* keyword, bool pageSizes,
                                            std::string& defaultValue) {
  std::vector<StandardChoice> choices;
  const ppd_option_t* option = ppdFindOption(ppd, keyword);
  if (option == nullptr) return choices;
  for (int i = 0; i < option->num_choices; ++i) {
    const char* ppdKeyword = option->choices[i].choice;
    std::string ippValue = ippKeywordFor(ppdKeyword);
    if (pageSizes) {
      const pwg_media_t* media = pwgMediaForPPD(ppdKeyword);
      if (media == nullptr) continue;
      ippValue = media->pwg;
    }
    if (std::strcmp(ppdKeyword, option->defchoice) == 0) defaultValue = ippValue;
    choices.push_back({std::move(ippValue), ppdKeyword});
  }
  return choices;
}

// "600dpi" and "1200x600dpi" give their horizontal resolution; anything else none.
int dotsPerInch(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Numbers outside 1..9600, or text with no leading number, give 0.
  if (value <= 0 || value > 9600 || end == text) return 0;
  // In "1200x600dpi" the vertical 600 is skipped, so 1200 is returned. "600" without "dpi" gives
  // 0.
  if (*end == 'x') std::strtol(end + 1, &end, 10);
  return std::strcmp(end, "dpi") == 0 ? static_cast<int>(value) : 0;
}

// QXResolution is read only when Resolution is missing or yields no readable value.
// defaultResolution comes from the last option read.
void readResolutions(ppd_file_t* ppd, PrinterModel& model) {
  for (const char* keyword : {"Resolution", "QXResolution"}) {
    const ppd_option_t* option = ppdFindOption(ppd, keyword);
    if (option == nullptr) continue;
    for (int i = 0; i < option->num_choices; ++i) {
      const int dpi = dotsPerInch(option->choices[i].choice);
      if (dpi > 0 && std::find(model.resolutions.begin(), model.resolutions.end(), dpi) == model.resolutions.end())
        model.resolutions.push_back(dpi);
    }
    model.defaultResolution = dotsPerInch(option->defchoice);
    if (!model.resolutions.empty()) break;
  }
  // With no readable resolution the model offers 300 dpi. An unreadable default falls back to the
  // first listed value.
  if (model.resolutions.empty()) model.resolutions.push_back(300);
  if (model.defaultResolution == 0) model.defaultResolution = model.resolutions.front();
}

}  // namespace

const ModelChoice* ModelOption::choiceForIppValue(const std::string& value) const {
  for (const ModelChoice& choice : choices)
    if (choice.ippValue == value) return &choice;
  return nullptr;
}

const ModelChoice* ModelOption::choiceForKeyword(const std::string& choiceKeyword) const {
  for (const ModelChoice& choice : choices)
    if (choice.keyword == choiceKeyword) return &choice;
  return nullptr;
}

// The first option with that attribute wins if two options map to the same name.
const ModelOption* PrinterModel::optionForAttribute(const std::string& attribute) const {
  for (const ModelOption& option : options)
    if (option.attribute == attribute) return &option;
  return nullptr;
}

const ModelOption* PrinterModel::optionForKeyword(const std::string& keyword) const {
  for (const ModelOption& option : options)
    if (option.keyword == keyword) return &option;
  return nullptr;
}

bool isStandardOption(const std::string& keyword) {
  return keyword == "PageSize" || keyword == "PageRegion" || keyword == "InputSlot" || keyword == "Duplex";
}

std::optional<PrinterModel> readPrinterModel(const std::string& ppdPath, std::string& why) {
  OpenedPpd ppd = openIn(ppdPath, "en");
  if (ppd == nullptr) {
    int line = 0;
    // ppdLastError also gives the line where libcups stopped reading.
    why = ppdPath + ": " + ppdErrorString(ppdLastError(&line)) + " (line " + std::to_string(line) + ")";
    return std::nullopt;
  }
  PrinterModel model;
  model.manufacturer = ppd->manufacturer != nullptr ? ppd->manufacturer : "";
  // The nickname is preferred, then the model name, else empty.
  model.makeAndModel = ppd->nickname != nullptr ? ppd->nickname : ppd->modelname != nullptr ? ppd->modelname : "";
  model.languages = languagesOf(ppd.get());
  model.color = ppd->color_device != 0;
  // A Throughput value that is not a number gives 0.
  if (const char* throughput = attributeValue(ppd.get(), "Throughput")) model.pagesPerMinute = std::atoi(throughput);
  ppd_option_t* duplex = ppdFindOption(ppd.get(), "Duplex");
  // Duplex counts only when the Duplex option offers DuplexNoTumble.
  model.duplex = duplex != nullptr && ppdFindChoice(duplex, "DuplexNoTumble") != nullptr;
  readResolutions(ppd.get(), model);
  model.media = standardChoices(ppd.get(), "PageSize", true, model.defaultMedia);
  model.sources = standardChoices(ppd.get(), "InputSlot", false, model.defaultSource);

  for (int g = 0; g < ppd->num_groups; ++g) {
    const ppd_group_t& group = ppd->groups[g];
    for (int o = 0; o < group.num_options; ++o)
      if (!isStandardOption(group.options[o].keyword))
        model.options.push_back(modelOption(group.options[o]));
  }
  // Translations are added after every option is collected, so each one gets its texts.
  for (const std::string& language : model.languages)
    if (language != "en") addTranslations(ppdPath, language, model);
  // A PPD whose page sizes all lack a PWG name is refused, because IPP clients could not choose
  // any medium.
  if (model.media.empty()) {
    why = ppdPath + ": no page size that IPP can name";
    return std::nullopt;
  }
  return model;
}

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Quotes and backslashes are escaped and a newline becomes "\n", so a"b is written as "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string stringsFor(const PrinterModel& model, const std::string& language) {
  // Uses the language's text when it is non-empty, else the English text, else an empty string.
  auto textIn = [&language](const std::map<std::string, std::string>& texts) {
    const auto found = texts.find(language);
    if (found != texts.end() && !found->second.empty()) return found->second;
    const auto english = texts.find("en");
    return english != texts.end() ? english->second : std::string();
  };
  std::string strings;
  for (const ModelOption& option : model.options) {
    strings += quoted(option.attribute) + " = " + quoted(textIn(option.texts)) + ";\n";
    // Choices are keyed "attribute.ippValue", for example "qx-control.graph".
    for (const ModelChoice& choice : option.choices)
      strings += quoted(option.attribute + "." + choice.ippValue) + " = " + quoted(textIn(choice.texts)) + ";\n";
  }
  return strings;
}
