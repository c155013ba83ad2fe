#pragma once
// Opens a plug-in bundle (see bundle/Bundle.h for the folder layout) and gets
// its factory through the library's entry point. The library stays loaded
// for the life of the process (unloading code whose objects may still be
// alive is never safe), so panels may outlive the LoadedPlugin.
#include <filesystem>
#include <memory>
#include <string>

#include "PrintDialogExtension.h"

namespace printext {

class LoadedPlugin {
 public:
  LoadedPlugin(std::shared_ptr<resources::Bundle> bundle, std::unique_ptr<PDEPlugin> factory)
      : bundle_(std::move(bundle)), factory_(std::move(factory)) {}
  resources::Bundle& bundle() const { return *bundle_; }
  PDEPlugin& factory() const { return *factory_; }

 private:
  std::shared_ptr<resources::Bundle> bundle_;
  std::unique_ptr<PDEPlugin> factory_;
};

struct PluginLoadResult {
  std::unique_ptr<LoadedPlugin> plugin;  // null on failure
  std::string error;                     // why, naming the bundle
};

// Steps, each with its own error: read Info.json; find the executable;
// dlopen it; find the entry point; get the factory named in Info.json; call
// initWithBundle. The bundle is registered (Bundle::noteLoaded) before any
// plug-in code runs, so the plug-in finds it with Bundle::forClass.
PluginLoadResult loadPlugin(const std::filesystem::path& bundleFolder);

}  // namespace printext
