#pragma once
// The print-dialog extension interface: what a host (the print dialog) and a
// plug-in see of each other.
//
//   host                                   plug-in (a bundle, see PluginLoader.h)
//   loadPlugin(folder) -> entry point  ->  factory named by Info.json
//   factory.initWithBundle(bundle)
//   factory.PDEPanelsForType(type, callback) -> panels
//   panel.panelView / panelName / willShow / ... (PDEPanel)
//   callback.ppdFile / willChangePPDOptionKeyValue  <-  panel
//
// Strings that the platform passes as possibly-nil objects are
// std::optional<std::string>.
#include <cups/ppd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SummaryInfo.h"

namespace resources {
class Bundle;
}
namespace ui {
class View;
}

namespace printext {

// Dialog types the host asks panels for.
inline constexpr std::string_view kPrinterModuleTypeID = "BDB091F4-E57F-11D3-B5CC-0050E4603277";
inline constexpr std::string_view kGeneralPageSetupDialogTypeID =
    "6E6ED964-B738-11D3-952F-0050E4603277";
inline constexpr std::string_view kGeneralPrintDialogTypeID =
    "C1BF838E-B72A-11D3-9644-0050E4603277";
inline constexpr std::string_view kAppPageSetupDialogTypeID =
    "B9A0DA98-E57F-11D3-9E83-0050E4603277";
inline constexpr std::string_view kAppPrintDialogTypeID = "BCB07250-E57F-11D3-8CA6-0050E4603277";

// The host's callback object, handed to panels at creation.
class PDEPluginCallback {
 public:
  virtual ~PDEPluginCallback();
  // The printer's PPD with the current print settings marked, or null. It
  // belongs to the host; panels never close it.
  virtual ppd_file_t* ppdFile() = 0;
  virtual void panelViewDidResize();
};

// Optional part of the callback object: a host that negotiates PPD changes
// implements it as well. Panels test for it once, with
// respondsToWillChangePPDOptionKeyValue, as the platform's "responds to" test.
class PPDChangeNegotiation {
 public:
  virtual ~PPDChangeNegotiation();
  // True: the host accepted the choice and has marked it in the print
  // settings and the PPD. False: refused; the panel puts its control back.
  virtual bool willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                           const std::optional<std::string>& choice) = 0;
};

// The callback's negotiation part, or null when it does not implement one.
PPDChangeNegotiation* respondsToWillChangePPDOptionKeyValue(PDEPluginCallback* callback);

// A panel of the print dialog. The host calls, in its order: panelKind,
// panelName, supportedPPDOptionKeys (after all panels are loaded),
// panelView, restoreValuesAndReturnError (before first display and when a
// preset is picked), willShow, then user events, summaryInfo whenever it
// shows the summary, saveValuesAndReturnError and shouldHide when the user
// leaves the panel, and PPDOptionKeyValueDidChange when a declared option is
// changed elsewhere.
class PDEPanel {
 public:
  virtual ~PDEPanel();
  // The panel keeps ownership of its view; null when it has none.
  virtual ui::View* panelView() = 0;
  virtual std::string panelName() = 0;
  // A unique reverse-DNS name.
  virtual std::string panelKind() = 0;
  virtual std::vector<std::string> supportedPPDOptionKeys() = 0;
  virtual bool shouldShowHelp() = 0;
  virtual void willShow() = 0;
  virtual bool shouldHide() = 0;
  virtual void PPDOptionKeyValueDidChange(const std::optional<std::string>& option,
                                          const std::optional<std::string>& choice) = 0;
  // `error` may be null; a panel sets it only when it returns false.
  virtual bool restoreValuesAndReturnError(std::string* error) = 0;
  virtual bool saveValuesAndReturnError(std::string* error) = 0;
  // Absent means "no summary".
  virtual std::optional<SummaryInfo> summaryInfo() = 0;
};

using PanelList = std::vector<std::unique_ptr<PDEPanel>>;

// The factory a plug-in hands out. The host keeps it as long as any of its
// panels lives.
class PDEPlugin {
 public:
  virtual ~PDEPlugin();
  // Called once, right after the factory is created; true on success.
  virtual bool initWithBundle(resources::Bundle& bundle) = 0;
  // The panels for a dialog type; absent and an empty list both mean "no
  // panels". The factory and its panels may keep the callback.
  virtual std::optional<PanelList> PDEPanelsForType(
      std::string_view type, const std::shared_ptr<PDEPluginCallback>& callback) = 0;
};

// Version of this interface; a plug-in built against another one refuses to
// hand out its factory.
inline constexpr unsigned kInterfaceVersion = 1;

// The plug-in library's one exported C entry point:
//   PDEPlugin* printext_plugin_factory(unsigned interfaceVersion, const char* factoryName)
// It returns a new factory (the caller owns it) when the version matches and
// the name is the plug-in's factory, else null. A plug-in defines it with
// PRINTEXT_PLUGIN_ENTRY(FactoryClass) in one of its source files; the bundle's
// Info.json names the same class as "factory".
inline constexpr const char* kEntryPointName = "printext_plugin_factory";
using EntryPoint = PDEPlugin* (*)(unsigned interfaceVersion, const char* factoryName);

}  // namespace printext

#define PRINTEXT_PLUGIN_ENTRY(FactoryClass)                                                  \
  extern "C" __attribute__((visibility("default"))) printext::PDEPlugin*                     \
  printext_plugin_factory(unsigned interfaceVersion, const char* factoryName) {              \
    if (interfaceVersion != printext::kInterfaceVersion || factoryName == nullptr ||         \
        std::string_view(factoryName) != #FactoryClass)                                      \
      return nullptr;                                                                        \
    return new FactoryClass();                                                               \
  }
