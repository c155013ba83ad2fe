// The queue chooser (served before the panel): sends the checked queue and
// goes on to the panel's address the program answers with, or says why not.
const home = location.pathname.slice(0, location.pathname.indexOf("/", 1) + 1);
const token = home.slice(1, -1);
const form = document.getElementById("chooser");
const said = document.getElementById("said");
const button = form.querySelector("button");

form.addEventListener("submit", async (event) => {
  event.preventDefault();
  const queue = form.elements.queue.value;
  button.disabled = true;
  form.setAttribute("aria-busy", "true");
  said.textContent = "";
  try {
    const response = await fetch(home + "api/choose", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Colorpanel-Token": token },
      body: JSON.stringify({ queue }),
    });
    const answer = await response.json();
    if (answer.url) {
      location.replace(answer.url);
      return;
    }
    said.textContent = answer.error ?? answer.records?.map((r) => r.detail).join(" ") ?? "";
  } catch (error) {
    said.textContent = String(error);
  }
  button.disabled = false;
  form.setAttribute("aria-busy", "false");
});
