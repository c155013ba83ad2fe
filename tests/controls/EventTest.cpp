/*
 * Checks formatEvent for each event kind: the verb, the target's name, then any index or value,
 * and an empty string for a run callback.
 */
#include <gtest/gtest.h>

#include "controls/Event.h"

namespace {

TEST(Event, TextFormNamesTheInputAndItsTarget) {
  const std::pair<ui::Event, const char*> cases[] = {
      {ui::Event::click("okButton"), "click okButton"},
      {ui::Event::pickItem("qualityPopUp", 2), "pick qualityPopUp 2"},
      {ui::Event::clickCell("modeMatrix", 0), "cell modeMatrix 0"},
      {ui::Event::slide("level", 1.5), "slide level 1.5"},
      {ui::Event::slide("level", -2), "slide level -2"},
      {ui::Event::run([] {}), ""},
  };
  // 1.5 keeps its fraction, while -2 prints without a decimal part.
  for (const auto& [event, text] : cases) EXPECT_EQ(ui::formatEvent(event), text);
}

}  // namespace
