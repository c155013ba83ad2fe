/*
 * Builds Record values from PrintSettings results: refusalOf and moveOf look up the PPD's texts
 * through named and choiceText so that each face can word a refusal or a moved choice in its own
 * language, and kindName gives each kind its word.
 */
#include "Record.h"

namespace host {

Record Record::move(Kind kind, NamedChoice subject, std::string from, std::string fromText) {
  Record moved(kind);
  moved.subject = std::move(subject);
  moved.from = std::move(from);
  moved.fromText = std::move(fromText);
  return moved;
}

Record refusalOf(const PrintSettings& settings, std::string_view option, std::string_view choice,
                 const std::vector<MarkedChoice>& conflicts, Reason reason, std::string detail) {
  Record refused(Record::Kind::refused, reason, std::move(detail));
  refused.subject = settings.named(option, choice);
  // Only the first conflict is named; any further conflicts in the list are not carried into the
  // record.
  if (!conflicts.empty())
    refused.conflict = settings.named(conflicts.front().option, conflicts.front().choice);
  return refused;
}

Record moveOf(Record::Kind kind, const PrintSettings& settings, const ChoiceMove& move) {
  // move.from is empty when the option had no marked choice before, and it is passed to choiceText
  // as it stands.
  return Record::move(kind, settings.named(move.option, move.to), move.from,
                      settings.choiceText(move.option, move.from));
}

std::string_view kindName(Record::Kind kind) {
  switch (kind) {
    case Record::Kind::accepted: return "accepted";
    case Record::Kind::refused: return "refused";
    case Record::Kind::adjusted: return "adjusted";
    case Record::Kind::saved: return "saved";
    case Record::Kind::failed: return "failed";
  }
  // Reached only for a value outside the five enumerators, since the switch covers each of them.
  return "failed";
}

}  // namespace host
