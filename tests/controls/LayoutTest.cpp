// Layout loading: objects from text, top-level objects to the owner, outlets
// and actions connected by name, and what cannot be connected reported.
#include <gtest/gtest.h>

#include <fstream>

#include "bundle/Bundle.h"
#include "controls/Controls.h"

namespace {

// Layout text for the first test: two top-level objects, a view whose four children include a 2 by
// 2 matrix, a hidden box holding a checkbox and a disabled label, a pop-up whose items repeat
// "Low", and a button with an id but no outlet, plus a separate window holding a slider and a
// second button.
const char* const kLayout = R"({
  "objects": [
    { "kind": "view", "outlet": "mainView", "children": [
        { "kind": "matrix", "outlet": "modeMatrix", "action": "requestMode", "rows": 2, "columns": 2,
          "cells": [ { "title": "A", "tag": 0 }, { "title": "B", "tag": 1 },
                     { "title": "C", "tag": 2, "enabled": false }, { "title": "D", "tag": 3, "transparent": true } ],
          "selected": 1 },
        { "kind": "box", "outlet": "group", "title": "Group", "hidden": true, "children": [
            { "kind": "checkbox", "outlet": "saver", "title": "Saver", "state": 1, "action": "requestSaver" },
            { "kind": "label", "outlet": "caption", "title": "Caption:", "enabled": false } ] },
        { "kind": "popup", "outlet": "quality", "items": [ "Low", "High", "Low" ], "tag": 4 },
        { "kind": "button", "id": "showDetails", "title": "Details...", "action": "requestDetails" } ] },
    { "kind": "window", "outlet": "detailWindow", "title": "Details", "children": [
        { "kind": "slider", "outlet": "precision", "min": 0, "max": 2, "ticks": 3, "tickValuesOnly": true,
          "value": 1 },
        { "kind": "button", "id": "detailOk", "title": "OK", "action": "requestOk", "transparent": true } ] }
  ]
})";

// Owns the two top-level objects through unique_ptr members; the inner outlets are plain pointers
// to objects inside those trees, so the test reads them only while mainView and detailWindow are
// held.
struct Owner {
  std::unique_ptr<ui::View> mainView;
  std::unique_ptr<ui::Window> detailWindow;
  ui::Matrix* modeMatrix = nullptr;
  ui::Box* group = nullptr;
  ui::Button* saver = nullptr;
  ui::TextField* caption = nullptr;
  ui::PopUpButton* quality = nullptr;
  ui::Slider* precision = nullptr;
  // Each fired action appends "actionName:senderName", so the vector records both which actions
  // ran and in what order.
  std::vector<std::string> calls;
  // Stays false unless the awake callback ran and found every outlet it checks already filled,
  // which shows that awake comes after connecting.
  bool outletsSetWhenAwake = false;

  // Every entry binds a name to a member of this object and the lambdas capture this, so the Owner
  // must stay alive and in place until the load that uses the returned table has finished.
  ui::Connections table() {
    ui::Connections owner;
    owner.topLevel("mainView", mainView)
        .topLevel("detailWindow", detailWindow)
        .outlet("modeMatrix", modeMatrix)
        .outlet("group", group)
        .outlet("saver", saver)
        .outlet("caption", caption)
        .outlet("quality", quality)
        .outlet("precision", precision);
    // The action name is captured by value for each lambda. The parentheses make ":" +
    // sender->name() a std::string first, since const char* + const char* does not compile;
    // clicking the matrix yields "requestMode:modeMatrix".
    for (const char* action : {"requestMode", "requestSaver", "requestDetails", "requestOk"})
      owner.action(action, [this, action](ui::Control* sender) { calls.push_back(action + (":" + sender->name())); });
    // Only four outlets are checked, covering both top-level kinds and inner controls from both
    // trees.
    owner.awake([this] { outletsSetWhenAwake = modeMatrix && precision && mainView && detailWindow; });
    return owner;
  }
};

// Loads kLayout into the Owner and checks the built tree, each control's loaded properties, and
// that actions fire through input dispatch.
TEST(Layout, BuildsTheObjectsAndConnectsEveryOutletAndAction) {
  Owner owner;
  auto table = owner.table();
  auto report = ui::loadLayoutText(kLayout, table);
  // The first unconnected entry is streamed only when one exists, so a failure message never
  // indexes an empty vector.
  ASSERT_TRUE(report.complete()) << report.error << (report.unconnected.empty() ? "" : report.unconnected[0]);
  EXPECT_TRUE(owner.outletsSetWhenAwake);

  ASSERT_TRUE(owner.mainView && owner.detailWindow);
  EXPECT_EQ(owner.detailWindow->title(), "Details");
  // The window is built and handed over but not shown by loading alone.
  EXPECT_FALSE(owner.detailWindow->isVisible());
  std::vector<std::string> order;
  // Subviews come back in the order of the "children" array in the text.
  for (const auto& child : owner.mainView->subviews()) order.emplace_back(ui::kindName(child->kind()));
  EXPECT_EQ(order, (std::vector<std::string>{"matrix", "box", "popup", "button"}));

  ASSERT_TRUE(owner.modeMatrix);
  EXPECT_EQ(owner.modeMatrix->numberOfRows(), 2);
  // "selected" is the cell index 1, cell "B", whose tag is also 1.
  EXPECT_EQ(owner.modeMatrix->selectedTag(), 1);
  // Index 2 is cell "C" with "enabled": false; index 3 is cell "D" with "transparent": true.
  EXPECT_FALSE(owner.modeMatrix->cellAtIndex(2).isEnabled());
  EXPECT_TRUE(owner.modeMatrix->cellAtIndex(3).isTransparent());
  EXPECT_EQ(owner.modeMatrix->superview(), owner.mainView.get());

  ASSERT_TRUE(owner.group && owner.saver && owner.caption);
  EXPECT_TRUE(owner.group->isHidden());
  EXPECT_FALSE(owner.saver->isHidden());
  // The checkbox keeps its own hidden flag clear but counts as hidden through the box, which
  // carries "hidden": true.
  EXPECT_TRUE(owner.saver->isHiddenOrHasHiddenAncestor());
  // The layout's "state": 1 is expected to read back as kStateOn, and the "checkbox" kind as a
  // Button of type checkBox.
  EXPECT_EQ(owner.saver->state(), ui::kStateOn);
  EXPECT_EQ(owner.saver->buttonType(), ui::Button::Type::checkBox);
  EXPECT_EQ(owner.caption->stringValue(), "Caption:");
  EXPECT_FALSE(owner.caption->isEnabled());

  ASSERT_TRUE(owner.quality);
  // Of the two "Low" items only one remains, and it stands after "High", so the earlier duplicate
  // is the one removed.
  EXPECT_EQ(owner.quality->itemTitles(), (std::vector<std::string>{"High", "Low"}));  // the platform's rule
  EXPECT_EQ(owner.quality->tag(), 4);
  ASSERT_TRUE(owner.precision);
  // The value 1 lies inside min 0 and max 2 with three ticks, so it sits on a tick mark.
  EXPECT_EQ(owner.precision->integerValue(), 1);
  EXPECT_TRUE(owner.precision->allowsTickMarkValuesOnly());

  // Actions fire through the real input path, with the control as sender.
  ui::Application app;
  // Events are routed from the main view, so controls in the separate detail window are not
  // reachable by these clicks.
  app.setMainView(owner.mainView.get());
  // dispatch returns whether a control took the event; cell 0 is "A", and the sender is the matrix
  // itself.
  EXPECT_TRUE(app.dispatch(ui::Event::clickCell("modeMatrix", 0)));
  // The button has no outlet and is reached only by its "id", which also serves as its sender
  // name.
  EXPECT_TRUE(app.dispatch(ui::Event::click("showDetails")));
  // A control inside a hidden ancestor takes no click, so requestSaver never appears in calls.
  EXPECT_FALSE(app.dispatch(ui::Event::click("saver")));  // inside the hidden box
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"requestMode:modeMatrix", "requestDetails:showDetails"}));
  // The action name from the layout stays on the control after connecting.
  EXPECT_EQ(owner.modeMatrix->actionName(), "requestMode");
}

// For each kind word, loads a single top-level object of that kind and checks the kind it reports
// and whether it is a Control.
TEST(Layout, EachKindWordMakesAnObjectThatNamesItsKindByThatWord) {
  for (const char* word : {"view", "window", "box", "label", "button", "checkbox", "popup", "matrix", "slider"}) {
    SCOPED_TRACE(word);
    std::unique_ptr<ui::View> object;
    ui::Connections table;
    table.topLevel("object", object);
    // Only a matrix gets an extra key, an empty "cells" array; the other kinds load from "kind"
    // and "outlet" alone.
    const std::string cells = std::string(word) == "matrix" ? R"(, "cells": [])" : "";
    // For "slider" the text becomes {"objects": [{"kind": "slider", "outlet": "object"}]}.
    auto report = ui::loadLayoutText(
        R"({"objects": [{"kind": ")" + std::string(word) + R"(", "outlet": "object")" + cells + "}]}", table);
    ASSERT_TRUE(report.complete()) << report.error;
    EXPECT_EQ(ui::kindName(object->kind()), word);
    // A window is stored through unique_ptr<ui::View>, so the same table takes every kind.
    const bool control = dynamic_cast<ui::Control*>(object.get()) != nullptr;
    // Every word except view, window and box is expected to build a Control; the substring search
    // works because no control word occurs inside "view window box".
    EXPECT_EQ(control, std::string_view("view window box").find(word) == std::string_view::npos);
  }
}

// Connects a layout and an owner whose names only partly match, and checks that each mismatch is
// reported and leaves its outlet or action untouched.
TEST(Layout, NamesOnlyOneSideKnowsConnectNothingAndAreReported) {
  struct Small {
    std::unique_ptr<ui::View> view;
    std::unique_ptr<ui::Window> absentWindow;
    ui::Button* known = nullptr;
    ui::PopUpButton* wrongType = nullptr;
    ui::Slider* absent = nullptr;
  } owner;
  ui::Connections table;
  int fired = 0;
  // The owner declares names the layout lacks (absentWindow, absent, absentAction) and one outlet
  // of a type the layout does not build (wrongType).
  table.topLevel("view", owner.view)
      .topLevel("absentWindow", owner.absentWindow)
      .outlet("known", owner.known)
      .outlet("wrongType", owner.wrongType)
      .outlet("absent", owner.absent)
      .action("known", [&](ui::Control*) { ++fired; })
      .action("absentAction", [&](ui::Control*) { ++fired; });
  // The stray window also claims the outlet "known", and the last window has no outlet at all.
  auto report = ui::loadLayoutText(R"({"objects": [
      { "kind": "view", "outlet": "view", "children": [
          { "kind": "button", "outlet": "known", "action": "known" },
          { "kind": "checkbox", "outlet": "wrongType" },
          { "kind": "button", "outlet": "unknownOutlet", "action": "unknownAction" } ] },
      { "kind": "window", "outlet": "strayWindow", "children": [ { "kind": "button", "id": "stray", "outlet": "known" } ] },
      { "kind": "window", "children": [] } ]})",
                                   table);
  // loaded only says the text was valid and the objects were built; complete additionally requires
  // that nothing is left unconnected.
  ASSERT_TRUE(report.loaded) << report.error;
  EXPECT_FALSE(report.complete());
  // Layout-side problems come first in document order, then names the owner declares but the
  // layout never supplies.
  EXPECT_EQ(report.unconnected,
            (std::vector<std::string>{
                "outlet wrongType: the owner's outlet is not a checkbox",
                "outlet unknownOutlet: the owner declares no such outlet",
                "action unknownAction: the owner declares no such action",
                "top-level strayWindow: the owner takes no such object, dropped",
                "top-level window without an outlet: nobody owns it, dropped",
                "top-level absentWindow: not in the layout",
                "outlet absent: not in the layout, stays null",
                "action absentAction: no control in the layout sends it",
            }));
  // A checkbox is not a PopUpButton, so this outlet stays null rather than taking a mismatched
  // object.
  EXPECT_EQ(owner.wrongType, nullptr);
  EXPECT_EQ(owner.absent, nullptr);
  // The dropped window's button did not take the outlet: it points into the view.
  ASSERT_TRUE(owner.known && owner.view);
  // Both buttons claim "known"; the one inside the dropped window is not the one connected.
  EXPECT_EQ(owner.known->superview(), owner.view.get());
  ui::Application app;
  app.setMainView(owner.view.get());
  EXPECT_TRUE(app.dispatch(ui::Event::click("known")));
  // A control whose outlet and action matched nothing is still built and still takes clicks, so
  // fired counts only the "known" button.
  EXPECT_TRUE(app.dispatch(ui::Event::click("unknownOutlet")));  // takes the click, has no action
  EXPECT_EQ(fired, 1);
}

// Checks that requireComplete throws only while incomplete layouts are set to raise, and never for
// a layout that failed to load.
TEST(Layout, AnIncompleteLayoutRaisesWhenAskedAndIsToleratedOtherwise) {
  std::unique_ptr<ui::View> view;
  ui::Button* okButton = nullptr;
  ui::Connections table;
  table.topLevel("view", view).outlet("okButton", okButton);
  // The outlet is misspelt in the layout.
  const auto misspelt = ui::loadLayoutText(
      R"({"objects": [{ "kind": "view", "outlet": "view", "children": [{ "kind": "button", "outlet": "okButon" }] }]})",
      table);
  ASSERT_TRUE(misspelt.loaded) << misspelt.error;
  // "{}" has no "objects" array, so this report has loaded false.
  const auto notLoaded = ui::loadLayoutText("{}", table);

  // The raise setting is process-wide; the calls below depend on the order in which it is
  // switched.
  ui::setIncompleteLayoutsRaise(false);
  EXPECT_NO_THROW(ui::requireComplete(misspelt, "Panel"));
  // Tolerating the gap leaves the outlet null; nothing is connected by a near match.
  EXPECT_EQ(okButton, nullptr);
  ui::setIncompleteLayoutsRaise(true);
  try {
    ui::requireComplete(misspelt, "Panel");
    ADD_FAILURE() << "an incomplete layout passed";
  } catch (const ui::ContractViolation& e) {
    // The message names the layout, then lists each unconnected entry on its own line indented by
    // two spaces, in report order.
    EXPECT_STREQ(e.what(),
                 "layout Panel leaves names unconnected:\n"
                 "  outlet okButon: the owner declares no such outlet\n"
                 "  outlet okButton: not in the layout, stays null");
  }
  // A layout that did not load says why in its own error.
  EXPECT_NO_THROW(ui::requireComplete(notLoaded, "Panel"));
}

// A top-level object whose kind differs from what the owner's slot holds is dropped whole, taking
// the objects inside it with it.
TEST(Layout, ATopLevelObjectOfTheWrongKindIsDropped) {
  std::unique_ptr<ui::Window> window;
  ui::Button* inside = nullptr;
  ui::Connections table;
  table.topLevel("panel", window).outlet("inside", inside);
  auto report = ui::loadLayoutText(
      R"({"objects": [{ "kind": "view", "outlet": "panel", "children": [{ "kind": "button", "outlet": "inside" }] }]})",
      table);
  EXPECT_EQ(report.unconnected,
            (std::vector<std::string>{"top-level panel: the owner expects another kind than view, dropped"}));
  EXPECT_FALSE(window);
  // The button lived in the dropped view, so its outlet is left null too.
  EXPECT_EQ(inside, nullptr);
}

// Each case is text that must fail to load, with an error message containing the expected
// fragment.
TEST(Layout, InvalidLayoutsCreateNothingAndSayWhere) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // The expected errors are substrings; where shown, a path such as objects[0].children[0] locates
  // the failing object, followed by its name in parentheses, empty when it has none.
  const std::vector<Case> cases{
      {"JSON syntax", "{ \"objects\": [\n  { \"kind\": \"view\" \n] }", "line 3"},
      {"no objects array", R"({"items": []})", "\"objects\""},
      {"unknown kind", R"({"objects": [{"kind": "tree"}]})", "objects[0]: unknown kind \"tree\""},
      {"missing kind", R"({"objects": [{"outlet": "x"}]})", "objects[0]: \"kind\" missing"},
      {"key misspelt", R"({"objects": [{"kind": "view", "outlet": "v", "childern": []}]})",
       "objects[0] (v): unknown key \"childern\""},
      {"key of another kind", R"({"objects": [{"kind": "window", "children": [{"kind": "label", "items": []}]}]})",
       "objects[0].children[0] (): unknown key \"items\""},
      {"wrong type", R"({"objects": [{"kind": "view", "children": [{"kind": "button", "title": 3}]}]})",
       "\"title\" has the wrong type"},
      {"tag out of int range", R"({"objects": [{"kind": "button", "tag": 9999999999}]})", "\"tag\" has the wrong type"},
      {"unknown role", R"({"objects": [{"kind": "button", "role": "close"}]})",
       "\"role\" must be ok, cancel or defaults, not \"close\""},
      {"role of a check box", R"({"objects": [{"kind": "checkbox", "role": "ok"}]})", "unknown key \"role\""},
      {"name used twice",
       R"({"objects": [{"kind": "view", "children": [{"kind": "button", "id": "b"}, {"kind": "label", "outlet": "b"}]}]})",
       "name used twice"},
      {"matrix size", R"({"objects": [{"kind": "matrix", "rows": 2, "cells": [{"tag": 0}]}]})", "rows x columns"},
      {"matrix selection", R"({"objects": [{"kind": "matrix", "cells": [{"tag": 0}], "selected": 1}]})",
       "\"selected\" is not a cell index"},
      {"cell key", R"({"objects": [{"kind": "matrix", "cells": [{"tga": 0}]}]})", "cells[0]: unknown key \"tga\""},
      {"pop-up items", R"({"objects": [{"kind": "popup", "items": [1]}]})", "array of titles"},
      {"pop-up selection", R"({"objects": [{"kind": "popup", "items": ["a"], "selected": 1}]})", "not an item index"},
      {"slider range", R"({"objects": [{"kind": "slider", "min": 2, "max": 0}]})", "min <= max"},
      // What a label or pop-up says about the objects beside it names one of them.
      {"caption of nothing",
       R"({"objects": [{"kind": "view", "children": [{"kind": "label", "for": "quality"}]}]})",
       "children[0] (): \"for\" names quality, which is no control beside it"},
      {"caption of a box",
       R"({"objects": [{"kind": "view", "children": [{"kind": "label", "for": "b"}, {"kind": "box", "id": "b"}]}]})",
       "\"for\" names b, which is no control"},
      {"caption of a control in another box",
       R"({"objects": [{"kind": "view", "children": [{"kind": "label", "for": "p"},
           {"kind": "box", "children": [{"kind": "popup", "id": "p"}]}]}]})",
       "\"for\" names p, which is no control beside it"},
      {"scale of a pop-up",
       R"({"objects": [{"kind": "view", "children": [{"kind": "popup", "id": "p"},
           {"kind": "label", "id": "fast", "scaleOf": "p"}]}]})",
       "children[1] (fast): \"scaleOf\" names p, which is no slider beside it"},
      {"arrow to a box elsewhere",
       R"({"objects": [{"kind": "window", "children": [{"kind": "box", "id": "in"}, {"kind": "label", "joins": ["in", "out"]}]},
                       {"kind": "window", "children": [{"kind": "box", "id": "out"}]}]})",
       "\"joins\" names out, which is no box beside it"},
      {"arrow with one end", R"({"objects": [{"kind": "label", "joins": ["in"]}]})", "\"joins\" must name two boxes"},
      {"caption and picture", R"({"objects": [{"kind": "label", "for": "p", "decorative": true}]})",
       "a label is one of"},
      {"cell of no matrix",
       R"({"objects": [{"kind": "view", "children": [{"kind": "popup", "id": "p", "cellOf": {"matrix": "m", "tag": 0}}]}]})",
       "\"cellOf\" names m, which is no matrix beside it"},
      {"cell the matrix lacks",
       R"({"objects": [{"kind": "view", "children": [{"kind": "matrix", "id": "m", "cells": [{"tag": 0}]},
           {"kind": "popup", "id": "p", "cellOf": {"matrix": "m", "tag": 1}}]}]})",
       "\"cellOf\": m has no cell tagged 1"},
      {"cell without its tag", R"({"objects": [{"kind": "popup", "cellOf": {"matrix": "m"}}]})",
       "\"cellOf\" must be"},
      {"cell of a check box", R"({"objects": [{"kind": "checkbox", "cellOf": {"matrix": "m", "tag": 0}}]})",
       "unknown key \"cellOf\""},
  };
  // The same owner table is reused in form for every case, with one top-level slot and an awake
  // hook.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ui::View> view;
    ui::Connections table;
    table.topLevel("v", view);
    bool awake = false;
    table.awake([&] { awake = true; });
    auto report = ui::loadLayoutText(c.text, table);
    EXPECT_FALSE(report.loaded);
    EXPECT_NE(report.error.find(c.error), std::string::npos) << report.error;
    // A failed load hands out no object and never calls awake, even when the error lies deep
    // inside the tree.
    EXPECT_FALSE(view);
    EXPECT_FALSE(awake);
  }
}

// What a face that arranges the controls itself draws by: kept on the objects.
TEST(Layout, KeepsWhatLabelsAndPopUpsAreToTheObjectsBesideThem) {
  // Annotations relating one object to its siblings: a label "for" the matrix, a pop-up that
  // belongs to a matrix cell, a decorative arrow, a label that "joins" two boxes, and a slider
  // scale label.
  const char* const layout = R"({"objects": [{"kind": "window", "outlet": "w", "children": [
      { "kind": "label", "title": "Task:", "for": "task" },
      { "kind": "matrix", "outlet": "task", "cells": [{ "title": "Input", "tag": 3 }] },
      { "kind": "box", "outlet": "in", "children": [
          { "kind": "popup", "outlet": "profile", "cellOf": { "matrix": "inputs", "tag": 1 } },
          { "kind": "matrix", "id": "inputs", "cells": [{ "tag": 0 }, { "tag": 1 }] },
          { "kind": "label", "outlet": "down", "title": "\u2193", "decorative": true } ] },
      { "kind": "label", "outlet": "arrow", "title": "\u2192", "joins": ["in", "out"] },
      { "kind": "box", "outlet": "out", "children": [
          { "kind": "slider", "outlet": "precision" },
          { "kind": "label", "title": "Fast", "scaleOf": "precision" } ] } ] }]})";
  std::unique_ptr<ui::Window> window;
  ui::Connections table;
  table.topLevel("w", window);
  const auto report = ui::loadLayoutText(layout, table);
  ASSERT_TRUE(report.loaded) << report.error;
  // A reference dynamic_cast throws std::bad_cast if the named object is not a TextField, so a
  // wrong kind fails the test loudly.
  const auto label = [&](std::string_view name) -> const ui::TextField& {
    return dynamic_cast<const ui::TextField&>(*window->find(name));
  };
  const auto& children = window->subviews();
  // The first child is the "Task:" label, whose "for" names the matrix beside it.
  EXPECT_EQ(static_cast<const ui::TextField&>(*children[0]).labelFor(), "task");
  EXPECT_EQ(dynamic_cast<const ui::PopUpButton&>(*window->find("profile")).cellOf(),
            (ui::CellOf{"inputs", 1}));
  EXPECT_TRUE(label("down").isDecorative());
  EXPECT_EQ(label("arrow").joins(), (ui::Joins{"in", "out"}));
  // The second child of the "out" box is the "Fast" label, whose "scaleOf" names the slider beside
  // it.
  EXPECT_EQ(static_cast<const ui::TextField&>(*window->find("out")->subviews()[1]).scaleOf(), "precision");
  // A label that states nothing is a text of its own.
  EXPECT_EQ(label("arrow").labelFor(), "");
  EXPECT_FALSE(label("arrow").isDecorative());
  EXPECT_FALSE(label("down").joins());
}

// Writes a minimal bundle to a temporary folder and loads a layout from it by its name without the
// extension.
TEST(Layout, IsFoundInTheBundleByName) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent runs from sharing a folder.
  auto folder = fs::temp_directory_path() / ("layout-test-" + std::to_string(::getpid()) + ".plugin");
  fs::create_directories(folder / "Resources" / "en.lproj");
  std::ofstream(folder / "Info.json") << R"({"developmentRegion": "en"})";
  // The file sits in the "en" localisation folder, matching the developmentRegion in Info.json.
  std::ofstream(folder / "Resources" / "en.lproj" / "Panel.layout.json")
      << R"({"objects": [{"kind": "view", "outlet": "v"}]})";
  std::string error;
  auto bundle = resources::Bundle::open(folder, &error);
  ASSERT_TRUE(bundle) << error;
  std::unique_ptr<ui::View> view;
  ui::Connections table;
  table.topLevel("v", view);
  // The name "Panel" resolves to Panel.layout.json.
  EXPECT_TRUE(ui::loadLayoutNamed(*bundle, "Panel", table).complete());
  EXPECT_TRUE(view);
  auto missing = ui::loadLayoutNamed(*bundle, "Absent", table);
  EXPECT_FALSE(missing.loaded);
  // A missing layout is reported as not loaded, with the file name it looked for in the error.
  EXPECT_NE(missing.error.find("no layout Absent.layout.json"), std::string::npos) << missing.error;
  // The folder is removed only when the test runs this far; an earlier ASSERT failure leaves it
  // behind.
  fs::remove_all(folder);
}

}  // namespace
