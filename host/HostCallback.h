#pragma once
// The host's callback object, handed to the panel at creation: it gives the
// panel the PPD of the print settings and, in its negotiating form, takes
// the panel's changes (printext::PPDChangeNegotiation).
#include <functional>
#include <optional>
#include <string>

#include "PrintSettings.h"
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
// what happened is told to `note` as one line for a person: the options that
// moved ("QXControl: Auto -> Office") or why a change was refused. An offer
// that moves nothing (the choice is already marked) is not noted.
class NegotiatingHostCallback : public HostCallback, public printext::PPDChangeNegotiation {
 public:
  using Note = std::function<void(const std::string& line)>;
  NegotiatingHostCallback(PrintSettings& settings, Note note)
      : HostCallback(settings), note_(std::move(note)) {}
  bool willChangePPDOptionKeyValue(const std::optional<std::string>& option,
                                   const std::optional<std::string>& choice) override;

 private:
  Note note_;
};

// "QXControl: Auto -> Office"
std::string describeMove(const ChoiceMove& move);

}  // namespace host
