// Draws the dialog's state as the server sends it and sends every user
// action back as one request. The page holds no panel logic: what a click
// does, what is enabled and what a window shows all come from the server.
"use strict";

const home = location.pathname.slice(0, location.pathname.indexOf("/", 1) + 1);
const token = home.slice(1, -1);
const api = home + "api/";

const words = {
  en: {
    printer: "Printer:", summary: "Summary", others: "Other options",
    command: "Print command", copy: "Copy", copied: "Copied",
    queuePlaceholder: "QUEUE", filePlaceholder: "FILE",
    saveUser: "Save as My Defaults", savePrinter: "Save as Printer Defaults", close: "Close",
    ended: "colorpanel-web has ended; nothing here is applied any more.",
    printWith: "To print with these settings:",
    none: "(none)",
  },
  ja: {
    printer: "プリンター:", summary: "概要", others: "その他のオプション",
    command: "印刷コマンド", copy: "コピー", copied: "コピーしました",
    queuePlaceholder: "キュー名", filePlaceholder: "ファイル",
    saveUser: "自分のデフォルトとして保存",
    savePrinter: "プリンターのデフォルトとして保存", close: "閉じる",
    ended: "colorpanel-web は終了しました。ここでの操作はもう反映されません。",
    printWith: "この設定で印刷するには:",
    none: "(なし)",
  },
};

const $ = (id) => document.getElementById(id);
let state = null;
let stopped = false;
// The button that opened the window on screen, to take the focus back.
let lastPressed = null;
let opener = null;
// Slider values as a window opened with them: the summary names those stops.
let openedValues = {};
// Requests go one after the other, in the order the user acted.
let pending = Promise.resolve();

const texts = () => words[state?.language] || words.en;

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

// One answer of the server; a fetch that fails means the program is gone.
async function request(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  if (method === "POST") options.headers["X-Colorpanel-Token"] = token;
  const response = await fetch(api + path, options);
  const answer = await response.json();
  return { ok: response.ok, status: response.status, ...answer };
}

// aria-busy tells assistive technology (and tests) that answers are due.
let outstanding = 0;

function act(path, body) {
  if (stopped) return pending;
  ++outstanding;
  $("sheet").setAttribute("aria-busy", "true");
  pending = pending.then(async () => {
    try {
      const answer = await request("POST", path, body);
      if (answer.closed) return showClosed(answer.lp);
      if (!answer.ok) {
        const current = await request("GET", "state");
        if (current.ok) render(current, [answer.error]);
        return;
      }
      render(answer);
    } catch {
      showClosed(state?.lp);
    } finally {
      if (--outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
    }
  });
  return pending;
}

const sendEvent = (event) => act("event", event);

// One control of a surface as page elements.
function control(object) {
  const common = {
    "data-name": object.name,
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
        sendEvent({ type: "click", target: object.name });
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
        sendEvent({ type: "pick", target: object.name, index: select.selectedIndex }));
      return select;
    }
    case "matrix": {
      const group = element("div", { class: "matrix", role: "radiogroup",
        "data-name": object.name });
      group.style.setProperty("--columns", object.columns);
      object.cells.forEach((cell, index) => {
        const input = element("input", { type: "radio", name: "m-" + object.name,
          "data-name": object.name + "#" + index, disabled: !object.enabled || !cell.enabled });
        input.checked = index === object.selected;
        input.addEventListener("change", () =>
          sendEvent({ type: "cell", target: object.name, index }));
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
      input.addEventListener("change", () =>
        sendEvent({ type: "slide", target: object.name, value: Number(input.value) }));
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
// a label of its own is named by its box; pop-ups that follow an unlabelled
// radio group are the choices of its cells, in order.
function surface(children, context = {}) {
  const grid = element("div", { class: "grid" });
  const visible = children.filter((child) => !child.hidden);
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
    } else if (object.kind === "label" && pairsWithLabel(visible[i + 1] || {}) && !isArrow(object)) {
      const name = withoutColon(object.title);
      const [labelled, scale] = scaled(visible, ++i, name);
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
      const name = object.kind === "popup" && cellNames.length ? cellNames.shift() : context.boxName;
      const [drawn, scale] = scaled(visible, i, name);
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
function scaled(visible, index, name) {
  const object = visible[index];
  const drawn = control(object);
  if (object.kind !== "slider") return [drawn, 0];
  const scale = [];
  for (let j = index + 1; visible[j]?.kind === "label" && !isArrow(visible[j]); ++j)
    scale.push(visible[j]);
  if (scale.length) drawn.append(element("span", { class: "scale", "aria-hidden": "true" },
    ...scale.map((word) => control(word))));
  const valueText = stopText(object, scale.map((word) => word.title), name);
  if (valueText) drawn.querySelector("input").setAttribute("aria-valuetext", valueText);
  return [drawn, scale.length];
}

// What a slider's stop is called: the word of its scale under it, or else,
// at the stop the window opened with, the summary's text for the slider.
function stopText(object, scale, name) {
  const stops = Math.max(object.ticks, 2);
  const stop = Math.round((object.value - object.min) / ((object.max - object.min) || 1) * (stops - 1));
  for (let k = 0; k < scale.length && scale.length > 1; ++k)
    if (Math.round(k * (stops - 1) / (scale.length - 1)) === stop) return scale[k];
  const row = state.summary.find(([label]) => label === name);
  return row && openedValues[object.name] === object.value ? row[1] : null;
}

function box(object, context) {
  return element("fieldset", { class: "box" },
    element("legend", { text: object.title }),
    surface(object.children || [], { ...context, boxName: object.title }));
}

function showMessages(messages, inWindow) {
  const area = inWindow ? $("window-messages") : $("messages");
  area.replaceChildren(...messages.map((message) =>
    element("p", { class: /^refused|^could not|cannot|not authori[sz]ed|forbidden/i.test(message)
      ? "refused" : "note", text: message })));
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

// Sliders of a window as it opens: their values are the committed ones.
function rememberOpenedValues(window) {
  openedValues = {};
  const walk = (children) => children.forEach((child) => {
    if (child.kind === "slider") openedValues[child.name] = child.value;
    walk(child.children || []);
  });
  walk(window.children || []);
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

const lpArgsOf = (answer) => answer.lpArgs ?? (answer.lp ?? "lp").split(" ");

function render(next, extraMessages = []) {
  const key = focusKey();
  state = next;
  const w = texts();
  document.documentElement.lang = state.language;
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
  drawCommand($("lp"), lpArgsOf(state));
  $("save-user").textContent = w.saveUser;
  $("save-printer").textContent = w.savePrinter;
  $("save-user").hidden = $("save-printer").hidden = !state.canSave;
  $("close").textContent = w.close;

  const dialog = $("window");
  const messages = [...state.messages, ...extraMessages];
  const opening = state.window && !dialog.open;
  if (opening) rememberOpenedValues(state.window);
  $("panel").replaceChildren(surface(state.surface.children || []));
  let focusTo = key;
  if (state.window) {
    $("window-title").textContent = state.window.title;
    $("window-body").replaceChildren(surface(state.window.children || [],
      { cancelName: state.window.cancel }));
    showMessages(messages, true);
    if (opening) {
      opener = lastPressed;
      dialog.showModal();
      focusTo = null;
    }
  } else {
    if (dialog.open) {
      dialog.close();
      focusTo = opener;
      opener = null;
    }
    $("window-messages").replaceChildren();
  }
  showMessages(state.window ? [] : messages, false);
  restoreFocus(focusTo);
}

// The program has ended (closed from the page, or stopped): the page says
// so and keeps only the print command; an open window can still be put away.
function showClosed(lp) {
  stopped = true;
  const w = texts();
  const lpArgs = lp === undefined ? ["lp"] : lpArgsOf({ lp });
  $("sheet").inert = true;
  $("sheet").hidden = true;
  $("closed").hidden = false;
  $("closed-title").textContent = w.ended;
  $("closed-text").textContent = w.printWith;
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
  sendEvent({ type: "click", target: button.dataset.name });
});
// Escape in a window presses its Cancel button, as the platform does.
$("window").addEventListener("cancel", (event) => {
  if (stopped) return;
  event.preventDefault();
  if (state?.window?.cancel) sendEvent({ type: "click", target: state.window.cancel });
});
$("save-user").addEventListener("click", () => act("save", { to: "user" }));
$("save-printer").addEventListener("click", () => act("save", { to: "printer" }));
$("close").addEventListener("click", () => act("close"));
$("copy").addEventListener("click", async () => {
  const text = $("lp").textContent;
  try {
    await navigator.clipboard.writeText(text);
    $("copy-note").textContent = texts().copied;
    setTimeout(() => { $("copy-note").textContent = ""; }, 2000);
  } catch {
    // Without the clipboard the command is selected for the user to copy.
    getSelection().selectAllChildren($("lp"));
  }
});

request("GET", "state").then((answer) => {
  if (answer.ok) render(answer);
  else showMessages([answer.error]);
}).catch(() => showClosed()).finally(() => {
  if (outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
});
