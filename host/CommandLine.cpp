/*
 * Declares the shared options on a CLI11 app and runs the parse, turning help and errors into a
 * CommandLineStop for the caller to print. --lang passes through dialogLanguage twice. Its check
 * turns an unknown name into a parse error, and its callback stores the normalised code.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>

#include "Languages.h"

namespace host {
namespace {

// The dialog's languages as a person reads them: "en or ja".
std::string spokenLanguages() {
  std::string list;
  for (std::size_t i = 0; i < kLanguages.size(); ++i)
    list += std::string(i == 0 ? "" : i + 1 == kLanguages.size() ? " or " : ", ") + std::string(kLanguages[i]);
  return list;
}

bool letters(std::string_view text, std::size_t count) {
  return text.size() == count &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isalpha(c) != 0; });
}

}  // namespace

std::optional<std::string> dialogLanguage(std::string_view given) {
  // language[_-]REGION[.charset][@modifier], as POSIX and BCP 47 write it.
  std::string_view name = given.substr(0, given.find_first_of(".@"));
  // For example, "ja_JP.UTF-8" is cut to "ja_JP", and its region "JP" must be two letters; "ja" is
  // then lowercased and looked up. "EN" gives "en", while "ja-JPN" and "" give nothing.
  const std::size_t separator = name.find_first_of("_-");
  const std::string_view region =
      separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  name = name.substr(0, separator);
  if (separator != std::string_view::npos && !letters(region, 2)) return std::nullopt;
  std::string language;
  for (char c : name) language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (std::ranges::find(kLanguages, language) == kLanguages.end()) return std::nullopt;
  return language;
}

void addDialogOptions(CLI::App& app, DialogOptions& options) {
  app.add_option("-o", options.jobOptions,
                 "a job option as lp takes it; may be repeated")
      ->type_name("name=value")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      // "-o=name=value" is "-o name=value", as in lp.
      ->transform(CLI::Validator(
          [](std::string& value) {
            // Only one leading '=' is dropped; the empty return tells CLI11 the value passed.
            if (value.starts_with('=')) value.erase(0, 1);
            return std::string();
          },
          "", ""));
  app.add_option_function<std::string>(
         "--lang",
         [&options](const std::string& given) { options.language = dialogLanguage(given); },
         "the panel's language: " + spokenLanguages() + ", also as a locale (language_REGION.charset)")
      ->type_name("LANG")
      ->check(CLI::Validator(
          [](std::string& given) {
            return dialogLanguage(given) ? std::string()
                                         : "the panel speaks " + spokenLanguages() + ", not \"" + given + "\"";
          },
          "", ""));
  app.add_option("--plugin", options.plugin, "the colour panel bundle (default: the installed one)")
      ->type_name("BUNDLE");
}

std::optional<CommandLineStop> parseCommandLine(CLI::App& app, const std::vector<std::string>& args) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // CallForHelp is caught before ParseError because CLI11 derives it from ParseError. The other
  // order would turn --help into status 2.
  try {
    app.parse(reversed);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    return CommandLineStop{0, app.help(), ""};
  } catch (const CLI::ParseError& error) {
    return CommandLineStop{
        2, "", app.get_name() + ": " + error.what() + "\nTry " + app.get_name() + " --help.\n"};
  }
}

}  // namespace host
