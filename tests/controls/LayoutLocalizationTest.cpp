// A layout's titles in the bundle's language, from the per-language table
// beside the one layout, loaded from a real bundle folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bundle/Bundle.h"
#include "controls/Controls.h"
#include "controls/LayoutLocalization.h"

namespace {

namespace fs = std::filesystem;

// The label with no outlet can only be keyed by its text. detailsButton has both an id and an
// outlet, and the window's OK button has neither a key nor an outlet.
const char* const kLayout = R"({
  "objects": [
    { "kind": "view", "outlet": "mainView", "children": [
        { "kind": "label", "title": "Mode:" },
        { "kind": "matrix", "outlet": "modeMatrix", "rows": 2, "columns": 1,
          "cells": [ { "title": "Auto", "tag": 0 }, { "title": "Office", "tag": 1 } ] },
        { "kind": "box", "outlet": "group", "title": "Group", "children": [
            { "kind": "checkbox", "outlet": "saver", "title": "Saver" },
            { "kind": "label", "outlet": "arrow", "title": "->" },
            { "kind": "label", "outlet": "blank", "title": "" } ] },
        { "kind": "button", "id": "showDetails", "outlet": "detailsButton", "title": "Details..." } ] },
    { "kind": "window", "outlet": "detailWindow", "title": "Details", "children": [
        { "kind": "button", "id": "detailOk", "title": "OK" } ] }
  ]
})";

// Keys by name, by cell, by id before outlet, and by text for the nameless label;
// "->" and the empty title have no entry.
const char* const kJapanese = R"(
"Mode:" = "モード：";
"modeMatrix.cells.1.title" = "オフィス";
"group.title" = "グループ";
"saver.title" = "節約";
"showDetails.title" = "詳細...";
"detailsButton.title" = "outlet is not the key";
"detailWindow.title" = "詳細";
"blank.title" = "never shown";
)";

// The members carry the layout's outlet names; loading fills them through the table below.
// Top-level objects come back as owned pointers, and the others are pointers into those trees.
struct Owner {
  std::unique_ptr<ui::View> mainView;
  std::unique_ptr<ui::Window> detailWindow;
  ui::Matrix* modeMatrix = nullptr;
  ui::Box* group = nullptr;
  ui::Button* saver = nullptr;
  ui::TextField* arrow = nullptr;
  ui::TextField* blank = nullptr;
  ui::Button* detailsButton = nullptr;

  // Registers each member under its layout name, top-level objects apart from plain outlets, so
  // the loader can set them.
  ui::Connections table() {
    ui::Connections owner;
    owner.topLevel("mainView", mainView)
        .topLevel("detailWindow", detailWindow)
        .outlet("modeMatrix", modeMatrix)
        .outlet("group", group)
        .outlet("saver", saver)
        .outlet("arrow", arrow)
        .outlet("blank", blank)
        .outlet("detailsButton", detailsButton);
    return owner;
  }
  // Relies on the layout's order: the nameless "Mode:" label is the main view's first child.
  std::string label() const {
    return static_cast<const ui::TextField&>(*mainView->subviews().front()).stringValue();
  }
  // Likewise the OK button is the detail window's first and only child.
  std::string okTitle() const {
    return static_cast<const ui::Button&>(*detailWindow->subviews().front()).title();
  }
};

class LayoutLocalization : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running at the same time apart.
    // en.lproj exists but gets no table, and the development region is en.
    folder = fs::temp_directory_path() / ("layout-l10n-" + std::to_string(::getpid()) + ".plugin");
    fs::create_directories(folder / "Resources" / "ja.lproj");
    fs::create_directories(folder / "Resources" / "en.lproj");
    std::ofstream(folder / "Info.json") << R"({"developmentRegion": "en"})";
    std::ofstream(folder / "Resources" / "Panel.layout.json") << kLayout;
    std::ofstream(folder / "Resources" / "ja.lproj" / "Panel.layout.strings") << kJapanese;
    std::string error;
    bundle = resources::Bundle::open(folder, &error);
    ASSERT_TRUE(bundle) << error;
  }
  // Removes the whole bundle folder, strings tables included.
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  std::shared_ptr<resources::Bundle> bundle;
};

TEST_F(LayoutLocalization, TitlesComeFromTheTableOfTheBundlesLanguage) {
  // "ja_JP" has to resolve to the ja.lproj table for the Japanese titles below to appear.
  bundle->setPreferredLanguages({"ja_JP"});
  Owner owner;
  ui::Connections table = owner.table();
  const ui::LayoutReport report = ui::loadLocalizedLayoutNamed(*bundle, "Panel", table);
  ASSERT_TRUE(report.complete()) << report.error;
  EXPECT_EQ(owner.label(), "モード：");
  // Cell 0 has no entry, so its layout title stays.
  EXPECT_EQ(owner.modeMatrix->cellAtIndex(0).title(), "Auto");
  EXPECT_EQ(owner.modeMatrix->cellAtIndex(1).title(), "オフィス");
  EXPECT_EQ(owner.group->title(), "グループ");
  EXPECT_EQ(owner.saver->title(), "節約");
  // "->" has no entry, and the empty title keeps "" even though "blank.title" has one. The
  // button's title comes from its id key, not from "detailsButton.title".
  EXPECT_EQ(owner.arrow->stringValue(), "->");
  EXPECT_EQ(owner.blank->stringValue(), "");
  EXPECT_EQ(owner.detailsButton->title(), "詳細...");
  EXPECT_EQ(owner.detailWindow->title(), "詳細");
  EXPECT_EQ(owner.okTitle(), "OK");
}

TEST_F(LayoutLocalization, ALanguageWithoutATableKeepsTheLayoutsTitles) {
  // en has a folder without a table and de has no folder at all; both keep the layout's own
  // titles.
  for (const char* language : {"en", "de"}) {
    bundle->setPreferredLanguages({language});
    Owner owner;
    ui::Connections table = owner.table();
    ASSERT_TRUE(ui::loadLocalizedLayoutNamed(*bundle, "Panel", table).complete()) << language;
    EXPECT_EQ(owner.label(), "Mode:") << language;
    EXPECT_EQ(owner.modeMatrix->cellAtIndex(1).title(), "Office") << language;
    EXPECT_EQ(owner.detailWindow->title(), "Details") << language;
  }
}

TEST_F(LayoutLocalization, AFaultyLayoutIsReportedWithItsFile) {
  bundle->setPreferredLanguages({"ja"});
  const fs::path file = folder / "Resources" / "Panel.layout.json";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"objects": [ {"kind": "view", "outlet": "mainView",)", "not valid JSON"},
      {R"({"objects": [ {"kind": "label", "title": "Mode:", "colour": "red"} ]})", "colour"},
  };
  // Each text replaces the layout file. The report must not be loaded, its error must start with
  // the file's path and ": " and mention the cause, and no main view may be handed over. Finally,
  // removing the file gives its own "no layout" error.
  for (const auto& [text, error] : cases) {
    std::ofstream(file, std::ios::trunc) << text;
    Owner owner;
    ui::Connections table = owner.table();
    const ui::LayoutReport report = ui::loadLocalizedLayoutNamed(*bundle, "Panel", table);
    EXPECT_FALSE(report.loaded) << text;
    EXPECT_TRUE(report.error.starts_with(file.string() + ": ")) << report.error;
    EXPECT_NE(report.error.find(error), std::string::npos) << report.error;
    EXPECT_FALSE(owner.mainView);
  }
  fs::remove(file);
  Owner owner;
  ui::Connections table = owner.table();
  const ui::LayoutReport missing = ui::loadLocalizedLayoutNamed(*bundle, "Panel", table);
  EXPECT_NE(missing.error.find("no layout Panel.layout.json"), std::string::npos) << missing.error;
}

}  // namespace
