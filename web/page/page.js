// What every part of the page shares: the dialog's state as the server last
// sent it, whether the program has ended, the page's words in the dialog's
// language, and a way to make elements.
import { languages } from "./tables.js";
import { words } from "./words.js";

export const page = {
  state: null,
  stopped: false,
  // A save of this page waits for its answer.
  saving: false,
  // The button last pressed, to give the focus back to when its window closes.
  lastPressed: null,
};

export const $ = (id) => document.getElementById(id);

// The dialog's language as the page knows it ("ja" for any Japanese), else
// the one the dialog falls back to.
export const language = () => {
  const spoken = (page.state?.language ?? "").slice(0, 2);
  return languages.includes(spoken) ? spoken : languages[0];
};
export const texts = () => words[language()];

export function element(tag, attributes = {}, ...children) {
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
