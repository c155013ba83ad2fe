/*
 * Turns host records into the one JSON answer body the web API sends, and builds failure answers
 * on top of that. recordJson writes each field of a record only when it is set. answer gathers the
 * records beside the state and the closed flag. Both failure overloads wrap a single failed record
 * in answer with a null state.
 */
#include "Answer.h"

namespace web {
namespace {

using nlohmann::json;

// Writes the four keys into `out`, which is either the record's top level or a nested object such
// as "conflict".
void putChoice(json& out, const host::NamedChoice& named) {
  out["option"] = named.option;
  out["optionText"] = named.optionText;
  out["choice"] = named.choice;
  out["choiceText"] = named.choiceText;
}

}  // namespace

json recordJson(const host::Record& record) {
  json out{{"kind", host::kindName(record.kind)}};
  if (record.subject) putChoice(out, *record.subject);
  if (record.conflict) putChoice(out["conflict"], *record.conflict);
  if (record.inWindow) out["inWindow"] = true;
  // Only an adjusted record with a subject gets the from/to pair, and "to" is the subject's
  // choice, so the subject names the value after the change.
  if (record.kind == host::Record::Kind::adjusted && record.subject) {
    out["from"] = record.from;
    out["fromText"] = record.fromText;
    out["to"] = record.subject->choice;
    out["toText"] = record.subject->choiceText;
  }
  if (!record.control.empty()) out["control"] = record.control;
  if (record.value) out["value"] = *record.value;
  if (record.limit) out["limit"] = *record.limit;
  if (!record.queue.empty()) out["queue"] = record.queue;
  if (!record.to.empty()) out["to"] = record.to;
  for (const host::NamedChoice& own : record.ownDefaults) putChoice(out["ownDefaults"].emplace_back(), own);
  if (record.reason != host::Reason::none) out["reason"] = host::wordOf(record.reason);
  if (!record.detail.empty()) out["detail"] = record.detail;
  return out;
}

Reply answer(unsigned status, json state, const std::vector<host::Record>& records,
             const std::optional<std::string>& lp) {
  json said = json::array();
  for (const host::Record& record : records)
    if (record.kind != host::Record::Kind::accepted) said.push_back(recordJson(record));
  json body{{"state", std::move(state)}, {"records", std::move(said)}, {"closed", lp.has_value()}};
  if (lp) body["lp"] = *lp;
  // Texts from a PPD may hold bytes that are not UTF-8; they are replaced
  // rather than failing the whole answer.
  return {status, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

Reply failure(unsigned status, host::Reason reason, std::string detail,
              const std::optional<std::string>& lp) {
  return answer(status, nullptr, {host::Record(host::Record::Kind::failed, reason, std::move(detail))},
                lp);
}

Reply failure(host::Reason reason, std::string detail, const std::optional<std::string>& lp) {
  // The status comes from the reason via statusOf; the other overload lets a caller override it.
  return failure(host::statusOf(reason), reason, std::move(detail), lp);
}

}  // namespace web
