#include "HostCallback.h"

namespace host {

bool NegotiatingHostCallback::willChangePPDOptionKeyValue(
    const std::optional<std::string>& option, const std::optional<std::string>& choice) {
  if (!option || !choice) {
    Record refused(Record::Kind::refused, option ? "noChoice" : "noOption");
    if (option) refused.subject = settings_.named(*option, "");
    record_(std::move(refused));
    return false;
  }
  const ChangeOutcome outcome = settings_.offer(*option, *choice);
  if (!outcome.accepted) {
    Record refused(Record::Kind::refused, outcome.conflicts.empty() ? "unknown" : "");
    refused.subject = settings_.named(*option, *choice);
    if (!outcome.conflicts.empty())
      refused.conflict =
          settings_.named(outcome.conflicts.front().option, outcome.conflicts.front().choice);
    else
      refused.detail = outcome.reason;
    record_(std::move(refused));
    return false;
  }
  for (const ChoiceMove& move : outcome.moved)
    record_(Record::move(Record::Kind::accepted, settings_.named(move.option, move.to), move.from,
                         move.from.empty() ? "" : settings_.choiceText(move.option, move.from)));
  return true;
}

}  // namespace host
