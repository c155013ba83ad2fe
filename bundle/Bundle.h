#pragma once
// A plug-in bundle: a folder "<name>.plugin/" holding
//   Info.json                  information file (see below)
//   <executable>               the plug-in's shared library
//   Resources/                 global resources
//   Resources/<lang>.lproj/    localized resources (<lang> = "en", "de_DE", ...)
// Info.json is a JSON object of strings; the keys used here are
//   "identifier"         reverse-DNS name of the bundle
//   "executable"         file name of the shared library inside the bundle
//   "factory"            name of the factory the host asks the library for
//   "developmentRegion"  language whose .lproj is the last fallback
// Bundles are used from the UI thread only.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "StringsFile.h"

namespace resources {

class Bundle {
 public:
  // Reads <folder>/Info.json. On failure returns null and says why in *error.
  static std::shared_ptr<Bundle> open(const std::filesystem::path& folder, std::string* error);

  const std::filesystem::path& folder() const { return folder_; }
  // A string value of Info.json, absent when the key is missing or not a string.
  std::optional<std::string> infoValue(std::string_view key) const;
  std::string identifier() const;
  std::string factoryName() const;
  std::string developmentRegion() const;
  // <folder>/<executable>; empty when Info.json names none.
  std::filesystem::path executablePath() const;

  // The user's languages, most wanted first ("de_CH", "fr", ...). Defaults to
  // the environment: LANGUAGE, else LC_ALL, LC_MESSAGES, LANG.
  void setPreferredLanguages(std::vector<std::string> languages);
  const std::vector<std::string>& preferredLanguages() const { return preferred_; }

  // Finds "<name>.<type>" (type may be empty: "<name>"), matching file names
  // case-sensitively, in this order: Resources/ (a global copy shadows every
  // localized one); for each preferred language "ll_RR", Resources/ll_RR.lproj
  // then Resources/ll.lproj; last Resources/<developmentRegion>.lproj.
  std::optional<std::filesystem::path> pathForResource(std::string_view name,
                                                       std::string_view type) const;

  // The platform's rules: a null or empty table means "Localizable"; the table
  // is the first "<table>.strings" found by pathForResource. A key the table
  // lacks gives the value when it is non-empty, else the key itself; a null
  // key gives the value, or "" when that is null too.
  std::string localizedStringForKey(const std::optional<std::string>& key,
                                    const std::optional<std::string>& value,
                                    const std::optional<std::string>& table) const;

  // Problems met while reading resources (a strings file with a syntax error:
  // path, line and message), in the order found.
  const std::vector<std::string>& problems() const { return problems_; }

  // The bundle whose shared library defines the class (its type_info lives
  // there), else the main bundle, else null. Bundles become known through
  // noteLoaded, which the plug-in loader calls before it runs any plug-in
  // code; a bundle noted later replaces one with the same executable.
  static std::shared_ptr<Bundle> forClass(const std::type_info& type);
  static void noteLoaded(const std::shared_ptr<Bundle>& bundle);
  // For a load that failed after noteLoaded.
  static void forgetLoaded(const std::shared_ptr<Bundle>& bundle);
  // The main bundle stands in for the application's own; tests that build
  // plug-in code into the test program set it to a bundle folder.
  static void setMainBundle(std::shared_ptr<Bundle> bundle);
  static std::shared_ptr<Bundle> mainBundle();

 private:
  Bundle(std::filesystem::path folder, std::map<std::string, std::string> info);
  const std::map<std::string, std::string>& table(const std::string& name) const;

  std::filesystem::path folder_;
  std::map<std::string, std::string> info_;
  std::vector<std::string> preferred_;
  mutable std::map<std::string, std::map<std::string, std::string>> tables_;
  mutable std::vector<std::string> problems_;
};

// "de_DE.UTF-8" -> "de_DE"; "C" and "POSIX" -> nothing.
std::vector<std::string> languagesFromEnvironment();

}  // namespace resources
