"""50 clients at once drive the built colorpanel-web for a bounded time, each
clicking a check box and reading the state, while the dialog must answer
every event exactly once, in one piece.

    load_test.py PROGRAM PLUGIN PPD [SECONDS]"""
import json
import sys
import threading
import time

from webprogram import WebProgram

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
SECONDS = float(sys.argv[4]) if len(sys.argv) > 4 else 10.0
CLIENTS = 50
CLICK = json.dumps({"type": "click", "target": "tonerSavingButton"})


def check_box(state):
    return next(c for c in state["surface"]["children"] if c["name"] == "tonerSavingButton")


def client(program, deadline, seen, problems):
    while time.monotonic() < deadline and not problems:
        status, body = program.api("event", CLICK)
        if status != 200:
            problems.append("event answered %d: %s" % (status, body))
            return
        answer = json.loads(body)
        state = answer["state"]
        # The answer is this event's own: an accepted toggle says nothing,
        # and the check box drawn in it is the one after the Nth toggle.
        if answer["records"]:
            problems.append("event %s answered with records %r" % (state["event"], answer["records"]))
            return
        if check_box(state)["state"] != state["event"] % 2:
            problems.append("event %s: the check box is not the one after it" % state["event"])
        seen.append(state["event"])
        status, body = program.api("state")
        if status != 200 or json.loads(body)["state"]["event"] is not None:
            problems.append("state answered %d: %s" % (status, body[:200]))


def main():
    program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN])
    seen, problems = [], []
    deadline = time.monotonic() + SECONDS
    threads = [threading.Thread(target=client, args=(program, deadline, seen, problems))
               for _ in range(CLIENTS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    status, body = program.api("state")
    final = json.loads(body)["state"]
    count = len(seen)
    if sorted(seen) != list(range(1, count + 1)):
        problems.append("event numbers are not 1..%d once each" % count)
    if final["events"] != count:
        problems.append("the dialog counted %d events, the clients %d" % (final["events"], count))
    if check_box(final)["state"] != count % 2:
        problems.append("after %d toggles the check box is %d" % (count, check_box(final)["state"]))
    status, out, err = program.stop()
    if status != 0 or "AddressSanitizer" in err or "runtime error" in err:
        problems.append("the program ended with %d: %s" % (status, err[-2000:]))
    print("%d clients, %.0f s: %d events answered" % (CLIENTS, SECONDS, count))
    for problem in problems[:10]:
        print("FAIL:", problem)
    return 1 if problems or count < CLIENTS else 0


if __name__ == "__main__":
    sys.exit(main())
