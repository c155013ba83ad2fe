#pragma once
// The colour settings panel of the print dialog and the factory that hands it
// out. The panel binds 24 PPD options (the option table, ColorOptionTable.h)
// to the controls of its layout "ZUBPSColor": a main view and three modal
// detail windows. It offers every choice the user makes to the printing
// system and stores it only once accepted, and it never owns the PPD handle,
// which belongs to the printing system.
#include <cups/ppd.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printext/PrintDialogExtension.h"

namespace resources {
class Bundle;
}
namespace ui {
class Box;
class Button;
class Control;
class Matrix;
class PopUpButton;
class Slider;
class TextField;
class View;
class Window;
}  // namespace ui

struct ColorOptionRow;
enum class ColorOption;
enum class OptionPlace;

// A user choice: a PPD choice keyword, or none.
using UserChoice = std::optional<std::string>;

class ZUBPSColorPDEPlugin : public printext::PDEPlugin {
 public:
  bool initWithBundle(resources::Bundle& bundle) override;
  std::optional<printext::PanelList> PDEPanelsForType(
      std::string_view type, const std::shared_ptr<printext::PDEPluginCallback>& hostInfo) override;
};

class ZUBPSColorPDE : public printext::PDEPanel {
 public:
  // Null when the callback gives no PPD or the PPD lacks a required option.
  static std::unique_ptr<ZUBPSColorPDE> initWithCallback(
      std::shared_ptr<printext::PDEPluginCallback> callback);
  ~ZUBPSColorPDE() override;

  // The printing system's calls.
  ui::View* panelView() override;
  std::string panelName() override;
  std::string panelKind() override;
  std::vector<std::string> supportedPPDOptionKeys() override;
  bool shouldShowHelp() override;
  void willShow() override;
  bool shouldHide() override;
  void PPDOptionKeyValueDidChange(const std::optional<std::string>& option,
                                  const std::optional<std::string>& choice) override;
  bool restoreValuesAndReturnError(std::string* error) override;
  bool saveValuesAndReturnError(std::string* error) override;
  std::optional<printext::SummaryInfo> summaryInfo() override;

  // The user-choice store: each setter replaces its row's choice as given,
  // without checking it against the PPD and without telling anyone.
  void setNewColorModeUserChoice(UserChoice choice);
  void setNewTonerSavingUserChoice(UserChoice choice);
  void setNewTonerSaving100UserChoice(UserChoice choice);
  void setNewCustomCalibrationUserChoice(UserChoice choice);
  void setNewRGBColorSettingUserChoice(UserChoice choice);
  void setNewRGBUserColorUserChoice(UserChoice choice);
  void setNewColorSimurationUserChoice(UserChoice choice);
  void setNewOfficeColorBlackFinishUserChoice(UserChoice choice);
  void setNewColorMatchingTaskUserChoice(UserChoice choice);
  void setNewColorMatchPrecisionUserChoice(UserChoice choice);
  void setNewPreserveBlackUserChoice(UserChoice choice);
  void setNewRGBProfileUserChoice(UserChoice choice);
  void setNewCMYKProfileUserChoice(UserChoice choice);
  void setNewCMYKInputProfileUserChoice(UserChoice choice);
  void setNewCMYKLinkProfileUserChoice(UserChoice choice);
  void setNewSimurationTargetProfileUserChoice(UserChoice choice);
  void setNewPrinterOutputProfileUserChoice(UserChoice choice);
  void setNewRenderingIntentUserChoice(UserChoice choice);
  void setNewGraphicProBlackFinishUserChoice(UserChoice choice);
  void setNewPureBlackTextUserChoice(UserChoice choice);
  void setNewAlwaysPrinterHalftoneUserChoice(UserChoice choice);
  void setNewBlackOverPrintUserChoice(UserChoice choice);
  void setNewOptimizedGrayScaleHalftoneUserChoice(UserChoice choice);
  void setNewColorSeparationUserChoice(UserChoice choice);

  // Each group's rows set to their PPD default choices; controls untouched.
  void setDefaults();
  void setDefaultsMainPanel();
  void setDefaultsOfficeColorDetailsWindow();
  void setDefaultsGraphicProDetailsWindow();
  void setDefaultsAdvancedSettingWindow();

  // Presentation: prepare the controls once, then show the stored choices
  // and apply the show / hide / enable rules. Refreshes do nothing until the
  // controls are prepared.
  void initializeUI();
  void updateUI();
  void updateUIMainPanel();
  void updateUIOfficeColorDetailsWindow();
  void updateUIGraphicProDetailsWindow();
  void updateUIGraphicProDetailsWindow_ShowHide();
  void updateUIAdvancedSettingWindow();

  // Actions of the main panel: a click is offered, stored and shown at once.
  void requestColorModeButton(ui::Control* sender);
  void requestTonerSavingButton(ui::Control* sender);
  void requestMulTonerSavingButton(ui::Control* sender);
  void requestTonerSaving100Button(ui::Control* sender);
  void requestCustomCalibrationButton(ui::Control* sender);
  void requestColorDefaultButton(ui::Control* sender);
  // Actions that run a detail window; its OK commits the window's controls.
  void requestShowOfficeColorDetailsWindowButton(ui::Control* sender);
  void requestShowGraphicProDetailsWindowButton(ui::Control* sender);
  void requestShowAdvancedSettingWindowButton(ui::Control* sender);
  // Actions inside the detail windows.
  void requestOfficeColorDetailsWindowOkButton(ui::Control* sender);
  void requestOfficeColorDetailsWindowCancelButton(ui::Control* sender);
  void requestOfficeColorDetailsWindowDefaultButton(ui::Control* sender);
  void requestGraphicProDetailsWindowOkButton(ui::Control* sender);
  void requestGraphicProDetailsWindowCancelButton(ui::Control* sender);
  void requestGraphicProDetailsWindowDefaultButton(ui::Control* sender);
  void requestAdvancedSettingWindowOkButton(ui::Control* sender);
  void requestAdvancedSettingWindowCancelButton(ui::Control* sender);
  void requestAdvancedSettingWindowDefaultButton(ui::Control* sender);
  void requestColorMatchingTaskButton(ui::Control* sender);
  void requestCMYKProfileButton(ui::Control* sender);
  void requestPrinterOutputProfilePopupButton(ui::Control* sender);

 private:
  // The option table reaches the fields below through member pointers.
  friend const std::array<ColorOptionRow, 26>& colorOptionTable();

  // Which choices a detail window's controls are set to.
  enum class ChoiceSource { stored, ppdDefault };

  explicit ZUBPSColorPDE(std::shared_ptr<printext::PDEPluginCallback> callback);

  void decideSupportFlags();
  // The PPD has the row's option and the row's support flag is set; only
  // such a row gets a default, a restored choice or a control.
  bool isOffered(const ColorOptionRow& row) const;
  void setDefaultsOf(OptionPlace place);
  // Offers a choice to the printing system as the reporting rule says and
  // stores it when accepted; none is neither offered nor stored. True when
  // stored.
  bool reportAndStore(const ColorOptionRow& row, const UserChoice& choice);
  // The choice a detail window's control shows, as OK commits it.
  UserChoice choiceShownBy(const ColorOptionRow& row) const;
  // Shows a choice in the row's control.
  void showChoice(const ColorOptionRow& row, const UserChoice& choice);
  void showChoices(OptionPlace place, ChoiceSource source);
  void runDetailWindow(ui::Window* window, OptionPlace place);
  // A main-panel click on a row's check box or pop-up, offered and stored as
  // the reporting rule says, then shown.
  void requestCheckBoxChoice(ColorOption id, bool boxStandsForRow, ui::Control* sender);
  void requestPopUpChoice(ColorOption id, ui::Control* sender);

  std::shared_ptr<printext::PDEPluginCallback> pdePluginCallbackObject;
  std::unique_ptr<ui::View> pdeView;
  std::unique_ptr<ui::Window> officeColorDetailWindow;
  std::unique_ptr<ui::Window> graphicProDetailWindow;
  std::unique_ptr<ui::Window> advancedSettingWindow;
  // Outlets: owned by the view and windows above, null until the layout is
  // loaded and wherever it lacks the control.
  ui::Matrix* colorModeMatrix = nullptr;
  ui::Button* officeColorDetailButton = nullptr;
  ui::Button* graphicProDetailButton = nullptr;
  ui::Button* tonerSavingButton = nullptr;
  ui::Button* tonerSaving100Button = nullptr;
  ui::TextField* MulTonerSavingLabel = nullptr;
  ui::PopUpButton* MulTonerSavingPopupButton = nullptr;
  ui::Button* colorAdvancedButton = nullptr;
  ui::Button* colorDefaultButton = nullptr;
  ui::TextField* customCalibrationLabel = nullptr;
  ui::PopUpButton* customCalibrationPopupButton = nullptr;
  ui::PopUpButton* rgbColorSettingPopupButton = nullptr;
  ui::TextField* rgbUserColorLabel = nullptr;
  ui::PopUpButton* rgbUserColorPopupButton = nullptr;
  ui::PopUpButton* colorSimurationPopupButton = nullptr;
  ui::Matrix* officeColorBlackFinishMatrix = nullptr;
  ui::Matrix* colorMatchingTaskMatrix = nullptr;
  ui::TextField* horizontalAllow01Label = nullptr;
  ui::TextField* horizontalAllow02Label = nullptr;
  ui::TextField* horizontalAllow03Label = nullptr;
  ui::Box* graphicProInputBox = nullptr;
  ui::PopUpButton* rgbProfilePopupButton = nullptr;
  ui::TextField* verticalAllowLabel = nullptr;
  ui::Matrix* cmykProfileMatrix = nullptr;
  ui::PopUpButton* cmykInputProfilePopupButton = nullptr;
  ui::Button* preserveBlackButton = nullptr;
  ui::TextField* simurationTargetProfileLabel = nullptr;
  ui::PopUpButton* simurationTargetProfilePopupButton = nullptr;
  ui::PopUpButton* cmykLinkProfilePopupButton = nullptr;
  ui::Box* graphicProOutputBox = nullptr;
  ui::PopUpButton* printerOutputProfilePopupButton = nullptr;
  ui::PopUpButton* renderingIntentPopupButton = nullptr;
  ui::Box* colorMatchPrecisionBox = nullptr;
  ui::Slider* colorMatchPrecisionSlider = nullptr;
  ui::TextField* graphicProBlackFinishLabel = nullptr;
  ui::PopUpButton* graphicProBlackFinishPopupButton = nullptr;
  ui::Button* pureBlackTextButton = nullptr;
  ui::Button* alwaysPrinterHalftoneButton = nullptr;
  ui::Button* blackOverPrintButton = nullptr;
  ui::Button* optimizedGrayScaleHalftoneButton = nullptr;
  ui::PopUpButton* colorSeparationPopupButton = nullptr;
  std::shared_ptr<resources::Bundle> pdeBundle;
  bool useConstraintHandling = false;
  bool uiIsInited = false;
  bool supportToner100 = false;
  bool supportTonerSaving = false;
  bool supportMulTonerSaving = false;
  bool supportGraphicPro = false;
  bool supportRGBUserColor = false;
  bool supportCustomCalibration = false;
  std::optional<std::string> thePDEName;
  // The PPD and its records belong to the printing system.
  ppd_file_t* ppd = nullptr;
  ppd_option_t* ppdColorMode = nullptr;
  ppd_option_t* ppdTonerSaving = nullptr;
  ppd_option_t* ppdTonerSaving100 = nullptr;
  ppd_attr_t* ppdSupportCustomCalibration = nullptr;
  ppd_option_t* ppdCustomCalibration = nullptr;
  ppd_option_t* ppdRGBColorSetting = nullptr;
  ppd_option_t* ppdRGBUserColor = nullptr;
  ppd_option_t* ppdColorSimuration = nullptr;
  ppd_option_t* ppdOfficeColorBlackFinish = nullptr;
  ppd_option_t* ppdColorMatchingTask = nullptr;
  ppd_option_t* ppdColorMatchPrecision = nullptr;
  ppd_option_t* ppdPreserveBlack = nullptr;
  ppd_option_t* ppdRGBProfile = nullptr;
  ppd_option_t* ppdCMYKProfile = nullptr;
  ppd_option_t* ppdCMYKInputProfile = nullptr;
  ppd_option_t* ppdCMYKLinkProfile = nullptr;
  ppd_option_t* ppdSimurationTargetProfile = nullptr;
  ppd_option_t* ppdPrinterOutputProfile = nullptr;
  ppd_option_t* ppdRenderingIntent = nullptr;
  ppd_option_t* ppdGraphicProBlackFinish = nullptr;
  ppd_option_t* ppdPureBlackText = nullptr;
  ppd_option_t* ppdPrintResolution = nullptr;
  ppd_option_t* ppdAlwaysPrinterHalftone = nullptr;
  ppd_option_t* ppdBlackOverPrint = nullptr;
  ppd_option_t* ppdOptimizedGrayScaleHalftone = nullptr;
  ppd_option_t* ppdColorSeparation = nullptr;
  UserChoice colorModeUserChoice;
  UserChoice tonerSavingUserChoice;
  UserChoice tonerSaving100UserChoice;
  UserChoice customCalibrationUserChoice;
  UserChoice rgbColorSettingUserChoice;
  UserChoice rgbUserColorUserChoice;
  UserChoice colorSimurationUserChoice;
  UserChoice officeColorBlackFinishUserChoice;
  UserChoice colorMatchingTaskUserChoice;
  UserChoice colorMatchPrecisionUserChoice;
  UserChoice preserveBlackUserChoice;
  UserChoice rgbProfileUserChoice;
  UserChoice cmykProfileUserChoice;
  UserChoice cmykInputProfileUserChoice;
  UserChoice cmykLinkProfileUserChoice;
  UserChoice simurationTargetProfileUserChoice;
  UserChoice printerOutputProfileUserChoice;
  UserChoice renderingIntentUserChoice;
  UserChoice graphicProBlackFinishUserChoice;
  UserChoice pureBlackTextUserChoice;
  UserChoice alwaysPrinterHalftoneUserChoice;
  UserChoice blackOverPrintUserChoice;
  UserChoice optimizedGrayScaleHalftoneUserChoice;
  UserChoice colorSeparationUserChoice;
};
