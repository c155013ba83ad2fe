// Talking to the program: every user action is one request, sent one after
// the other in the order the user acted; a save, which may wait long for the
// print service; and the long poll that follows what other tabs change.
import { $, page } from "./page.js";

const home = location.pathname.slice(0, location.pathname.indexOf("/", 1) + 1);
const token = home.slice(1, -1);
const api = home + "api/";

let pending = Promise.resolve();
// aria-busy tells assistive technology (and tests) that answers are due.
let outstanding = 0;
// What draws an answer, the program's end, a change another tab made and a
// save under way: given by the start of the page.
let draw = null;

export function drawWith(handlers) {
  draw = handlers;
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

function sent() {
  ++outstanding;
  $("sheet").setAttribute("aria-busy", "true");
  $("elsewhere").hidden = true;
}

function answered() {
  if (--outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
}

// The command the program printed as it ended: the last state's words.
export const closingCommand = (answer) => answer.state?.lpArgs ?? page.state?.lpArgs ?? [answer.lp];

async function post(path, body) {
  try {
    return await request("POST", path, body);
  } catch {
    draw.closed(page.state?.lpArgs);
    return null;
  }
}

export function act(path, body) {
  if (page.stopped) return pending;
  sent();
  pending = pending.then(async () => {
    const answer = await post(path, body);
    try {
      if (answer) draw.take(answer);
    } finally {
      answered();
    }
  });
  return pending;
}

export const sendEvent = (event) => act("event", event);

// A save is sent once what the user did before it is answered, and the page
// goes on meanwhile, saying that it saves and offering no second save.
export function save(body) {
  if (page.stopped || page.saving || page.state?.saving) return Promise.resolve();
  page.saving = true;
  sent();
  draw.saving();
  return pending.then(async () => {
    const answer = await post("save", body);
    page.saving = false;
    try {
      if (answer) draw.take(answer);
    } finally {
      draw.saving();
      answered();
    }
  });
}

// The dialog is shared by every open tab: the server answers this request
// once the dialog has changed, or after a while with nothing new. A failed
// request is asked once more before the page takes the program for ended.
async function watch() {
  while (!page.stopped) {
    let answer;
    try {
      answer = await request("GET", `state?since=${page.state.version}`);
    } catch {
      try {
        answer = await request("GET", "state");
      } catch {
        return draw.closed(page.state.lpArgs);
      }
    }
    if (page.stopped) return;
    if (answer.closed) return draw.closed(closingCommand(answer));
    if (answer.state && outstanding === 0 && answer.state.version > page.state.version) {
      draw.elsewhere(answer.state);
    } else {
      // Nothing new (or no answer to wait on): a pause before asking again.
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
}

// The dialog as it is when the page opens, then what changes elsewhere.
export function load() {
  return request("GET", "state").then((answer) => {
    draw.take(answer);
    if (page.state && !page.stopped) watch();
  }).catch(() => draw.closed()).finally(() => {
    if (outstanding === 0) $("sheet").setAttribute("aria-busy", "false");
  });
}
