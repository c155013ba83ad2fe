"""colorpanel-web for a printer of the real quorin-printer-app, started for
the run with a state folder of its own and its printer added with a file:
device, its page in headless Chromium. Through the application's domain
socket (as the application starts the program itself): the printer's
defaults shown, Graphic Pro saved as its qx-control-default (read back with
ipptool), no defaults of the user's own, the submit command. Over TCP, where
the application wants an administrator's login: the page asks for a name and
password, asks again for a wrong one, saves with the right one; and a
combination the application refuses (its defaults changed behind the page)
is shown as a refusal, in English and Japanese.

    printer_app_page_test.py PROGRAM PLUGIN PRINTER_APP JOBFILTER PPD [TEST CLASS...]"""
import json
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from webprogram import BrowserPage, wait_until

PROGRAM, PLUGIN, PRINTER_APP, JOBFILTER, PPD = sys.argv[1:6]
del sys.argv[1:6]

# The client sub-commands' own leaks (PAPPL's option lists) are not this
# test's business. ASan's crypt() interceptor calls nothing unless libcrypt
# is loaded when the program starts, and PAM's pam_unix would call it.
CLIENT_ENV = {**os.environ, "ASAN_OPTIONS": "detect_leaks=0"}
SERVER_ENV = {**os.environ, "ASAN_OPTIONS": "detect_leaks=0:verify_asan_link_order=0",
              "LD_PRELOAD": "libcrypt.so.1"}


def ipp_test(operation, attributes=()):
    """An ipptool test file: the operation on $uri, printer attributes
    (name, keyword) set, success expected."""
    lines = ["{", "OPERATION " + operation, "GROUP operation-attributes-tag",
             "ATTR charset attributes-charset utf-8",
             "ATTR naturalLanguage attributes-natural-language en",
             "ATTR uri printer-uri $uri"]
    if operation == "Get-Printer-Attributes":
        lines.append("ATTR keyword requested-attributes all")
    if attributes:
        lines.append("GROUP printer-attributes-tag")
        lines += ["ATTR keyword %s-default %s" % pair for pair in attributes]
    return "\n".join(lines + ["STATUS successful-ok", "}", ""])


class PrinterApp:
    """One run of quorin-printer-app, started through a link with a base name
    of its own so that its domain socket is the run's own."""

    def __init__(self, admin_group=None):
        self.folder = tempfile.mkdtemp(prefix="colorpanel-web-app-")
        base = "qxwebapp" + secrets.token_hex(4)
        self.program = os.path.join(self.folder, base)
        os.symlink(os.path.abspath(PRINTER_APP), self.program)
        self.socket = ("/run/%s.sock" % base if os.getuid() == 0 else
                       os.path.join(os.environ.get("TMPDIR", "/tmp"), "%s%d.sock" % (base, os.getuid())))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.devices = os.path.join(self.folder, "out")
        os.mkdir(self.devices)
        args = [self.program, "server", "-o", "state-directory=" + os.path.join(self.folder, "state"),
                "-o", "ppd=" + PPD, "-o", "jobfilter=" + JOBFILTER, "-o", "server-port=%d" % self.port,
                "-o", "listen-hostname=localhost", "-o", "log-level=debug",
                "-o", "log-file=" + os.path.join(self.folder, "app.log")]
        if admin_group:
            args += ["-o", "admin-group=" + admin_group]
        self.output = open(os.path.join(self.folder, "app.out"), "w")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT, env=SERVER_ENV)
        wait_until(self.listening, timeout=60, what="quorin-printer-app")
        self.printers = 0

    def listening(self):
        if self.process.poll() is not None:
            raise AssertionError("quorin-printer-app ended: " + self.log())
        if not os.path.exists(self.socket):
            return False
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0

    def log(self):
        with open(os.path.join(self.folder, "app.out")) as out:
            return out.read()[-4000:]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.output.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        # The application leaves its socket behind when it ends.
        if os.path.exists(self.socket):
            os.unlink(self.socket)

    def new_printer(self):
        """A printer of its own for a test; its name."""
        self.printers += 1
        name = "Quorin%d" % self.printers
        subprocess.run([self.program, "add", "-d", name, "-m", "quorin", "-v", "file://" + self.devices],
                       env=CLIENT_ENV, check=True, capture_output=True)
        return name

    def uri(self, printer):
        return "ipp://localhost:%d/ipp/print/%s" % (self.port, printer)

    def ipptool(self, printer, test):
        """Over the domain socket, where the application asks for no login."""
        path = os.path.join(self.folder, "request.test")
        with open(path, "w") as file:
            file.write(test)
        uri = "ipp://%s/ipp/print/%s" % (urllib.parse.quote(self.socket, safe=""), printer)
        done = subprocess.run(["ipptool", "-tv", uri, path], capture_output=True, text=True)
        self.last_ipptool = done.stdout + done.stderr
        return done

    def defaults(self, printer):
        """The printer's qx-...-default values, as Get-Printer-Attributes gives them."""
        done = self.ipptool(printer, ipp_test("Get-Printer-Attributes"))
        assert done.returncode == 0, self.last_ipptool
        return dict(re.findall(r"^\s*(qx-[\w-]+)-default \(keyword\) = (\S+)$", done.stdout, re.M))

    def set_defaults(self, printer, **values):
        """Sets defaults behind the page's back: qx_output_mode="true"."""
        done = self.ipptool(printer, ipp_test("Set-Printer-Attributes", [
            (name.replace("_", "-"), value) for name, value in values.items()]))
        assert done.returncode == 0, self.last_ipptool


class AppPage(BrowserPage):
    """A printer of its own for each test, with the defaults `before` set
    before the page opens."""
    PROGRAM = PROGRAM
    app = None
    args = []
    before = {}

    def setUp(self):
        self.printer = self.app.new_printer()
        if self.before:
            self.app.set_defaults(self.printer, **self.before)
        super().setUp()

    def press(self, button_id):
        self.browser.find_element(By.ID, button_id).click()
        self.settled()

    def shown(self, element_id):
        return self.browser.find_element(By.ID, element_id).is_displayed()


class ThroughTheSocket(AppPage):
    """As the application starts the program: its printer reached through
    its domain socket, where no login is asked."""
    before = {"qx_output_mode": "true"}

    @classmethod
    def setUpClass(cls):
        cls.app = PrinterApp()
        cls.addClassCleanup(cls.app.stop)
        super().setUpClass()

    def program_args(self):
        return ["--printer-app", self.app.uri(self.printer), "--printer-app-socket", self.app.socket,
                "--plugin", PLUGIN]

    def test_the_printers_defaults_shown_and_graphic_pro_saved_as_its_default(self):
        # The printer's Toner Saving default is marked on the driver's PPD.
        self.assertTrue(self.control("tonerSavingButton").is_selected())
        submit = "quorin-printer-app submit -u %s " % self.app.uri(self.printer)
        self.assertTrue(self.lp().startswith(submit), self.lp())
        self.assertIn(" -o qx-output-mode=true ", self.lp())
        # Only the printer's defaults can be saved.
        self.assertEqual((self.shown("save-user"), self.shown("save-printer")), (False, True))
        status, answer = self.program.api("save", json.dumps({"to": "user"}))
        self.assertEqual((status, json.loads(answer)["records"][0]["reason"]), (400, "noUserDefaults"))

        self.act("tonerSavingButton")
        self.act("colorModeMatrix#2")
        self.assertTrue(self.control("colorModeMatrix#2").is_selected())
        self.assertTrue(self.shown("unsaved"))
        self.press("save-printer")
        self.assertEqual(self.said(), [("saved", "Saved as the printer defaults of %s." % self.printer)])
        self.assertFalse(self.shown("unsaved"))
        defaults = self.app.defaults(self.printer)
        self.assertEqual((defaults["qx-control"], defaults["qx-output-mode"]), ("graph", "false"))

        # "Revert to Saved" goes back to what was just saved.
        self.act("colorModeMatrix#1")
        self.press("revert")
        self.assertTrue(self.control("colorModeMatrix#2").is_selected())
        self.assertFalse(self.shown("unsaved"))
        # The command the program prints as it ends is the page's.
        shown = self.lp()
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)
        self.assertEqual(out.strip().splitlines()[-1], shown)
        self.assertIn(" -o qx-control=graph ", shown)

    def test_revert_reads_the_printers_defaults_again(self):
        self.act("tonerSavingButton")
        self.app.set_defaults(self.printer, qx_control="office")
        self.press("revert")
        self.assertTrue(self.control("colorModeMatrix#1").is_selected())
        self.assertTrue(self.control("tonerSavingButton").is_selected())
        self.assertFalse(self.shown("unsaved"))


class OverTcpWithAnAdministrator:
    """Over TCP the application takes the printer's defaults only from an
    administrator's login: an account made for the run, with a password of
    its own, whose group the application is told is its administrators'."""
    WRONG_PASSWORD = "not-the-password-1234"

    @classmethod
    def setUpClass(cls):
        if os.getuid() != 0:
            raise unittest.SkipTest("making an account for the run needs root")
        cls.administrator = "qxw" + secrets.token_hex(4)
        cls.password = secrets.token_urlsafe(18)
        # Its own group, gone with it, is the one the application is told of.
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        "--user-group", cls.administrator], check=True)
        cls.addClassCleanup(subprocess.run, ["userdel", cls.administrator], check=True)
        subprocess.run(["chpasswd"], input="%s:%s\n" % (cls.administrator, cls.password),
                       text=True, check=True)
        cls.app = PrinterApp(admin_group=cls.administrator)
        cls.addClassCleanup(cls.app.stop)
        super().setUpClass()

    def program_args(self):
        return ["--printer-app", self.app.uri(self.printer), "--plugin", PLUGIN, *self.args]

    def auth_open(self):
        return self.browser.find_element(By.ID, "auth").get_attribute("open") is not None

    def save_as_administrator(self, password):
        self.press("save-printer")
        self.assertEqual(self.said(), [("failed", self.words["needsAuth"] % self.printer)])
        wait_until(self.auth_open, what="the administrator window")
        self.browser.switch_to.active_element.send_keys(self.administrator)
        self.browser.find_element(By.ID, "auth-password").send_keys(password + Keys.ENTER)
        self.settled()

    def test_an_administrators_name_and_password_save_the_printer_defaults(self):
        self.act("colorModeMatrix#1")
        self.save_as_administrator(self.WRONG_PASSWORD)
        wait_until(self.auth_open, what="the administrator window again")
        self.assertEqual(self.said("#auth-message"), [("failed", self.words["rejected"])])
        self.browser.find_element(By.ID, "auth-password").send_keys(self.password + Keys.ENTER)
        self.settled()
        self.assertEqual(self.said(), [("saved", self.words["saved"] % self.printer)])
        self.assertFalse(self.auth_open())
        self.assertEqual(self.app.defaults(self.printer)["qx-control"], "office")
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn(self.password, out + err)

    def test_a_combination_the_application_refuses_is_shown_as_a_refusal(self):
        # Toner Saving is turned on behind the page, which still shows it off
        # and lets Graphic Pro be chosen; only the change is sent, and the
        # application checks it against its defaults as they are now.
        self.app.set_defaults(self.printer, qx_output_mode="true")
        self.act("colorModeMatrix#2")
        self.save_as_administrator(self.password)
        [(kind, text)] = self.said()
        self.assertEqual(kind, "refused")
        said, detail = text.split("\n", 1)
        self.assertEqual(said, self.words["refused"] % self.printer)
        # The application's own words name the option it could not combine.
        self.assertRegex(detail, "qx-output-mode|Toner Saving")
        self.assertIn(self.words["colorMode"], self.marked())
        self.assertTrue(self.shown("unsaved"))
        defaults = self.app.defaults(self.printer)
        self.assertEqual((defaults["qx-control"], defaults["qx-output-mode"]), ("auto", "true"))


class EnglishOverTcp(OverTcpWithAnAdministrator, AppPage):
    words = {
        "needsAuth": "Saving the printer defaults of %s needs an administrator.",
        "rejected": "That name and password were not accepted.",
        "saved": "Saved as the printer defaults of %s.",
        "refused": "%s refused Color Mode Graphic Pro as its default:",
        "colorMode": "Color Mode",
    }


class JapaneseOverTcp(OverTcpWithAnAdministrator, AppPage):
    args = ["--lang", "ja"]
    words = {
        "needsAuth": "%s のプリンターのデフォルトを保存するには管理者が必要です。",
        "rejected": "その名前とパスワードは受け付けられませんでした。",
        "saved": "%s のプリンターのデフォルトとして保存しました。",
        "refused": "%s はカラーモード「グラフィックプロ」をデフォルトとして受け付けませんでした:",
        "colorMode": "カラーモード",
    }

if __name__ == "__main__":
    unittest.main()
