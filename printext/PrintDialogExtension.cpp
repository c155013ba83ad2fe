#include "PrintDialogExtension.h"

namespace printext {

// Out-of-line destructors anchor each interface's type information in this
// library, so a host and its plug-ins agree on the types.
PDEPluginCallback::~PDEPluginCallback() = default;
void PDEPluginCallback::panelViewDidResize() {}
PPDChangeNegotiation::~PPDChangeNegotiation() = default;
PDEPanel::~PDEPanel() = default;
PDEPlugin::~PDEPlugin() = default;

PPDChangeNegotiation* respondsToWillChangePPDOptionKeyValue(PDEPluginCallback* callback) {
  return dynamic_cast<PPDChangeNegotiation*>(callback);
}

}  // namespace printext
