#pragma once
// What every test host needs: a PPD handle it owns, and the plain callback object
// (no change negotiation) that hands that PPD to a panel.
#include <cups/ppd.h>

#include <memory>

#include "printext/PrintDialogExtension.h"

namespace testsupport {

struct PpdCloser {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using Ppd = std::unique_ptr<ppd_file_t, PpdCloser>;

class HostCallback : public printext::PDEPluginCallback {
 public:
  explicit HostCallback(ppd_file_t* ppd) : ppd_(ppd) {}
  ppd_file_t* ppdFile() override { return ppd_; }

 protected:
  ppd_file_t* ppd_;
};

}  // namespace testsupport
