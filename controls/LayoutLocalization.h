#pragma once
// A layout in the user's language, the way a localized nib is: one layout
// for every language, its titles given per language by a strings table
// "<name>.layout.strings" that the bundle finds by its resource order (so
// Resources/ja.lproj/ZUBPSColor.layout.strings for Japanese).
//
// Keys name the object whose title they give: "<name>.title" for an object
// with a name (its "id", else its "outlet"), "<name>.cells.<n>.title" for
// cell n (from 0) of such a matrix; an object without a name has nothing
// stable but its text, so its title is its own key ("Color Mode:"). A title
// the table lacks, and an empty one, stays as the layout has it. Pop-up
// items are not titles: a panel fills them from the PPD.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Layout.h"

namespace ui {

// Loads "<name>.layout.json" as loadLayoutNamed does, with its titles in the
// bundle's preferred language.
LayoutReport loadLocalizedLayoutNamed(const resources::Bundle& bundle, std::string_view name,
                                      Connections& owner);

using TitleTranslation = std::function<std::string(const std::string& key, const std::string& title)>;

// The layout text with every non-empty title replaced by translate(key,
// title). Absent when the text is not JSON (loading it says why).
std::optional<std::string> localizeLayoutText(std::string_view json, const TitleTranslation& translate);

}  // namespace ui
