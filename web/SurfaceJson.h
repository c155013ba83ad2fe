#pragma once
// A surface of the panel (its main view or a window) as JSON for the page:
// every object in layout order with its kind, name, title and state, the
// children of views and boxes nested under them.
//
//   {"kind":"checkbox","name":"tonerSavingButton","title":"Toner Saving",
//    "state":0,"hidden":false,"enabled":true,"transparent":false}
//
// A control bound to a PPD option names it as "option". Pop-ups carry
// "items" (titles), "selected" (-1: none) and, standing for a matrix cell,
// "cellOf" ({matrix, tag}); matrices "rows", "columns", "cells" ({title,
// tag, enabled, transparent}) and "selected"; sliders "min", "max", "value",
// "ticks", "tickValuesOnly" and, when bound to an option, "stops" ({value,
// choice, text}: the choice each integer value stands for, with its PPD
// text); labels their text as "title" and what the layout says they are to
// the objects beside them: "for" (the control they caption), "scaleOf" (the
// slider whose scale they are a word of), "joins" ([from, to]: an arrow
// between two boxes) or "decorative" (true: nothing to draw). A window also
// carries its "title" and, as "ok", "cancel" and "defaults", the names of its
// buttons with those roles (what the page's Enter and Escape press), or null.
#include <nlohmann/json.hpp>

namespace ui {
class View;
}
namespace host {
class PrintSettings;
}

namespace web {

nlohmann::json surfaceJson(const ui::View& surface, const host::PrintSettings& settings);

}  // namespace web
