"""colorpanel-web --choose, as the desktop entry starts it, for queues of a
private cupsd (started by with-private-cupsd, reached through CUPS_SERVER),
in headless Chromium: among several queues with the panel the chooser checks
the default one and opens the one picked; one queue opens at once; none is
said on a page, after which the program ends.

    chooser_test.py PROGRAM PLUGIN PPD"""
import os
import subprocess
import sys
import unittest
import urllib.request

from selenium.webdriver.common.by import By

from webprogram import WebProgram, axe_findings, chromium, wait_until

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
del sys.argv[1:4]
# The queue with-private-cupsd made; the tests add the others.
FIRST = "Quorin"


def lpadmin(*args):
    subprocess.run(["lpadmin", *args], check=True, capture_output=True)


def add_queue(name, ppd):
    lpadmin("-p", name, "-E", "-v", "file:///dev/null", "-P", ppd)


def plain_ppd():
    """The example PPD without one of the panel's options."""
    path = os.path.join(os.environ["HOME"], "plain.ppd")
    inside = False
    with open(PPD, encoding="latin-1") as source, open(path, "w", encoding="latin-1") as out:
        for line in source:
            inside = inside or line.startswith("*OpenUI *QXPureBlack")
            if not inside:
                out.write(line)
            inside = inside and not line.startswith("*CloseUI: *QXPureBlack")
    return path


class Chooser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser_context = chromium()
        cls.browser = cls.browser_context.__enter__()
        cls.plain = plain_ppd()

    @classmethod
    def tearDownClass(cls):
        cls.browser_context.__exit__(None, None, None)

    def setUp(self):
        # The private scheduler's queues: FIRST, its default, and a queue
        # without the panel, which is never offered.
        add_queue(FIRST, PPD)
        add_queue("Plain", self.plain)
        subprocess.run(["lpoptions", "-d", FIRST], check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["lpadmin", "-x", "Second"], capture_output=True)

    def start(self):
        program = WebProgram(PROGRAM, ["--choose", "--plugin", PLUGIN])
        self.addCleanup(lambda: program.process.poll() is None and program.stop())
        self.browser.get(program.url)
        return program

    def panel_queue(self):
        lp = wait_until(lambda: self.browser.find_elements(By.ID, "lp") and
                        self.browser.find_element(By.ID, "lp").text, what="the panel")
        return lp.split(" -d ")[1].split(" ")[0]

    def test_several_queues_the_default_checked_the_picked_one_opens(self):
        add_queue("Second", PPD)
        program = self.start()
        radios = self.browser.find_elements(By.CSS_SELECTOR, "fieldset input[type=radio]")
        labels = [self.browser.find_element(By.CSS_SELECTOR, "label[for=%s]" % r.get_attribute("id")).text
                  for r in radios]
        self.assertEqual(labels, [FIRST + " (default)", "Second"])
        self.assertEqual([r.is_selected() for r in radios], [True, False])
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "legend").text, "Printer")
        self.assertEqual(axe_findings(self.browser), [])
        if os.environ.get("QX_SCREENSHOTS"):
            self.browser.save_screenshot(os.path.join(os.environ["QX_SCREENSHOTS"], "chooser.png"))

        # The same page in Japanese, for a browser that prefers it.
        request = urllib.request.Request(program.url, headers={"Accept-Language": "ja,en;q=0.5"})
        with urllib.request.urlopen(request, timeout=10) as response:
            japanese = response.read().decode()
        self.assertIn('<html lang="ja">', japanese)
        self.assertIn("<legend>プリンター</legend>", japanese)
        self.assertIn(FIRST + "（デフォルト）", japanese)

        # A choice needs the token header and one of the offered queues.
        body = '{"queue": "Second"}'
        self.assertEqual(program.api("choose", body, headers={})[0], 403)
        self.assertEqual(program.api("choose", '{"queue": "Plain"}')[0], 400)

        self.browser.find_element(By.CSS_SELECTOR, "label[for=%s]" % radios[1].get_attribute("id")).click()
        self.browser.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.assertEqual(self.panel_queue(), "Second")
        # The panel has an address of its own.
        self.assertFalse(self.browser.current_url.startswith(program.url))
        status, out, err = program.stop()
        self.assertEqual(status, 0, err)
        self.assertIn("-d Second ", out.splitlines()[-1])

    def test_one_queue_opens_at_once(self):
        program = self.start()
        self.assertEqual(self.panel_queue(), FIRST)
        self.assertTrue(self.browser.current_url.startswith(program.url))

    def test_no_queue_is_said_on_a_page_and_the_program_ends(self):
        lpadmin("-x", FIRST)
        program = self.start()
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "h1").text, "Quorin Colour Settings")
        self.assertIn("No printer uses the Quorin colour driver",
                      self.browser.find_element(By.ID, "notice").text)
        self.assertEqual(program.process.wait(timeout=10), 1)
        self.assertIn("no queue has the colour panel", program.process.stderr.read())


if __name__ == "__main__":
    unittest.main()
