#include <gtest/gtest.h>

#include <sstream>

#include "controls/Event.h"

namespace {

TEST(Event, TextFormRoundTripsAndRejectsEverythingElse) {
  for (const char* line : {"click okButton", "pick qualityPopUp 2", "cell modeMatrix 0", "slide level 1.5",
                           "slide level -2"}) {
    auto event = ui::parseEvent(line);
    ASSERT_TRUE(event) << line;
    EXPECT_EQ(ui::formatEvent(*event), line);
  }
  auto spaced = ui::parseEvent("  pick\tqualityPopUp   2 \r");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->type, ui::Event::Type::pickItem);
  EXPECT_EQ(spaced->target, "qualityPopUp");
  EXPECT_EQ(spaced->index, 2);
  for (const char* line : {"", "click", "click a b", "pick popup", "pick popup two", "pick popup 1.5",
                           "cell m 99999999999", "slide s nan", "slide s 1x", "press ok", "show"}) {
    EXPECT_FALSE(ui::parseEvent(line)) << line;
  }
}

TEST(LineEvents, ReadsEventsAndHandsOtherLinesToTheHost) {
  std::istringstream in("# a script\n\nclick ok\nshow\nbogus line\npick p 1\n");
  std::ostringstream diagnostics;
  std::vector<std::string> commands;
  ui::LineEvents events(in, diagnostics, [&](std::string_view line) {
    commands.emplace_back(line);
    return line == "show";
  }, "> ");
  std::vector<std::string> got;
  while (auto event = events.nextEvent()) got.push_back(ui::formatEvent(*event));
  EXPECT_EQ(got, (std::vector<std::string>{"click ok", "pick p 1"}));
  EXPECT_EQ(commands, (std::vector<std::string>{"show", "bogus line"}));
  EXPECT_NE(diagnostics.str().find("not an event: bogus line"), std::string::npos) << diagnostics.str();
  EXPECT_NE(diagnostics.str().find("> "), std::string::npos);
}

}  // namespace
