// A surface of the panel (its main view or a window) drawn as the layout
// states it: a label beside the control it is the caption of, a slider over
// the words of its scale, a box beside the box its arrows join it to, push
// buttons side by side, and every other object on a row of its own.
import { control } from "./controls.js";
import { element } from "./page.js";

// The element that carries a drawn control's accessible name.
const namedPart = (drawn) => drawn.matches("[role=radiogroup]") ? drawn
  : drawn.querySelector("input, select") || drawn;

// The controls that carry no words of their own.
const needsName = (object) => ["popup", "matrix", "slider"].includes(object.kind);

// What a label is to the objects beside it, when it is not a text of its own.
const belongsElsewhere = (label) => Boolean(label.for || label.scaleOf || label.joins || label.decorative);

// The children of a view, window or box in rows. A control without a
// caption is named by the matrix cell it stands for, else by its option,
// else by its box.
export function surface(children, context = {}) {
  const grid = element("div", { class: "grid" });
  const shown = children.filter((child) => context.all || !child.hidden);
  const named = (name) => shown.find((child) => child.name === name);
  // The box each box's arrows point to, and those arrows, where both are shown.
  const joined = new Map();
  for (const arrow of shown.filter((label) => label.joins?.every(named))) {
    const [from, to] = arrow.joins;
    if (!joined.has(from)) joined.set(from, { to: named(to), arrows: [] });
    if (joined.get(from).to.name === to) joined.get(from).arrows.push(arrow);
  }
  const drawnBeside = new Set([...joined.values()].map((join) => join.to));

  const cellName = (cellOf) => children.find((child) => child.name === cellOf.matrix)
    ?.cells.find((cell) => cell.tag === cellOf.tag)?.title;

  const field = (object) => {
    const drawn = control(object);
    const scale = shown.filter((label) => label.scaleOf === object.name);
    if (scale.length) drawn.append(element("span", { class: "scale", "aria-hidden": "true" },
      ...scale.map((word) => control(word))));
    const caption = shown.find((label) => label.for === object.name);
    if (caption) {
      const label = control(caption);
      label.id = "l-" + object.name;
      namedPart(drawn).setAttribute("aria-labelledby", label.id);
      return element("div", { class: "field" }, label, drawn);
    }
    const name = (object.cellOf && cellName(object.cellOf)) || object.optionText || context.boxName;
    if (name) namedPart(drawn).setAttribute("aria-label", name);
    return element("div", { class: "field" }, element("span"), drawn);
  };

  for (let i = 0; i < shown.length; ++i) {
    const object = shown[i];
    if (object.kind === "box") {
      if (drawnBeside.has(object)) continue;
      const row = element("div", { class: "box-row" }, box(object, context));
      const join = joined.get(object.name);
      if (join) row.append(element("div", { class: "arrows", "aria-hidden": "true" },
        ...join.arrows.map((arrow) => element("span", { text: arrow.title }))), box(join.to, context));
      grid.append(row);
    } else if (object.kind === "button") {
      const run = element("div", { class: "button-row" });
      while (shown[i]?.kind === "button") run.append(control(shown[i++]));
      --i;
      if (context.cancelName && [...run.children].some((b) => b.dataset.name === context.cancelName))
        run.classList.add("window-buttons");
      grid.append(run);
    } else if (needsName(object) || shown.some((label) => label.for === object.name)) {
      grid.append(field(object));
    } else if (object.kind !== "label" || !belongsElsewhere(object)) {
      grid.append(element("div", { class: "field wide" }, control(object)));
    }
  }
  return grid;
}

function box(object, context) {
  return element("fieldset", { class: "box" },
    element("legend", { text: object.title }),
    surface(object.children || [], { ...context, boxName: object.title }));
}

// Every control of a window, its hidden ones too, laid out unseen and
// nameless: the window takes the width of its widest state and keeps it
// while its task shows and hides parts.
export function room(children) {
  const all = surface(children, { all: true });
  const names = ["id", "data-name", "name", "for", "list", "aria-labelledby"];
  for (const node of all.querySelectorAll(names.map((name) => `[${name}]`).join(", ")))
    for (const name of names) node.removeAttribute(name);
  return all;
}
