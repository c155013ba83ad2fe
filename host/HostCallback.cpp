#include "HostCallback.h"

namespace host {

std::string describeMove(const ChoiceMove& move) {
  return move.option + ": " + (move.from.empty() ? "(none)" : move.from) + " -> " + move.to;
}

bool NegotiatingHostCallback::willChangePPDOptionKeyValue(
    const std::optional<std::string>& option, const std::optional<std::string>& choice) {
  if (!option || !choice) {
    note_("refused a change without " + std::string(option ? "a choice" : "an option"));
    return false;
  }
  const ChangeOutcome outcome = settings_.offer(*option, *choice);
  if (!outcome.accepted) {
    note_("refused " + *option + "=" + *choice + ": " + outcome.reason);
    return false;
  }
  for (const ChoiceMove& move : outcome.moved) note_("marked " + describeMove(move));
  return true;
}

}  // namespace host
