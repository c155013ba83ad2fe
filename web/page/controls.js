// One control of the panel as page elements, each sending what the user
// does to it as one event named by the table's word.
import { element } from "./page.js";
import { sendEvent } from "./requests.js";
import { events } from "./tables.js";

// What a slider's stop is called: the PPD's text for the choice it stands for.
const stopText = (object, value) =>
  (object.stops || []).find((stop) => stop.value === Math.round(value))?.text ?? null;

function checkbox(object, common) {
  const input = element("input", { ...common, type: "checkbox", id: "c-" + object.name, class: null });
  input.checked = object.state === 1;
  input.indeterminate = object.state === -1;
  input.addEventListener("click", (event) => {
    event.preventDefault();
    sendEvent({ type: events.click, target: object.name });
  });
  return element("label", { class: "check" + (object.transparent ? " transparent" : "") +
    (object.enabled ? "" : " disabled") }, input, element("span", { text: object.title }));
}

function popup(object, common) {
  const select = element("select", { ...common, id: "c-" + object.name });
  object.items.forEach((title, index) =>
    select.append(element("option", { value: index, text: title })));
  select.selectedIndex = object.selected;
  select.addEventListener("change", () =>
    sendEvent({ type: events.pickItem, target: object.name, index: select.selectedIndex }));
  return select;
}

function matrix(object) {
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

function slider(object, common) {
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

export function control(object) {
  const common = {
    "data-name": object.name,
    "data-option": object.option,
    disabled: !object.enabled,
    class: object.transparent ? "transparent" : null,
  };
  switch (object.kind) {
    case "button":
      return element("button", { ...common, type: "button", text: object.title });
    case "checkbox":
      return checkbox(object, common);
    case "popup":
      return popup(object, common);
    case "matrix":
      return matrix(object);
    case "slider":
      return slider(object, common);
    case "label":
      return element("span", { class: "label" + (object.enabled ? "" : " disabled") +
        (object.transparent ? " transparent" : ""), text: object.title });
    default:
      return null;
  }
}
