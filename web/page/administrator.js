// The administrator's window: cupsd wants an administrator for the
// printer's defaults, and the page asks for a name and password, sent with
// that one save and kept nowhere.
import { $, element, page, texts } from "./page.js";
import { save } from "./requests.js";

let tried = false;

export function askAdministrator() {
  const w = texts();
  const dialog = $("auth");
  $("auth-title").textContent = w.authTitle;
  $("auth-text").textContent = w.authText(page.state.queue);
  $("auth-user-label").textContent = w.authUser;
  $("auth-password-label").textContent = w.authPassword;
  $("auth-cancel").textContent = w.cancel;
  $("auth-save").textContent = w.authSave;
  $("auth-message").replaceChildren(...tried
    ? [element("p", { class: "failed", text: w.authRejected })] : []);
  if (!dialog.open) dialog.showModal();
  ($("auth-user").value ? $("auth-password") : $("auth-user")).focus();
}

$("auth-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const user = $("auth-user").value;
  const password = $("auth-password").value;
  $("auth-password").value = "";
  tried = true;
  $("auth").close();
  save({ to: "printer", user, password }).then(() => { tried = false; });
});
$("auth-cancel").addEventListener("click", () => $("auth").close());
$("auth").addEventListener("close", () => {
  $("auth-password").value = "";
  if (!page.stopped) $("save-printer").focus();
});
