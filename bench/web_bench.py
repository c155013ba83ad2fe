"""Server-side times of colorpanel-web: one event round trip (the request
handed to the application thread, the panel's work, the state back as JSON)
and the first page load (the page, its two files and the first state), each
the median of many, from the Server-Timing header the server sends. Prints
figures only; no pass or fail.

    web_bench.py PROGRAM PLUGIN PPD [EVENTS] [LOADS]"""
import json
import os
import re
import statistics
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from webprogram import TOKEN_HEADER, WebProgram  # noqa: E402

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
EVENTS = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
LOADS = int(sys.argv[5]) if len(sys.argv) > 5 else 30
TIMING = re.compile(r"app;dur=([0-9.]+)")


def timed(program, path, body=None):
    """(server-side ms, client-side ms) of one request."""
    request = urllib.request.Request(program.url + path, data=body and body.encode())
    if body:
        request.add_header(TOKEN_HEADER, program.token)
        request.add_header("Content-Type", "application/json")
    start = time.perf_counter()
    with urllib.request.urlopen(request) as response:
        response.read()
        server = float(TIMING.search(response.headers["Server-Timing"]).group(1))
    return server, (time.perf_counter() - start) * 1000


def main():
    args = ["--ppd", PPD, "--plugin", PLUGIN]
    loads_server, loads_client = [], []
    for _ in range(LOADS):
        program = WebProgram(PROGRAM, args)
        times = [timed(program, path) for path in ("", "style.css", "app.js", "api/state")]
        loads_server.append(sum(t[0] for t in times))
        loads_client.append(sum(t[1] for t in times))
        program.stop()

    program = WebProgram(PROGRAM, args)
    click = json.dumps({"type": "click", "target": "tonerSavingButton"})
    events = [timed(program, "api/event", click) for _ in range(EVENTS)]
    program.stop()

    print("colorpanel-web on %s" % os.path.basename(PPD))
    print("  event round trip, server side (median of %d):   %7.3f ms" %
          (EVENTS, statistics.median(e[0] for e in events)))
    print("  event round trip, client side (median of %d):   %7.3f ms" %
          (EVENTS, statistics.median(e[1] for e in events)))
    print("  first page load, server side (median of %d):      %7.3f ms" %
          (LOADS, statistics.median(loads_server)))
    print("  first page load, client side (median of %d):      %7.3f ms" %
          (LOADS, statistics.median(loads_client)))


if __name__ == "__main__":
    main()
