/*
 * Turns a host Record into one line of English or Japanese for the terminal. Each language has a
 * switch from Reason to a phrase and a Record formatter that branches on the record's kind, then
 * on whether it names a subject and a conflicting choice. Small helpers render a NamedChoice as
 * texts, as keywords or as a move from one choice to another. wordsFor picks the language from a
 * name such as a locale, and recordLine hands the record to one formatter and indents the result.
 */
#include "RecordText.h"

#include "host/CommandLine.h"
#include "host/Languages.h"

namespace printdialog {
namespace {

using host::NamedChoice;
using host::Reason;
using host::Record;

// Why a failure happened, for the failed line.
std::string_view english(Reason reason) {
  // Every enumerator has a phrase. Reason::none gives an empty one, so a failure with no reason
  // prints "failed ()".
  switch (reason) {
    case Reason::none: return "";
    case Reason::startupConflict: return "conflicting -o options";
    case Reason::input: return "input the control does not take";
    case Reason::clamped: return "a value beyond the control's range";
    case Reason::unknown: return "an option or choice the PPD lacks";
    case Reason::noOption: return "no option named";
    case Reason::noChoice: return "no choice named";
    case Reason::panelKeeps: return "the panel keeps the dialog on it";
    case Reason::windowOpen: return "a window is open";
    case Reason::notSaveable: return "nothing to save to";
    case Reason::noUserDefaults: return "the printer keeps no defaults of your own";
    case Reason::saveUnderWay: return "a save is under way";
    case Reason::needsAuth: return "the print service wants an administrator";
    case Reason::forbidden: return "only an administrator may do that";
    case Reason::unreachable: return "the print service cannot be reached";
    case Reason::noAnswer: return "the print service did not answer";
    case Reason::refused: return "the print service refused";
    case Reason::printerRefused: return "the printer refused";
    case Reason::badRequest: return "a request not understood";
    case Reason::notFound: return "nothing there";
    case Reason::closed: return "the dialog has ended";
    case Reason::failed: return "it did not work";
  }
  // Reached only for a value outside the listed enumerators, which then reads as no phrase.
  return "";
}

std::string_view japanese(Reason reason) {
  switch (reason) {
    case Reason::none: return "";
    case Reason::startupConflict: return "-o オプションどうしが競合しています";
    case Reason::input: return "このコントロールはその入力を受け付けません";
    case Reason::clamped: return "値がコントロールの範囲外です";
    case Reason::unknown: return "PPD にないオプションまたは選択肢です";
    case Reason::noOption: return "オプションが指定されていません";
    case Reason::noChoice: return "選択肢が指定されていません";
    case Reason::panelKeeps: return "パネルがダイアログを離れさせません";
    case Reason::windowOpen: return "ウィンドウが開いています";
    case Reason::notSaveable: return "保存先がありません";
    case Reason::noUserDefaults: return "このプリンターには個人用の既定値がありません";
    case Reason::saveUnderWay: return "保存の処理中です";
    case Reason::needsAuth: return "印刷サービスが管理者の認証を求めています";
    case Reason::forbidden: return "管理者だけが行える操作です";
    case Reason::unreachable: return "印刷サービスに接続できません";
    case Reason::noAnswer: return "印刷サービスから応答がありません";
    case Reason::refused: return "印刷サービスが受け付けませんでした";
    case Reason::printerRefused: return "プリンターが受け付けませんでした";
    case Reason::badRequest: return "要求を処理できませんでした";
    case Reason::notFound: return "見つかりません";
    case Reason::closed: return "ダイアログは終了しています";
    case Reason::failed: return "完了できませんでした";
  }
  return "";
}

// "Color Mode: Graphic Pro"
std::string texts(const NamedChoice& named) { return named.optionText + ": " + named.choiceText; }
// "QXControl=Graph"
std::string keywords(const NamedChoice& named) { return named.option + "=" + named.choice; }
// "QXControl: Auto -> Office"
std::string move(const Record& record) {
  // An empty from marks an option that had no choice before: from "" to Office prints "QXControl:
  // (none) -> Office".
  return record.subject->option + ": " + (record.from.empty() ? "(none)" : record.from) + " -> " +
         record.subject->choice;
}

std::string english(const Record& record) {
  switch (record.kind) {
    case Record::Kind::accepted:
      // Keywords come first and the PPD's texts follow in parentheses, e.g. "marked QXControl:
      // Auto -> Office (Color Mode: Office)".
      return "marked " + move(record) + " (" + texts(*record.subject) + ")";
    case Record::Kind::adjusted:
      // Without a subject the adjustment concerns raw input rather than an option, so only detail
      // is shown.
      if (!record.subject) return "adjusted input: " + record.detail;
      // The conflict clause and the startup suffix are independent: a conflict with a
      // startupConflict reason gives "..., to make way for A=B among the -o options".
      return "moved " + move(record) + " (" + texts(*record.subject) + ")" +
             (record.conflict ? ", to make way for " + keywords(*record.conflict) : "") +
             (record.reason == Reason::startupConflict ? " among the -o options" : "");
    case Record::Kind::refused:
      if (!record.subject) return "refused input: " + record.detail;
      // With no conflicting choice, detail explains the refusal and follows a colon only when it
      // is non-empty.
      if (!record.conflict)
        return "refused " + keywords(*record.subject) +
               (record.detail.empty() ? "" : ": " + record.detail);
      // Both sides are named by keyword and by text, and " among the -o options" is added only for
      // a startupConflict reason.
      return "refused " + keywords(*record.subject) + " (" + texts(*record.subject) +
             "): conflicts with " + keywords(*record.conflict) + " (" + texts(*record.conflict) +
             ")" + (record.reason == Reason::startupConflict ? " among the -o options" : "");
    case Record::Kind::saved:
      return "saved for " + record.queue;
    case Record::Kind::failed:
      // panelKeeps has its own sentence, carrying the panel's detail or "no reason" when it is
      // empty. Every other failure shows its reason's phrase in parentheses.
      if (record.reason == Reason::panelKeeps)
        return "the panel keeps the dialog on it: " +
               (record.detail.empty() ? std::string("no reason") : record.detail);
      return "failed (" + std::string(english(record.reason)) + ")" +
             (record.detail.empty() ? "" : ": " + record.detail);
  }
  return record.detail;
}

// 「カラーモード」が「グラフィックプロ」: option and choice names are phrases.
std::string quoted(const NamedChoice& named, std::string_view particle) {
  return "「" + named.optionText + "」" + std::string(particle) + "「" + named.choiceText + "」";
}

// Takes the same branches as the English formatter but builds Japanese word order from quoted
// phrases, with the move or the keywords in full-width parentheses after the sentence.
std::string japanese(const Record& record) {
  switch (record.kind) {
    case Record::Kind::accepted:
      return quoted(*record.subject, "を") + "にしました（" + move(record) + "）";
    case Record::Kind::adjusted:
      if (!record.subject) return "入力を調整しました：" + record.detail;
      // The conflicting choice opens the sentence as its cause, where the English puts it at the
      // end.
      return (record.conflict ? quoted(*record.conflict, "が") + "のため、" : std::string()) +
             quoted(*record.subject, "を") + "に変更しました（" + move(record) + "）" +
             (record.reason == Reason::startupConflict ? "（-o オプションどうしの競合）" : "");
    case Record::Kind::refused:
      if (!record.subject) return "入力を受け付けませんでした：" + record.detail;
      if (!record.conflict)
        return "受け付けませんでした：" + keywords(*record.subject) +
               (record.detail.empty() ? "" : "：" + record.detail);
      // Unlike the English line, only the refused choice's keywords are given, and a
      // startupConflict reason adds nothing.
      return quoted(*record.conflict, "が") + "のときは、" + quoted(*record.subject, "を") +
             "にできません（" + keywords(*record.subject) + "）";
    case Record::Kind::saved:
      return record.queue + " に保存しました";
    case Record::Kind::failed:
      if (record.reason == Reason::panelKeeps)
        return "パネルがダイアログを閉じさせません：" +
               (record.detail.empty() ? std::string("理由なし") : record.detail);
      return "失敗しました（" + std::string(japanese(record.reason)) + "）" +
             (record.detail.empty() ? "" : "：" + record.detail);
  }
  return record.detail;
}

}  // namespace

// wordsFor casts a language index straight to Words, so the enum needs one value per entry of
// host::kLanguages. A language added without a Words value fails this assert.
static_assert(static_cast<std::size_t>(Words::japanese) + 1 == host::kLanguages.size());

Words wordsFor(const std::optional<std::string>& language) {
  // When no language is given, or dialogLanguage gives none for it, languageIndex receives an
  // empty name.
  const std::optional<std::string> named = language ? host::dialogLanguage(*language) : std::nullopt;
  return static_cast<Words>(host::languageIndex(named.value_or("")));
}

std::string recordLine(const Record& record, Words words) {
  // Any Words value other than japanese falls to English.
  return "  " + (words == Words::japanese ? japanese(record) : english(record));
}

}  // namespace printdialog
