// Draws the dialog's state as the server sends it and sends every user
// action back as one request. The page holds no panel logic: what a click
// does, what is enabled and what a window shows all come from the server.
// This module starts the page: it draws answers and takes the user's keys
// and clicks outside the panel's own controls.
import { askAdministrator } from "./administrator.js";
import { $, page, texts } from "./page.js";
import { showRecords } from "./records.js";
import { act, closingCommand, drawWith, load, save, sendEvent } from "./requests.js";
import { drawSaving, render, showClosed } from "./sheet.js";
import { events, reasons } from "./tables.js";

// Draws an answer: the state it carries, what happened, or the end.
function take(answer) {
  if (answer.closed) return showClosed(closingCommand(answer));
  // A save's answer may come after newer ones.
  if (answer.state && !(page.state && answer.state.version < page.state.version)) render(answer.state);
  showRecords(answer.records);
  // A reason answered with 401 wants an administrator's login.
  if (answer.records.some((r) => reasons[r.reason]?.status === 401)) askAdministrator();
}

drawWith({
  take,
  closed: showClosed,
  saving: drawSaving,
  elsewhere: (state) => {
    render(state);
    $("elsewhere").hidden = false;
  },
});

$("window").addEventListener("close", () => {
  if (page.stopped) $("closed-title").focus();
});
document.addEventListener("click", (event) => {
  const button = event.target.closest("button[data-name]");
  if (!button || button.disabled) return;
  if (page.stopped) {
    if (button.closest("#window")) $("window").close();
    return;
  }
  page.lastPressed = button.dataset.name;
  sendEvent({ type: events.click, target: button.dataset.name });
});
// Escape in a window presses its Cancel button, as the platform does.
$("window").addEventListener("cancel", (event) => {
  if (page.stopped) return;
  event.preventDefault();
  if (page.state?.window?.cancel) sendEvent({ type: events.click, target: page.state.window.cancel });
});
// Enter in a window presses its OK button, as the platform does, unless the
// focused control takes Enter itself: a push button presses itself, and an
// open pop-up list (its own widget, which the page never hears) takes its
// pick. An input method's Enter only ends the composition.
$("window").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.target.closest("button")) return;
  const name = page.state?.window?.ok;
  const ok = name && $("window-body").querySelector(`[data-name="${CSS.escape(name)}"]`);
  if (!ok || ok.disabled) return;
  event.preventDefault();
  ok.click();
});
$("save-user").addEventListener("click", () => save({ to: "user" }));
$("save-printer").addEventListener("click", () => save({ to: "printer" }));
$("close").addEventListener("click", () => act("close"));
$("revert").addEventListener("click", () => act("revert"));

// The print command to the clipboard, said beside the button.
async function copyCommand(code, note) {
  try {
    await navigator.clipboard.writeText(code.textContent);
    note.textContent = texts().copied;
    setTimeout(() => { note.textContent = ""; }, 2000);
  } catch {
    // Without the clipboard the command is selected for the user to copy.
    getSelection().selectAllChildren(code);
  }
}
$("copy").addEventListener("click", () => copyCommand($("lp"), $("copy-note")));
$("closed-copy").addEventListener("click", () => copyCommand($("closed-lp"), $("closed-copy-note")));

load();
