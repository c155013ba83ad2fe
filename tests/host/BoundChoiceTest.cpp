// The colour panel's layout binds each window control to the option the
// window's OK commits from it: a host reading a control by its binding must
// get the very choice the panel then marks, or in-window refusals and slider
// stop names would speak of something else.
#include <gtest/gtest.h>

#include <sstream>

#include "host/BoundChoice.h"
#include "host/Session.h"
#include "controls/Controls.h"

namespace host {
namespace {

// Moves a control off the choice the window opened with.
std::optional<ui::Event> moveOff(const ui::Control& control) {
  switch (control.kind()) {
    case ui::Kind::checkBox:
      return ui::Event::click(control.name());
    case ui::Kind::popUpButton:
      return ui::Event::pickItem(control.name(),
                                 static_cast<const ui::PopUpButton&>(control).numberOfItems() - 1);
    case ui::Kind::matrix:
      return ui::Event::clickCell(control.name(),
                                  static_cast<const ui::Matrix&>(control).numberOfCells() - 1);
    case ui::Kind::slider:
      return ui::Event::slide(control.name(), static_cast<const ui::Slider&>(control).minValue());
    default:
      return std::nullopt;
  }
}

struct WindowCase {
  const char* colorMode;
  const char* openButton;
  const char* okButton;
  friend void PrintTo(const WindowCase& window, std::ostream* out) { *out << window.openButton; }
};

class BoundControls : public ::testing::TestWithParam<WindowCase> {};

TEST_P(BoundControls, StandForWhatTheWindowsOkMarks) {
  std::ostringstream out;
  Console console(out, out, "test");
  std::string error;
  auto session = Session::open(
      {EXAMPLE_PPD, COLORPANEL_PLUGIN, {std::string("QXControl=") + GetParam().colorMode}, "en", true},
      console, &error);
  ASSERT_TRUE(session) << error;
  const PrintSettings& settings = session->settings();
  std::vector<MarkedChoice> expected;
  ui::ScriptedEvents events;
  events.run([&] {
    ui::Application& app = ui::Application::shared();
    for (const ui::Control* control : boundControls(*app.modalWindow())) {
      // Input a hidden or disabled control refuses is fine: OK commits it as it stands.
      if (const std::optional<ui::Event> input = moveOff(*control)) app.dispatch(*input);
    }
    for (const ui::Control* control : boundControls(*app.modalWindow()))
      if (std::optional<MarkedChoice> choice = boundChoice(*control, settings))
        expected.push_back(std::move(*choice));
  });
  events.click(GetParam().okButton);
  ui::Application::shared().setEventSource(&events);
  ui::Application::shared().dispatch(ui::Event::click(GetParam().openButton));
  ui::Application::shared().setEventSource(nullptr);

  ASSERT_GE(expected.size(), 4u);
  for (const MarkedChoice& choice : expected)
    EXPECT_EQ(settings.markedChoice(choice.option), choice.choice) << choice.option;
  // The OK offered every row and refused none (input on hidden or disabled
  // controls was refused before, with no subject).
  for (const Record& record : session->takeRecords())
    if (record.subject) {
      EXPECT_NE(record.kind, Record::Kind::refused) << record.subject->option;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, BoundControls,
    ::testing::Values(
        WindowCase{"Office", "officeColorDetailButton", "officeColorDetailOkButton"},
        WindowCase{"Graph", "graphicProDetailButton", "graphicProDetailOkButton"},
        WindowCase{"Graph", "colorAdvancedButton", "advancedSettingOkButton"}),
    [](const auto& window) { return std::string(window.param.okButton); });

TEST(BoundSlider, StopsStandForTheBindingsValuesWithinTheRange) {
  std::string error;
  const auto settings = PrintSettings::open(EXAMPLE_PPD, &error);
  ASSERT_TRUE(settings) << error;
  ui::Slider slider;
  slider.setRange(-1, 3);
  EXPECT_TRUE(sliderStops(slider, *settings).empty());
  slider.setBinding({"QXColorMatch", {"Fast", "Normal", "Fine"}});
  const auto stops = sliderStops(slider, *settings);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0], (std::pair<int, MarkedChoice>{0, {"QXColorMatch", "Fast"}}));
  EXPECT_EQ(stops[2], (std::pair<int, MarkedChoice>{2, {"QXColorMatch", "Fine"}}));
  // Without values the stops are the option's choices in PPD order.
  slider.setBinding({"QXColorMatch", {}});
  EXPECT_EQ(sliderStops(slider, *settings).back(),
            (std::pair<int, MarkedChoice>{2, {"QXColorMatch", "Fine"}}));
}

}  // namespace
}  // namespace host
