/*
 * Rewrites a layout's JSON so that each non-empty title passes through a translation before the
 * ordinary loader sees it. translateObject walks the same tree the loader builds, top-level
 * objects, then their children, and translates an object's own title and each of its matrix cells'
 * titles. loadLocalizedLayoutNamed reads the file itself and hands the rewritten text to
 * loadLayoutText. It falls back to the unlocalized loaders whenever that cannot be done, so their
 * error reports stay the ones the owner gets.
 */
#include "LayoutLocalization.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

#include "bundle/Bundle.h"

namespace ui {

namespace {

// Kept in the layout's own order, so the loader sees what was written.
using json = nlohmann::ordered_json;

std::optional<std::string> stringMember(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void translateTitle(json& object, const std::string& key, const TitleTranslation& translate) {
  const auto title = object.find("title");
  // A missing, non-string or empty title is never passed to translate, so an empty title stays
  // empty.
  if (title == object.end() || !title->is_string() || title->get_ref<const std::string&>().empty()) return;
  *title = translate(key, title->get<std::string>());
}

// Walks the objects as the loader will build them; anything not shaped as it
// expects is left for the loader to report.
void translateObject(json& object, const TitleTranslation& translate) {
  if (!object.is_object()) return;
  std::optional<std::string> name = stringMember(object, "id");
  if (!name) name = stringMember(object, "outlet");
  // Computed before the title is replaced. A named object gives "colorModeMatrix.cells.2.title"
  // for cell 2; an unnamed one uses the text being translated as its key, for example "Color
  // Mode:".
  const auto keyFor = [&](const std::string& path, const json& titled) {
    return name ? *name + "." + path : stringMember(titled, "title").value_or("");
  };
  translateTitle(object, keyFor("title", object), translate);
  if (auto cells = object.find("cells"); cells != object.end() && cells->is_array()) {
    for (std::size_t i = 0; i < cells->size(); ++i) {
      json& cell = (*cells)[i];
      if (cell.is_object()) translateTitle(cell, keyFor("cells." + std::to_string(i) + ".title", cell), translate);
    }
  }
  if (auto children = object.find("children"); children != object.end() && children->is_array()) {
    for (json& child : *children) translateObject(child, translate);
  }
}

}  // namespace

std::optional<std::string> localizeLayoutText(std::string_view text, const TitleTranslation& translate) {
  // Passing false for exceptions means bad JSON yields a discarded value instead of throwing.
  json layout = json::parse(text.begin(), text.end(), nullptr, false);
  if (layout.is_discarded()) return std::nullopt;
  if (layout.is_object()) {
    if (auto objects = layout.find("objects"); objects != layout.end() && objects->is_array()) {
      for (json& object : *objects) translateObject(object, translate);
    }
  }
  // Written out compactly. Replacing invalid UTF-8 instead of throwing lets the loader report a
  // bad title instead of this step failing.
  return layout.dump(-1, ' ', false, json::error_handler_t::replace);
}

LayoutReport loadLocalizedLayoutNamed(const resources::Bundle& bundle, std::string_view name,
                                      Connections& owner) {
  const std::string layoutName = std::string(name) + ".layout";
  const std::optional<std::filesystem::path> file = bundle.pathForResource(layoutName, "json");
  // Without a file, loadLayoutNamed repeats the search and reports the not-found error itself.
  if (!file) return loadLayoutNamed(bundle, name, owner);
  std::ifstream in(*file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::optional<std::string> localized =
      localizeLayoutText(text, [&](const std::string& key, const std::string& title) {
        return bundle.localizedStringForKey(key, title, layoutName);
      });
  // Text that is not JSON goes to loadLayoutFile, whose error gives the line and column.
  if (!localized) return loadLayoutFile(*file, owner);
  LayoutReport report = loadLayoutText(*localized, owner);
  // loadLayoutText does not know the file, so its path is prepended to any error.
  if (!report.loaded) report.error = file->string() + ": " + report.error;
  return report;
}

}  // namespace ui
