"""colorpanel-web timed as its users meet it, each figure beside the server's
own time for the same requests (from the Server-Timing header):

- from a client that keeps its connection alive, as every browser does: one
  event round trip (a click on Toner Saving), one state read, and a page load
  (the page, its two files and the first state);
- in headless Chromium: from a click on Toner Saving to the page showing the
  new state (the print command redrawn), and on to the next frame, measured
  inside the page with the Performance API; then the page's fetch of the
  event, whole and from the request sent to the first byte of the answer
  (the rest is the browser's own work).

Median and 95th percentile of each. Prints figures only; no pass or fail.

    web_bench.py PROGRAM PLUGIN PPD [EVENTS] [LOADS] [CLICKS]"""
import http.client
import json
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from webprogram import TOKEN_HEADER, WebProgram, chromium, wait_until  # noqa: E402

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
EVENTS = int(sys.argv[4]) if len(sys.argv) > 4 else 500
LOADS = int(sys.argv[5]) if len(sys.argv) > 5 else 100
CLICKS = int(sys.argv[6]) if len(sys.argv) > 6 else 200
TIMING = re.compile(r"app;dur=([0-9.]+)")
CLICK = json.dumps({"type": "click", "target": "tonerSavingButton"})

# Runs in the page: clicks the check box and waits for the print command to
# change, which the page redraws from the server's answer.
CLICK_IN_PAGE = """
const done = arguments[arguments.length - 1];
const lp = document.getElementById("lp");
const before = lp.textContent;
performance.clearResourceTimings();
const start = performance.now();
const observer = new MutationObserver(() => {
  if (lp.textContent === before) return;
  observer.disconnect();
  const shown = performance.now();
  requestAnimationFrame(() => {
    const frame = performance.now();
    const fetched = performance.getEntriesByType("resource").find(e => e.name.endsWith("/api/event"));
    done({shown: shown - start, frame: frame - start,
          fetch: fetched.responseEnd - fetched.startTime,
          asked: fetched.responseStart - fetched.requestStart,
          server: fetched.serverTiming.find(t => t.name === "app").duration});
  });
});
observer.observe(lp, {childList: true, characterData: true, subtree: true});
document.querySelector('[data-name="tonerSavingButton"]').click();
"""


def spread(values):
    values = sorted(values)
    return statistics.median(values), values[min(len(values) - 1, int(len(values) * 0.95))]


def line(what, client, server):
    print("  %-40s %8.3f %8.3f   %8.3f ms" % ((what,) + spread(client) + (statistics.median(server),)))


class KeptAlive:
    """One connection for every request, as a browser keeps it."""

    def __init__(self, program):
        self.program = program
        self.connection = http.client.HTTPConnection("127.0.0.1", program.port)

    def timed(self, path, body=None):
        """(client-side ms, server-side ms) of one request."""
        headers = {TOKEN_HEADER: self.program.token, "Content-Type": "application/json"} if body else {}
        start = time.perf_counter()
        self.connection.request("POST" if body else "GET", "/%s/%s" % (self.program.token, path),
                                body=body, headers=headers)
        response = response_of(self.connection)
        took = (time.perf_counter() - start) * 1000
        return took, float(TIMING.search(response.getheader("Server-Timing")).group(1))


def response_of(connection):
    response = connection.getresponse()
    response.read()
    if response.status != 200:
        raise RuntimeError("answered %d" % response.status)
    return response


def kept_alive(program):
    client = KeptAlive(program)
    events = [client.timed("api/event", CLICK) for _ in range(EVENTS)]
    states = [client.timed("api/state") for _ in range(EVENTS)]
    loads = []
    for _ in range(LOADS):
        parts = [client.timed(path) for path in ("", "style.css", "app.js", "api/state")]
        loads.append((sum(p[0] for p in parts), sum(p[1] for p in parts)))
    print("kept-alive client%31s %8s %8s   %8s" % ("", "median", "p95", "server"))
    line("event round trip (%d)" % EVENTS, [e[0] for e in events], [e[1] for e in events])
    line("state read (%d)" % EVENTS, [s[0] for s in states], [s[1] for s in states])
    line("page load, 4 requests (%d)" % LOADS, [l[0] for l in loads], [l[1] for l in loads])


def in_chromium(program):
    with chromium() as browser:
        browser.get(program.url)
        wait_until(lambda: browser.find_element("id", "sheet").get_attribute("aria-busy") == "false",
                   what="the page")
        # The first clicks warm the page's code up; they are not counted.
        clicks = [browser.execute_async_script(CLICK_IN_PAGE) for _ in range(CLICKS + 10)][10:]
    print("headless Chromium%30s %8s %8s   %8s" % ("", "median", "p95", "server"))
    server = [c["server"] for c in clicks]
    line("click to new state shown (%d)" % CLICKS, [c["shown"] for c in clicks], server)
    line("click to the next frame (%d)" % CLICKS, [c["frame"] for c in clicks], server)
    line("its fetch of the event (%d)" % CLICKS, [c["fetch"] for c in clicks], server)
    line("  request sent to first byte back (%d)" % CLICKS, [c["asked"] for c in clicks], server)


def main():
    args = ["--ppd", PPD, "--plugin", PLUGIN]
    print("colorpanel-web on %s" % os.path.basename(PPD))
    for measure in (kept_alive, in_chromium):
        program = WebProgram(PROGRAM, args)
        try:
            measure(program)
        finally:
            program.stop()


if __name__ == "__main__":
    main()
