// What happened, in the page's words: a refusal or an adjustment inside a
// window in the window's own area, the rest under the panel; the summary
// and "Other options" rows and the open window's controls concerned are
// marked. Plain acceptance says nothing.
import { askAdministrator } from "./administrator.js";
import { $, element, texts } from "./page.js";
import { reasons } from "./tables.js";

// A control's name as the page gives it to assistive technology.
function controlName(name) {
  const drawn = document.querySelector(`[data-name="${CSS.escape(name ?? "")}"]`);
  const caption = drawn && $(drawn.getAttribute("aria-labelledby"));
  return caption?.textContent || drawn?.getAttribute("aria-label") || "";
}

function recordText(record) {
  const phrases = texts().records;
  const named = { ...record, controlText: controlName(record.control) };
  const byReason = phrases.reasons[record.reason];
  if (byReason) return byReason(named, phrases);
  return record.kind === "failed" ? phrases.reasons.failed(named, phrases) : phrases[record.kind](named);
}

// The platform's or the print service's own words (English, often a
// program's) only where the page's words cannot say what went wrong, or why
// a printer refused defaults the page let through.
const showsDetail = (record) => Boolean(record.detail) && Boolean(reasons[record.reason]?.showsDetail);

// Refused for who the program runs as: an administrator may still give
// their name and password.
function signInButton() {
  const button = element("button", { type: "button", class: "sign-in", text: texts().signIn });
  button.addEventListener("click", () => askAdministrator());
  return button;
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

export function showRecords(records) {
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
      // Refused for who the program runs as (403): another login may do.
      reasons[record.reason]?.status === 403 ? signInButton() : null));
  }
  for (const row of document.querySelectorAll(".concerned")) row.classList.remove("concerned");
  for (const record of shown.filter((r) => r.kind === "refused" || r.kind === "adjusted"))
    for (const concerned of [record, record.conflict].filter(Boolean)) markRow(concerned);
}
