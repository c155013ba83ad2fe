// A tiny print-dialog panel used to prove the platform chain: bundle, entry
// point, factory, layout with outlets and actions, localized strings, the PPD
// from the host's callback, change negotiation and a modal window.
#include <cups/ppd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "bundle/Bundle.h"
#include "controls/Controls.h"
#include "printext/PrintDialogExtension.h"

namespace {

// PPD option keywords the panel reads and reports; rows_ pairs each one with its summary label.
constexpr const char* kMode = "QXTestMode";
constexpr const char* kSaver = "QXTestSaver";
constexpr const char* kQuality = "QXTestQuality";
constexpr const char* kLevel = "QXTestLevel";

// Returns nullopt when the PPD has no option with this keyword.
std::optional<std::string> defaultChoice(ppd_file_t* ppd, const char* keyword) {
  ppd_option_t* option = ppdFindOption(ppd, keyword);
  if (!option) return std::nullopt;
  return std::string(option->defchoice);
}

// Keeps one Row per option holding the chosen PPD choice name. Controls, the summary and the
// offers to the host are all driven from those rows, never from the controls directly.
class TestPanel : public printext::PDEPanel {
 public:
  // negotiation_ and ppd_ are read from callback_, which is declared first and so is set first.
  // setDefaults then fills every row from the PPD defaults.
  explicit TestPanel(std::shared_ptr<printext::PDEPluginCallback> callback)
      : callback_(std::move(callback)),
        negotiation_(printext::respondsToWillChangePPDOptionKeyValue(callback_.get())),
        bundle_(resources::Bundle::forClass(typeid(TestPanel))),
        ppd_(callback_->ppdFile()) {
    setDefaults();
  }

  // Loads the layout lazily, once. The Connections object binds named layout objects to members
  // and action names to handlers. OK and Cancel end the modal run with codes 0 and 1, which
  // requestShowLevelWindow tests. Returns null without a bundle.
  ui::View* panelView() override {
    if (!view_ && bundle_) {
      ui::Connections owner;
      owner.topLevel("panelView", view_)
          .topLevel("levelWindow", levelWindow_)
          .outlet("modeMatrix", modeMatrix_)
          .outlet("saverCheckBox", saverCheckBox_)
          .outlet("qualityPopUp", qualityPopUp_)
          .outlet("levelSlider", levelSlider_)
          .action("requestMode", [this](ui::Control* sender) { requestMode(sender); })
          .action("requestSaver", [this](ui::Control* sender) { requestSaver(sender); })
          .action("requestQuality", [this](ui::Control* sender) { requestQuality(sender); })
          .action("requestShowLevelWindow", [this](ui::Control*) { requestShowLevelWindow(); })
          .action("requestLevelOk", [](ui::Control*) { ui::Application::shared().stopModalWithCode(0); })
          .action("requestLevelCancel",
                  [](ui::Control*) { ui::Application::shared().stopModalWithCode(1); });
      ui::loadLayoutNamed(*bundle_, "TestPanel", owner);
    }
    return view_.get();
  }

  std::string panelName() override {
    // Cached on the first call, so a later language change does not reach this panel. Without a
    // bundle the name is empty.
    if (!name_) name_ = bundle_ ? bundle_->localizedStringForKey("PanelName", std::nullopt, std::nullopt) : "";
    return *name_;
  }
  std::string panelKind() override { return "com.example.print.pde.TestPanel"; }
  std::vector<std::string> supportedPPDOptionKeys() override { return {kMode, kSaver, kQuality, kLevel}; }
  bool shouldShowHelp() override { return true; }
  bool shouldHide() override { return true; }

  // The quality popup is filled only once. Item titles are the PPD choice texts and represented
  // objects are the choice names, so item i matches choice i. updateUI runs on every call.
  void willShow() override {
    if (!uiIsInited_ && qualityPopUp_) {
      if (ppd_option_t* option = ppdFindOption(ppd_, kQuality)) {
        qualityPopUp_->removeAllItems();
        for (int i = 0; i < option->num_choices; ++i) {
          qualityPopUp_->addItemWithTitle(option->choices[i].text);
          qualityPopUp_->itemAtIndex(i).setRepresentedObject(option->choices[i].choice);
        }
      }
      uiIsInited_ = true;
    }
    updateUI();
  }

  // Only records the choice in the matching row. Unknown keywords and offers without an option or
  // a choice are ignored.
  void PPDOptionKeyValueDidChange(const std::optional<std::string>& option,
                                  const std::optional<std::string>& choice) override {
    if (!option || !choice) return;
    for (auto& row : rows_) {
      if (*option == row.keyword) row.choice = choice;
    }
  }

  // Resets to the defaults first, so an option with no marked choice drops a change the panel was
  // only told of.
  bool restoreValuesAndReturnError(std::string*) override {
    setDefaults();
    for (auto& row : rows_) {
      if (ppd_choice_t* marked = ppdFindMarkedChoice(ppd_, row.keyword)) row.choice = marked->choice;
    }
    updateUI();
    return true;
  }
  bool saveValuesAndReturnError(std::string*) override { return true; }

  // Builds a new summary on each call. A row is skipped when its option or choice is not in the
  // PPD, when it has no choice, or when there is no bundle.
  std::optional<printext::SummaryInfo> summaryInfo() override {
    printext::SummaryInfo summary;
    for (const auto& row : rows_) {
      ppd_option_t* option = ppdFindOption(ppd_, row.keyword);
      ppd_choice_t* choice = option && row.choice ? ppdFindChoice(option, row.choice->c_str()) : nullptr;
      if (choice && bundle_)
        summary.set(bundle_->localizedStringForKey(row.label, std::nullopt, std::nullopt), choice->text);
    }
    return summary;
  }

 private:
  struct Row {
    const char* keyword;
    const char* label;
    std::optional<std::string> choice;
  };
  // Indices into rows_, in the order of its initializer.
  enum { mode, saver, quality, level };

  void setDefaults() {
    for (auto& row : rows_) row.choice = ppd_ ? defaultChoice(ppd_, row.keyword) : std::nullopt;
  }

  // Offers the choice to the host when it negotiates; stores it if accepted.
  void report(Row& row, const std::optional<std::string>& choice) {
    // Without negotiation the choice is stored directly. A refusal leaves the row as it was, and
    // the next updateUI puts the control back.
    if (!negotiation_ || negotiation_->willChangePPDOptionKeyValue(row.keyword, choice)) row.choice = choice;
  }

  // Nullopt when no item is selected.
  static std::optional<std::string> representedObject(const ui::PopUpButton& popUp) {
    const ui::MenuItem* item = popUp.selectedItem();
    return item ? item->representedObject : std::nullopt;
  }

  // Does nothing until willShow has prepared the controls. The matrix tag is the choice's index in
  // the PPD option: with choices Fast, Normal, Best and a row holding Normal, tag 1 is selected.
  void updateUI() {
    if (!uiIsInited_) return;
    if (ppd_option_t* option = ppdFindOption(ppd_, kMode)) {
      for (int i = 0; i < option->num_choices; ++i) {
        if (modeMatrix_ && rows_[mode].choice == option->choices[i].choice) modeMatrix_->selectCellWithTag(i);
      }
    }
    // The checkbox is on only when the saver choice is exactly "True".
    ui::ifPresent(saverCheckBox_, [&](ui::Button& box) { box.setState(rows_[saver].choice == "True"); });
    ui::ifPresent(qualityPopUp_, [&](ui::PopUpButton& popUp) {
      popUp.selectItemWithRepresentedObject(rows_[quality].choice.value_or(""));
    });
  }

  void requestMode(ui::Control* sender) {
    auto* matrix = static_cast<ui::Matrix*>(sender);
    ppd_option_t* option = ppdFindOption(ppd_, kMode);
    int tag = matrix->selectedTag();
    // An out-of-range tag reports nothing, but updateUI still resets the matrix to the stored
    // choice.
    if (option && tag >= 0 && tag < option->num_choices) report(rows_[mode], option->choices[tag].choice);
    updateUI();
  }

  void requestSaver(ui::Control* sender) {
    auto* box = static_cast<ui::Button*>(sender);
    report(rows_[saver], box->state() == ui::kStateOn ? "True" : "False");
    updateUI();
  }

  void requestQuality(ui::Control* sender) {
    report(rows_[quality], representedObject(*static_cast<ui::PopUpButton*>(sender)));
    updateUI();
  }

  void requestShowLevelWindow() {
    if (!levelWindow_) return;
    // Slider positions 0, 1 and 2 stand for these PPD choice names. The slider is set from the
    // stored level before the window runs.
    static constexpr std::array<const char*, 3> stops{"Low", "Mid", "High"};
    for (std::size_t i = 0; i < stops.size(); ++i) {
      if (levelSlider_ && rows_[level].choice == stops[i]) levelSlider_->setIntegerValue(static_cast<int>(i));
    }
    // Only OK (code 0) reports, and only for a position inside the stops; a value of 2 reports
    // "High".
    if (ui::Application::shared().runModalForWindow(*levelWindow_) == 0 && levelSlider_) {
      int stop = levelSlider_->integerValue();
      if (stop >= 0 && stop < static_cast<int>(stops.size()))
        report(rows_[level], stops[static_cast<std::size_t>(stop)]);
    }
    // The window is hidden after either button.
    levelWindow_->orderOut();
  }

  std::shared_ptr<printext::PDEPluginCallback> callback_;
  // Null when the host's callback does not negotiate; otherwise it points into the object that
  // callback_ keeps alive.
  printext::PPDChangeNegotiation* negotiation_;
  std::shared_ptr<resources::Bundle> bundle_;
  ppd_file_t* ppd_;
  std::array<Row, 4> rows_{{{kMode, "Mode", {}}, {kSaver, "Saver", {}}, {kQuality, "Quality", {}}, {kLevel, "Level", {}}}};
  // Set by the first willShow; until then updateUI does nothing.
  bool uiIsInited_ = false;
  std::optional<std::string> name_;
  // Top-level layout objects owned by the panel. The outlet pointers below refer into them and are
  // null until the layout is loaded.
  std::unique_ptr<ui::View> view_;
  std::unique_ptr<ui::Window> levelWindow_;
  ui::Matrix* modeMatrix_ = nullptr;
  ui::Button* saverCheckBox_ = nullptr;
  ui::PopUpButton* qualityPopUp_ = nullptr;
  ui::Slider* levelSlider_ = nullptr;
};

class TestPanelFactory : public printext::PDEPlugin {
 public:
  bool initWithBundle(resources::Bundle&) override { return true; }
  std::optional<printext::PanelList> PDEPanelsForType(
      std::string_view type, const std::shared_ptr<printext::PDEPluginCallback>& callback) override {
    printext::PanelList panels;
    // Only the printer-module type with a callback that has a PPD gets a panel; every other
    // request gets an engaged empty list.
    if (type == printext::kPrinterModuleTypeID && callback && callback->ppdFile())
      panels.push_back(std::make_unique<TestPanel>(callback));
    return panels;
  }
};

}  // namespace

// Exports the entry point through which the loader obtains this factory.
PRINTEXT_PLUGIN_ENTRY(TestPanelFactory)
