/*
 * Implements the colour panel and the factory that creates it for the printer-module type. At
 * creation the panel finds each table row's PPD option or attribute, gives up when a required
 * option is missing, fixes its support flags from the PPD and stores the PPD defaults of its
 * offered rows. Choices come in from the user through reportAndStore, which asks the host's
 * willChangePPDOptionKeyValue when the host offered it at creation and stores only accepted
 * keywords, and from the print settings through restoreValuesAndReturnError and
 * PPDOptionKeyValueDidChange. Controls are prepared once by initializeUI and then mirror the
 * stored choices through updateUI, whose parts do nothing before that preparation. Detail windows
 * run modally and commit their rows only at OK.
 */
#include "ZUBPSColorPDE.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "ColorOptionTable.h"
#include "PDECommon.h"
#include "bundle/Bundle.h"
#include "controls/Controls.h"

namespace {

constexpr std::string_view kPanelKind = "com.corvalt.print.pde.ZUBPSColor";
constexpr std::string_view kLayoutName = "ZUBPSColor";
// The codes a detail window's OK and Cancel buttons end its modal run with.
constexpr int kDetailWindowOK = 0;
// Any code other than OK, Cancel included, makes runDetailWindow commit nothing.
constexpr int kDetailWindowCancel = 1;

// A missing choice equals no keyword, so an unset colour mode enables neither detail button and
// lists no mode-dependent summary lines.
bool equals(const UserChoice& choice, std::string_view keyword) {
  return choice && *choice == keyword;
}

void setShown(ui::View* view, bool shown) {
  if (view) view->setHidden(!shown);
}

void setEnabled(ui::Control* control, bool enabled) {
  if (control) control->setEnabled(enabled);
}

// For controls that must neither be seen nor take input; a null outlet, from a layout without that
// control, is skipped by both helpers.
void hideAndDisable(ui::Control* control) {
  setShown(control, false);
  setEnabled(control, false);
}

// None for a missing option or a default keyword that is not valid UTF-8; callers then store or
// show nothing for that row.
UserChoice defaultChoice(const ppd_option_t* option) {
  return option ? PDECommon::stringFromPPD(option->defchoice) : std::nullopt;
}

// What a matrix cell tag or slider stop stands for: with fixed keywords the
// keyword at that index, otherwise the PPD choice at that position. A tag
// that no keyword or choice has (no selected cell included) covers nothing.
struct Position {
  bool covered = false;
  UserChoice keyword;
};

// Example: with keywords Fast, Normal, Fine, index 1 covers "Normal" and index 3 covers nothing;
// without keywords, index 1 of an option with two choices covers the second choice's keyword. A
// negative index, as a matrix gives with no selected cell, covers nothing.
Position positionKeyword(std::span<const std::string_view> keywords, const ppd_option_t* option,
                         int index) {
  if (index < 0) return {};
  if (!keywords.empty()) {
    if (static_cast<std::size_t>(index) >= keywords.size()) return {};
    return {true, std::string(keywords[static_cast<std::size_t>(index)])};
  }
  // A covered PPD position can still carry no keyword when that choice's keyword is not valid
  // UTF-8.
  if (!option || index >= option->num_choices) return {};
  return {true, PDECommon::stringFromPPD(option->choices[index].choice)};
}

// The reverse of positionKeyword for the fixed keyword tables; a choice outside the table gives no
// index, and showChoice then leaves that control as it is.
std::optional<int> indexOf(std::span<const std::string_view> keywords, const UserChoice& choice) {
  if (!choice) return std::nullopt;
  const auto found = std::ranges::find(keywords, *choice);
  if (found == keywords.end()) return std::nullopt;
  return static_cast<int>(found - keywords.begin());
}

// A pop-up without a selected item, or whose item carries no keyword, gives
// none.
UserChoice choiceOfPopUp(const ui::PopUpButton* popUp) {
  const ui::MenuItem* item = popUp ? popUp->selectedItem() : nullptr;
  return item ? item->representedObject : std::nullopt;
}

UserChoice choiceOfCheckBox(const ui::Button* checkBox) {
  if (!checkBox) return std::nullopt;
  // Any state other than on reads as "False", so the check box always yields a keyword when it
  // exists.
  return checkBox->state() == ui::kStateOn ? "True" : "False";
}

// What a row's control shows. A matrix tag or slider stop that stands for
// nothing is not covered; a control the layout lacks covers its row with none.
Position positionShownBy(const ZUBPSColorPDE& panel, const ColorOptionRow& row) {
  // The control kind picks the reading at compile time; a row with no control of its own
  // (monostate) is covered with no keyword.
  return std::visit(
      [&](const auto& control) -> Position {
        using C = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<C, PopUpControl>) {
          return {true, choiceOfPopUp(panel.*control.outlet)};
        } else if constexpr (std::is_same_v<C, CheckBoxControl>) {
          return {true, choiceOfCheckBox(panel.*control.outlet)};
        } else if constexpr (std::is_same_v<C, MatrixControl>) {
          const ui::Matrix* matrix = panel.*control.outlet;
          // A keyword table, when the row has one, wins over the PPD option for turning the tag
          // into a keyword.
          return matrix ? positionKeyword(control.keywords, panel.*row.option, matrix->selectedTag())
                        : Position{true, std::nullopt};
        } else if constexpr (std::is_same_v<C, SliderControl>) {
          const ui::Slider* slider = panel.*control.outlet;
          return slider ? positionKeyword(control.keywords, panel.*row.option, slider->integerValue())
                        : Position{true, std::nullopt};
        } else {
          return {true, std::nullopt};
        }
      },
      row.control);
}

// The choices that decide what the graphic-pro window shows and what the
// summary lists: the colour-matching task, the CMYK profile kind and the
// printer output profile.
struct GraphicProChoices {
  bool knownTask = false;  // a keyword of the task matrix
  bool iccPro = false;
  bool printSim = false;
  bool input = false;
  bool link = false;
  bool autoOutput = false;
  // Only the ICC-profile and printer-simulation tasks show the matching controls; any other task
  // keyword leaves them hidden.
  bool matching() const { return iccPro || printSim; }
};

// `choiceOf` gives a row's choice: what its control shows, or what is stored.
template <class ChoiceOf>
GraphicProChoices graphicProChoices(ChoiceOf choiceOf) {
  const ColorOptionRow& taskRow = optionRow(ColorOption::ColorMatchingTask);
  // The same derivation serves the live window layout, reading controls, and the summary, reading
  // stored choices, so both agree on what each keyword means.
  const UserChoice task = choiceOf(taskRow);
  const UserChoice cmykKind = choiceOf(optionRow(ColorOption::CMYKProfile));
  const UserChoice outputProfile = choiceOf(optionRow(ColorOption::PrinterOutputProfile));
  // knownTask is true only for the four keywords of the task matrix; std::get holds because that
  // row's control is a MatrixControl in the table.
  return {indexOf(std::get<MatrixControl>(taskRow.control).keywords, task).has_value(),
          equals(task, "ICCPro"),
          equals(task, "PrintSim"),
          equals(cmykKind, "Input"),
          equals(cmykKind, "Link"),
          equals(outputProfile, "Auto")};
}

}  // namespace

// *** FACTORY ***

PRINTEXT_PLUGIN_ENTRY(ZUBPSColorPDEPlugin)

bool ZUBPSColorPDEPlugin::initWithBundle(resources::Bundle&) { return true; }

std::optional<printext::PanelList> ZUBPSColorPDEPlugin::PDEPanelsForType(
    std::string_view type, const std::shared_ptr<printext::PDEPluginCallback>& hostInfo) {
  printext::PanelList panels;
  // Any other type yields an empty list, not a failure; only a panel that cannot be created makes
  // the result absent.
  if (type == printext::kPrinterModuleTypeID) {
    std::unique_ptr<ZUBPSColorPDE> panel = ZUBPSColorPDE::initWithCallback(hostInfo);
    if (!panel) return std::nullopt;
    panels.push_back(std::move(panel));
  }
  return panels;
}

// *** CREATION AND LIFECYCLE ***

ZUBPSColorPDE::ZUBPSColorPDE(std::shared_ptr<printext::PDEPluginCallback> callback)
    : pdePluginCallbackObject(std::move(callback)),
      pdeBundle(resources::Bundle::forClass(typeid(ZUBPSColorPDE))),
      useConstraintHandling(
          printext::respondsToWillChangePPDOptionKeyValue(pdePluginCallbackObject.get()) !=
          nullptr),
      ppd(pdePluginCallbackObject ? pdePluginCallbackObject->ppdFile() : nullptr) {
  // Without a PPD no lookup is made, and initWithCallback then discards the panel.
  if (!ppd) return;
  // Each row fills exactly one pointer: its option when it names one, else its attribute;
  // ppdFindOption and ppdFindAttr give null for a keyword the PPD lacks.
  for (const ColorOptionRow& row : colorOptionTable()) {
    if (row.option)
      this->*row.option = ppdFindOption(ppd, row.ppdKeyword);
    else
      this->*row.attribute = ppdFindAttr(ppd, row.ppdKeyword, nullptr);
  }
}

ZUBPSColorPDE::~ZUBPSColorPDE() = default;

std::unique_ptr<ZUBPSColorPDE> ZUBPSColorPDE::initWithCallback(
    std::shared_ptr<printext::PDEPluginCallback> callback) {
  std::unique_ptr<ZUBPSColorPDE> panel(new ZUBPSColorPDE(std::move(callback)));
  const ZUBPSColorPDE& bound = *panel;
  // Rows that are not required pass without touching their option pointer, so the attribute row,
  // which has none, is never read through it.
  const bool complete =
      std::ranges::all_of(colorOptionTable(), [&bound](const ColorOptionRow& row) {
        return !row.required || bound.*row.option != nullptr;
      });
  // Order matters: the support flags read the options found at construction, and setDefaults reads
  // the flags through isOffered.
  if (!panel->ppd || !complete) return nullptr;
  panel->decideSupportFlags();
  panel->setDefaults();
  return panel;
}

void ZUBPSColorPDE::decideSupportFlags() {
  // Graphic-pro support means the colour-mode option has a choice whose keyword is "Graph";
  // ppdColorMode is required, so it is non-null here, and the loop stops at the first match.
  for (int i = 0; i < ppdColorMode->num_choices && !supportGraphicPro; ++i)
    supportGraphicPro = PDECommon::stringFromPPD(ppdColorMode->choices[i].choice) == "Graph";
  // A user-colour option with no choices counts as absent, which hides its label and pop-up and
  // keeps it out of defaults, restore and summary.
  supportRGBUserColor = ppdRGBUserColor && ppdRGBUserColor->num_choices > 0;
  // Without "QXOutputMode" no toner-saving control is offered at all, and the
  // black toner-saving check box needs its own option as well.
  if (ppdTonerSaving) {
    // More than two choices means the pop-up form, two or fewer the check box; with three choices,
    // supportMulTonerSaving is true, supportTonerSaving false, and black toner saving then needs
    // its own option as well.
    supportMulTonerSaving = ppdTonerSaving->num_choices > 2;
    supportTonerSaving = !supportMulTonerSaving;
    supportToner100 = supportMulTonerSaving && ppdTonerSaving100;
  }
  // Both the support attribute, whose value must be exactly "True", and the calibration option
  // must be in the PPD.
  supportCustomCalibration =
      ppdSupportCustomCalibration && ppdCustomCalibration &&
      PDECommon::stringFromPPD(ppdSupportCustomCalibration->value) == "True";
}

// The layout names every connection after the member it fills or the method
// it calls, so each name is written once, here, as that member.
#define TOP_LEVEL(member) topLevel(#member, member)
#define OUTLET(member) outlet(#member, member)
// Each action calls the named member function on this panel, passing the control that sent it.
#define ACTION(method) action(#method, bind(&ZUBPSColorPDE::method))

ui::View* ZUBPSColorPDE::panelView() {
  // The layout loads on the first call only, and later calls return the same view; without a
  // bundle no view is made and null is returned.
  if (!pdeView && pdeBundle) {
    const auto bind = [this](void (ZUBPSColorPDE::*method)(ui::Control*)) -> ui::Action {
      return [this, method](ui::Control* sender) { (this->*method)(sender); };
    };
    ui::Connections owner;
    owner.TOP_LEVEL(pdeView)
        .TOP_LEVEL(officeColorDetailWindow)
        .TOP_LEVEL(graphicProDetailWindow)
        .TOP_LEVEL(advancedSettingWindow)
        .OUTLET(colorModeMatrix)
        .OUTLET(officeColorDetailButton)
        .OUTLET(graphicProDetailButton)
        .OUTLET(tonerSavingButton)
        .OUTLET(tonerSaving100Button)
        .OUTLET(MulTonerSavingLabel)
        .OUTLET(MulTonerSavingPopupButton)
        .OUTLET(colorAdvancedButton)
        .OUTLET(colorDefaultButton)
        .OUTLET(customCalibrationLabel)
        .OUTLET(customCalibrationPopupButton)
        .OUTLET(rgbColorSettingPopupButton)
        .OUTLET(rgbUserColorLabel)
        .OUTLET(rgbUserColorPopupButton)
        .OUTLET(colorSimurationPopupButton)
        .OUTLET(officeColorBlackFinishMatrix)
        .OUTLET(colorMatchingTaskMatrix)
        .OUTLET(horizontalAllow01Label)
        .OUTLET(horizontalAllow02Label)
        .OUTLET(horizontalAllow03Label)
        .OUTLET(graphicProInputBox)
        .OUTLET(rgbProfilePopupButton)
        .OUTLET(verticalAllowLabel)
        .OUTLET(cmykProfileMatrix)
        .OUTLET(cmykInputProfilePopupButton)
        .OUTLET(preserveBlackButton)
        .OUTLET(simurationTargetProfileLabel)
        .OUTLET(simurationTargetProfilePopupButton)
        .OUTLET(cmykLinkProfilePopupButton)
        .OUTLET(graphicProOutputBox)
        .OUTLET(printerOutputProfilePopupButton)
        .OUTLET(renderingIntentPopupButton)
        .OUTLET(colorMatchPrecisionBox)
        .OUTLET(colorMatchPrecisionSlider)
        .OUTLET(graphicProBlackFinishLabel)
        .OUTLET(graphicProBlackFinishPopupButton)
        .OUTLET(pureBlackTextButton)
        .OUTLET(alwaysPrinterHalftoneButton)
        .OUTLET(blackOverPrintButton)
        .OUTLET(optimizedGrayScaleHalftoneButton)
        .OUTLET(colorSeparationPopupButton)
        .ACTION(requestColorModeButton)
        .ACTION(requestTonerSavingButton)
        .ACTION(requestMulTonerSavingButton)
        .ACTION(requestTonerSaving100Button)
        .ACTION(requestCustomCalibrationButton)
        .ACTION(requestColorDefaultButton)
        .ACTION(requestShowOfficeColorDetailsWindowButton)
        .ACTION(requestShowGraphicProDetailsWindowButton)
        .ACTION(requestShowAdvancedSettingWindowButton)
        .ACTION(requestOfficeColorDetailsWindowOkButton)
        .ACTION(requestOfficeColorDetailsWindowCancelButton)
        .ACTION(requestOfficeColorDetailsWindowDefaultButton)
        .ACTION(requestGraphicProDetailsWindowOkButton)
        .ACTION(requestGraphicProDetailsWindowCancelButton)
        .ACTION(requestGraphicProDetailsWindowDefaultButton)
        .ACTION(requestAdvancedSettingWindowOkButton)
        .ACTION(requestAdvancedSettingWindowCancelButton)
        .ACTION(requestAdvancedSettingWindowDefaultButton)
        .ACTION(requestColorMatchingTaskButton)
        .ACTION(requestCMYKProfileButton)
        .ACTION(requestPrinterOutputProfilePopupButton);
    // Every outlet and action above must be named in the layout exactly as the member or method is
    // spelled.
    ui::requireComplete(ui::loadLocalizedLayoutNamed(*pdeBundle, kLayoutName, owner), kLayoutName);
  }
  return pdeView.get();
}

#undef TOP_LEVEL
#undef OUTLET
#undef ACTION

std::string ZUBPSColorPDE::panelName() {
  // Looked up once and cached; without a bundle the name is empty and the lookup is tried again on
  // the next call.
  if (!thePDEName && pdeBundle)
    thePDEName = pdeBundle->localizedStringForKey("PanelName", std::nullopt, std::nullopt);
  return thePDEName.value_or("");
}

std::string ZUBPSColorPDE::panelKind() { return std::string(kPanelKind); }

bool ZUBPSColorPDE::shouldShowHelp() { return true; }

void ZUBPSColorPDE::willShow() {
  // A host that shows the panel before asking for its view still gets
  // prepared controls, since they are prepared only once.
  panelView();
  // initializeUI does its work only the first time; updateUI then copies the stored choices into
  // every window's controls.
  initializeUI();
  updateUI();
}

bool ZUBPSColorPDE::shouldHide() { return true; }

bool ZUBPSColorPDE::restoreValuesAndReturnError(std::string*) {
  // Defaults first, so an offered row with no marked choice in the print settings falls back to
  // its PPD default, and each marked choice then overwrites its row.
  setDefaults();
  for (const ColorOptionRow& row : colorOptionTable()) {
    if (!row.holdsChoice() || !isOffered(row)) continue;
    if (const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, row.ppdKeyword))
      (this->*row.setter)(PDECommon::stringFromPPD(marked->choice));
  }
  // Before the first willShow this changes no control, because the update methods wait for
  // initializeUI.
  updateUI();
  return true;
}

// Every choice was reported when it was made.
bool ZUBPSColorPDE::saveValuesAndReturnError(std::string*) { return true; }

// *** USER-CHOICE STORE ***

void ZUBPSColorPDE::setNewColorModeUserChoice(UserChoice choice) {
  // Each setter only stores: none reports to the host or refreshes a control, so reportAndStore,
  // PPDOptionKeyValueDidChange and restore decide both.
  colorModeUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewTonerSavingUserChoice(UserChoice choice) {
  tonerSavingUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewTonerSaving100UserChoice(UserChoice choice) {
  tonerSaving100UserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewCustomCalibrationUserChoice(UserChoice choice) {
  customCalibrationUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewRGBColorSettingUserChoice(UserChoice choice) {
  rgbColorSettingUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewRGBUserColorUserChoice(UserChoice choice) {
  rgbUserColorUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewColorSimurationUserChoice(UserChoice choice) {
  colorSimurationUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewOfficeColorBlackFinishUserChoice(UserChoice choice) {
  officeColorBlackFinishUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewColorMatchingTaskUserChoice(UserChoice choice) {
  colorMatchingTaskUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewColorMatchPrecisionUserChoice(UserChoice choice) {
  colorMatchPrecisionUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewPreserveBlackUserChoice(UserChoice choice) {
  preserveBlackUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewRGBProfileUserChoice(UserChoice choice) {
  rgbProfileUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewCMYKProfileUserChoice(UserChoice choice) {
  cmykProfileUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewCMYKInputProfileUserChoice(UserChoice choice) {
  cmykInputProfileUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewCMYKLinkProfileUserChoice(UserChoice choice) {
  cmykLinkProfileUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewSimurationTargetProfileUserChoice(UserChoice choice) {
  simurationTargetProfileUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewPrinterOutputProfileUserChoice(UserChoice choice) {
  printerOutputProfileUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewRenderingIntentUserChoice(UserChoice choice) {
  renderingIntentUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewGraphicProBlackFinishUserChoice(UserChoice choice) {
  graphicProBlackFinishUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewPureBlackTextUserChoice(UserChoice choice) {
  pureBlackTextUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewAlwaysPrinterHalftoneUserChoice(UserChoice choice) {
  alwaysPrinterHalftoneUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewBlackOverPrintUserChoice(UserChoice choice) {
  blackOverPrintUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewOptimizedGrayScaleHalftoneUserChoice(UserChoice choice) {
  optimizedGrayScaleHalftoneUserChoice = std::move(choice);
}
void ZUBPSColorPDE::setNewColorSeparationUserChoice(UserChoice choice) {
  colorSeparationUserChoice = std::move(choice);
}

// A row is offered only when its option is in the PPD and its gate flag is set; the attribute row,
// with no option pointer, never is. Example: a user-colour option with zero choices is found but
// not offered.
bool ZUBPSColorPDE::isOffered(const ColorOptionRow& row) const {
  if (!row.option || !(this->*row.option)) return false;
  switch (row.gate) {
    case OptionGate::always:
      return true;
    case OptionGate::toner100:
      return supportToner100;
    case OptionGate::customCalibration:
      return supportCustomCalibration;
    case OptionGate::rgbUserColor:
      return supportRGBUserColor;
  }
  return false;
}

void ZUBPSColorPDE::setDefaults() {
  setDefaultsMainPanel();
  setDefaultsOfficeColorDetailsWindow();
  setDefaultsGraphicProDetailsWindow();
  setDefaultsAdvancedSettingWindow();
}

void ZUBPSColorPDE::setDefaultsMainPanel() { setDefaultsOf(OptionPlace::mainPanel); }
void ZUBPSColorPDE::setDefaultsOfficeColorDetailsWindow() {
  setDefaultsOf(OptionPlace::officeColorDetails);
}
void ZUBPSColorPDE::setDefaultsGraphicProDetailsWindow() {
  setDefaultsOf(OptionPlace::graphicProDetails);
}
void ZUBPSColorPDE::setDefaultsAdvancedSettingWindow() {
  setDefaultsOf(OptionPlace::advancedSettings);
}

// Changes stored choices only; nothing is reported and no control moves, so callers refresh the
// controls themselves.
void ZUBPSColorPDE::setDefaultsOf(OptionPlace place) {
  for (const ColorOptionRow& row : colorOptionTable()) {
    if (row.place != place || !isOffered(row)) continue;
    (this->*row.setter)(defaultChoice(this->*row.option));
  }
}

// Lists the keyword of every choice-holding row whether or not the PPD has it, 24 keywords in all,
// or 23 when custom calibration is not supported.
std::vector<std::string> ZUBPSColorPDE::supportedPPDOptionKeys() {
  std::vector<std::string> keys;
  for (const ColorOptionRow& row : colorOptionTable()) {
    if (!row.holdsChoice()) continue;
    if (row.id == ColorOption::CustomCalibration && !supportCustomCalibration) continue;
    keys.emplace_back(row.ppdKeyword);
  }
  return keys;
}

void ZUBPSColorPDE::PPDOptionKeyValueDidChange(const std::optional<std::string>& option,
                                               const std::optional<std::string>& choice) {
  if (!option || !choice) return;
  for (const ColorOptionRow& row : colorOptionTable()) {
    // The keyword match is exact and case-sensitive; a keyword no row declares is ignored, and no
    // control is refreshed here.
    if (!row.holdsChoice() || *option != row.ppdKeyword) continue;
    if (row.id == ColorOption::CustomCalibration && !supportCustomCalibration) return;
    (this->*row.setter)(choice);
    return;
  }
}

// False, with nothing stored, for a missing keyword or a refusal.
bool ZUBPSColorPDE::reportAndStore(const ColorOptionRow& row, const UserChoice& choice) {
  if (!choice) return false;
  if (useConstraintHandling) {
    printext::PPDChangeNegotiation* host =
        printext::respondsToWillChangePPDOptionKeyValue(pdePluginCallbackObject.get());
    // The host is asked again on every change; if it no longer answers the negotiation, the change
    // is refused rather than stored unasked.
    if (!host || !host->willChangePPDOptionKeyValue(std::string(row.ppdKeyword), choice))
      return false;
  }
  (this->*row.setter)(choice);
  return true;
}

// *** PRESENTATION ***

void ZUBPSColorPDE::initializeUI() {
  // Support flags are fixed at creation, so what this sets up once stays right for the panel's
  // life.
  if (uiIsInited) return;
  if (!supportGraphicPro) {
    // Cell 2 is the graphic-pro mode: the cells behind it move up one title
    // each, keeping their tags, and the last cell disappears.
    if (colorModeMatrix) {
      const std::vector<ui::ButtonCell*> cells = colorModeMatrix->cells();
      // Example with five cells titled T0 to T4: the titles become T0, T1, T3, T4, T4 and the last
      // cell turns transparent and disabled, while tags 2 and 3 still stand for the third and
      // fourth PPD choices.
      for (std::size_t i = 2; i + 1 < cells.size(); ++i) cells[i]->setTitle(cells[i + 1]->title());
      if (!cells.empty()) {
        cells.back()->setTransparent(true);
        cells.back()->setEnabled(false);
      }
    }
    if (graphicProDetailButton) {
      graphicProDetailButton->setTransparent(true);
      graphicProDetailButton->setEnabled(false);
    }
  }
  // Every offered row's pop-up lists its option's choices.
  for (const ColorOptionRow& row : colorOptionTable()) {
    // Only offered pop-up rows are filled; the toner-saving pop-up has no row control and is
    // filled from the same option below.
    if (const auto* popUp = std::get_if<PopUpControl>(&row.control); popUp && isOffered(row))
      PDECommon::initializeUI_PopupButton(this->*popUp->outlet, this->*row.option);
  }
  // Each toner-saving control the PPD does not offer is put away; without
  // "QXOutputMode" that is all of them.
  if (supportMulTonerSaving) {
    PDECommon::initializeUI_PopupButton(MulTonerSavingPopupButton, ppdTonerSaving);
  } else {
    hideAndDisable(MulTonerSavingLabel);
    hideAndDisable(MulTonerSavingPopupButton);
  }
  if (!supportTonerSaving) hideAndDisable(tonerSavingButton);
  if (!supportToner100) hideAndDisable(tonerSaving100Button);
  if (!supportRGBUserColor) {
    hideAndDisable(rgbUserColorLabel);
    hideAndDisable(rgbUserColorPopupButton);
  }
  uiIsInited = true;
}

void ZUBPSColorPDE::updateUI() {
  updateUIMainPanel();
  updateUIOfficeColorDetailsWindow();
  updateUIGraphicProDetailsWindow();
  updateUIAdvancedSettingWindow();
}

void ZUBPSColorPDE::updateUIMainPanel() {
  if (!uiIsInited) return;
  // The matrix is selected by PPD position, so without graphic-pro support its shifted titles
  // still line up with the choices.
  PDECommon::updateUI_Matrix(colorModeMatrix, colorModeUserChoice, ppdColorMode);

  // The check box and the pop-up both show tonerSavingUserChoice; only the supported form is
  // shown.
  setShown(tonerSavingButton, supportTonerSaving);
  if (supportTonerSaving) PDECommon::updateUI_CheckBox(tonerSavingButton, tonerSavingUserChoice);
  setShown(tonerSaving100Button, supportToner100);
  if (supportToner100)
    PDECommon::updateUI_CheckBox(tonerSaving100Button, tonerSaving100UserChoice);
  for (ui::Control* control :
       std::initializer_list<ui::Control*>{MulTonerSavingLabel, MulTonerSavingPopupButton}) {
    setShown(control, supportMulTonerSaving);
    setEnabled(control, supportMulTonerSaving);
  }
  if (supportMulTonerSaving)
    PDECommon::updateUI_PopupButton(MulTonerSavingPopupButton, tonerSavingUserChoice);

  setShown(customCalibrationLabel, supportCustomCalibration);
  setShown(customCalibrationPopupButton, supportCustomCalibration);
  if (supportCustomCalibration)
    PDECommon::updateUI_PopupButton(customCalibrationPopupButton, customCalibrationUserChoice);

  // Follows the stored mode, so after a refused mode change the buttons match what the matrix
  // shows again.
  setEnabled(officeColorDetailButton, equals(colorModeUserChoice, "Office"));
  // Without the graphic-pro mode the button stays as initializeUI left it.
  if (supportGraphicPro) setEnabled(graphicProDetailButton, equals(colorModeUserChoice, "Graph"));
}

void ZUBPSColorPDE::updateUIOfficeColorDetailsWindow() {
  if (!uiIsInited) return;
  showChoices(OptionPlace::officeColorDetails, ChoiceSource::stored);
}

void ZUBPSColorPDE::updateUIGraphicProDetailsWindow() {
  if (!uiIsInited) return;
  showChoices(OptionPlace::graphicProDetails, ChoiceSource::stored);
  updateUIGraphicProDetailsWindow_ShowHide();
}

void ZUBPSColorPDE::updateUIGraphicProDetailsWindow_ShowHide() {
  if (!uiIsInited) return;
  // The layout follows what the controls show, so that it tracks the user's
  // edits before they are committed.
  const GraphicProChoices shown = graphicProChoices(
      [this](const ColorOptionRow& row) { return positionShownBy(*this, row).keyword; });
  const bool iccPro = shown.iccPro;
  const bool printSim = shown.printSim;
  const bool matching = shown.matching();
  // An unknown or unselected task leaves the task-dependent views as they were.
  if (shown.knownTask) {
    setShown(horizontalAllow01Label, iccPro);
    for (ui::View* view : std::initializer_list<ui::View*>{
             graphicProBlackFinishLabel, graphicProBlackFinishPopupButton, pureBlackTextButton,
             graphicProInputBox, graphicProOutputBox, colorMatchPrecisionBox})
      setShown(view, matching);
    if (!iccPro) {
      setShown(horizontalAllow02Label, printSim);
      setShown(horizontalAllow03Label, false);
    }
  }
  if (matching) {
    setShown(verticalAllowLabel, printSim);
    setShown(cmykProfileMatrix, iccPro);
    setShown(cmykInputProfilePopupButton, iccPro);
    setShown(cmykLinkProfilePopupButton, iccPro);
    setShown(simurationTargetProfileLabel, printSim);
    setShown(simurationTargetProfilePopupButton, printSim);
    if (printSim) setEnabled(preserveBlackButton, true);
  }
  // Example: ICCPro with "Link" shows the link label, enables the link pop-up and disables the
  // input pop-up and the preserve-black box.
  if (iccPro && (shown.input || shown.link)) {
    setShown(horizontalAllow02Label, shown.input);
    setShown(horizontalAllow03Label, shown.link);
    setEnabled(cmykInputProfilePopupButton, shown.input);
    setEnabled(preserveBlackButton, shown.input);
    setEnabled(cmykLinkProfilePopupButton, shown.link);
  }
  // An "Auto" output profile disables the rendering-intent pop-up; any other keyword, or none,
  // enables it.
  setEnabled(renderingIntentPopupButton, !shown.autoOutput);
}

void ZUBPSColorPDE::updateUIAdvancedSettingWindow() {
  if (!uiIsInited) return;
  showChoices(OptionPlace::advancedSettings, ChoiceSource::stored);
  // The resolution may be chosen on another panel: read the PPD each time.
  const ppd_choice_t* resolution =
      ppdPrintResolution
          ? ppdFindMarkedChoice(ppd, optionRow(ColorOption::PrintResolution).ppdKeyword)
          : nullptr;
  // Only the keyword "GRADATION" disables the halftone check box; no resolution option or no
  // marked choice leaves it enabled.
  const bool gradation =
      resolution && PDECommon::stringFromPPD(resolution->choice) == "GRADATION";
  setEnabled(alwaysPrinterHalftoneButton, !gradation);
}

void ZUBPSColorPDE::showChoices(OptionPlace place, ChoiceSource source) {
  for (const ColorOptionRow& row : colorOptionTable()) {
    if (row.place != place || !isOffered(row)) continue;
    // ppdDefault shows the defaults without storing them, so Cancel still leaves the stored
    // choices as they were.
    showChoice(row, source == ChoiceSource::stored ? this->*row.choice
                                                   : defaultChoice(this->*row.option));
  }
}

void ZUBPSColorPDE::showChoice(const ColorOptionRow& row, const UserChoice& choice) {
  std::visit(
      [&](const auto& control) {
        using C = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<C, PopUpControl>) {
          PDECommon::updateUI_PopupButton(this->*control.outlet, choice);
        } else if constexpr (std::is_same_v<C, CheckBoxControl>) {
          PDECommon::updateUI_CheckBox(this->*control.outlet, choice);
        } else if constexpr (std::is_same_v<C, MatrixControl>) {
          ui::Matrix* matrix = this->*control.outlet;
          // Without a keyword table the matrix goes by PPD position; with one, by the keyword's
          // index, and a keyword outside the table leaves the selection alone.
          if (control.keywords.empty()) {
            PDECommon::updateUI_Matrix(matrix, choice, this->*row.option);
          } else if (const std::optional<int> tag = indexOf(control.keywords, choice);
                     tag && matrix) {
            matrix->selectCellWithTag(*tag);
          }
        } else if constexpr (std::is_same_v<C, SliderControl>) {
          ui::Slider* slider = this->*control.outlet;
          // A keyword outside the slider's table leaves the slider where it is.
          if (const std::optional<int> stop = indexOf(control.keywords, choice); stop && slider)
            slider->setIntegerValue(*stop);
        }
      },
      row.control);
}

UserChoice ZUBPSColorPDE::choiceShownBy(const ColorOptionRow& row) const {
  // A matrix tag or slider stop that stands for nothing commits the default.
  Position shown = positionShownBy(*this, row);
  // Example: a slider at stop 5 of three keywords is not covered and commits the PPD default; a
  // pop-up with no selected item is covered with none, which reportAndStore refuses, so the stored
  // choice stays.
  return shown.covered ? std::move(shown.keyword) : defaultChoice(this->*row.option);
}

// *** ACTIONS OF THE MAIN PANEL ***

void ZUBPSColorPDE::requestColorModeButton(ui::Control* sender) {
  const auto* matrix = dynamic_cast<const ui::Matrix*>(sender);
  // A sender that is not a matrix gives index -1, which covers nothing, so nothing is reported.
  const Position position =
      positionKeyword({}, ppdColorMode, matrix ? matrix->selectedTag() : -1);
  if (position.covered && !reportAndStore(optionRow(ColorOption::ColorMode), position.keyword)) {
    // Refused: the matrix shows the stored mode again at once.
    updateUI();
    sender->setNeedsDisplay(true);
    sender->cancelOperation();
  }
  // Runs in both cases, so the detail buttons always follow the stored mode.
  updateUI();
}

void ZUBPSColorPDE::requestTonerSavingButton(ui::Control* sender) {
  // Gated by supportTonerSaving, so a click on the check box reports nothing while the pop-up form
  // is in use.
  requestCheckBoxChoice(ColorOption::TonerSaving, supportTonerSaving, sender);
}

void ZUBPSColorPDE::requestMulTonerSavingButton(ui::Control* sender) {
  // The pop-up reports to the same TonerSaving row the check box uses.
  requestPopUpChoice(ColorOption::TonerSaving, sender);
}

void ZUBPSColorPDE::requestTonerSaving100Button(ui::Control* sender) {
  requestCheckBoxChoice(ColorOption::TonerSaving100, supportToner100, sender);
}

void ZUBPSColorPDE::requestCustomCalibrationButton(ui::Control* sender) {
  requestPopUpChoice(ColorOption::CustomCalibration, sender);
}

// A check box that does not stand for its row (the other toner-saving form,
// or an option the PPD lacks) reports nothing.
void ZUBPSColorPDE::requestCheckBoxChoice(ColorOption id, bool boxStandsForRow,
                                          ui::Control* sender) {
  if (boxStandsForRow)
    reportAndStore(optionRow(id), choiceOfCheckBox(dynamic_cast<const ui::Button*>(sender)));
  updateUI();
}

void ZUBPSColorPDE::requestPopUpChoice(ColorOption id, ui::Control* sender) {
  const ColorOptionRow& row = optionRow(id);
  // A sender that is not a pop-up gives no keyword, which reportAndStore refuses.
  auto* popUp = dynamic_cast<ui::PopUpButton*>(sender);
  // Refused: the pop-up shows the stored choice again at once.
  if (!reportAndStore(row, choiceOfPopUp(popUp)))
    PDECommon::updateUI_PopupButton(popUp, this->*row.choice);
  updateUI();
}

void ZUBPSColorPDE::requestColorDefaultButton(ui::Control*) {
  // The defaults are stored first; each one the printing system refuses is
  // put back. Every main-panel row the PPD offers is offered, custom
  // calibration included, so that what the panel stores is what the print
  // settings hold.
  std::vector<std::pair<const ColorOptionRow*, UserChoice>> previous;
  // Only offered main-panel rows are remembered, so only they can be put back.
  for (const ColorOptionRow& row : colorOptionTable()) {
    if (row.place == OptionPlace::mainPanel && isOffered(row))
      previous.emplace_back(&row, this->*row.choice);
  }
  setDefaultsMainPanel();
  // Without negotiation the defaults stay stored unreported; with it each is reported in table
  // order, and a refused one regains its previous choice, so a colour mode refused back to "Graph"
  // can sit beside a toner-saving default that was accepted.
  if (useConstraintHandling) {
    for (auto& [row, choice] : previous) {
      if (!reportAndStore(*row, this->*row->choice)) (this->*row->setter)(std::move(choice));
    }
  }
  // Only main-panel controls are refreshed; each detail window is refreshed when it is opened.
  updateUIMainPanel();
}

// *** DETAIL WINDOWS ***

void ZUBPSColorPDE::requestShowOfficeColorDetailsWindowButton(ui::Control*) {
  // The window first shows the stored choices, dropping edits an earlier Cancel left in its
  // controls.
  updateUIOfficeColorDetailsWindow();
  runDetailWindow(officeColorDetailWindow.get(), OptionPlace::officeColorDetails);
}

void ZUBPSColorPDE::requestShowGraphicProDetailsWindowButton(ui::Control*) {
  updateUIGraphicProDetailsWindow();
  runDetailWindow(graphicProDetailWindow.get(), OptionPlace::graphicProDetails);
}

void ZUBPSColorPDE::requestShowAdvancedSettingWindowButton(ui::Control*) {
  updateUIAdvancedSettingWindow();
  runDetailWindow(advancedSettingWindow.get(), OptionPlace::advancedSettings);
}

// OK commits every row of the window, hidden and disabled controls included;
// a refused row keeps its choice and does not stop the rows after it.
void ZUBPSColorPDE::runDetailWindow(ui::Window* window, OptionPlace place) {
  if (!window) return;
  // Blocks until an OK or Cancel action of the window calls stopModalWithCode.
  if (ui::Application::shared().runModalForWindow(*window) == kDetailWindowOK) {
    // Every row's control is read before the first report, so each row commits what the user left
    // in the window.
    std::vector<std::pair<const ColorOptionRow*, UserChoice>> shown;
    for (const ColorOptionRow& row : colorOptionTable()) {
      if (row.place == place && isOffered(row)) shown.emplace_back(&row, choiceShownBy(row));
    }
    // A refused row keeps its stored choice; rows accepted before it stay accepted.
    for (const auto& [row, choice] : shown) reportAndStore(*row, choice);
  }
  // The window is hidden after either outcome.
  window->orderOut();
}

void ZUBPSColorPDE::requestOfficeColorDetailsWindowOkButton(ui::Control*) {
  ui::Application::shared().stopModalWithCode(kDetailWindowOK);
}
void ZUBPSColorPDE::requestOfficeColorDetailsWindowCancelButton(ui::Control*) {
  ui::Application::shared().stopModalWithCode(kDetailWindowCancel);
}
void ZUBPSColorPDE::requestOfficeColorDetailsWindowDefaultButton(ui::Control*) {
  // Shows the PPD defaults only; they become stored choices if the user then presses OK.
  showChoices(OptionPlace::officeColorDetails, ChoiceSource::ppdDefault);
}

void ZUBPSColorPDE::requestGraphicProDetailsWindowOkButton(ui::Control*) {
  ui::Application::shared().stopModalWithCode(kDetailWindowOK);
}
void ZUBPSColorPDE::requestGraphicProDetailsWindowCancelButton(ui::Control*) {
  ui::Application::shared().stopModalWithCode(kDetailWindowCancel);
}
void ZUBPSColorPDE::requestGraphicProDetailsWindowDefaultButton(ui::Control*) {
  showChoices(OptionPlace::graphicProDetails, ChoiceSource::ppdDefault);
  // The layout is derived again because the defaults may change the task, CMYK kind or output
  // profile shown.
  updateUIGraphicProDetailsWindow_ShowHide();
}

void ZUBPSColorPDE::requestAdvancedSettingWindowOkButton(ui::Control*) {
  ui::Application::shared().stopModalWithCode(kDetailWindowOK);
}
void ZUBPSColorPDE::requestAdvancedSettingWindowCancelButton(ui::Control*) {
  ui::Application::shared().stopModalWithCode(kDetailWindowCancel);
}
// The halftone check box keeps its enabled state.
void ZUBPSColorPDE::requestAdvancedSettingWindowDefaultButton(ui::Control*) {
  showChoices(OptionPlace::advancedSettings, ChoiceSource::ppdDefault);
}

void ZUBPSColorPDE::requestColorMatchingTaskButton(ui::Control*) {
  // These selections only change the window's layout; nothing is stored until OK.
  updateUIGraphicProDetailsWindow_ShowHide();
}
void ZUBPSColorPDE::requestCMYKProfileButton(ui::Control*) {
  updateUIGraphicProDetailsWindow_ShowHide();
}
void ZUBPSColorPDE::requestPrinterOutputProfilePopupButton(ui::Control*) {
  updateUIGraphicProDetailsWindow_ShowHide();
}

// *** SUMMARY ***

std::optional<printext::SummaryInfo> ZUBPSColorPDE::summaryInfo() {
  // The gates read stored choices only, so edits still open in a detail window do not appear in
  // the summary.
  const bool office = equals(colorModeUserChoice, "Office");
  const bool graph = equals(colorModeUserChoice, "Graph");
  const GraphicProChoices stored =
      graphicProChoices([this](const ColorOptionRow& row) { return this->*row.choice; });
  const bool iccPro = graph && stored.iccPro;
  const bool printSim = graph && stored.printSim;
  const bool matching = iccPro || printSim;

  using enum ColorOption;
  // Entries appear in this order, not table order; PreserveBlack is listed exactly where the
  // window can enable its check box, for printer simulation or ICC profiles with the input kind.
  const std::pair<ColorOption, bool> entries[] = {
      {ColorMode, true},
      {TonerSaving, true},
      {TonerSaving100, supportToner100},
      {CustomCalibration, supportCustomCalibration},
      {RGBColorSetting, office},
      {RGBUserColor, office && supportRGBUserColor},
      {ColorSimuration, office},
      {OfficeColorBlackFinish, office},
      {ColorMatchingTask, graph},
      {RGBProfile, matching},
      {CMYKProfile, iccPro},
      {CMYKInputProfile, iccPro && stored.input},
      {CMYKLinkProfile, iccPro && stored.link},
      {SimurationTargetProfile, printSim},
      {PreserveBlack, printSim || (iccPro && stored.input)},
      {PrinterOutputProfile, matching},
      {RenderingIntent, matching && !stored.autoOutput},
      {ColorMatchPrecision, matching},
      {GraphicProBlackFinish, matching},
      {PureBlackText, matching},
      {AlwaysPrinterHalftone, true},
      {BlackOverPrint, true},
      {OptimizedGrayScaleHalftone, true},
      {ColorSeparation, true},
  };
  printext::SummaryInfo summary;
  for (const auto& [id, listed] : entries) {
    if (!listed) continue;
    const ColorOptionRow& row = optionRow(id);
    // The row key is both the summary label's localization key and, without a bundle, the label;
    // addSummaryInfo drops a row with no option, no stored choice or a choice the PPD lacks.
    PDECommon::addSummaryInfo(pdeBundle.get(), &summary, std::string(row.key), this->*row.choice,
                              this->*row.option);
  }
  // Always a summary, possibly with no entries, never absent.
  return summary;
}
