/*
 * Runs one dialog around the colour panel. open sets everything up in a fixed order: it opens the
 * PPD (translated when a language is asked for or found in the environment), marks the job options
 * and resolves their conflicts, loads the plugin, gives the panel a callback, and shows the first
 * panel's view. After that, changes made elsewhere go through leavePanel and then
 * PrintSettings::apply, and input in a detail window is checked by refusedInWindow. Every outcome
 * is collected in records_ through record, and takeRecords hands the collected records over
 * together with the application's refusals and clamped values. Every later method uses the first
 * panel, so open must have succeeded before any of them is called.
 */
#include "Session.h"

#include <algorithm>

#include "BoundChoice.h"
#include "HostCallback.h"
#include "PanelRequirements.h"
#include "Report.h"
#include "Text.h"
#include "bundle/Bundle.h"
#include "controls/Controls.h"

namespace host {
namespace {

// In one line, however many: "it lacks the required option QXPureBlack",
// "it lacks 20 of the panel's required options: QXControl, ... and 17 more".
std::string lackedOptions(const std::vector<std::string>& missing) {
  // At most three options are named. For example, five missing options give "it lacks 5 of the
  // panel's required options: A, B, C and 2 more".
  constexpr std::size_t kNamed = 3;
  // An empty list means the panel declined without naming any required option that the PPD lacks.
  if (missing.empty()) return "it gives no reason";
  if (missing.size() == 1) return "it lacks the required option " + missing.front();
  std::string list;
  for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i)
    list += (i == 0 ? "" : ", ") + missing[i];
  if (missing.size() > kNamed) list += " and " + std::to_string(missing.size() - kNamed) + " more";
  return "it lacks " + std::to_string(missing.size()) + " of the panel's required options: " + list;
}

}  // namespace

std::unique_ptr<Session> Session::open(const SessionSetup& setup, Console& console,
                                       std::string* error) {
  std::unique_ptr<Session> session(new Session);
  session->negotiate_ = setup.negotiate;
  const auto fail = [&](std::string why) -> std::unique_ptr<Session> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::string why;
  // The PPD's texts in the panel's language: the one asked for, else the
  // environment's, as the bundle picks it.
  std::optional<std::string> language = setup.language;
  // The environment's first language is used only when none was asked for; the plugin's bundle is
  // told a language further down only when one was asked for.
  if (!language && !resources::languagesFromEnvironment().empty())
    language = resources::languagesFromEnvironment().front();
  session->settings_ = language ? PrintSettings::openLocalized(setup.ppd, *language, &why)
                                : PrintSettings::open(setup.ppd, &why);
  if (!session->settings_) return fail(why);
  PrintSettings& settings = *session->settings_;
  for (const std::string& warning : settings.warnings()) console.warn(warning);
  // The job options are marked after open has marked the PPD's defaults, so they win over those
  // defaults; a choice the PPD lacks is only warned about.
  for (const std::string& warning : settings.markJobOptions(setup.jobOptions))
    console.warn(warning);
  // This runs before the panel exists, so the records it makes are not among those erased after
  // the panel restores its values.
  session->resolveStartupConflicts(setup.jobOptions);
  session->printerName_ = settings.printerName();

  printext::PluginLoadResult loaded = printext::loadPlugin(setup.plugin);
  if (!loaded.plugin) return fail("cannot load the colour panel: " + loaded.error);
  session->plugin_ = std::move(loaded.plugin);
  if (setup.language) session->plugin_->bundle().setPreferredLanguages({*setup.language});

  // The negotiating callback reports through a raw pointer to this session, so it must not be
  // called once the session is gone.
  if (setup.negotiate)
    session->callback_ = std::make_shared<NegotiatingHostCallback>(
        settings, [raw = session.get()](Record record) { raw->record(std::move(record)); });
  else
    session->callback_ = std::make_shared<HostCallback>(settings);

  std::optional<printext::PanelList> panels = session->plugin_->factory().PDEPanelsForType(
      printext::kPrinterModuleTypeID, session->callback_);
  // A missing or empty panel list means the panel declines the printer; the message names the
  // options the PPD lacks, through missingPanelOptions.
  if (!panels || panels->empty()) {
    // With no printer name given, the PPD's path identifies what was declined.
    const std::string printer =
        setup.printer.empty() ? "PPD " + setup.ppd.string() : setup.printer;
    return fail("the colour panel declines " + printer + ": " +
                lackedOptions(missingPanelOptions(settings.ppd())));
  }
  session->panels_ = std::move(*panels);

  // Only the first panel is used, here and in every later method.
  printext::PDEPanel& panel = *session->panels_.front();
  session->panelKind_ = panel.panelKind();
  session->panelName_ = panel.panelName();
  session->declared_ = panel.supportedPPDOptionKeys();
  ui::View* view = panel.panelView();
  if (!view) return fail("the colour panel has no view (its layout did not load)");
  std::string restoreError;
  // What the panel offers while it restores the print settings' choices is
  // their own: nothing the user did.
  const std::size_t before = session->records_.size();
  if (!panel.restoreValuesAndReturnError(&restoreError))
    console.warn("the panel could not restore its values: " + restoreError);
  panel.willShow();
  // Only the records added since `before` are dropped, so the start-up conflict records made
  // earlier remain.
  session->records_.erase(session->records_.begin() + static_cast<std::ptrdiff_t>(before),
                          session->records_.end());
  // The view becomes the main view only once every step has succeeded, so a failed open leaves the
  // main view untouched.
  ui::Application::shared().setMainView(view);
  return session;
}

Session::~Session() {
  // The main view is cleared only while it is still this panel's view, so a view set by someone
  // else stays.
  if (!panels_.empty() && ui::Application::shared().mainView() == panels_.front()->panelView())
    ui::Application::shared().setMainView(nullptr);
}

ui::View* Session::surface() const {
  // An open modal window takes the place of the panel; surfaceHeading and surfaceName decide the
  // same way.
  if (ui::Window* window = ui::Application::shared().modalWindow()) return window;
  return panels_.front()->panelView();
}

std::string Session::surfaceHeading() const {
  if (ui::Window* window = ui::Application::shared().modalWindow())
    return window->title() + " (window)";
  return panelName_;
}

std::string Session::surfaceName() const {
  if (ui::Window* window = ui::Application::shared().modalWindow())
    return "the " + window->title() + " window";
  return "the " + panelName_ + " panel";
}

std::string Session::summary() {
  std::string text = summaryText(panelName_, panels_.front()->summaryInfo());
  // Options that changed but that the panel does not declare are listed under "Other options" with
  // their PPD texts.
  const auto others = otherChangedTexts();
  if (others.empty()) return text;
  text += "Other options\n";
  for (const auto& [option, choice] : others) text += "  " + option + ": " + choice + '\n';
  return text;
}

std::optional<printext::SummaryInfo> Session::summaryEntries() {
  return panels_.front()->summaryInfo();
}

bool Session::showsHelp() { return panels_.front()->shouldShowHelp(); }

// These follow the panel's declared order and skip any declared option that has no marked choice.
std::vector<MarkedChoice> Session::declaredChoices() const {
  std::vector<MarkedChoice> choices;
  for (const std::string& option : declared_)
    if (std::optional<std::string> marked = settings_->markedChoice(option))
      choices.push_back({option, *marked});
  return choices;
}

std::vector<MarkedChoice> Session::jobChoices() const {
  std::vector<MarkedChoice> choices = declaredChoices();
  // Declared options are included even when they are at their default; undeclared ones are added
  // only when they have moved off it, in PPD order.
  for (MarkedChoice& changed : settings_->changedChoices())
    if (!isDeclared(changed.option)) choices.push_back(std::move(changed));
  return choices;
}

std::vector<std::pair<std::string, std::string>> Session::otherChangedTexts() const {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const MarkedChoice& changed : settings_->changedChoices())
    if (!isDeclared(changed.option))
      texts.emplace_back(settings_->optionText(changed.option),
                         settings_->choiceText(changed.option, changed.choice));
  return texts;
}

// Keywords are compared ignoring case, as libcups compares them.
bool Session::isDeclared(std::string_view option) const {
  return std::ranges::any_of(
      declared_, [&](const std::string& key) { return sameIgnoringCase(key, option); });
}

void Session::resolveStartupConflicts(const std::vector<std::string>& jobOptions) {
  const std::vector<MarkedChoice> given = settings_->jobOptionChoices(jobOptions);
  // The job options are walked from last to first so that a later one wins. For example, with A=1
  // then B=2 in conflict, B=2 is applied first and A moves. Conflicts are fetched again on every
  // pass, the walk stops once there are none, and an option not in a current conflict is skipped.
  for (auto kept = given.rbegin(); kept != given.rend(); ++kept) {
    const std::vector<MarkedChoice> conflicting = settings_->conflicts();
    if (conflicting.empty()) return;
    if (std::ranges::find(conflicting, *kept) == conflicting.end()) continue;
    const ChangeOutcome outcome = settings_->apply(kept->option, kept->choice);
    // A job option whose conflict can be resolved only by backing it out is recorded as refused,
    // and the walk goes on to the earlier options.
    if (!outcome.accepted) {
      record(refusalOf(*settings_, kept->option, kept->choice, outcome.conflicts,
                       Reason::startupConflict));
      continue;
    }
    // Each moved option is recorded as adjusted, with the job option that was kept given as its
    // conflict.
    for (const ChoiceMove& move : outcome.moved) {
      Record adjusted = moveOf(Record::Kind::adjusted, *settings_, move);
      adjusted.conflict = settings_->named(kept->option, kept->choice);
      adjusted.reason = Reason::startupConflict;
      record(std::move(adjusted));
    }
  }
}

bool Session::changeElsewhere(std::string_view option, std::string_view choice) {
  // When the panel keeps the user, nothing is applied and the change fails.
  if (!leavePanel()) return false;
  printext::PDEPanel& panel = *panels_.front();
  const ChangeOutcome outcome = settings_->apply(option, choice);
  // A refusal that lists no conflicts is recorded as unknown; otherwise it is a plain conflict,
  // and apply's reason goes into the detail.
  if (!outcome.accepted)
    record(refusalOf(*settings_, option, choice, outcome.conflicts,
                     outcome.conflicts.empty() ? Reason::unknown : Reason::none, outcome.reason));
  for (const ChoiceMove& move : outcome.moved) {
    // The asked option's own move is recorded as accepted; any other move is an adjustment that
    // names the asked choice as its cause.
    const bool asked = sameIgnoringCase(move.option, option);
    Record moved = moveOf(asked ? Record::Kind::accepted : Record::Kind::adjusted, *settings_, move);
    if (!asked) moved.conflict = settings_->named(option, choice);
    record(std::move(moved));
    // Keywords are matched as libcups matches them, ignoring case; the
    // panel is told in its own spelling.
    const auto declared = std::ranges::find_if(
        declared_, [&](const std::string& key) { return sameIgnoringCase(key, move.option); });
    if (declared != declared_.end()) panel.PPDOptionKeyValueDidChange(*declared, move.to);
  }
  // The panel is told to show again after all moves have been passed on, whether or not the change
  // was accepted.
  panel.willShow();
  return outcome.accepted;
}

bool Session::refusedInWindow(const ui::Event& input) {
  const ui::Window* window = ui::Application::shared().modalWindow();
  // Only a modal window under negotiation is checked here; anything else is left to the
  // application.
  if (!window || !negotiate_) return false;
  const std::vector<const ui::Control*> bound = boundControls(*window);
  const auto target = std::ranges::find(bound, input.target, &ui::Control::name);
  // Input the control does not take is the application's to refuse.
  if (target == bound.end() || !(*target)->isEnabled() || (*target)->isHiddenOrHasHiddenAncestor())
    return false;
  const std::optional<MarkedChoice> asked = boundChoiceAfter(**target, input, *settings_);
  // Input that leaves the control's choice as it is refuses nothing.
  if (!asked || asked == boundChoice(**target, *settings_)) return false;
  // The window's rows as OK would offer them, once as they stand and once
  // with the choice asked for.
  std::vector<MarkedChoice> standing;
  std::vector<MarkedChoice> rows;
  std::optional<std::size_t> askedRow;
  // Rows follow the panel's declared order and cover only options with a bound control in the
  // window; a control with no current choice stands as the asked choice.
  for (const std::string& option : declared_) {
    const auto control = std::ranges::find_if(bound, [&](const ui::Control* candidate) {
      return sameIgnoringCase(candidate->binding()->key, option);
    });
    if (control == bound.end()) continue;
    std::optional<MarkedChoice> edited = boundChoice(**control, *settings_);
    if (*control == *target) {
      askedRow = rows.size();
      rows.push_back(*asked);
      standing.push_back(edited.value_or(*asked));
    } else if (edited) {
      rows.push_back(*edited);
      standing.push_back(std::move(*edited));
    }
  }
  // A bound control whose option the panel does not declare is never refused here.
  if (!askedRow) return false;
  // Refused when OK would then refuse a row it takes now: the one asked
  // for, or a row the choice makes impossible, whichever comes first.
  const std::vector<std::vector<MarkedChoice>> now = settings_->refusalsInTurn(standing);
  const std::vector<std::vector<MarkedChoice>> after = settings_->refusalsInTurn(rows);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Only a row that OK would take now but would refuse afterwards counts. For the asked row, its
    // own conflicts are named; for any other row, that row itself is named as what the change runs
    // into.
    if (after[row].empty() || !now[row].empty()) continue;
    const std::vector<MarkedChoice> conflicts =
        row == *askedRow ? after[row] : std::vector<MarkedChoice>{rows[row]};
    record(refusalOf(*settings_, asked->option, asked->choice, conflicts));
    return true;
  }
  return false;
}

bool Session::leavePanel() {
  printext::PDEPanel& panel = *panels_.front();
  std::string error;
  // A failed save is recorded with the panel's error as detail; a refusal to hide is recorded with
  // no detail. Either way the caller does not go ahead.
  if (!panel.saveValuesAndReturnError(&error)) {
    record(Record(Record::Kind::failed, Reason::panelKeeps, error));
    return false;
  }
  if (!panel.shouldHide()) {
    record(Record(Record::Kind::failed, Reason::panelKeeps));
    return false;
  }
  return true;
}

// The result is dropped: any refusal is already in the records.
void Session::leave() { leavePanel(); }

void Session::record(Record record) {
  // A record that was not already marked is marked as in a window whenever a modal window is open
  // at the time it is recorded.
  record.inWindow = record.inWindow || ui::Application::shared().modalWindow() != nullptr;
  records_.push_back(std::move(record));
}

std::vector<Record> Session::takeRecords() {
  ui::Application& app = ui::Application::shared();
  // The application's refusals and clamped values come after the session's own records, and both
  // lists are cleared so that none is reported twice.
  for (const std::string& refusal : app.refusals())
    record(Record(Record::Kind::refused, Reason::input, refusal));
  app.clearRefusals();
  for (const ui::Application::Adjustment& clamped : app.adjustments()) {
    Record adjusted(Record::Kind::adjusted, Reason::clamped, clamped.text());
    adjusted.control = clamped.event.target;
    adjusted.value = clamped.event.value;
    adjusted.limit = clamped.limit;
    record(std::move(adjusted));
  }
  app.clearAdjustments();
  // records_ is left empty, so each record is handed over once.
  return std::exchange(records_, {});
}

}  // namespace host
