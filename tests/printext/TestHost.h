#pragma once
// A minimal print-dialog host for tests: it opens a PPD, loads a plug-in
// bundle through the real loader, asks its factory for panels and drives one
// panel in the order a print dialog does.
#include <cups/ppd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "printext/PluginLoader.h"
#include "tests/support/PpdHost.h"

namespace testhost {

using testsupport::HostCallback;
using testsupport::Ppd;

// A host that negotiates: it refuses the listed option/choice pairs, marks
// every accepted choice in the PPD, and records every offer.
class NegotiatingHostCallback : public HostCallback, public printext::PPDChangeNegotiation {
 public:
  using HostCallback::HostCallback;
  bool willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                   const std::optional<std::string>& choice) override;

  std::set<std::pair<std::string, std::string>> refused;
  std::vector<std::pair<std::string, std::string>> offers;
};

class TestHost {
 public:
  // Empty on success, else the loader's message.
  std::string load(const std::filesystem::path& bundleFolder);
  printext::LoadedPlugin& plugin() { return *plugin_; }
  // Asks for panels of the printer-module type; the first becomes current.
  std::size_t createPanels(const std::shared_ptr<printext::PDEPluginCallback>& callback);
  printext::PDEPanel& panel() { return *panels_.front(); }
  // What a dialog does before the user sees the panel: view, restore,
  // willShow; the view becomes the application's main view.
  void show();
  // Leaving the panel: save, then ask whether it may hide.
  bool hide();
  ~TestHost();

 private:
  std::unique_ptr<printext::LoadedPlugin> plugin_;
  printext::PanelList panels_;
};

}  // namespace testhost
