/*
 * Opens a plug-in bundle folder by reading its JSON information file into a string map. It answers
 * resource lookups by probing Resources/ and per-language .lproj folders, and loads .strings
 * tables only when first asked, caching each table by name and recording any read or parse
 * problems. The preferred languages are read from the locale environment variables at
 * construction, and changing them drops every cached table. A process-wide list of noted bundles
 * and a main-bundle slot, both function-local statics, let forClass map a type_info's address,
 * through dladdr, to the bundle whose executable contains it.
 */
#include "Bundle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace resources {
namespace {

// Binary mode keeps the bytes untranslated, which the strings decoder needs for byte-order marks
// and UTF-16; nullopt only when the file cannot be opened.
std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A function-local static is built on first use, so its construction does not depend on the order
// in which other statics are set up; noteLoaded, forgetLoaded and forClass share it.
std::vector<std::shared_ptr<Bundle>>& loadedBundles() {
  static std::vector<std::shared_ptr<Bundle>> bundles;
  return bundles;
}

std::shared_ptr<Bundle>& mainBundleSlot() {
  static std::shared_ptr<Bundle> bundle;
  return bundle;
}

// weakly_canonical resolves links and ".." even when the tail does not exist; on any filesystem
// error the path comes back unchanged, so comparisons still run, only on the raw form.
std::filesystem::path canonicalOrSame(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical;
}

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the C locale.
std::string languageOfLocale(std::string_view locale) {
  // find_first_of gives npos when neither marker occurs, and substr(0, npos) keeps the whole text,
  // so "fr.UTF-8" gives "fr" and "fr" stays "fr".
  auto end = locale.find_first_of(".@");
  std::string name(locale.substr(0, end));
  if (name == "C" || name == "POSIX") return {};
  return name;
}

}  // namespace

// LANGUAGE wins only if it yields at least one usable name: "de_CH:fr::C" gives {"de_CH", "fr"},
// with the empty item and C dropped. Otherwise the first of LC_ALL, LC_MESSAGES and LANG that is
// set and non-empty decides alone.
std::vector<std::string> languagesFromEnvironment() {
  std::vector<std::string> out;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      auto colon = rest.find(':');
      if (auto lang = languageOfLocale(rest.substr(0, colon)); !lang.empty()) out.push_back(lang);
      // After the last item, or after a trailing colon as in "fr:", rest becomes empty and the
      // loop ends.
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    if (!out.empty()) return out;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(variable); value && *value) {
      if (auto lang = languageOfLocale(value); !lang.empty()) out.push_back(lang);
      // Returns even when the value was "C" and out is empty: the first set variable ends the
      // search.
      return out;
    }
  }
  return out;
}

Bundle::Bundle(std::filesystem::path folder, std::map<std::string, std::string> info)
    : folder_(std::move(folder)), info_(std::move(info)), preferred_(languagesFromEnvironment()) {}

std::shared_ptr<Bundle> Bundle::open(const std::filesystem::path& folder, std::string* error) {
  // Stores the reason only when the caller passed somewhere to put it, and yields null so each
  // early exit is one statement.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::shared_ptr<Bundle>();
  };
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return fail("no bundle folder " + folder.string());
  auto infoPath = folder / "Info.json";
  auto text = readFile(infoPath);
  if (!text) return fail("no information file " + infoPath.string());
  // With exceptions disabled, malformed JSON gives a discarded value instead of throwing.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return fail("information file " + infoPath.string() + " is not a JSON object");
  std::map<std::string, std::string> info;
  // Values that are not strings (numbers, arrays, objects) are skipped, so infoValue reports them
  // as absent.
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) info[key] = value.get<std::string>();
  }
  // The constructor is private, hence new instead of make_shared; the folder is stored canonical
  // where possible, and executablePath inherits that form.
  return std::shared_ptr<Bundle>(new Bundle(canonicalOrSame(folder), std::move(info)));
}

std::optional<std::string> Bundle::infoValue(std::string_view key) const {
  auto it = info_.find(std::string(key));
  if (it == info_.end()) return std::nullopt;
  return it->second;
}

std::string Bundle::identifier() const { return infoValue("identifier").value_or(""); }
std::string Bundle::factoryName() const { return infoValue("factory").value_or(""); }
std::string Bundle::developmentRegion() const { return infoValue("developmentRegion").value_or(""); }

std::filesystem::path Bundle::executablePath() const {
  auto name = infoValue("executable");
  if (!name || name->empty()) return {};
  // Per std::filesystem, an absolute name replaces the folder instead of being joined to it.
  return folder_ / *name;
}

void Bundle::setPreferredLanguages(std::vector<std::string> languages) {
  preferred_ = std::move(languages);
  // Cached tables were chosen under the old languages, so they are dropped; problems_ is kept.
  tables_.clear();
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name,
                                                             std::string_view type) const {
  std::string file(name);
  if (!type.empty()) file.append(".").append(type);
  const auto resources = folder_ / "Resources";
  // With preferred {"de_CH", "fr"} and development region "en", the order is Resources,
  // de_CH.lproj, de.lproj, fr.lproj, en.lproj; the first regular file found wins.
  std::vector<std::filesystem::path> places{resources};
  auto addLanguage = [&](const std::string& language) {
    if (!language.empty()) places.push_back(resources / (language + ".lproj"));
  };
  for (const auto& language : preferred_) {
    addLanguage(language);
    if (auto underscore = language.find('_'); underscore != std::string::npos)
      addLanguage(language.substr(0, underscore));
  }
  addLanguage(developmentRegion());
  for (const auto& place : places) {
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into "not here" instead of an
    // exception.
    if (std::filesystem::is_regular_file(place / file, ec)) return place / file;
  }
  return std::nullopt;
}

const std::map<std::string, std::string>& Bundle::table(const std::string& name) const {
  auto cached = tables_.find(name);
  if (cached != tables_.end()) return cached->second;
  // The entry is inserted before reading, so a missing, unreadable or malformed table is cached as
  // empty and its problem is recorded only once; the reference stays valid because std::map never
  // moves its nodes on insert.
  auto& entries = tables_[name];
  auto path = pathForResource(name, "strings");
  if (!path) return entries;
  auto bytes = readFile(*path);
  if (!bytes) {
    problems_.push_back(path->string() + ": cannot be read");
    return entries;
  }
  auto parsed = parseStrings(*bytes);
  if (parsed.error) {
    problems_.push_back(path->string() + ":" + std::to_string(parsed.error->line) + ": " +
                        parsed.error->message);
    return entries;
  }
  entries = std::move(parsed.entries);
  return entries;
}

std::string Bundle::localizedStringForKey(const std::optional<std::string>& key,
                                          const std::optional<std::string>& value,
                                          const std::optional<std::string>& tableName) const {
  if (!key) return value.value_or("");
  const auto& entries =
      table(tableName && !tableName->empty() ? *tableName : std::string("Localizable"));
  if (auto it = entries.find(*key); it != entries.end()) return it->second;
  // A key the table lacks, such as "Save" with an empty value, returns "Save".
  if (value && !value->empty()) return *value;
  return *key;
}

void Bundle::noteLoaded(const std::shared_ptr<Bundle>& bundle) {
  // Opening a bundle again gives a new Bundle for the same library; the
  // newest one answers for the library's classes from then on.
  auto& bundles = loadedBundles();
  // Compared in canonical form so that relative or linked spellings of one library match; each
  // earlier bundle for that library is dropped before the new one is appended.
  const auto executable = canonicalOrSame(bundle->executablePath());
  std::erase_if(bundles, [&](const std::shared_ptr<Bundle>& known) {
    return canonicalOrSame(known->executablePath()) == executable;
  });
  bundles.push_back(bundle);
}

void Bundle::forgetLoaded(const std::shared_ptr<Bundle>& bundle) {
  // Removes by pointer identity, so only this exact Bundle object leaves the list.
  std::erase(loadedBundles(), bundle);
}

std::shared_ptr<Bundle> Bundle::forClass(const std::type_info& type) {
  Dl_info info{};
  // dladdr finds the loaded object whose mapping contains the type_info, and dli_fname is that
  // object's file.
  if (dladdr(&type, &info) != 0 && info.dli_fname) {
    auto library = canonicalOrSame(info.dli_fname);
    for (const auto& bundle : loadedBundles()) {
      auto executable = bundle->executablePath();
      // Bundles without an executable are skipped; because noteLoaded keeps one bundle per
      // executable, at most one can match.
      if (!executable.empty() && canonicalOrSame(executable) == library) return bundle;
    }
  }
  // Null when no main bundle has been set.
  return mainBundleSlot();
}

void Bundle::setMainBundle(std::shared_ptr<Bundle> bundle) { mainBundleSlot() = std::move(bundle); }

std::shared_ptr<Bundle> Bundle::mainBundle() { return mainBundleSlot(); }

}  // namespace resources
