"""colorpanel-web for a queue of a private cupsd (started by
with-private-cupsd, reached through CUPS_SERVER), its page in headless
Chromium: saving the user's and the printer's defaults, the unsaved state and
going back to what was saved, in English and Japanese.

    queue_page_test.py PROGRAM PLUGIN QUEUE"""
import subprocess
import sys
import unittest

from selenium.webdriver.common.by import By

from webprogram import BrowserPage

PROGRAM, PLUGIN, QUEUE = sys.argv[1:4]
del sys.argv[1:4]


class QueuePage:
    """The tests, for each language; `words` holds the texts it shows."""
    PROGRAM = PROGRAM
    args = []

    def program_args(self):
        return ["--queue", QUEUE, "--plugin", PLUGIN, *self.args]

    def unsaved(self):
        return self.browser.find_element(By.ID, "unsaved").is_displayed()

    def revert_enabled(self):
        return self.browser.find_element(By.ID, "revert").is_enabled()

    def press(self, button_id):
        self.browser.find_element(By.ID, button_id).click()
        self.settled()

    def test_unsaved_changes_then_revert_to_saved(self):
        before = (self.control("tonerSavingButton").is_selected(), self.lp())
        self.assertEqual((self.unsaved(), self.revert_enabled()), (False, False))
        self.assertIn("-d " + QUEUE + " ", self.lp())
        self.act("tonerSavingButton")
        self.assertEqual(self.browser.find_element(By.ID, "unsaved").text, self.words["unsaved"])
        self.assertTrue(self.revert_enabled())
        self.assertEqual(self.axe_findings(), [])
        self.press("revert")
        self.assertEqual((self.control("tonerSavingButton").is_selected(), self.lp()), before)
        self.assertEqual((self.unsaved(), self.revert_enabled()), (False, False))

    def test_saving_says_where_it_went_and_clears_the_unsaved_state(self):
        self.act("tonerSavingButton")
        wanted = "QXOutputMode=" + ("True" if self.control("tonerSavingButton").is_selected()
                                    else "False")
        self.press("save-user")
        self.assertEqual(self.said(), [("saved", self.words["savedUser"])])
        self.assertFalse(self.unsaved())
        saved = subprocess.run(["lpoptions", "-p", QUEUE], capture_output=True, text=True).stdout
        self.assertIn(wanted, saved)
        self.press("save-printer")
        self.assertEqual(self.said(), [("saved", self.words["savedPrinter"])])


class EnglishQueuePage(QueuePage, BrowserPage):
    words = {
        "unsaved": "Unsaved changes",
        "savedUser": "Saved as your defaults for %s." % QUEUE,
        "savedPrinter": "Saved as the printer defaults of %s." % QUEUE,
    }


class JapaneseQueuePage(QueuePage, BrowserPage):
    args = ["--lang", "ja"]
    words = {
        "unsaved": "未保存の変更があります",
        "savedUser": "%s の自分のデフォルトとして保存しました。" % QUEUE,
        "savedPrinter": "%s のプリンターのデフォルトとして保存しました。" % QUEUE,
    }


if __name__ == "__main__":
    unittest.main()
