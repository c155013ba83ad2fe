// What the host core records, with the real colour panel on the example
// PPD: both faces say these records in their own words.
#include <gtest/gtest.h>

#include <sstream>

#include "Record.h"
#include "Session.h"
#include "controls/Controls.h"

namespace host {
namespace {

class Records : public ::testing::Test {
 protected:
  void open(std::vector<std::string> jobOptions, std::optional<std::string> language = "en") {
    std::string error;
    session_ = Session::open({EXAMPLE_PPD, COLORPANEL_PLUGIN, std::move(jobOptions), language, true},
                             console_, &error);
    ASSERT_TRUE(session_) << error;
  }
  void TearDown() override {
    ui::Application::shared().setEventSource(nullptr);
    session_.reset();
  }
  static bool dispatch(ui::Event event) { return ui::Application::shared().dispatch(event); }

  std::ostringstream out_;
  Console console_{out_, out_, "test"};
  std::unique_ptr<Session> session_;
};

NamedChoice named(std::string option, std::string optionText, std::string choice,
                  std::string choiceText) {
  return {std::move(option), std::move(optionText), std::move(choice), std::move(choiceText)};
}

TEST_F(Records, AcceptedClickThenARefusalNamingTheConflictByItsTexts) {
  open({});
  EXPECT_TRUE(dispatch(ui::Event::click("tonerSavingButton")));
  std::vector<Record> records = session_->takeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, Record::Kind::accepted);
  EXPECT_EQ(records[0].subject, named("QXOutputMode", "Toner Saving", "True", "On"));
  EXPECT_EQ(records[0].from, "False");
  EXPECT_EQ(records[0].fromText, "Off");

  EXPECT_TRUE(dispatch(ui::Event::clickCell("colorModeMatrix", 2)));
  records = session_->takeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, Record::Kind::refused);
  EXPECT_EQ(records[0].subject, named("QXControl", "Color Mode", "Graph", "Graphic Pro"));
  EXPECT_EQ(records[0].conflict, named("QXOutputMode", "Toner Saving", "True", "On"));
  EXPECT_FALSE(records[0].inWindow);
  EXPECT_TRUE(session_->takeRecords().empty());
}

TEST_F(Records, AChangeElsewhereAdjustsWhatStandsInItsWay) {
  open({"QXOutputMode=True"});
  EXPECT_TRUE(session_->takeRecords().empty());
  EXPECT_TRUE(session_->changeElsewhere("QXControl", "Graph"));
  const std::vector<Record> records = session_->takeRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, Record::Kind::accepted);
  EXPECT_EQ(records[0].subject->choice, "Graph");
  EXPECT_EQ(records[1].kind, Record::Kind::adjusted);
  EXPECT_EQ(records[1].subject, named("QXOutputMode", "Toner Saving", "False", "Off"));
  EXPECT_EQ(records[1].from, "True");
  EXPECT_EQ(records[1].conflict, named("QXControl", "Color Mode", "Graph", "Graphic Pro"));
  // The panel was told and shows it.
  EXPECT_EQ(session_->settings().markedChoice("QXOutputMode"), "False");
}

TEST_F(Records, ConflictingStartUpOptionsAreResolvedTheLastGivenWinning) {
  open({"QXControl=Graph", "QXResolution=1200dpi QXOutputMode=True"});
  const std::vector<Record> records = session_->takeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, Record::Kind::adjusted);
  EXPECT_EQ(records[0].reason, "startupConflict");
  EXPECT_EQ(records[0].subject, named("QXControl", "Color Mode", "Auto", "Auto Color"));
  EXPECT_EQ(records[0].from, "Graph");
  EXPECT_EQ(records[0].conflict, named("QXOutputMode", "Toner Saving", "True", "On"));
  EXPECT_TRUE(session_->settings().conflicts().empty());
}

TEST_F(Records, TextsAreInTheDialogsLanguage) {
  open({"QXControl=Graph QXOutputMode=True"}, "ja");
  const std::vector<Record> records = session_->takeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].subject->optionText, "カラーモード");
  EXPECT_EQ(records[0].conflict->optionText, "トナー節約");
}

TEST_F(Records, InputInAWindowIsRecordedThereRefusalsAndClampsAlike) {
  open({"QXControl=Graph"});
  std::vector<Record> inside;
  ui::ScriptedEvents events;
  events.slide("colorMatchPrecisionSlider", 7)
      .click("tonerSavingButton")
      .run([&] { inside = session_->takeRecords(); })
      .click("graphicProDetailCancelButton");
  ui::Application::shared().setEventSource(&events);
  EXPECT_TRUE(dispatch(ui::Event::click("graphicProDetailButton")));
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0].kind, Record::Kind::refused);
  EXPECT_EQ(inside[0].reason, "input");
  EXPECT_TRUE(inside[0].inWindow);
  EXPECT_EQ(inside[1].kind, Record::Kind::adjusted);
  EXPECT_EQ(inside[1].control, "colorMatchPrecisionSlider");
  EXPECT_EQ(inside[1].value, 7);
  EXPECT_EQ(inside[1].limit, 2);
  EXPECT_TRUE(inside[1].inWindow);
}

}  // namespace
}  // namespace host
