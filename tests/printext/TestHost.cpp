/*
 * Drives a plug-in as a print dialog would: load keeps the loader's plugin and returns its error,
 * createPanels keeps the factory's printer-module panels, and show and hide call the first panel
 * in dialog order.
 */
#include "TestHost.h"

#include "controls/Application.h"

namespace testhost {

bool NegotiatingHostCallback::willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                                          const std::optional<std::string>& choice) {
  // An offer without an option or a choice is refused and not recorded.
  if (!option || !choice) return false;
  offers.emplace_back(*option, *choice);
  if (refused.count({*option, *choice})) return false;
  // Only accepted offers are marked, so the panel's later restore reads them back.
  ppdMarkOption(ppd_, option->c_str(), choice->c_str());
  return true;
}

std::string TestHost::load(const std::filesystem::path& bundleFolder) {
  auto result = printext::loadPlugin(bundleFolder);
  plugin_ = std::move(result.plugin);
  return result.error;
}

std::size_t TestHost::createPanels(const std::shared_ptr<printext::PDEPluginCallback>& callback) {
  auto panels = plugin_->factory().PDEPanelsForType(printext::kPrinterModuleTypeID, callback);
  // A nullopt answer becomes an empty list and a count of zero; panel() needs at least one panel.
  panels_ = panels ? std::move(*panels) : printext::PanelList{};
  return panels_.size();
}

void TestHost::show() {
  // The view must be the main view before restore and willShow run, so that scripted events can
  // reach its controls.
  ui::Application::shared().setMainView(panel().panelView());
  panel().restoreValuesAndReturnError(nullptr);
  panel().willShow();
}

bool TestHost::hide() {
  return panel().saveValuesAndReturnError(nullptr) && panel().shouldHide();
}

TestHost::~TestHost() { ui::Application::shared().setMainView(nullptr); }

}  // namespace testhost
