"""colorpanel-web for a printer of the real quorin-printer-app, started for
the run with a state folder of its own and its printer added with a file:
device, its page in headless Chromium. Through the application's domain
socket (as the application starts the program itself): the printer's
defaults shown, Graphic Pro saved as its qx-control-default (read back with
ipptool), no defaults of the user's own, the submit command. Over TCP, where
the application wants an administrator's login: the page asks for a name and
password, asks again for a wrong one, saves with the right one; and a
combination the application refuses (its defaults changed behind the page)
is shown as a refusal, in English and Japanese. Through a listener that
stops answering: a save or a revert waits its deadline, the page going on
meanwhile, and stopping the program waits for nothing. From the printer's own page
on the application, as an administrator meets it: the "Colour Settings"
link, logged in, the panel the application passes through, Graphic Pro saved
and taken by the next job that chooses nothing; the link and the panel
refused without a login and to a non-administrator; the panel ending with
the application. With QX_SCREENSHOTS set,
the page reached is saved there as printer-app-colour-settings.png.

    printer_app_page_test.py PROGRAM PLUGIN PRINTER_APP JOBFILTER PPD [TEST CLASS...]"""
import base64
import http.client
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from webprogram import BrowserPage, HangingRelay, wait_until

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


def account_for_the_run(test_class):
    """An account made for the run with a random password, in a group of its
    own; both gone with the class. (name, password)"""
    if os.getuid() != 0:
        raise unittest.SkipTest("making an account for the run needs root")
    name = "qxw" + secrets.token_hex(4)
    password = secrets.token_urlsafe(18)
    subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                    "--user-group", name], check=True)
    test_class.addClassCleanup(subprocess.run, ["userdel", name], check=True)
    subprocess.run(["chpasswd"], input="%s:%s\n" % (name, password), text=True, check=True)
    return name, password


def print_and_wait(document):
    """An ipptool test file: the PDF printed on $uri with no job attributes,
    then its state asked until it ended."""
    return """{
OPERATION Print-Job
GROUP operation-attributes-tag
ATTR charset attributes-charset utf-8
ATTR naturalLanguage attributes-natural-language en
ATTR uri printer-uri $uri
ATTR mimeMediaType document-format application/pdf
FILE %s
STATUS successful-ok
EXPECT job-id OF-TYPE integer
}
{
OPERATION Get-Job-Attributes
GROUP operation-attributes-tag
ATTR charset attributes-charset utf-8
ATTR naturalLanguage attributes-natural-language en
ATTR uri printer-uri $uri
ATTR integer job-id $job-id
STATUS successful-ok
DELAY "0,0.5"
EXPECT job-state WITH-VALUE >6 REPEAT-NO-MATCH REPEAT-LIMIT 240
}
""" % document


class PrinterApp:
    """One run of quorin-printer-app, started through a link with a base name
    of its own so that its domain socket is the run's own."""

    def __init__(self, admin_group=None, options=()):
        self.folder = tempfile.mkdtemp(prefix="colorpanel-web-app-")
        # The filters run as lp and read the spooled documents below it.
        os.chmod(self.folder, 0o755)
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
        for option in options:
            args += ["-o", option]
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

    def panels(self):
        """The IDs of the colorpanel-web processes the application started."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                    args = cmdline.read().split(b"\0")
            except OSError:
                continue
            if b"--printer-app-socket" in args and self.socket.encode() in args:
                found.append(int(pid))
        return found

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        # Panels left behind by the application are no test's to keep.
        for pid in self.panels():
            os.kill(pid, signal.SIGTERM)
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


class HungApplication(AppPage):
    """The program reaches the application over TCP through a listener that
    passes connections on until it is told to hang, then accepts them and
    never answers: a save of the printer's defaults waits kSaveDeadline for
    it and says so, the page goes on meanwhile; stopping the program waits
    for nothing."""
    NO_ANSWER = "The print service did not answer; the defaults of %s may not have been saved."

    @classmethod
    def setUpClass(cls):
        cls.app = PrinterApp()
        cls.addClassCleanup(cls.app.stop)
        cls.relay = HangingRelay(lambda: socket.create_connection(("127.0.0.1", cls.app.port)))
        super().setUpClass()

    def setUp(self):
        self.relay.hanging.clear()
        super().setUp()

    def program_args(self):
        return ["--printer-app", "ipp://127.0.0.1:%d/ipp/print/%s" % (self.relay.port, self.printer),
                "--plugin", PLUGIN]

    def saving(self):
        return self.browser.find_element(By.ID, "saving").text

    def save_while_hung(self):
        self.act("tonerSavingButton")
        self.relay.hanging.set()
        self.browser.find_element(By.ID, "save-printer").click()
        wait_until(lambda: self.saving() == "Saving\u2026", what="the save under way")

    def test_a_save_the_application_never_answers_ends_after_its_deadline(self):
        started = time.monotonic()
        self.save_while_hung()
        # The dialog answers meanwhile, in this tab and in another.
        self.control("tonerSavingButton").click()
        wait_until(lambda: not self.shown("unsaved"), timeout=3, what="a change during the save")
        self.assertEqual(self.saving(), "Saving\u2026")
        status, _ = self.program.api("state")
        self.assertEqual(status, 200)
        wait_until(lambda: self.browser.find_element(By.ID, "sheet").get_attribute("aria-busy") == "false",
                   timeout=30, what="the save's answer")
        self.assertGreater(time.monotonic() - started, 14)
        self.assertEqual(self.said(), [("failed", self.NO_ANSWER % self.printer)])
        self.assertEqual(self.saving(), "")

    def test_a_revert_the_application_never_answers_ends_after_its_deadline(self):
        self.act("tonerSavingButton")
        self.relay.hanging.set()
        started = time.monotonic()
        self.browser.find_element(By.ID, "revert").click()
        status, _ = self.program.api("state")
        self.assertEqual(status, 200)
        self.assertLess(time.monotonic() - started, 5)
        wait_until(lambda: self.said() == [("failed", "The print service did not answer.")], timeout=30,
                   what="the revert's answer")
        self.assertGreater(time.monotonic() - started, 14)
        self.assertTrue(self.shown("unsaved"))

    def test_stopping_during_a_hung_save_waits_for_nothing(self):
        self.save_while_hung()
        stopping = time.monotonic()
        status, out, err = self.program.stop(timeout=10)
        self.assertLess(time.monotonic() - stopping, 5)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.strip().splitlines()[-1].startswith("quorin-printer-app submit -u "))
        wait_until(lambda: self.browser.find_element(By.ID, "closed").is_displayed(), what="the ended view")


class OverTcpWithAnAdministrator:
    """Over TCP the application takes the printer's defaults only from an
    administrator's login: an account made for the run, with a password of
    its own, whose group the application is told is its administrators'."""
    WRONG_PASSWORD = "not-the-password-1234"

    @classmethod
    def setUpClass(cls):
        # Its own group, gone with it, is the one the application is told of.
        cls.administrator, cls.password = account_for_the_run(cls)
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
        "needsAuth": "%s のプリンターの既定値を保存するには、管理者の認証が必要です。",
        "rejected": "ユーザー名またはパスワードが正しくありません。",
        "saved": "%s のプリンターの既定値として保存しました。",
        "refused": "%s は、「カラーモード」を「グラフィックプロ」にする既定値を受け付けませんでした:",
        "colorMode": "カラーモード",
    }


class FromThePrintersPage(BrowserPage):
    """As an administrator meets the panel: the printer's own page on the
    application, its "Colour Settings" link, a Basic login, the panel passed
    through by the application (which starts colorpanel-web for the printer),
    and the saved default in the next job's output."""

    @classmethod
    def setUpClass(cls):
        cls.administrator, cls.password = account_for_the_run(cls)
        cls.somebody, cls.somebodys_password = account_for_the_run(cls)
        super().setUpClass()

    def setUp(self):
        self.app = PrinterApp(admin_group=self.administrator, options=[
            "colorpanel-web=" + os.path.abspath(PROGRAM), "colorpanel-plugin=" + os.path.abspath(PLUGIN),
            "auth-service=login"])
        self.addCleanup(self.app.stop)
        self.printer = self.app.new_printer()

    def tearDown(self):
        # The application started the panel and the cleanup ends it.
        pass

    def get(self, path, login=None, language=None):
        """(status, response) of a GET on the application, redirects not followed."""
        connection = http.client.HTTPConnection("127.0.0.1", self.app.port, timeout=30)
        headers = {"Accept-Language": language} if language else {}
        if login:
            headers["Authorization"] = "Basic " + base64.b64encode(("%s:%s" % login).encode()).decode()
        connection.request("GET", path, headers=headers)
        response = connection.getresponse()
        response.body = response.read().decode(errors="replace")
        connection.close()
        return response.status, response

    def colour_settings_link(self):
        """The path the printer's page on the application links to."""
        status, page = self.get("/%s/" % self.printer)
        self.assertEqual(status, 200)
        [link] = re.findall(r'href="(/quorin/colour\?printer=\d+)">Colour Settings</a>', page.body)
        return link

    def test_the_link_and_the_panel_it_leads_to_want_an_administrator(self):
        link = self.colour_settings_link()
        status, answer = self.get(link, (self.administrator, self.password))
        self.assertEqual(status, 302)
        panel = urllib.parse.urlsplit(answer.getheader("Location")).path
        self.assertRegex(panel, r"^/[0-9a-f]{32}/$")
        for path in (link, panel, panel + "api/state"):
            with self.subTest(path=path):
                status, answer = self.get(path)
                self.assertEqual(status, 401)
                self.assertTrue(answer.getheader("WWW-Authenticate", "").startswith("Basic"))
                self.assertEqual(self.get(path, (self.somebody, self.somebodys_password))[0], 403)
        self.assertEqual(self.get(link, (self.administrator, "not-the-password-1234"))[0], 401)

    def test_the_applications_own_defaults_page_names_options_by_the_ppds_texts(self):
        for language, option, choice in (("en-US,en;q=0.9", "Color Mode", "Graphic Pro"),
                                         ("ja,en;q=0.5", "カラーモード", "グラフィックプロ")):
            with self.subTest(language=language):
                status, page = self.get("/%s/printing" % self.printer, (self.administrator, self.password),
                                        language)
                self.assertEqual(status, 200)
                shown = re.sub(r"<[^>]*>", "\n", page.body)
                self.assertIn(option + ":", shown)
                self.assertIn(choice, shown)
                self.assertNotRegex(shown, r"\bqx-[a-z]")

    def test_graphic_pro_saved_from_the_printers_page_prints_with_its_next_job(self):
        self.app.set_defaults(self.printer, qx_control="office")
        # Chromium logs in with the name and password of the address it opened.
        site = "http://%s:%s@127.0.0.1:%d/" % (self.administrator, self.password, self.app.port)
        self.browser.get(site)
        self.browser.find_element(By.LINK_TEXT, self.printer).click()
        self.browser.find_element(By.LINK_TEXT, "Colour Settings").click()
        wait_until(lambda: self.control("colorModeMatrix#0"), timeout=30, what="the panel")
        self.assertRegex(self.browser.current_url, r"^http://127\.0\.0\.1:%d/[0-9a-f]{32}/$" % self.app.port)
        # The printer's defaults as they are: Color Mode Office.
        self.assertTrue(self.control("colorModeMatrix#1").is_selected())
        self.act("colorModeMatrix#2")
        self.browser.find_element(By.ID, "save-printer").click()
        self.settled()
        self.assertEqual(self.said(), [("saved", "Saved as the printer defaults of %s." % self.printer)])
        self.assertEqual(self.app.defaults(self.printer)["qx-control"], "graph")
        if "QX_SCREENSHOTS" in os.environ:
            self.browser.execute_script("window.scrollTo(0, 0)")
            self.browser.save_screenshot(os.path.join(os.environ["QX_SCREENSHOTS"],
                                                      "printer-app-colour-settings.png"))

        # A job that chooses nothing takes the saved default.
        document = os.path.join(self.app.folder, "page.pdf")
        subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-o", document,
                        "-c", "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Page) show showpage"],
                       check=True, capture_output=True)
        done = self.app.ipptool(self.printer, print_and_wait(document))
        self.assertEqual(done.returncode, 0, self.app.last_ipptool)
        self.assertIn("job-state (enum) = completed", done.stdout)
        [output] = os.listdir(self.app.devices)
        with open(os.path.join(self.app.devices, output), "rb") as device:
            self.assertIn(b"%%BeginFeature: *QXControl Graph", device.read())
        # The page's print command reaches this printer of this application.
        self.assertTrue(self.lp().startswith("quorin-printer-app submit -u %s " % self.app.uri(self.printer)),
                        self.lp())

    def test_the_printers_panel_ends_with_the_application(self):
        status, answer = self.get(self.colour_settings_link(), (self.administrator, self.password))
        self.assertEqual(status, 302)
        [panel] = self.app.panels()
        self.app.process.terminate()
        self.app.process.wait(timeout=30)
        wait_until(lambda: panel not in self.app.panels(), timeout=10,
                   what="colorpanel-web to end with the application")


if __name__ == "__main__":
    unittest.main()
