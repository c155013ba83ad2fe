// A plug-in library that forgot its entry point: the loader must refuse it.
#include "printext/PrintDialogExtension.h"

namespace {

class UnreachableFactory : public printext::PDEPlugin {
 public:
  bool initWithBundle(resources::Bundle&) override { return true; }
  std::optional<printext::PanelList> PDEPanelsForType(
      std::string_view, const std::shared_ptr<printext::PDEPluginCallback>&) override {
    return std::nullopt;
  }
};

}  // namespace

// Referenced so the class is really built into the library.
printext::PDEPlugin* makeUnreachableFactory() { return new UnreachableFactory(); }
