"""colorpanel-web for a queue of a private cupsd (started by
with-private-cupsd, reached through CUPS_SERVER), its page in headless
Chromium: saving the user's and the printer's defaults, the unsaved state and
going back to what was saved, in English and Japanese; and, where the
scheduler keeps the printer's defaults to one administrator, the page asking
for an administrator's name and password.

    queue_page_test.py PROGRAM PLUGIN QUEUE [TEST CLASS...]"""
import subprocess
import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from webprogram import BrowserPage, wait_until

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


class AdministratorWanted:
    """The scheduler lets only "nobody", by name and password, change the
    printer's defaults: the program (run as root) is refused, and a name and
    password given on the page are sent with that one save and refused."""
    PROGRAM = PROGRAM
    args = []
    PASSWORD = "not-the-password-1234"

    def program_args(self):
        return ["--queue", QUEUE, "--plugin", PLUGIN, *self.args]

    def auth_open(self):
        return self.browser.find_element(By.ID, "auth").get_attribute("open") is not None

    def test_refusal_offers_to_give_an_administrators_name_and_password(self):
        self.act("tonerSavingButton")
        self.browser.find_element(By.ID, "save-printer").click()
        self.settled()
        self.assertEqual(self.said(), [("failed", self.words["forbidden"])])
        self.assertFalse(self.auth_open())
        self.browser.find_element(By.CSS_SELECTOR, "#messages .sign-in").click()
        self.assertTrue(self.auth_open())
        self.assertEqual(self.browser.find_element(By.ID, "auth-title").text, self.words["title"])
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("id"), "auth-user")
        self.browser.switch_to.active_element.send_keys("nobody")
        self.browser.find_element(By.ID, "auth-password").send_keys(self.PASSWORD + Keys.ENTER)
        self.settled()
        # cupsd wants a name and password it takes: the page asks again.
        wait_until(self.auth_open, what="the administrator window again")
        self.assertEqual(self.said("#auth-message"), [("failed", self.words["rejected"])])
        self.assertEqual(self.said(), [("failed", self.words["needsAuth"])])
        self.assertEqual(self.browser.find_element(By.ID, "auth-password").get_attribute("value"), "")
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("id"), "auth-password")
        self.browser.find_element(By.ID, "auth-cancel").click()
        self.assertFalse(self.auth_open())
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("id"), "save-printer")
        # The page goes on, the choices still unsaved; the password is nowhere.
        self.assertTrue(self.browser.find_element(By.ID, "unsaved").is_displayed())
        self.act("tonerSavingButton")
        self.assertFalse(self.browser.find_element(By.ID, "unsaved").is_displayed())
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn(self.PASSWORD, out + err)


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


class EnglishAdministratorWanted(AdministratorWanted, BrowserPage):
    words = {
        "forbidden": "Only an administrator can save the printer defaults of %s.\n"
                     "%s: Forbidden\nGive an administrator's name and password\u2026" % (QUEUE, QUEUE),
        "title": "Administrator needed",
        "rejected": "That name and password were not accepted.",
        "needsAuth": "Saving the printer defaults of %s needs an administrator.\n%s: Unauthorized"
                     % (QUEUE, QUEUE),
    }


class JapaneseAdministratorWanted(AdministratorWanted, BrowserPage):
    args = ["--lang", "ja"]
    words = {
        "forbidden": "%s のプリンターのデフォルトを保存できるのは管理者だけです。\n"
                     "%s: Forbidden\n管理者の名前とパスワードを入力\u2026" % (QUEUE, QUEUE),
        "title": "管理者が必要です",
        "rejected": "その名前とパスワードは受け付けられませんでした。",
        "needsAuth": "%s のプリンターのデフォルトを保存するには管理者が必要です。\n%s: Unauthorized"
                     % (QUEUE, QUEUE),
    }


if __name__ == "__main__":
    unittest.main()
