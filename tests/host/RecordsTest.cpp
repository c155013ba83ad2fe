// What the host core records, with the real colour panel on the example
// PPD: both faces say these records in their own words.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "host/Record.h"
#include "host/Session.h"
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
  // Window input as a face gives it: tried with refusedInWindow first and dispatched
  // only when not refused; whether it was refused goes to refused_, the refusals it
  // recorded to refusals_.
  std::function<void()> tryInWindow(std::function<ui::Event()> input, bool mustBeTaken = false) {
    return [this, input, mustBeTaken] {
      const ui::Event event = input();
      refused_.push_back(session_->refusedInWindow(event));
      if (!refused_.back()) {
        const bool taken = dispatch(event);
        if (mustBeTaken) {
          EXPECT_TRUE(taken);
        }
      }
      for (Record& record : session_->takeRecords())
        if (record.kind == Record::Kind::refused) refusals_.push_back(std::move(record));
    };
  }

  std::ostringstream out_;
  Console console_{out_, out_, "test"};
  std::unique_ptr<Session> session_;
  std::vector<bool> refused_;
  std::vector<Record> refusals_;
};

// Picks a Rendering Intent in the open Graphic Pro window.
ui::Event pickIntent(const char* choice) {
  const auto* popUp = static_cast<const ui::PopUpButton*>(
      ui::Application::shared().modalWindow()->find("renderingIntentPopupButton"));
  return ui::Event::pickItem("renderingIntentPopupButton", popUp->indexOfItemWithRepresentedObject(choice));
}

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
  EXPECT_EQ(records[0].reason, Reason::startupConflict);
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
  EXPECT_EQ(inside[0].reason, Reason::input);
  EXPECT_TRUE(inside[0].inWindow);
  EXPECT_EQ(inside[1].kind, Record::Kind::adjusted);
  EXPECT_EQ(inside[1].control, "colorMatchPrecisionSlider");
  EXPECT_EQ(inside[1].value, 7);
  EXPECT_EQ(inside[1].limit, 2);
  EXPECT_TRUE(inside[1].inWindow);
}

// A face tries window input with refusedInWindow before it dispatches it.
// The window's OK offers Color Matching Task before Rendering Intent, so
// Create Profile is refused while the stored Saturation stands, whatever the
// window shows; once OK has taken Perceptual, Create Profile is taken.
TEST_F(Records, AWindowChoiceThatItsOkWouldRefuseIsRefusedAtOnce) {
  open({"QXControl=Graph QXOutProfile=Photo QXColorRenderDict=Saturation"});
  const auto task = [](int cell) {
    return [cell] { return ui::Event::clickCell("colorMatchingTaskMatrix", cell); };
  };
  const auto intent = [](const char* choice) { return [choice] { return pickIntent(choice); }; };
  ui::ScriptedEvents events;
  events.run(tryInWindow(intent("Perceptual"), true))
      .run(tryInWindow(task(2), true))
      .click("graphicProDetailOkButton")
      .run(tryInWindow(task(2), true))
      .click("graphicProDetailCancelButton");
  ui::Application::shared().setEventSource(&events);
  EXPECT_TRUE(dispatch(ui::Event::click("graphicProDetailButton")));
  EXPECT_EQ(session_->settings().markedChoice("QXColorRenderDict"), "Perceptual");
  EXPECT_EQ(session_->settings().markedChoice("QXColorICMS"), "ICCPro");
  EXPECT_TRUE(dispatch(ui::Event::click("graphicProDetailButton")));

  EXPECT_EQ(refused_, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(refusals_.size(), 1u);
  EXPECT_EQ(refusals_[0].kind, Record::Kind::refused);
  EXPECT_TRUE(refusals_[0].inWindow);
  EXPECT_EQ(refusals_[0].subject,
            named("QXColorICMS", "Color Matching Task", "CreatPro", "Create Profile"));
  EXPECT_EQ(refusals_[0].conflict,
            named("QXColorRenderDict", "Rendering Intent", "Saturation", "Saturation"));
}

// Both orders of a pair the window's OK cannot take together. Picked
// first, Create Profile makes the panel itself leave Saturation out of
// reach; picked second, it is refused_ at once, as it would make OK drop the
// Saturation the window shows (Color Matching Task is offered first). What
// the window showed is what OK takes. A dialog that does not negotiate
// refuses nothing, in the window or at OK.
TEST_F(Records, APairOkCannotTakeIsRefusedInTheWindowInEitherOrder) {
  struct Case {
    const char* name;
    bool negotiate;
    bool taskFirst;
    std::vector<bool> triedRefused;
    std::size_t refusals;
    const char* task;
    const char* intent;
  };
  for (const Case& c : {Case{"intent, then task", true, false, {false, true}, 1, "ICC Profile Matching", "Saturation"},
                        Case{"task, then intent", true, true, {false, false}, 1, "Create Profile", "Perceptual"},
                        Case{"not negotiating", false, false, {false, false}, 0, "Create Profile", ""}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    session_ = Session::open({EXAMPLE_PPD, COLORPANEL_PLUGIN, {"QXControl=Graph QXOutProfile=Photo"},
                              "en", c.negotiate},
                             console_, &error);
    ASSERT_TRUE(session_) << error;
    refused_.clear();
    refusals_.clear();
    const auto task = [] { return ui::Event::clickCell("colorMatchingTaskMatrix", 2); };
    const auto saturation = [] { return pickIntent("Saturation"); };
    ui::ScriptedEvents events;
    if (c.taskFirst)
      events.run(tryInWindow(task)).run(tryInWindow(saturation));
    else
      events.run(tryInWindow(saturation)).run(tryInWindow(task));
    events.click("graphicProDetailOkButton");
    ui::Application::shared().setEventSource(&events);
    EXPECT_TRUE(dispatch(ui::Event::click("graphicProDetailButton")));
    ui::Application::shared().setEventSource(nullptr);

    EXPECT_EQ(refused_, c.triedRefused);
    ASSERT_EQ(refusals_.size(), c.refusals);
    if (c.refusals) {
      EXPECT_TRUE(refusals_[0].inWindow);
    }
    if (c.refusals && !c.taskFirst) {
      EXPECT_EQ(refusals_[0].subject,
                named("QXColorICMS", "Color Matching Task", "CreatPro", "Create Profile"));
      EXPECT_EQ(refusals_[0].conflict,
                named("QXColorRenderDict", "Rendering Intent", "Saturation", "Saturation"));
    }
    // Nothing more is refused at OK.
    for (const Record& record : session_->takeRecords()) EXPECT_EQ(record.kind, Record::Kind::accepted);
    std::map<std::string, std::string> summary;
    const std::optional<printext::SummaryInfo> info = session_->summaryEntries();
    for (const auto& [label, value] : info->entries()) summary[label] = value;
    EXPECT_EQ(summary["Color Matching Task"], c.task);
    if (c.negotiate) {
      EXPECT_EQ(session_->settings().markedChoice("QXColorRenderDict"), c.intent);
    }
  }
}

}  // namespace
}  // namespace host
