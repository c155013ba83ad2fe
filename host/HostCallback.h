#pragma once
// The host's callback object, handed to the panel at creation: it gives the
// panel the PPD of the print settings and, in its negotiating form, takes
// the panel's changes (printext::PPDChangeNegotiation).
#include <functional>
#include <optional>
#include <string>

#include "PrintSettings.h"
#include "Record.h"
#include "printext/PrintDialogExtension.h"

namespace host {

// Without negotiation: the panel keeps its choices to itself.
class HostCallback : public printext::PDEPluginCallback {
 public:
  explicit HostCallback(PrintSettings& settings) : settings_(settings) {}
  ppd_file_t* ppdFile() override { return settings_.ppd(); }

 protected:
  PrintSettings& settings_;
};

// With negotiation: every offered change goes to PrintSettings::offer, and
// what happened goes to `record`: an accepted change that moved its option,
// or a refusal with the marked choice it conflicts with. An offer that moves
// nothing (the choice is already marked) is not recorded.
class NegotiatingHostCallback : public HostCallback, public printext::PPDChangeNegotiation {
 public:
  using Sink = std::function<void(Record)>;
  NegotiatingHostCallback(PrintSettings& settings, Sink record)
      : HostCallback(settings), record_(std::move(record)) {}
  bool willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                   const std::optional<std::string>& choice) override;

 private:
  Sink record_;
};

}  // namespace host
