#include "RecordText.h"

namespace printdialog {
namespace {

using host::NamedChoice;
using host::Record;

// "Color Mode: Graphic Pro"
std::string texts(const NamedChoice& named) { return named.optionText + ": " + named.choiceText; }
// "QXControl=Graph"
std::string keywords(const NamedChoice& named) { return named.option + "=" + named.choice; }
// "QXControl: Auto -> Office"
std::string move(const Record& record) {
  return record.subject->option + ": " + (record.from.empty() ? "(none)" : record.from) + " -> " +
         record.subject->choice;
}

std::string english(const Record& record) {
  switch (record.kind) {
    case Record::Kind::accepted:
      return "marked " + move(record) + " (" + texts(*record.subject) + ")";
    case Record::Kind::adjusted:
      if (!record.subject) return "adjusted input: " + record.detail;
      return "moved " + move(record) + " (" + texts(*record.subject) + ")" +
             (record.conflict ? ", to make way for " + keywords(*record.conflict) : "") +
             (record.reason == "startupConflict" ? " among the -o options" : "");
    case Record::Kind::refused:
      if (!record.subject) return "refused input: " + record.detail;
      if (!record.conflict)
        return "refused " + keywords(*record.subject) +
               (record.detail.empty() ? "" : ": " + record.detail);
      return "refused " + keywords(*record.subject) + " (" + texts(*record.subject) +
             "): conflicts with " + keywords(*record.conflict) + " (" + texts(*record.conflict) +
             ")" + (record.reason == "startupConflict" ? " among the -o options" : "");
    case Record::Kind::saved:
      return "saved for " + record.queue;
    case Record::Kind::failed:
      if (record.reason == "panelKeeps")
        return "the panel keeps the dialog on it: " +
               (record.detail.empty() ? std::string("no reason") : record.detail);
      return "failed (" + record.reason + ")" + (record.detail.empty() ? "" : ": " + record.detail);
  }
  return record.detail;
}

std::string japanese(const Record& record) {
  switch (record.kind) {
    case Record::Kind::accepted:
      return "設定しました：" + texts(*record.subject) + "（" + move(record) + "）";
    case Record::Kind::adjusted:
      if (!record.subject) return "入力を調整しました：" + record.detail;
      return "調整しました：" + texts(*record.subject) + "（" + move(record) + "）" +
             (record.conflict ? "、" + texts(*record.conflict) + "と両立させるため" : "");
    case Record::Kind::refused:
      if (!record.subject) return "入力を受け付けませんでした：" + record.detail;
      if (!record.conflict)
        return "受け付けませんでした：" + keywords(*record.subject) +
               (record.detail.empty() ? "" : "：" + record.detail);
      return "受け付けませんでした：" + texts(*record.subject) + "は" + texts(*record.conflict) +
             "と同時に設定できません（" + keywords(*record.subject) + "）";
    case Record::Kind::saved:
      return record.queue + "に保存しました";
    case Record::Kind::failed:
      if (record.reason == "panelKeeps")
        return "パネルがダイアログを離れさせません：" +
               (record.detail.empty() ? std::string("理由なし") : record.detail);
      return "失敗しました（" + record.reason + "）" +
             (record.detail.empty() ? "" : "：" + record.detail);
  }
  return record.detail;
}

}  // namespace

Words wordsFor(const std::optional<std::string>& language) {
  return language && language->starts_with("ja") ? Words::japanese : Words::english;
}

std::string recordLine(const Record& record, Words words) {
  return "  " + (words == Words::japanese ? japanese(record) : english(record));
}

}  // namespace printdialog
