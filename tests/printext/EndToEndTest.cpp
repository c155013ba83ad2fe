// The whole chain with the test plug-in: the host loads the bundle through
// the real loader, gets a panel from the factory, shows it, and a user
// clicks through the main view and a modal window.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "bundle/Bundle.h"
#include "controls/Controls.h"

namespace {

// Fixture that opens the fixture PPD, loads the test plug-in bundle through the real loader and
// routes the shared application's events through a scripted queue; each test then creates its own
// panels from the host.
class EndToEnd : public ::testing::Test {
 protected:
  // PPD defaults are marked before any panel exists, so a panel's restore finds a marked choice
  // for every option. Clearing the preferred languages makes strings come from the development
  // region until a test sets a language.
  void SetUp() override {
    ppd_.reset(ppdOpenFile(FIXTURE_DIR "/testpanel.ppd"));
    ASSERT_TRUE(ppd_);
    ppdMarkDefaults(ppd_.get());
    std::string error = host_.load(TEST_PLUGIN_DIR);
    ASSERT_TRUE(error.empty()) << error;
    host_.plugin().bundle().setPreferredLanguages({});
    ui::Application::shared().setEventSource(&events_);
  }
  // The application object is shared by every test, so the event source is detached and the
  // recorded refusals are cleared; otherwise the next test's refusals list would not start empty.
  void TearDown() override {
    ui::Application::shared().setEventSource(nullptr);
    ui::Application::shared().clearRefusals();
  }

  // Finds a control by name in the current panel's view. It throws when the name is absent or the
  // control has another type, so a failing test names the control instead of dereferencing null.
  template <class T>
  T& control(std::string_view name) {
    auto* found = dynamic_cast<T*>(host_.panel().panelView()->find(name));
    if (!found) throw std::runtime_error("no control " + std::string(name));
    return *found;
  }
  // The label must match the localized label exactly; nullopt means the summary has no such entry.
  std::optional<std::string> summary(const char* label) { return host_.panel().summaryInfo()->find(label); }
  // False means the application refused the event, as it does for a click outside a running modal
  // window.
  bool click(ui::Event event) { return ui::Application::shared().dispatch(event); }
  // Returns an empty string when the host has marked no choice for the keyword.
  std::string marked(const char* keyword) {
    ppd_choice_t* choice = ppdFindMarkedChoice(ppd_.get(), keyword);
    return choice ? choice->choice : "";
  }

  testhost::Ppd ppd_;
  testhost::TestHost host_;
  ui::ScriptedEvents events_;
};

// The app-print-dialog type yields an engaged but empty list, not nullopt; only the printer-module
// type yields exactly one panel.
TEST_F(EndToEnd, TheFactoryGivesOnePanelForThePrinterModuleTypeOnly) {
  auto callback = std::make_shared<testhost::HostCallback>(ppd_.get());
  auto other = host_.plugin().factory().PDEPanelsForType(printext::kAppPrintDialogTypeID, callback);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->empty());
  ASSERT_EQ(host_.createPanels(callback), 1u);
  EXPECT_EQ(host_.panel().panelKind(), "com.example.print.pde.TestPanel");
  EXPECT_EQ(host_.panel().supportedPPDOptionKeys(),
            (std::vector<std::string>{"QXTestMode", "QXTestSaver", "QXTestQuality", "QXTestLevel"}));
}

TEST_F(EndToEnd, ThePanelFindsItsBundleAndItsLocalizedStrings) {
  ASSERT_EQ(host_.createPanels(std::make_shared<testhost::HostCallback>(ppd_.get())), 1u);
  // The panel's own class leads to the bundle the loader opened.
  EXPECT_EQ(host_.panel().panelName(), "Test Panel");  // development region
  // A fresh panel is needed because panelName caches its first answer, so the first panel would
  // keep returning "Test Panel" after the language changes.
  ASSERT_EQ(host_.createPanels(std::make_shared<testhost::HostCallback>(ppd_.get())), 1u);
  host_.plugin().bundle().setPreferredLanguages({"de_DE"});
  EXPECT_EQ(host_.panel().panelName(), "Testfeld");  // from a UTF-16 table
  host_.show();
  // Only the label is localized; the value is the PPD choice text, which the panel passes through
  // unchanged.
  EXPECT_EQ(summary("Druckqualit\xC3\xA4t"), "Standard Quality");
  EXPECT_EQ(summary("Toner Saver"), std::nullopt);  // the German table lacks it: the key shows
  EXPECT_EQ(summary("Saver"), "Off");
  // Falling back to a key still records no problem in the bundle.
  EXPECT_TRUE(host_.plugin().bundle().problems().empty());
}

TEST_F(EndToEnd, AUserDrivesTheMainViewAndTheModalWindow) {
  ASSERT_EQ(host_.createPanels(std::make_shared<testhost::HostCallback>(ppd_.get())), 1u);
  ui::View* view = host_.panel().panelView();
  ASSERT_TRUE(view);
  // panelView loads the layout only while no view exists yet, so a second call returns the same
  // pointer.
  EXPECT_EQ(host_.panel().panelView(), view);  // loaded once
  host_.show();

  // Prepared from the PPD's defaults.
  auto& mode = control<ui::Matrix>("modeMatrix");
  auto& saver = control<ui::Button>("saverCheckBox");
  auto& quality = control<ui::PopUpButton>("qualityPopUp");
  // The selected tag is the index of the PPD's default mode choice in the option's choice list.
  EXPECT_EQ(mode.selectedTag(), 1);
  EXPECT_EQ(saver.state(), ui::kStateOff);
  EXPECT_EQ(quality.itemTitles(),
            (std::vector<std::string>{"Draft Quality", "Standard Quality", "High Quality"}));
  // Index 1 is the item whose represented object is the PPD's default quality choice.
  EXPECT_EQ(quality.indexOfSelectedItem(), 1);

  // Cell 2 makes requestMode report the option's third choice. The plain callback does not
  // negotiate, so the panel stores it at once and the summary shows its text "Best".
  EXPECT_TRUE(click(ui::Event::clickCell("modeMatrix", 2)));
  EXPECT_TRUE(click(ui::Event::click("saverCheckBox")));
  EXPECT_TRUE(click(ui::Event::pickItem("qualityPopUp", 0)));
  EXPECT_EQ(summary("Print Mode"), "Best");
  EXPECT_EQ(summary("Toner Saver"), "On");
  EXPECT_EQ(summary("Print Quality"), "Draft Quality");

  // OK commits the slider (snapped to its nearest stop); Cancel commits nothing.
  ui::Window* window = nullptr;
  // The script is queued before the click that opens the window. Inside the modal run it slides to
  // 1.7, runs the checks, then clicks OK, which stops the run with code 0. The slider value 1.7
  // becomes stop 2, which is reported as "High".
  events_.slide("levelSlider", 1.7)
      .run([&] {
        window = ui::Application::shared().modalWindow();
        // An ASSERT inside the lambda returns only from the lambda, so a missing window skips the
        // checks after it there, not the rest of the test.
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->title(), "Level");
        EXPECT_FALSE(click(ui::Event::click("saverCheckBox")));  // the main view is blocked
      })
      .click("levelOk");
  EXPECT_TRUE(click(ui::Event::click("levelButton")));
  // Zero pending steps shows the modal run consumed the whole script, the OK click included.
  EXPECT_EQ(events_.pending(), 0u);
  EXPECT_EQ(summary("Level"), "High Level");
  ASSERT_TRUE(window);
  // requestShowLevelWindow orders the window out after the modal run ends, whichever button ended
  // it.
  EXPECT_FALSE(window->isVisible());

  // Cancel stops the run with code 1, so the slider's 0 is never reported and the level stays
  // "High Level".
  events_.slide("levelSlider", 0).click("levelCancel");
  EXPECT_TRUE(click(ui::Event::click("levelButton")));
  EXPECT_EQ(summary("Level"), "High Level");
  // Only the click made inside the modal run was refused, and the message names the window that
  // blocked it.
  EXPECT_EQ(ui::Application::shared().refusals(),
            (std::vector<std::string>{"click saverCheckBox: outside the modal window 'levelWindow'"}));
  // Both saveValuesAndReturnError and shouldHide return true for this panel.
  EXPECT_TRUE(host_.hide());
}

TEST_F(EndToEnd, ANegotiatingHostCanRefuseAndTheControlSpringsBack) {
  auto callback = std::make_shared<testhost::NegotiatingHostCallback>(ppd_.get());
  // The host refuses Fast for the mode option and accepts every other offer.
  callback->refused.insert({"QXTestMode", "Fast"});
  ASSERT_EQ(host_.createPanels(callback), 1u);
  host_.show();

  // Cell 0 offers Fast and the host refuses it, so report leaves the row at Normal and updateUI
  // selects tag 1 again.
  EXPECT_TRUE(click(ui::Event::clickCell("modeMatrix", 0)));
  EXPECT_EQ(control<ui::Matrix>("modeMatrix").selectedTag(), 1);
  EXPECT_EQ(summary("Print Mode"), "Normal");
  // A refused offer is not marked, so the PPD still holds its default.
  EXPECT_EQ(marked("QXTestMode"), "Normal");

  EXPECT_TRUE(click(ui::Event::click("saverCheckBox")));
  EXPECT_EQ(marked("QXTestSaver"), "True");  // accepted and marked by the host
  using Offers = std::vector<std::pair<std::string, std::string>>;
  // The refused offer is recorded too, in the order the offers were made.
  EXPECT_EQ(callback->offers, (Offers{{"QXTestMode", "Fast"}, {"QXTestSaver", "True"}}));

  // A change made elsewhere reaches the controls at the next willShow; a
  // restore reads what the host marked.
  host_.panel().PPDOptionKeyValueDidChange("QXTestQuality", "High");
  // An offer without an option name is ignored, so "Draft" changes nothing.
  host_.panel().PPDOptionKeyValueDidChange(std::nullopt, "Draft");
  host_.panel().willShow();
  EXPECT_EQ(control<ui::PopUpButton>("qualityPopUp").indexOfSelectedItem(), 2);
  // A restore resets every row to the PPD defaults, then applies the marked choices. The high
  // quality was only told to the panel and never marked, so quality returns to index 1. The saver
  // stays on because the host marked "True".
  EXPECT_TRUE(host_.panel().restoreValuesAndReturnError(nullptr));
  EXPECT_EQ(control<ui::PopUpButton>("qualityPopUp").indexOfSelectedItem(), 1);
  EXPECT_EQ(control<ui::Button>("saverCheckBox").state(), ui::kStateOn);
}

TEST_F(EndToEnd, ARunWhoseScriptEndsEarlyFailsLoudly) {
  ASSERT_EQ(host_.createPanels(std::make_shared<testhost::HostCallback>(ppd_.get())), 1u);
  host_.show();
  // The script slides but never clicks OK or Cancel, so nothing can end the modal run.
  events_.slide("levelSlider", 2);  // and no OK or Cancel
  EXPECT_THROW(click(ui::Event::click("levelButton")), ui::ContractViolation);
  // The failed run still leaves no modal level open.
  EXPECT_EQ(ui::Application::shared().modalDepth(), 0);
  // The default level is unchanged because nothing was reported.
  EXPECT_EQ(summary("Level"), "Low Level");
}

}  // namespace
