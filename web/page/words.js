// The page's words in each of the dialog's languages. A record is said by
// its reason where it has one (every reason of tables.js has its words
// here), else by its kind. A record that names a control carries the
// control's name on the page as controlText.

export const words = {
  en: {
    printer: "Printer:", summary: "Summary", others: "Other options",
    command: "Print command", copy: "Copy", copied: "Copied",
    queuePlaceholder: "QUEUE", filePlaceholder: "FILE",
    saveUser: "Save as My Defaults", savePrinter: "Save as Printer Defaults", close: "Close",
    ended: "colorpanel-web has ended; nothing here is applied any more.",
    printWith: "To print with these settings:",
    none: "(none)",
    unsaved: "Unsaved changes", revert: "Revert to Saved", saving: "Saving\u2026",
    elsewhere: "Changed in another tab or window; this page now shows those settings.",
    authTitle: "Administrator needed",
    authText: (queue) => `Saving the printer defaults of ${queue} needs an administrator's name and password. They are sent once for this save and not kept.`,
    authUser: "Name", authPassword: "Password", authSave: "Save", cancel: "Cancel",
    authRejected: "That name and password were not accepted.",
    signIn: "Give an administrator's name and password\u2026",
    records: {
      refused: (r) => r.conflict
        ? `${r.optionText} cannot be ${r.choiceText} with ${r.conflict.optionText} ${r.conflict.choiceText}.`
        : `${r.optionText} cannot be ${r.choiceText}.`,
      adjusted: (r) => r.conflict
        ? `${r.optionText} changed from ${r.fromText} to ${r.toText} to go with ${r.conflict.optionText} ${r.conflict.choiceText}.`
        : `${r.optionText} changed from ${r.fromText} to ${r.toText}.`,
      refusedInput: "That change could not be made; the page shows the dialog as it is now.",
      saved: (r) => r.to === "printer" ? `Saved as the printer defaults of ${r.queue}.`
        : `Saved as your defaults for ${r.queue}.`,
      ownDefaults: (r, list) => `Your own defaults for ${r.queue} still apply to your jobs: ${list}. To change them, save as your defaults too.`,
      choiceList: (choices) => choices.map((c) => `${c.optionText} ${c.choiceText}`).join(", "),

      // Every reason of the host core's table (tables.js), by its word.
      reasons: {
        startupConflict: (r, w) => `As started: ${w[r.kind](r)}`,
        input: (r, w) => w.refusedInput,
        clamped: (r) => r.value > r.limit
          ? `${r.controlText} is at most ${r.limit}: ${r.value} became ${r.limit}.`
          : `${r.controlText} is at least ${r.limit}: ${r.value} became ${r.limit}.`,
        unknown: (r, w) => r.optionText ? w.refused(r) : w.refusedInput,
        noOption: (r, w) => w.refusedInput,
        noChoice: (r, w) => w.refusedInput,
        panelKeeps: () => "The panel keeps the dialog where it is:",
        refused: (r) => `The print service refused the defaults of ${r.queue}:`,
        notFound: () => "The program has no such page; reload the page.",
        closed: () => words.en.ended,
        windowOpen: () => "Close the open window with OK or Cancel first.",
        notSaveable: () => "Only a print queue's settings can be saved; this page shows a PPD file.",
        noUserDefaults: () => "A printer of the Printer Application keeps no defaults of your own; save them as the printer defaults.",
        unreachable: (r) => `The print service could not be reached to save the defaults of ${r.queue}.`,
        noAnswer: (r) => r.to ? `The print service did not answer; the defaults of ${r.queue} may not have been saved.`
          : "The print service did not answer.",
        printerRefused: (r) => r.optionText
          ? `${r.queue} refused ${r.optionText} ${r.choiceText} as its default:`
          : `${r.queue} refused these defaults:`,
        saveUnderWay: () => "A save is already under way; wait for its answer.",
        forbidden: (r) => `Only an administrator can save the printer defaults of ${r.queue}.`,
        needsAuth: (r) => `Saving the printer defaults of ${r.queue} needs an administrator.`,
        badRequest: () => "The program did not understand the page's request; reload the page.",
        failed: () => "That did not work.",
      },
    },
  },
  ja: {
    printer: "プリンター:", summary: "概要", others: "その他のオプション",
    command: "印刷コマンド", copy: "コピー", copied: "コピーしました",
    queuePlaceholder: "キュー名", filePlaceholder: "ファイル",
    saveUser: "個人用の既定値として保存",
    savePrinter: "プリンターの既定値として保存", close: "閉じる",
    ended: "colorpanel-web は終了しました。このページで操作しても、もう反映されません。",
    printWith: "この設定で印刷するには:",
    none: "(なし)",
    unsaved: "未保存の変更があります", revert: "保存済みの設定に戻す", saving: "保存しています\u2026",
    elsewhere: "別のタブまたはウィンドウで設定が変更されたため、その内容を表示しています。",
    authTitle: "管理者の認証",
    authText: (queue) => `${queue} のプリンターの既定値を保存するには、管理者のユーザー名とパスワードを入力してください。入力した内容は今回の保存のときに一度だけ送信され、どこにも記録されません。`,
    authUser: "ユーザー名", authPassword: "パスワード", authSave: "保存", cancel: "キャンセル",
    authRejected: "ユーザー名またはパスワードが正しくありません。",
    signIn: "管理者のユーザー名とパスワードを入力\u2026",
    records: {
      refused: (r) => r.conflict
        ? `「${r.conflict.optionText}」が「${r.conflict.choiceText}」のときは、「${r.optionText}」を「${r.choiceText}」にできません。`
        : `「${r.optionText}」を「${r.choiceText}」にできません。`,
      adjusted: (r) => r.conflict
        ? `「${r.conflict.optionText}」が「${r.conflict.choiceText}」のため、「${r.optionText}」を「${r.fromText}」から「${r.toText}」に変更しました。`
        : `「${r.optionText}」を「${r.fromText}」から「${r.toText}」に変更しました。`,
      refusedInput: "その変更はできませんでした。ダイアログの現在の状態を表示しています。",
      saved: (r) => r.to === "printer" ? `${r.queue} のプリンターの既定値として保存しました。`
        : `${r.queue} の個人用の既定値として保存しました。`,
      ownDefaults: (r, list) => `ただし、${r.queue} の個人用の既定値で${list}になっているため、ご自分のジョブにはそちらが引き続き使われます。変更するには、個人用の既定値としても保存してください。`,
      choiceList: (choices) => choices.map((c) => `「${c.optionText}」が「${c.choiceText}」`).join("、"),
      reasons: {
        startupConflict: (r, w) => `起動時の設定について: ${w[r.kind](r)}`,
        input: (r, w) => w.refusedInput,
        clamped: (r) => r.value > r.limit
          ? `「${r.controlText}」の上限は ${r.limit} のため、${r.value} を ${r.limit} にしました。`
          : `「${r.controlText}」の下限は ${r.limit} のため、${r.value} を ${r.limit} にしました。`,
        unknown: (r, w) => r.optionText ? w.refused(r) : w.refusedInput,
        noOption: (r, w) => w.refusedInput,
        noChoice: (r, w) => w.refusedInput,
        panelKeeps: () => "パネルがダイアログを閉じさせません:",
        refused: (r) => `印刷サービスが ${r.queue} の既定値を受け付けませんでした:`,
        notFound: () => "そのページはありません。ページを再読み込みしてください。",
        closed: () => words.ja.ended,
        printerRefused: (r) => r.optionText
          ? `${r.queue} は、「${r.optionText}」を「${r.choiceText}」にする既定値を受け付けませんでした:`
          : `${r.queue} は、この既定値を受け付けませんでした:`,
        windowOpen: () => "先に、開いているウィンドウを「OK」または「キャンセル」で閉じてください。",
        notSaveable: () => "保存できるのはプリンターキューの設定だけです。このページには PPD ファイルの設定が表示されています。",
        noUserDefaults: () => "Printer Application のプリンターには個人用の既定値がありません。プリンターの既定値として保存してください。",
        unreachable: (r) => `印刷サービスに接続できないため、${r.queue} の既定値を保存できませんでした。`,
        noAnswer: (r) => r.to ? `印刷サービスから応答がありませんでした。${r.queue} の既定値は保存されていない可能性があります。`
          : "印刷サービスから応答がありませんでした。",
        saveUnderWay: () => "保存の処理中です。完了するまでお待ちください。",
        forbidden: (r) => `${r.queue} のプリンターの既定値を保存できるのは管理者だけです。`,
        needsAuth: (r) => `${r.queue} のプリンターの既定値を保存するには、管理者の認証が必要です。`,
        badRequest: () => "ページからの要求をプログラムが処理できませんでした。ページを再読み込みしてください。",
        failed: () => "操作を完了できませんでした。",
      },
    },
  },
};
