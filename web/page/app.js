// Draws the dialog's state as the server sends it and sends every user
// action back as one request. The page holds no panel logic: what a click
// does, what is enabled and what a window shows all come from the server.
"use strict";

const home = location.pathname.slice(0, location.pathname.indexOf("/", 1) + 1);
const token = home.slice(1, -1);
const api = home + "api/";

const $ = (id) => document.getElementById(id);
let state = null;
let stopped = false;
// The button that opened the window on screen, to take the focus back.
let lastPressed = null;
let opener = null;
// Requests go one after the other, in the order the user acted.
let pending = Promise.resolve();

// The dialog's language as the page knows it ("ja" for any Japanese), else
// the one the dialog falls back to.
const language = () => {
  const spoken = (state?.language ?? "").slice(0, 2);
  return languages.includes(spoken) ? spoken : languages[0];
};
const texts = () => words[language()];

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (value === false || value === null || value === undefined) continue;
    if (key === "class") node.className = value;
    else if (key === "text") node.textContent = value;
    else node.setAttribute(key, value === true ? "" : value);
  }
  for (const child of children) if (child) node.append(child);
  return node;
}

// One answer of the server, with its HTTP status; a fetch that fails means
// the program is gone.
async function request(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  if (method === "POST") options.headers["X-Colorpanel-Token"] = token;
  const response = await fetch(api + path, options);
  return { status: response.status, ...await response.json() };
}

// aria-busy tells assistive technology (and tests) that answers are due.
let outstanding = 0;

function act(path, body) {
  if (stopped) return pending;
  ++outstanding;
  $("sheet").setAttribute("aria-busy", "true");
  $("elsewhere").hidden = true;
  pending = pending.then(async () => {
    let answer = null;
    try {
      answer = await request("POST", path, body);
    } catch {
      showClosed(state?.lpArgs);
    }
    try {
      if (answer) take(answer);
    } finally {
      if (--outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
    }
  });
  return pending;
}

// The command the program printed as it ended: the last state's words.
const closingCommand = (answer) => answer.state?.lpArgs ?? state?.lpArgs ?? [answer.lp];

// Draws an answer: the state it carries, what happened, or the end.
function take(answer) {
  if (answer.closed) return showClosed(closingCommand(answer));
  // A save's answer may come after newer ones.
  if (answer.state && !(state && answer.state.version < state.version)) render(answer.state);
  showRecords(answer.records);
  if (answer.status === 401 && answer.records.some((r) => r.reason === "needsAuth")) askAdministrator();
}

const sendEvent = (event) => act("event", event);

// A save may wait long for the print service: it is sent once what the user
// did before it is answered, and the page goes on meanwhile, saying that it
// saves and offering no second save.
let saving = false;

function save(body) {
  if (stopped || saving || state?.saving) return Promise.resolve();
  saving = true;
  ++outstanding;
  $("sheet").setAttribute("aria-busy", "true");
  $("elsewhere").hidden = true;
  drawSaving();
  return pending.then(async () => {
    let answer = null;
    try {
      answer = await request("POST", "save", body);
    } catch {
      showClosed(state?.lpArgs);
    }
    saving = false;
    try {
      if (answer) take(answer);
    } finally {
      drawSaving();
      if (--outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
    }
  });
}

// The buttons keep the focus while a save is under way.
function drawSaving() {
  const busy = saving || Boolean(state?.saving);
  $("saving").textContent = busy ? texts().saving : "";
  for (const button of [$("save-user"), $("save-printer")])
    button.setAttribute("aria-disabled", String(busy));
}

// One control of a surface as page elements.
function control(object) {
  const common = {
    "data-name": object.name,
    "data-option": object.option,
    disabled: !object.enabled,
    class: object.transparent ? "transparent" : null,
  };
  switch (object.kind) {
    case "button":
      return element("button", { ...common, type: "button", text: object.title });
    case "checkbox": {
      const input = element("input", { ...common, type: "checkbox", id: "c-" + object.name,
        class: null });
      input.checked = object.state === 1;
      input.indeterminate = object.state === -1;
      input.addEventListener("click", (event) => {
        event.preventDefault();
        sendEvent({ type: events.click, target: object.name });
      });
      return element("label", { class: "check" + (object.transparent ? " transparent" : "") +
        (object.enabled ? "" : " disabled") }, input, element("span", { text: object.title }));
    }
    case "popup": {
      const select = element("select", { ...common, id: "c-" + object.name });
      object.items.forEach((title, index) =>
        select.append(element("option", { value: index, text: title })));
      select.selectedIndex = object.selected;
      select.addEventListener("change", () =>
        sendEvent({ type: events.pickItem, target: object.name, index: select.selectedIndex }));
      return select;
    }
    case "matrix": {
      const group = element("div", { class: "matrix", role: "radiogroup",
        "data-name": object.name, "data-option": object.option });
      group.style.setProperty("--columns", object.columns);
      object.cells.forEach((cell, index) => {
        const input = element("input", { type: "radio", name: "m-" + object.name,
          "data-name": object.name + "#" + index, disabled: !object.enabled || !cell.enabled });
        input.checked = index === object.selected;
        input.addEventListener("change", () =>
          sendEvent({ type: events.clickCell, target: object.name, index }));
        group.append(element("label", { class: "radio" + (cell.transparent ? " transparent" : "") +
          (input.disabled ? " disabled" : "") }, input, element("span", { text: cell.title })));
      });
      return group;
    }
    case "slider": {
      const step = object.tickValuesOnly && object.ticks > 1
        ? (object.max - object.min) / (object.ticks - 1) : "any";
      const list = element("datalist", { id: "t-" + object.name });
      for (let i = 0; i < object.ticks; ++i)
        list.append(element("option", { value: object.min + i * (object.max - object.min) /
          Math.max(object.ticks - 1, 1) }));
      const input = element("input", { ...common, type: "range", min: object.min,
        max: object.max, step, list: list.id, id: "c-" + object.name });
      input.value = object.value;
      // Said as the stop's choice while the knob moves, before the dialog answers.
      const sayStop = () => {
        const text = stopText(object, Number(input.value));
        if (text) input.setAttribute("aria-valuetext", text);
        else input.removeAttribute("aria-valuetext");
      };
      sayStop();
      input.addEventListener("input", sayStop);
      input.addEventListener("change", () =>
        sendEvent({ type: events.slide, target: object.name, value: Number(input.value) }));
      return element("span", { class: "slider" }, input, list);
    }
    case "label":
      return element("span", { class: "label" + (object.enabled ? "" : " disabled") +
        (object.transparent ? " transparent" : ""), text: object.title });
    default:
      return null;
  }
}

const isArrow = (object) => object.kind === "label" && /^[\u2190-\u21ff]+$/.test(object.title);
const pairsWithLabel = (object) => ["popup", "matrix", "slider"].includes(object.kind);
const withoutColon = (title) => title.replace(/[:\uff1a]\s*$/, "");

// The element that carries a drawn control's accessible name.
const namedPart = (drawn) => drawn.matches("[role=radiogroup]") ? drawn
  : drawn.querySelector("input, select") || drawn;

// The children of a view, window or box, laid out in rows: a label and the
// control after it share a row, push buttons in a run share one, a box and
// the arrows pointing into the next box sit side by side. A control without
// a label of its own is named by its option, else by its box; pop-ups that
// follow an unlabelled radio group are the choices of its cells, in order.
function surface(children, context = {}) {
  const grid = element("div", { class: "grid" });
  const visible = children.filter((child) => context.all || !child.hidden);
  let cellNames = [];
  for (let i = 0; i < visible.length; ++i) {
    const object = visible[i];
    if (object.kind === "box") {
      const row = element("div", { class: "box-row" }, box(object, context));
      let j = i + 1;
      const arrows = [];
      while (visible[j] && isArrow(visible[j])) arrows.push(visible[j++]);
      if (arrows.length && visible[j]?.kind === "box") {
        row.append(element("div", { class: "arrows", "aria-hidden": "true" },
          ...arrows.map((arrow) => element("span", { text: arrow.title }))),
          box(visible[j], context));
        i = j;
      }
      grid.append(row);
    } else if (isArrow(object)) {
      // An arrow that joins no two boxes points at nothing here.
      continue;
    } else if (object.kind === "label" && pairsWithLabel(visible[i + 1] || {}) && !isArrow(object)) {
      const name = withoutColon(object.title);
      const [labelled, scale] = scaled(visible, ++i);
      namedPart(labelled).setAttribute("aria-label", name);
      grid.append(element("div", { class: "field" }, control(object), labelled));
      i += scale;
      cellNames = [];
    } else if (object.kind === "button") {
      const run = element("div", { class: "button-row" });
      while (visible[i]?.kind === "button") run.append(control(visible[i++]));
      --i;
      if (context.cancelName && [...run.children].some((b) => b.dataset.name === context.cancelName))
        run.classList.add("window-buttons");
      grid.append(run);
    } else if (pairsWithLabel(object)) {
      const name = object.kind === "popup" && cellNames.length ? cellNames.shift()
        : object.optionText || context.boxName;
      const [drawn, scale] = scaled(visible, i);
      if (name) namedPart(drawn).setAttribute("aria-label", name);
      if (object.kind === "matrix") cellNames = object.cells.map((cell) => cell.title);
      grid.append(element("div", { class: "field" }, element("span"), drawn));
      i += scale;
    } else {
      grid.append(element("div", { class: "field wide" }, control(object)));
    }
  }
  return grid;
}

// A control, and how many of the objects after it it drew: a slider takes
// the labels after it as the words of its scale.
function scaled(visible, index) {
  const object = visible[index];
  const drawn = control(object);
  if (object.kind !== "slider") return [drawn, 0];
  const scale = [];
  for (let j = index + 1; visible[j]?.kind === "label" && !isArrow(visible[j]); ++j)
    scale.push(visible[j]);
  if (scale.length) drawn.append(element("span", { class: "scale", "aria-hidden": "true" },
    ...scale.map((word) => control(word))));
  return [drawn, scale.length];
}

// What a slider's stop is called: the PPD's text for the choice it stands for.
const stopText = (object, value) =>
  (object.stops || []).find((stop) => stop.value === Math.round(value))?.text ?? null;

// Every control of a window, its hidden ones too, laid out unseen and
// nameless: the window takes the width of its widest state and keeps it
// while its task shows and hides parts.
function room(children) {
  const all = surface(children, { all: true });
  for (const node of all.querySelectorAll("[id], [data-name], [name], [for], [list]"))
    for (const name of ["id", "data-name", "name", "for", "list"]) node.removeAttribute(name);
  return all;
}

function box(object, context) {
  return element("fieldset", { class: "box" },
    element("legend", { text: object.title }),
    surface(object.children || [], { ...context, boxName: object.title }));
}

// What happened, in the page's words: a refusal or an adjustment inside a
// window in the window's own area, the rest under the panel; the summary
// and "Other options" rows and the open window's controls concerned are
// marked. Plain acceptance says nothing.
function showRecords(records) {
  const shown = records.filter((record) => record.kind !== "accepted");
  const inWindow = $("window").open;
  const area = (record) => record.inWindow && inWindow ? $("window-messages") : $("messages");
  for (const place of [$("messages"), $("window-messages")]) place.replaceChildren();
  for (const record of shown) {
    let text = recordText(record);
    if (record.ownDefaults) text += " " + texts().records.ownDefaults(record,
      texts().records.choiceList(record.ownDefaults));
    area(record).append(element("p", { class: record.kind }, text,
      showsDetail(record) ? element("span", { class: "detail", text: record.detail }) : null,
      record.reason === "forbidden" ? signInButton() : null));
  }
  for (const row of document.querySelectorAll(".concerned")) row.classList.remove("concerned");
  for (const record of shown.filter((r) => r.kind === "refused" || r.kind === "adjusted"))
    for (const concerned of [record, record.conflict].filter(Boolean)) markRow(concerned);
}

// The platform's or the print service's own words (English, often a
// program's) only where the page's words cannot say what went wrong, or why
// a printer refused defaults the page let through.
const showsDetail = (record) => Boolean(record.detail) && Boolean(reasons[record.reason]?.showsDetail);

function recordText(record) {
  const phrases = texts().records;
  const byReason = phrases.reasons[record.reason];
  if (byReason) return byReason(record, phrases);
  return record.kind === "failed" ? phrases.reasons.failed(record, phrases) : phrases[record.kind](record);
}

function markRow(option) {
  for (const term of $("summary").querySelectorAll("dt"))
    if (term.textContent === option.optionText) {
      term.classList.add("concerned");
      term.nextElementSibling.classList.add("concerned");
    }
  $("o-" + option.option)?.closest(".field").classList.add("concerned");
  for (const bound of $("window-body").querySelectorAll(`[data-option="${CSS.escape(option.option)}"]`))
    bound.closest(".field")?.classList.add("concerned");
}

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
  if (!state?.queue) parts.push(element("span", { text: "-d " }, placeholder(w.queuePlaceholder)));
  for (let i = 1; i < args.length; ++i) {
    const pair = args[i].startsWith("-") && i + 1 < args.length && !args[i + 1].startsWith("-");
    parts.push(element("span", { text: pair ? `${args[i]} ${args[++i]}` : args[i] }));
  }
  if (!state?.queue) parts.push(placeholder(w.filePlaceholder));
  code.replaceChildren(element("span", { text: args[0] ?? "lp" }));
  for (const part of parts) code.append(" ", part);
}

function render(next) {
  const key = focusKey();
  state = next;
  const w = texts();
  document.documentElement.lang = language();
  document.title = `${state.panel} \u2013 ${state.queue || state.printer}`;
  $("printer-label").textContent = w.printer;
  $("printer").textContent = state.queue ? `${state.queue} (${state.printer})` : state.printer;
  $("panel-name").textContent = state.panel;
  $("summary-title").textContent = w.summary;
  $("summary").replaceChildren(...state.summary.flatMap(([label, value]) =>
    [element("dt", { text: label }), element("dd", { text: value })]));
  $("others-title").textContent = w.others;
  $("others-section").hidden = state.others.length === 0;
  $("others").replaceChildren(...state.others.map((option) => {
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
  $("lp-title").textContent = w.command;
  $("copy").textContent = w.copy;
  drawCommand($("lp"), state.lpArgs);
  $("save-user").textContent = w.saveUser;
  $("save-printer").textContent = w.savePrinter;
  $("revert").textContent = w.revert;
  $("unsaved").textContent = w.unsaved;
  $("save-user").hidden = !state.saveTo.includes("user");
  $("save-printer").hidden = !state.saveTo.includes("printer");
  $("unsaved-row").hidden = !state.canSave;
  $("revert").disabled = !state.unsaved;
  $("unsaved").hidden = !state.unsaved;
  $("close").textContent = w.close;
  $("elsewhere").textContent = w.elsewhere;
  drawSaving();

  const dialog = $("window");
  const opening = state.window && !dialog.open;
  $("panel").replaceChildren(surface(state.surface.children || []));
  let focusTo = key;
  if (state.window) {
    $("window-title").textContent = state.window.title;
    $("window-body").replaceChildren(surface(state.window.children || [],
      { cancelName: state.window.cancel }));
    $("window-room").replaceChildren(room(state.window.children || []));
    if (opening) {
      opener = lastPressed;
      dialog.showModal();
      focusTo = null;
    }
  } else if (dialog.open) {
    dialog.close();
    focusTo = opener;
    opener = null;
  }
  restoreFocus(focusTo);
}

// The program has ended (closed from the page, or stopped): the page says
// so and keeps only the print command; an open window can still be put away.
function showClosed(lpArgs = ["lp"]) {
  stopped = true;
  const w = texts();
  for (const other of [$("auth")]) if (other.open) other.close();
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

// The dialog is shared by every open tab: the server answers this request
// once the dialog has changed, or after a while with nothing new. A failed
// request is asked once more before the page takes the program for ended.
async function watch() {
  while (!stopped) {
    let answer;
    try {
      answer = await request("GET", `state?since=${state.version}`);
    } catch {
      try {
        answer = await request("GET", "state");
      } catch {
        return showClosed(state.lpArgs);
      }
    }
    if (stopped) return;
    if (answer.closed) return showClosed(closingCommand(answer));
    if (answer.state && outstanding === 0 && answer.state.version > state.version) {
      render(answer.state);
      $("elsewhere").hidden = false;
    } else {
      // Nothing new (or no answer to wait on): a pause before asking again.
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
}

// Refused for who the program runs as: an administrator may still give
// their name and password.
function signInButton() {
  const button = element("button", { type: "button", class: "sign-in", text: texts().signIn });
  button.addEventListener("click", () => askAdministrator());
  return button;
}

// cupsd wants an administrator for the printer's defaults: the page asks for
// a name and password, sent with that one save and kept nowhere.
let authTried = false;

function askAdministrator() {
  const w = texts();
  const dialog = $("auth");
  $("auth-title").textContent = w.authTitle;
  $("auth-text").textContent = w.authText(state.queue);
  $("auth-user-label").textContent = w.authUser;
  $("auth-password-label").textContent = w.authPassword;
  $("auth-cancel").textContent = w.cancel;
  $("auth-save").textContent = w.authSave;
  $("auth-message").replaceChildren(...authTried
    ? [element("p", { class: "failed", text: w.authRejected })] : []);
  if (!dialog.open) dialog.showModal();
  ($("auth-user").value ? $("auth-password") : $("auth-user")).focus();
}

$("auth-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const user = $("auth-user").value;
  const password = $("auth-password").value;
  $("auth-password").value = "";
  authTried = true;
  $("auth").close();
  save({ to: "printer", user, password }).then(() => { authTried = false; });
});
$("auth-cancel").addEventListener("click", () => $("auth").close());
$("auth").addEventListener("close", () => {
  $("auth-password").value = "";
  if (!stopped) $("save-printer").focus();
});
$("window").addEventListener("close", () => {
  if (stopped) $("closed-title").focus();
});
document.addEventListener("click", (event) => {
  const button = event.target.closest("button[data-name]");
  if (!button || button.disabled) return;
  if (stopped) {
    if (button.closest("#window")) $("window").close();
    return;
  }
  lastPressed = button.dataset.name;
  sendEvent({ type: events.click, target: button.dataset.name });
});
// Escape in a window presses its Cancel button, as the platform does.
$("window").addEventListener("cancel", (event) => {
  if (stopped) return;
  event.preventDefault();
  if (state?.window?.cancel) sendEvent({ type: events.click, target: state.window.cancel });
});
// Enter in a window presses its OK button, as the platform does, unless the
// focused control takes Enter itself: a push button presses itself, and an
// open pop-up list (its own widget, which the page never hears) takes its
// pick. An input method's Enter only ends the composition.
$("window").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.target.closest("button")) return;
  const ok = state?.window?.ok && $("window-body").querySelector(`[data-name="${CSS.escape(state.window.ok)}"]`);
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

request("GET", "state").then((answer) => {
  take(answer);
  if (state && !stopped) watch();
}).catch(() => showClosed()).finally(() => {
  if (outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
});
