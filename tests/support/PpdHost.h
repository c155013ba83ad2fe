#pragma once
// What every test host needs: a PPD handle it owns, and the plain callback object
// (no change negotiation) that hands that PPD to a panel.
#include <cups/ppd.h>

#include "common/CupsHandles.h"
#include "printext/PrintDialogExtension.h"

namespace testsupport {

using Ppd = OpenedPpd;

class HostCallback : public printext::PDEPluginCallback {
 public:
  explicit HostCallback(ppd_file_t* ppd) : ppd_(ppd) {}
  ppd_file_t* ppdFile() override { return ppd_; }

 protected:
  ppd_file_t* ppd_;
};

}  // namespace testsupport
