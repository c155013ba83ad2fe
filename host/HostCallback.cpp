/*
 * Turns each change the panel proposes into a PrintSettings::offer, reports what happened to the
 * record sink, and tells the panel whether it may keep the change.
 */
#include "HostCallback.h"

namespace host {

bool NegotiatingHostCallback::willChangePPDOptionKeyValue(
    const std::optional<std::string>& option, const std::optional<std::string>& choice) {
  if (!option || !choice) {
    // A missing option or choice is refused at once; only a missing choice can name its option.
    Record refused(Record::Kind::refused, option ? Reason::noChoice : Reason::noOption);
    if (option) refused.subject = settings_.named(*option, "");
    record_(std::move(refused));
    return false;
  }
  const ChangeOutcome outcome = settings_.offer(*option, *choice);
  if (!outcome.accepted) {
    // A refusal with no conflicts means an unknown option or choice, so the settings' reason text
    // goes with it.
    const bool unknown = outcome.conflicts.empty();
    record_(refusalOf(settings_, *option, *choice, outcome.conflicts, unknown ? Reason::unknown : Reason::none,
                      unknown ? outcome.reason : ""));
    return false;
  }
  for (const ChoiceMove& move : outcome.moved)
    record_(moveOf(Record::Kind::accepted, settings_, move));
  return true;
}

}  // namespace host
