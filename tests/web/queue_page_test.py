"""colorpanel-web for a queue of a private cupsd (started by
with-private-cupsd, reached through CUPS_SERVER), its page in headless
Chromium: saving the user's and the printer's defaults, the unsaved state and
going back to what was saved, in English and Japanese; and, where the
scheduler keeps the printer's defaults to one administrator, the page asking
for an administrator's name and password, refusing a wrong one and saving
with the right one, sent once and wiped after.

    queue_page_test.py PROGRAM PLUGIN QUEUE [TEST CLASS...]"""
import base64
import contextlib
import os
import re
import secrets
import signal
import socket
import subprocess
import sys
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from webprogram import BrowserPage, HangingRelay, WebProgram, wait_until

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
        # "Revert to Saved" goes back to what was saved, not to what the page
        # opened with.
        saved = self.control("tonerSavingButton").is_selected()
        self.act("tonerSavingButton")
        self.press("revert")
        self.assertEqual(self.control("tonerSavingButton").is_selected(), saved)
        self.assertFalse(self.unsaved())

    def mode_and_toner(self):
        return ([self.control("colorModeMatrix#%d" % i).is_selected() for i in range(4)].index(True),
                self.control("tonerSavingButton").is_selected())

    @staticmethod
    def forget_own_defaults():
        """The user's lpoptions go (HOME is the run's own)."""
        with contextlib.suppress(FileNotFoundError):
            os.remove(os.path.join(os.environ["HOME"], ".cups", "lpoptions"))

    def test_revert_after_each_kind_of_save_goes_back_to_what_was_saved(self):
        # No own defaults of the user's to go over the printer's.
        self.forget_own_defaults()
        self.addCleanup(self.forget_own_defaults)
        for button in ("save-printer", "save-user"):
            with self.subTest(button):
                if self.control("tonerSavingButton").is_selected():
                    self.act("tonerSavingButton")
                self.act("colorModeMatrix#1")
                saved = (self.mode_and_toner(), self.lp())
                self.press(button)
                self.assertFalse(self.unsaved())
                self.act("colorModeMatrix#3")
                self.assertTrue(self.unsaved())
                self.press("revert")
                self.assertEqual((self.mode_and_toner(), self.lp()), saved)
                self.assertFalse(self.unsaved())

    def test_printer_defaults_saved_under_the_users_own_say_that_the_own_ones_still_apply(self):
        self.addCleanup(self.forget_own_defaults)
        # The user's own defaults: Office Color, Toner Saving On.
        self.act("colorModeMatrix#1")
        if not self.control("tonerSavingButton").is_selected():
            self.act("tonerSavingButton")
        self.press("save-user")
        self.act("tonerSavingButton")
        self.press("save-printer")
        self.assertEqual(self.said(), [("saved", self.words["savedPrinter"] + " " + self.words["ownToner"])])
        # What the user's jobs get is not what the page shows.
        self.assertTrue(self.unsaved())
        self.press("revert")
        self.assertTrue(self.control("tonerSavingButton").is_selected())
        self.assertFalse(self.unsaved())


class AdministratorWanted:
    """The scheduler lets only one administrator, by name and password,
    change the printer's defaults: an account made for the run with a
    password of its own, checked by cupsd through PAM. The program (run as
    root) is refused; a wrong password given on the page is refused and asked
    for again; the right one saves, sent with that one save."""
    PROGRAM = PROGRAM
    args = []
    over_tcp = False
    # Started from a terminal, where libcups would ask for a password.
    terminal = True
    WRONG_PASSWORD = "not-the-password-1234"

    @classmethod
    def setUpClass(cls):
        cls.administrator = os.environ["QX_ADMINISTRATOR"]
        cls.password = secrets.token_urlsafe(18)
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        cls.administrator], check=True)
        cls.addClassCleanup(subprocess.run, ["userdel", cls.administrator], check=True)
        subprocess.run(["chpasswd"], input="%s:%s\n" % (cls.administrator, cls.password),
                       text=True, check=True)
        super().setUpClass()

    def program_args(self):
        return ["--queue", QUEUE, "--plugin", PLUGIN, *self.args]

    def auth_open(self):
        return self.browser.find_element(By.ID, "auth").get_attribute("open") is not None

    def refused_then_signing_in(self):
        """Changes a choice, saves it as the printer's defaults, is refused
        and opens the administrator window; the choice's keyword and value."""
        self.act("tonerSavingButton")
        wanted = ("QXOutputMode", "True" if self.control("tonerSavingButton").is_selected()
                  else "False")
        self.browser.find_element(By.ID, "save-printer").click()
        self.settled()
        if self.over_tcp:
            # No peer credentials: cupsd wants a name and password, which the
            # page asks for at once.
            self.assertEqual(self.said(), [("failed", self.words["needsAuth"])])
            wait_until(self.auth_open, what="the administrator window")
        else:
            self.assertEqual(self.said(), [("failed", self.words["forbidden"])])
            self.assertFalse(self.auth_open())
            self.browser.find_element(By.CSS_SELECTOR, "#messages .sign-in").click()
            self.assertTrue(self.auth_open())
        self.assertEqual(self.browser.find_element(By.ID, "auth-title").text, self.words["title"])
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("id"), "auth-user")
        return wanted

    def sign_in(self, password):
        self.browser.switch_to.active_element.send_keys(self.administrator)
        self.browser.find_element(By.ID, "auth-password").send_keys(password + Keys.ENTER)
        self.settled()

    def printer_default(self, keyword):
        """The queue's default as the scheduler keeps it: in its own copy
        of the queue's PPD, not in anybody's lpoptions."""
        ppd = os.path.join(os.environ["CUPS_SERVERROOT"], "ppd", QUEUE + ".ppd")
        with open(ppd, encoding="latin-1") as text:
            found = re.search(r"^\*Default%s: *(\S+)" % keyword, text.read(), re.MULTILINE)
        return found and found.group(1)

    def assert_password_said_nowhere(self, password):
        # Nothing was asked on the program's terminal.
        self.assertEqual(self.program.terminal_text(), "")
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn(password, out + err)

    def test_refusal_offers_to_give_an_administrators_name_and_password(self):
        self.refused_then_signing_in()
        self.sign_in(self.WRONG_PASSWORD)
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
        self.assert_password_said_nowhere(self.WRONG_PASSWORD)

    def times_signed_in(self):
        """How many requests reached the scheduler with the administrator's
        password: cupsd logs each at level debug."""
        log = os.path.join(os.path.dirname(os.environ["CUPS_SERVERROOT"]), "log", "error_log")
        with open(log, errors="replace") as text:
            return text.read().count('Authorized as "%s" using Basic.' % self.administrator)

    def copies_in_memory(self, texts):
        """How many times each text is in the program's memory, freed
        memory included (AddressSanitizer keeps what is freed unused for a
        while)."""
        found = dict.fromkeys(texts, 0)
        pid = self.program.process.pid
        with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
            for line in maps:
                fields = line.split()
                start, end = (int(address, 16) for address in fields[0].split("-"))
                # The sanitizer's shadow is terabytes of reserved space.
                if not fields[1].startswith("r") or end - start > 1 << 32 or fields[-1] == "[vvar]":
                    continue
                overlap = b""
                for at in range(start, end, 1 << 22):
                    try:
                        mem.seek(at)
                        data = overlap + mem.read(min(1 << 22, end - at))
                    except (OSError, ValueError, OverflowError):
                        overlap = b""
                        continue
                    for text in texts:
                        found[text] += data.count(text)
                    overlap = data[-127:]
        return found

    def test_an_administrators_name_and_password_save_the_printer_defaults(self):
        keyword, value = self.refused_then_signing_in()
        self.assertNotEqual(self.printer_default(keyword), value)
        signed_in = self.times_signed_in()
        self.sign_in(self.password)
        self.assertEqual(self.said(), [("saved", self.words["savedPrinter"])])
        # The password went out on the one request that changed the
        # defaults, and no copy of it is left once it has been answered, nor
        # of the header that carried it.
        self.assertEqual(self.times_signed_in() - signed_in, 1)
        header = base64.b64encode(("%s:%s" % (self.administrator, self.password)).encode())
        self.assertEqual(self.copies_in_memory([self.password.encode(), header]),
                         {self.password.encode(): 0, header: 0})
        self.assertFalse(self.auth_open())
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("id"), "save-printer")
        self.assertFalse(self.browser.find_element(By.ID, "unsaved").is_displayed())
        self.assertEqual(self.printer_default(keyword), value)
        self.assert_password_said_nowhere(self.password)


class HungScheduler:
    """The program reaches the scheduler through a listener that passes
    connections on until it is told to hang, then accepts them and never
    answers: a save waits kSaveDeadline for it, says so in the page's words,
    and the page goes on meanwhile; stopping the program waits for nothing."""
    PROGRAM = PROGRAM
    args = []

    @classmethod
    def setUpClass(cls):
        scheduler = os.environ["CUPS_SERVER"]

        def connect():
            upstream = socket.socket(socket.AF_UNIX)
            upstream.connect(scheduler)
            return upstream
        cls.relay = HangingRelay(connect)
        super().setUpClass()

    def setUp(self):
        self.relay.hanging.clear()
        super().setUp()

    def program_args(self):
        return ["--queue", QUEUE, "--plugin", PLUGIN, *self.args]

    def program_env(self):
        return {"CUPS_SERVER": "127.0.0.1:%d" % self.relay.port}

    def saving_shown(self):
        """What the page says of a save, and whether either save button takes a press."""
        return (self.browser.find_element(By.ID, "saving").text,
                *(self.browser.find_element(By.ID, button).get_attribute("aria-disabled") != "true"
                  for button in ("save-user", "save-printer")))

    def test_a_save_the_scheduler_never_answers_ends_after_its_deadline(self):
        self.relay.hanging.set()
        self.act("tonerSavingButton")
        started = time.monotonic()
        self.browser.find_element(By.ID, "save-user").click()
        wait_until(lambda: self.saving_shown() == (self.words["saving"], False, False),
                   what="the save under way")
        # The dialog answers meanwhile, in this tab and in another.
        self.control("tonerSavingButton").click()
        wait_until(lambda: not self.unsaved_shown(), timeout=3, what="a change during the save")
        self.assertEqual(self.saving_shown(), (self.words["saving"], False, False))
        status, _ = self.program.api("state")
        self.assertEqual(status, 200)
        self.settled_within(30)
        waited = time.monotonic() - started
        self.assertGreater(waited, 14)
        self.assertEqual(self.said(), [("failed", self.words["noAnswer"])])
        self.assertEqual(self.saving_shown(), ("", True, True))

    def test_stopping_during_a_hung_save_waits_for_nothing(self):
        self.relay.hanging.set()
        self.browser.find_element(By.ID, "save-printer").click()
        wait_until(lambda: self.saving_shown()[0] == self.words["saving"], what="the save under way")
        stopping = time.monotonic()
        status, out, err = self.program.stop(timeout=10)
        self.assertLess(time.monotonic() - stopping, 5)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.strip().splitlines()[-1].startswith("lp -d " + QUEUE))
        wait_until(lambda: self.browser.find_element(By.ID, "closed").is_displayed(),
                   what="the ended view")

    def unsaved_shown(self):
        return self.browser.find_element(By.ID, "unsaved").is_displayed()

    def settled_within(self, seconds):
        wait_until(lambda: self.browser.find_element(By.ID, "sheet").get_attribute("aria-busy")
                   == "false", timeout=seconds, what="the save's answer")


ENGLISH = {
    "saving": "Saving\u2026",
    "noAnswer": "The print service did not answer; the defaults of %s may not have been saved." % QUEUE,
    "ownToner": "Your own defaults for %s still apply to your jobs: Toner Saving On. "
                "To change them, save as your defaults too." % QUEUE,
    "unsaved": "Unsaved changes",
    "savedUser": "Saved as your defaults for %s." % QUEUE,
    "savedPrinter": "Saved as the printer defaults of %s." % QUEUE,
    "forbidden": "Only an administrator can save the printer defaults of %s.\n"
                 "Give an administrator's name and password\u2026" % QUEUE,
    "title": "Administrator needed",
    "rejected": "That name and password were not accepted.",
    "needsAuth": "Saving the printer defaults of %s needs an administrator." % QUEUE,
}

JAPANESE = {
    "saving": "保存しています\u2026",
    "noAnswer": "印刷サービスから応答がありませんでした。%s の既定値は保存されていない可能性があります。" % QUEUE,
    "ownToner": "ただし、%s の個人用の既定値で「トナー節約」が「オン」になっているため、ご自分のジョブには"
                "そちらが引き続き使われます。変更するには、個人用の既定値としても保存してください。" % QUEUE,
    "unsaved": "未保存の変更があります",
    "savedUser": "%s の個人用の既定値として保存しました。" % QUEUE,
    "savedPrinter": "%s のプリンターの既定値として保存しました。" % QUEUE,
    "forbidden": "%s のプリンターの既定値を保存できるのは管理者だけです。\n"
                 "管理者のユーザー名とパスワードを入力\u2026" % QUEUE,
    "title": "管理者の認証",
    "rejected": "ユーザー名またはパスワードが正しくありません。",
    "needsAuth": "%s のプリンターの既定値を保存するには、管理者の認証が必要です。" % QUEUE,
}


class EnglishQueuePage(QueuePage, BrowserPage):
    words = ENGLISH


class JapaneseQueuePage(QueuePage, BrowserPage):
    args = ["--lang", "ja"]
    words = JAPANESE


class EnglishAdministratorWanted(AdministratorWanted, BrowserPage):
    words = ENGLISH


class JapaneseAdministratorWanted(AdministratorWanted, BrowserPage):
    args = ["--lang", "ja"]
    words = JAPANESE


class EnglishAdministratorOverTcp(EnglishAdministratorWanted):
    over_tcp = True


class JapaneseAdministratorOverTcp(JapaneseAdministratorWanted):
    over_tcp = True


class EnglishHungScheduler(HungScheduler, BrowserPage):
    words = ENGLISH


class JapaneseHungScheduler(HungScheduler, BrowserPage):
    args = ["--lang", "ja"]
    words = JAPANESE


if __name__ == "__main__":
    unittest.main()
