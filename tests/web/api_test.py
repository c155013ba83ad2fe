"""The built colorpanel-web driven over its API as two tabs of a page drive
it: tabs kept in step by waiting on the dialog's version, the lp command as
shell words, conflicting start-up options said at once.

    api_test.py PROGRAM PLUGIN PPD"""
import json
import sys
import threading
import unittest

from webprogram import WebProgram

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
del sys.argv[1:4]

CLICK = json.dumps({"type": "click", "target": "tonerSavingButton"})


class Api(unittest.TestCase):
    def start(self, *args):
        program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN, *args])
        self.addCleanup(self.ends_cleanly, program)
        return program

    def ends_cleanly(self, program):
        status, _, err = program.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn("Sanitizer", err)
        self.assertNotIn("runtime error", err)

    def call(self, program, path, body=None):
        status, text = program.api(path, body)
        return status, json.loads(text)

    def test_a_waiting_tab_learns_of_a_change_made_in_another(self):
        program = self.start()
        _, first = self.call(program, "state")
        version = first["state"]["version"]
        # Behind already: answered at once.
        status, behind = self.call(program, "state?since=%d" % (version - 1))
        self.assertEqual((status, behind["state"]["version"]), (200, version))
        waited = {}
        tab = threading.Thread(
            target=lambda: waited.update(answer=self.call(program, "state?since=%d" % version)))
        tab.start()
        status, clicked = self.call(program, "event", CLICK)
        self.assertEqual(status, 200)
        tab.join(20)
        self.assertFalse(tab.is_alive(), "the waiting tab was not answered")
        status, seen = waited["answer"]
        self.assertEqual(status, 200)
        self.assertGreater(seen["state"]["version"], version)
        self.assertEqual(seen["state"]["lp"], clicked["state"]["lp"])
        self.assertIn("QXOutputMode=True", seen["state"]["lp"])

    def test_a_waiting_tab_learns_that_the_program_ended(self):
        program = self.start()
        version = self.call(program, "state")[1]["state"]["version"]
        waited = {}
        tab = threading.Thread(
            target=lambda: waited.update(answer=self.call(program, "state?since=%d" % version)))
        tab.start()
        status, closed = self.call(program, "close", "")
        self.assertEqual(status, 200)
        tab.join(20)
        self.assertFalse(tab.is_alive())
        status, ended = waited["answer"]
        self.assertEqual(status, 503)
        self.assertEqual(ended["closed"], True)
        self.assertEqual(ended["records"], [{"kind": "failed", "reason": "closed"}])
        self.assertEqual(ended["lp"], closed["lp"])

    def test_lp_words_name_no_queue_for_a_ppd_and_are_quoted_for_a_shell(self):
        program = self.start("-o", "QXControl=Office")
        state = self.call(program, "state")[1]["state"]
        words = state["lpArgs"]
        self.assertEqual(words[:3], ["lp", "-o", "QXControl=Office"])
        self.assertNotIn("-d", words)
        self.assertEqual(" ".join(words), state["lp"])
        self.assertFalse(state["unsaved"])

    def test_conflicting_start_up_options_are_said_once_and_resolved(self):
        program = self.start("-o", "QXControl=Graph", "-o", "QXOutputMode=True", "--lang", "ja")
        status, first = self.call(program, "state")
        self.assertEqual(status, 200)
        self.assertEqual(first["records"], [{
            "kind": "adjusted", "reason": "startupConflict",
            "option": "QXControl", "optionText": "カラーモード",
            "choice": "Auto", "choiceText": "自動カラー", "to": "Auto", "toText": "自動カラー",
            "from": "Graph", "fromText": "グラフィックプロ",
            "conflict": {"option": "QXOutputMode", "optionText": "トナー節約",
                         "choice": "True", "choiceText": "オン"}}])
        self.assertIn("QXControl=Auto", first["state"]["lp"])
        self.assertEqual(self.call(program, "state")[1]["records"], [])


if __name__ == "__main__":
    unittest.main()
