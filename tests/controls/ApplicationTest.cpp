// Modal runs and user input through Application::dispatch.
#include <gtest/gtest.h>

#include "controls/Controls.h"

namespace {

// Names the child, then hands it to parent.add and returns the reference that add gives back; the
// fixtures keep that reference as a pointer into the parent's tree. T must be
// default-constructible unless a child is passed in.
template <class T>
T& addNamed(ui::View& parent, std::string name, std::unique_ptr<T> child = std::make_unique<T>()) {
  child->setName(std::move(name));
  return parent.add(std::move(child));
}

// A window with OK (stop 0) and Cancel (stop 1) and a few controls; the
// scripted source is installed on a fresh application object.
class ModalFixture : public ::testing::Test {
 protected:
  // The actions capture this and reach app_ only when a click runs them. The event source is
  // installed last, so every test starts with an empty script on a fresh application.
  void SetUp() override {
    window_.setName("dialog");
    ok_ = &addNamed<ui::Button>(window_, "ok");
    ok_->setAction("ok", [this](ui::Control*) { app_.stopModalWithCode(0); });
    cancel_ = &addNamed<ui::Button>(window_, "cancel");
    cancel_->setAction("cancel", [this](ui::Control*) { app_.stopModalWithCode(1); });
    app_.setEventSource(&events_);
  }

  // Declared first, app_ is destroyed after the window and the event source it was handed.
  ui::Application app_;
  // Tests queue clicks and callbacks on it with chained calls; runModalForWindow takes them in
  // order.
  ui::ScriptedEvents events_;
  ui::Window window_;
  ui::Button* ok_ = nullptr;
  ui::Button* cancel_ = nullptr;
};

TEST_F(ModalFixture, ARunShowsTheWindowAndReturnsTheStopCodeUnchanged) {
  // Each code gets its own button named after it, and the predefined stop code is included to show
  // that even that value passes through unchanged.
  for (int code : {0, 1, 42, -5, ui::kModalResponseStop}) {
    auto& stop = addNamed<ui::Button>(window_, "stop" + std::to_string(code));
    stop.setAction("stop", [this, code](ui::Control*) { app_.stopModalWithCode(code); });
    // The callback runs inside the modal run, before the queued click ends it, so it sees the
    // window while the run is active.
    events_.run([&] {
      EXPECT_TRUE(window_.isVisible());
      EXPECT_TRUE(window_.isKeyWindow());
      EXPECT_EQ(app_.modalWindow(), &window_);
    });
    events_.click(stop.name());
    EXPECT_EQ(app_.runModalForWindow(window_), code);
    EXPECT_EQ(app_.modalDepth(), 0);
    // Ending the run does not hide the window; that is left to the caller.
    EXPECT_TRUE(window_.isVisible());  // the caller orders the window out
    window_.orderOut();
    EXPECT_FALSE(window_.isVisible());
  }
}

// Each run takes one queued click: the first ends through stopModal with -1000, the second through
// abortModal with -1001.
TEST_F(ModalFixture, StopAndAbortGiveThePredefinedCodes) {
  ok_->setAction("stop", [this](ui::Control*) { app_.stopModal(); });
  cancel_->setAction("abort", [this](ui::Control*) { app_.abortModal(); });
  events_.click("ok");
  EXPECT_EQ(app_.runModalForWindow(window_), -1000);
  events_.click("cancel");
  EXPECT_EQ(app_.runModalForWindow(window_), -1001);
}

// Stopping only marks the run to end, so the rest of the action still runs. The run then returns
// without taking the queued cancel click, which stays pending.
TEST_F(ModalFixture, TheStoppingActionFinishesAndLaterEventsStayQueued) {
  bool finished = false;
  ok_->setAction("ok", [&](ui::Control*) {
    app_.stopModalWithCode(0);
    finished = true;
  });
  events_.click("ok").click("cancel");
  EXPECT_EQ(app_.runModalForWindow(window_), 0);
  EXPECT_TRUE(finished);
  EXPECT_EQ(events_.pending(), 1u);
}

// Trace: "open" starts an inner run for inner, so depth is 2; "ok" and "nothing" are refused; the
// callback checks depth; "innerOk" ends the inner run with 7; back in the outer run, "cancel" ends
// it with 1.
TEST_F(ModalFixture, RunsNestAndTheInnerOneEndsFirst) {
  ui::Window inner;
  inner.setName("inner");
  auto& innerOk = addNamed<ui::Button>(inner, "innerOk");
  innerOk.setAction("ok", [this](ui::Control*) { app_.stopModalWithCode(7); });
  int innerCode = 0;
  auto& open = addNamed<ui::Button>(window_, "open");
  open.setAction("open", [&](ui::Control*) { innerCode = app_.runModalForWindow(inner); });

  // While the inner run is active, the outer window's controls take no input.
  events_.click("open").click("ok").click("nothing").run([&] { EXPECT_EQ(app_.modalDepth(), 2); }).click("innerOk").click("cancel");
  EXPECT_EQ(app_.runModalForWindow(window_), 1);
  EXPECT_EQ(innerCode, 7);
  // Refusals are kept in the order they happen and name the window that was modal at that moment.
  EXPECT_EQ(app_.refusals(), (std::vector<std::string>{"click ok: outside the modal window 'inner'",
                                                       "click nothing: no such control in the modal window 'inner'"}));
}

// The first run takes the only click. The second finds the script empty and throws instead of
// waiting, and the depth still returns to 0 afterwards. With no source at all it behaves the same
// way.
TEST_F(ModalFixture, ARunWhoseSourceRunsDryFailsInsteadOfHanging) {
  events_.click("ok");  // ends the first run; the second finds nothing
  EXPECT_EQ(app_.runModalForWindow(window_), 0);
  EXPECT_THROW(app_.runModalForWindow(window_), ui::ContractViolation);
  EXPECT_EQ(app_.modalDepth(), 0);
  app_.setEventSource(nullptr);
  EXPECT_THROW(app_.runModalForWindow(window_), ui::ContractViolation);
  EXPECT_EQ(app_.modalDepth(), 0);
}

// Stopping when no run is active throws rather than being ignored.
TEST_F(ModalFixture, StoppingWithoutARunIsLoud) {
  EXPECT_THROW(app_.stopModalWithCode(0), ui::ContractViolation);
  EXPECT_THROW(app_.stopModal(), ui::ContractViolation);
}

// The main view of a dialog with one control of each kind.
class InputFixture : public ::testing::Test {
 protected:
  // The check box sits inside the box so that hiding an ancestor can be tested. The matrix cells
  // carry tags 10, 11 and 12, and the slider has ticks at 0, 1 and 2. Every control shares one
  // action that records its sender, so senders_ lists the actions in the order they were sent.
  void SetUp() override {
    box_ = &addNamed<ui::Box>(view_, "box");
    check_ = &addNamed<ui::Button>(*box_, "check", std::make_unique<ui::Button>(ui::Button::Type::checkBox));
    popUp_ = &addNamed<ui::PopUpButton>(view_, "popup");
    for (const char* title : {"A", "B", "C"}) popUp_->addItemWithTitle(title);
    matrix_ = &addNamed<ui::Matrix>(view_, "matrix");
    matrix_->setCells(1, 3);
    for (int i = 0; i < 3; ++i) matrix_->cellAtIndex(i).setTag(10 + i);
    slider_ = &addNamed<ui::Slider>(view_, "slider");
    slider_->setRange(0, 2);
    slider_->setNumberOfTickMarks(3);
    label_ = &addNamed<ui::TextField>(view_, "label");
    for (ui::Control* control : std::initializer_list<ui::Control*>{check_, popUp_, matrix_, slider_, label_})
      control->setAction("record", [this](ui::Control* sender) { senders_.push_back(sender); });
    // Outside a modal run, dispatch looks up controls in this view.
    app_.setMainView(&view_);
  }

  ui::Application app_;
  ui::View view_;
  ui::Box* box_ = nullptr;
  ui::Button* check_ = nullptr;
  ui::PopUpButton* popUp_ = nullptr;
  ui::Matrix* matrix_ = nullptr;
  ui::Slider* slider_ = nullptr;
  ui::TextField* label_ = nullptr;
  std::vector<ui::Control*> senders_;
};

TEST_F(InputFixture, UserInputChangesTheControlThenSendsItsAction) {
  EXPECT_TRUE(app_.dispatch(ui::Event::click("check")));
  EXPECT_EQ(check_->state(), ui::kStateOn);
  EXPECT_TRUE(app_.dispatch(ui::Event::click("check")));
  EXPECT_EQ(check_->state(), ui::kStateOff);
  EXPECT_TRUE(app_.dispatch(ui::Event::pickItem("popup", 2)));
  EXPECT_EQ(popUp_->indexOfSelectedItem(), 2);
  EXPECT_TRUE(app_.dispatch(ui::Event::clickCell("matrix", 1)));
  EXPECT_EQ(matrix_->selectedTag(), 11);
  EXPECT_TRUE(app_.dispatch(ui::Event::slide("slider", 1.4)));
  EXPECT_EQ(slider_->doubleValue(), 1.4);  // no snapping unless asked
  slider_->setAllowsTickMarkValuesOnly(true);
  EXPECT_TRUE(app_.dispatch(ui::Event::slide("slider", 1.6)));
  EXPECT_EQ(slider_->doubleValue(), 2);
  EXPECT_EQ(senders_, (std::vector<ui::Control*>{check_, check_, popUp_, matrix_, slider_, slider_}));
  EXPECT_TRUE(app_.refusals().empty());
  EXPECT_TRUE(app_.adjustments().empty());
}

// 5 becomes 2 and -0.5 becomes 0, and each clamp is noted once. A value of 2 is already in range,
// so it notes nothing, yet every one of the three slides still sends the action.
TEST_F(InputFixture, ASliderTakesAValueBeyondItsRangeClampedAndSaysSo) {
  app_.clearAdjustments();
  EXPECT_TRUE(app_.dispatch(ui::Event::slide("slider", 5)));
  EXPECT_EQ(slider_->doubleValue(), 2);
  EXPECT_TRUE(app_.dispatch(ui::Event::slide("slider", -0.5)));
  EXPECT_EQ(slider_->doubleValue(), 0);
  EXPECT_TRUE(app_.dispatch(ui::Event::slide("slider", 2)));
  std::vector<std::string> said;
  for (const ui::Application::Adjustment& adjustment : app_.adjustments())
    said.push_back(adjustment.text());
  EXPECT_EQ(said, (std::vector<std::string>{"slide slider 5: clamped to 2, the slider's maximum",
                                            "slide slider -0.5: clamped to 0, the slider's minimum"}));
  EXPECT_EQ(senders_, (std::vector<ui::Control*>{slider_, slider_, slider_}));
}

// Setters called from code change the value but never reach the recording action.
TEST_F(InputFixture, ChangesFromCodeSendNoAction) {
  check_->setState(1);
  popUp_->selectItemAtIndex(1);
  matrix_->selectCellWithTag(12);
  slider_->setIntegerValue(1);
  EXPECT_TRUE(senders_.empty());
}

// Each case sets one obstacle and expects dispatch to return false with exactly one refusal. The
// refusal text is the event's text, then ": ", then the reason. Out-of-range indexes (3 for a
// three-item menu, -1 for a cell) are refused like hidden or disabled targets.
TEST_F(InputFixture, DisabledOrHiddenControlsTakeNoInput) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    ui::Event event;
    const char* refusal;
  };
  const std::vector<Case> cases{
      {"disabled check box", [&] { check_->setEnabled(false); }, ui::Event::click("check"), "click check: disabled"},
      {"hidden pop-up", [&] { popUp_->setHidden(true); }, ui::Event::pickItem("popup", 1), "pick popup 1: hidden"},
      {"check box in a hidden box", [&] { box_->setHidden(true); }, ui::Event::click("check"), "click check: inside the hidden box 'box'"},
      {"disabled matrix cell", [&] { matrix_->cellAtIndex(2).setEnabled(false); }, ui::Event::clickCell("matrix", 2),
       "cell matrix 2: cell disabled"},
      {"item beyond the menu", [] {}, ui::Event::pickItem("popup", 3), "pick popup 3: no such item"},
      {"cell beyond the matrix", [] {}, ui::Event::clickCell("matrix", -1), "cell matrix -1: no such cell"},
      {"label", [] {}, ui::Event::click("label"), "click label: only buttons and check boxes take clicks"},
      {"box", [] {}, ui::Event::click("box"), "click box: not a control"},
      {"unknown name", [] {}, ui::Event::click("nothing"), "click nothing: no such control in the main view"},
      {"no name", [] {}, ui::Event::click(""), "click : no such control in the main view"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_.clearRefusals();
    c.setUp();
    int before = check_->state();
    EXPECT_FALSE(app_.dispatch(c.event));
    ASSERT_EQ(app_.refusals().size(), 1u);
    EXPECT_EQ(app_.refusals()[0], c.refusal);
    EXPECT_EQ(check_->state(), before);
    // Every switch that any case flips is reset, so each case starts from the same state whatever
    // the order.
    check_->setEnabled(true);
    popUp_->setHidden(false);
    box_->setHidden(false);
    matrix_->cellAtIndex(2).setEnabled(true);
  }
  // No refused input reached an action, and none changed the pop-up's fill-time selection of 0 or
  // selected a matrix cell.
  EXPECT_TRUE(senders_.empty());
  EXPECT_EQ(popUp_->indexOfSelectedItem(), 0);
  EXPECT_EQ(matrix_->selectedCell(), nullptr);
}

// Transparency only changes the look; unlike hiding, it does not stop input.
TEST_F(InputFixture, ATransparentButtonStillTakesClicks) {
  auto& button = addNamed<ui::Button>(view_, "hiddenLook");
  int clicks = 0;
  button.setAction("count", [&](ui::Control*) { ++clicks; });
  button.setTransparent(true);
  EXPECT_TRUE(app_.dispatch(ui::Event::click("hiddenLook")));
  EXPECT_EQ(clicks, 1);
}

// During the run the main view's check box is refused and stays off, giving one refusal. After the
// run the main view takes input again, and the window's "done" is no longer found.
TEST_F(InputFixture, OnlyTheModalWindowTakesInputDuringARun) {
  ui::Window window;
  auto& done = addNamed<ui::Button>(window, "done");
  done.setAction("done", [this](ui::Control*) { app_.stopModalWithCode(0); });
  ui::ScriptedEvents events;
  events.click("check").click("done");
  app_.setEventSource(&events);
  EXPECT_EQ(app_.runModalForWindow(window), 0);
  EXPECT_EQ(check_->state(), ui::kStateOff);
  ASSERT_EQ(app_.refusals().size(), 1u);
  EXPECT_TRUE(app_.dispatch(ui::Event::click("check")));  // after the run the main view takes input again
  EXPECT_FALSE(app_.dispatch(ui::Event::click("done")));
}

// With neither a main view nor a run, input is refused with its own reason. shared() returns the
// same object on every call, separate from the local app used here.
TEST(Application, WithoutAMainViewNothingTakesInputOutsideARun) {
  ui::Application app;
  EXPECT_FALSE(app.dispatch(ui::Event::click("any")));
  EXPECT_EQ(app.refusals().at(0), "click any: no view takes input");
  EXPECT_EQ(&ui::Application::shared(), &ui::Application::shared());
}

}  // namespace
