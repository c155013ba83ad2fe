#pragma once
// One print dialog with the colour panel in it, run the way the printing
// system runs a panel: the print settings are opened and marked, the plug-in
// is loaded and its factory asked for panels of the printer-module type,
// then panelKind, panelName, supportedPPDOptionKeys, panelView,
// restoreValuesAndReturnError and willShow; user events; summaryInfo when
// the summary is asked for; saveValuesAndReturnError and shouldHide when the
// user leaves the panel; destruction last, before the PPD is closed.
//
// "Elsewhere" in this dialog is its other panes: `changeElsewhere` stands for
// the user leaving the colour pane, changing an option in another pane (or
// picking a preset), and coming back. The option is marked and its conflicts
// resolved; every option the panel declared whose marked choice moved is
// reported to the panel with PPDOptionKeyValueDidChange, and the panel is
// shown again (willShow), which refreshes its controls.
//
// What happens is kept as records (Record.h) until a face takes them:
// changes accepted, refused or adjusted by the print settings, the
// application's refused and clamped input, and the conflicts among the
// start-up job options, which the dialog resolves before the panel shows
// (the option given last wins; Reason::startupConflict).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Console.h"
#include "PrintSettings.h"
#include "Record.h"
#include "printext/PluginLoader.h"
#include "printext/SummaryInfo.h"

namespace ui {
class View;
struct Event;
}

namespace host {

struct SessionSetup {
  std::filesystem::path ppd;
  // What messages call the printer ("queue Office"); empty: "PPD <ppd>".
  std::filesystem::path plugin;
  std::vector<std::string> jobOptions;
  std::optional<std::string> language;
  bool negotiate = true;
  std::string printer = {};
};

class Session {
 public:
  // Runs the dialog up to the panel's willShow and makes the panel's view
  // the application's main view. Null on failure, with the reason in *error
  // (a PPD libcups cannot open, a bundle that cannot be loaded, a PPD the
  // panel declines and which of its required options is missing). Warnings
  // about the PPD and the job options go to the console.
  static std::unique_ptr<Session> open(const SessionSetup& setup, Console& console,
                                       std::string* error);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& panelName() const { return panelName_; }
  const std::string& panelKind() const { return panelKind_; }
  const std::string& printerName() const { return printerName_; }
  // The options the panel declared, in its order.
  const std::vector<std::string>& declaredOptions() const { return declared_; }

  // What the user sees now: the window of the running modal run, else the
  // panel's view.
  ui::View* surface() const;
  // Its heading for show: "Color", "Office Color Details (window)".
  std::string surfaceHeading() const;
  // Its name in a sentence: "the Color panel", "the Office Color Details window".
  std::string surfaceName() const;

  // The panel's summary, then the other changed options under
  // "Other options".
  std::string summary();
  bool showsHelp();
  // The PPD's option keywords.
  std::vector<std::string> ppdOptions() const { return settings_->optionKeywords(); }
  // An option's choice keywords.
  std::vector<std::string> ppdChoices(std::string_view option) const {
    return settings_->choiceKeywords(option);
  }
  // The marked choices of the declared options the PPD has.
  std::vector<MarkedChoice> declaredChoices() const;
  // What a job or a save must carry: the declared choices, then every other
  // option changed from the PPD's default (PrintSettings::changedChoices).
  std::vector<MarkedChoice> jobChoices() const;
  // Those other options by their PPD texts, for the summary: ("Print
  // Quality", "1200 dpi").
  std::vector<std::pair<std::string, std::string>> otherChangedTexts() const;

  // Why option=choice names nothing the PPD has; empty when it has both.
  std::string unknownChoice(std::string_view option, std::string_view choice) const {
    return settings_->whyUnknown(option, choice);
  }

  // A change made in another pane of the dialog (see above); false when
  // refused.
  bool changeElsewhere(std::string_view option, std::string_view choice);

  // Input on a control of an open detail window, tried before it reaches
  // the control: true, with a refused record, when the window's OK would
  // refuse the choice it makes. The panel offers a window's choices only at
  // OK, one row after the other in the order it declares its options, each
  // against the marked choices and the rows taken before it; the trial
  // offers them the same way, with the window's controls as they stand, so
  // the user learns of the refusal at the moment of the choice. A choice
  // that would make OK refuse a row it takes now (an earlier row the choice
  // rules out) is refused as well. A dialog that does not negotiate
  // refuses nothing.
  bool refusedInWindow(const ui::Event& input);

  // What happened since the last call, in order, the application's refused
  // and clamped input last; they are cleared.
  std::vector<Record> takeRecords();

  // The user leaves the panel: saveValuesAndReturnError, then shouldHide.
  void leave();

  // The panel's summary entries as it gives them (summaryInfo), for a host
  // that lays them out itself.
  std::optional<printext::SummaryInfo> summaryEntries();
  // The print settings the dialog marks, for a host that shows the PPD's
  // other options.
  const PrintSettings& settings() const { return *settings_; }

 private:
  Session() = default;
  // False (with a failed record) when the panel keeps the user.
  bool leavePanel();
  // Kept, marked as in a window when a modal window is open.
  void record(Record record);
  void resolveStartupConflicts(const std::vector<std::string>& jobOptions);
  // Matched ignoring case, as libcups matches keywords.
  bool isDeclared(std::string_view option) const;

  std::unique_ptr<PrintSettings> settings_;
  std::unique_ptr<printext::LoadedPlugin> plugin_;
  std::shared_ptr<printext::PDEPluginCallback> callback_;
  printext::PanelList panels_;
  std::string panelName_;
  std::string panelKind_;
  std::string printerName_;
  std::vector<std::string> declared_;
  std::vector<Record> records_;
  bool negotiate_ = true;
};

}  // namespace host
