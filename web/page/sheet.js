// The sheet as the dialog's state says: the printer, the panel, an open
// window, the summary, the other options, the print command and the save
// buttons; and the view that stays once the program has ended.
import { $, element, language, page, texts } from "./page.js";
import { act } from "./requests.js";
import { room, surface } from "./surface.js";

// The button that opened the window on screen, to take the focus back.
let opener = null;

// Which control had the focus, to give it back after redrawing.
function focusKey() {
  const active = document.activeElement;
  return active && active.dataset ? active.dataset.name || active.id : null;
}

function restoreFocus(key) {
  if (!key) return false;
  const target = document.querySelector(`[data-name="${CSS.escape(key)}"]`) || $(key);
  if (!target || target.disabled) return false;
  target.focus();
  return true;
}

// The print command as shell words, each one (an option with its value) kept
// on one line; a PPD alone names no queue and no file, so the page says
// where they go.
function drawCommand(code, lpArgs) {
  const w = texts();
  const args = [...lpArgs];
  const parts = [];
  const placeholder = (text) => element("span", { class: "placeholder", text });
  if (!page.state?.queue) parts.push(element("span", { text: "-d " }, placeholder(w.queuePlaceholder)));
  for (let i = 1; i < args.length; ++i) {
    const pair = args[i].startsWith("-") && i + 1 < args.length && !args[i + 1].startsWith("-");
    parts.push(element("span", { text: pair ? `${args[i]} ${args[++i]}` : args[i] }));
  }
  if (!page.state?.queue) parts.push(placeholder(w.filePlaceholder));
  code.replaceChildren(element("span", { text: args[0] ?? "lp" }));
  for (const part of parts) code.append(" ", part);
}

// The buttons keep the focus while a save is under way.
export function drawSaving() {
  const busy = page.saving || Boolean(page.state?.saving);
  $("saving").textContent = busy ? texts().saving : "";
  for (const button of [$("save-user"), $("save-printer")])
    button.setAttribute("aria-disabled", String(busy));
}

function drawOthers(w) {
  $("others-section").hidden = page.state.others.length === 0;
  $("others").replaceChildren(...page.state.others.map((option) => {
    const select = element("select", { id: "o-" + option.keyword, "data-name": "o-" + option.keyword });
    if (!option.marked) select.append(element("option", { value: "", text: w.none }));
    for (const choice of option.choices)
      select.append(element("option", { value: choice.keyword, text: choice.text }));
    select.value = option.marked;
    select.addEventListener("change", () =>
      act("elsewhere", { option: option.keyword, choice: select.value }));
    return element("div", { class: "field" },
      element("label", { for: select.id, class: "label", text: option.text }), select);
  }));
}

// The page's own texts: the element that shows each, and its word in words.js.
const ownTexts = [
  ["printer-label", "printer"], ["summary-title", "summary"], ["others-title", "others"],
  ["lp-title", "command"], ["copy", "copy"], ["save-user", "saveUser"],
  ["save-printer", "savePrinter"], ["revert", "revert"], ["unsaved", "unsaved"],
  ["close", "close"], ["elsewhere", "elsewhere"],
];

function drawWindow(focusTo) {
  const { state } = page;
  const dialog = $("window");
  if (state.window) {
    $("window-title").textContent = state.window.title;
    $("window-body").replaceChildren(surface(state.window.children || [],
      { cancelName: state.window.cancel }));
    $("window-room").replaceChildren(room(state.window.children || []));
    if (!dialog.open) {
      opener = page.lastPressed;
      dialog.showModal();
      return null;
    }
  } else if (dialog.open) {
    dialog.close();
    focusTo = opener;
    opener = null;
  }
  return focusTo;
}

export function render(next) {
  const key = focusKey();
  page.state = next;
  const { state } = page;
  const w = texts();
  document.documentElement.lang = language();
  document.title = `${state.panel} \u2013 ${state.queue || state.printer}`;
  for (const [id, word] of ownTexts) $(id).textContent = w[word];
  $("printer").textContent = state.queue ? `${state.queue} (${state.printer})` : state.printer;
  $("panel-name").textContent = state.panel;
  $("summary").replaceChildren(...state.summary.flatMap(([label, value]) =>
    [element("dt", { text: label }), element("dd", { text: value })]));
  drawOthers(w);
  drawCommand($("lp"), state.lpArgs);
  $("save-user").hidden = !state.saveTo.includes("user");
  $("save-printer").hidden = !state.saveTo.includes("printer");
  $("unsaved-row").hidden = !state.canSave;
  $("revert").disabled = !state.unsaved;
  $("unsaved").hidden = !state.unsaved;
  drawSaving();
  $("panel").replaceChildren(surface(state.surface.children || []));
  restoreFocus(drawWindow(key));
}

// The program has ended (closed from the page, or stopped): the page says
// so and keeps only the print command; an open window can still be put away.
export function showClosed(lpArgs = ["lp"]) {
  page.stopped = true;
  const w = texts();
  if ($("auth").open) $("auth").close();
  $("sheet").inert = true;
  $("sheet").hidden = true;
  $("closed").hidden = false;
  $("closed-title").textContent = w.ended;
  $("closed-text").textContent = w.printWith;
  $("closed-copy").textContent = w.copy;
  drawCommand($("closed-lp"), lpArgs);
  const dialog = $("window");
  if (dialog.open) {
    for (const input of $("window-body").querySelectorAll("input, select, button"))
      input.disabled = !input.closest(".window-buttons");
    $("window-messages").replaceChildren(element("p", { class: "failed", text: w.ended }));
  } else {
    $("closed-title").focus();
  }
}
