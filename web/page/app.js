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
    command: "Print command", saveUser: "Save as My Defaults",
    savePrinter: "Save as Printer Defaults", close: "Close",
    closed: "The dialog is closed. Print with:", none: "(none)",
  },
  ja: {
    printer: "プリンター:", summary: "概要", others: "その他のオプション",
    command: "印刷コマンド", saveUser: "自分のデフォルトとして保存",
    savePrinter: "プリンターのデフォルトとして保存", close: "閉じる",
    closed: "ダイアログを閉じました。印刷するには:", none: "(なし)",
  },
};

const $ = (id) => document.getElementById(id);
let state = null;
// Requests go one after the other, in the order the user acted.
let pending = Promise.resolve();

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

async function request(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.headers["X-Colorpanel-Token"] = token;
    options.body = JSON.stringify(body);
  } else if (method === "POST") {
    options.headers["X-Colorpanel-Token"] = token;
  }
  const response = await fetch(api + path, options);
  return { ok: response.ok, body: await response.json() };
}

// aria-busy tells assistive technology (and tests) that answers are due.
let outstanding = 0;

function act(path, body) {
  ++outstanding;
  $("sheet").setAttribute("aria-busy", "true");
  pending = pending.then(async () => {
    try {
      const answer = await request("POST", path, body);
      if (answer.body.closed) return showClosed(answer.body);
      if (!answer.ok) {
        const current = await request("GET", "state");
        if (current.ok) render(current.body, [answer.body.error]);
        return;
      }
      render(answer.body);
    } catch (error) {
      showMessages([String(error)]);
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

// The children of a view, window or box, laid out in rows: a label and the
// control after it share a row, push buttons in a run share one, a box and
// the arrows pointing into the next box sit side by side.
function surface(children, cancelName) {
  const grid = element("div", { class: "grid" });
  const visible = children.filter((child) => !child.hidden);
  for (let i = 0; i < visible.length; ++i) {
    const object = visible[i];
    if (object.kind === "box") {
      const row = element("div", { class: "box-row" }, box(object, cancelName));
      let j = i + 1;
      const arrows = [];
      while (visible[j] && isArrow(visible[j])) arrows.push(visible[j++]);
      if (arrows.length && visible[j]?.kind === "box") {
        row.append(element("div", { class: "arrows", "aria-hidden": "true" },
          ...arrows.map((arrow) => element("span", { text: arrow.title }))),
          box(visible[j], cancelName));
        i = j;
      }
      grid.append(row);
    } else if (object.kind === "label" && pairsWithLabel(visible[i + 1] || {}) && !isArrow(object)) {
      const [labelled, words] = scaled(visible, ++i);
      const named = labelled.matches("[role=radiogroup]") ? labelled
        : labelled.querySelector("input, select") || labelled;
      named.setAttribute("aria-label", object.title.replace(/[:\uff1a]\s*$/, ""));
      grid.append(element("div", { class: "field" }, control(object), labelled));
      i += words;
    } else if (object.kind === "button") {
      const run = element("div", { class: "button-row" });
      while (visible[i]?.kind === "button") run.append(control(visible[i++]));
      --i;
      if (cancelName && [...run.children].some((b) => b.dataset.name === cancelName))
        run.classList.add("window-buttons");
      grid.append(run);
    } else if (pairsWithLabel(object)) {
      const [drawn, words] = scaled(visible, i);
      grid.append(element("div", { class: "field" }, element("span"), drawn));
      i += words;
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
  const words = [];
  for (let j = index + 1; visible[j]?.kind === "label" && !isArrow(visible[j]); ++j)
    words.push(visible[j]);
  if (words.length) drawn.append(element("span", { class: "scale" },
    ...words.map((word) => control(word))));
  return [drawn, words.length];
}

function box(object, cancelName) {
  return element("fieldset", { class: "box" },
    element("legend", { text: object.title }),
    surface(object.children || [], cancelName));
}

function showMessages(messages, inWindow) {
  const area = inWindow ? $("window-messages") : $("messages");
  area.replaceChildren(...messages.map((message) =>
    element("p", { class: /^refused|^could not|cannot|not authori[sz]ed|forbidden/i.test(message)
      ? "warning" : "note", text: message })));
}

// Which control had the focus, to give it back after redrawing.
function focusKey() {
  const active = document.activeElement;
  return active && active.dataset ? active.dataset.name || active.id : null;
}

function restoreFocus(key) {
  if (!key) return;
  const target = document.querySelector(`[data-name="${CSS.escape(key)}"]`) || $(key);
  if (target && !target.disabled) target.focus();
}

function render(next, extraMessages = []) {
  const key = focusKey();
  state = next;
  const w = words[state.language] || words.en;
  document.documentElement.lang = state.language;
  document.title = `${state.panel} \u2013 ${state.queue || state.printer}`;
  $("printer-label").textContent = w.printer;
  $("printer").textContent = state.queue ? `${state.queue} (${state.printer})` : state.printer;
  $("panel-name").textContent = state.panel;
  $("panel").replaceChildren(surface(state.surface.children || []));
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
  $("lp").textContent = state.lp;
  $("save-user").textContent = w.saveUser;
  $("save-printer").textContent = w.savePrinter;
  $("save-user").hidden = $("save-printer").hidden = !state.canSave;
  $("close").textContent = w.close;

  const dialog = $("window");
  const messages = [...state.messages, ...extraMessages];
  if (state.window) {
    $("window-title").textContent = state.window.title;
    $("window-body").replaceChildren(surface(state.window.children || [], state.window.cancel));
    showMessages(messages, true);
    if (!dialog.open) dialog.showModal();
  } else {
    if (dialog.open) dialog.close();
    $("window-messages").replaceChildren();
  }
  showMessages(state.window ? [] : messages, false);
  restoreFocus(key);
}

function showClosed(answer) {
  const w = words[state?.language] || words.en;
  if ($("window").open) $("window").close();
  $("sheet").hidden = true;
  $("closed").hidden = false;
  $("closed-text").textContent = w.closed;
  $("closed-lp").textContent = answer.lp;
}

document.addEventListener("click", (event) => {
  const button = event.target.closest("button[data-name]");
  if (button && !button.disabled) sendEvent({ type: "click", target: button.dataset.name });
});
// Escape in a window presses its Cancel button, as the platform does.
$("window").addEventListener("cancel", (event) => {
  event.preventDefault();
  if (state?.window?.cancel) sendEvent({ type: "click", target: state.window.cancel });
});
$("save-user").addEventListener("click", () => act("save", { to: "user" }));
$("save-printer").addEventListener("click", () => act("save", { to: "printer" }));
$("close").addEventListener("click", () => act("close"));

request("GET", "state").then((answer) => {
  if (answer.ok) render(answer.body);
  else showMessages([answer.body.error]);
  if (outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
});
