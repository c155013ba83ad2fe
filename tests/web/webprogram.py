"""Starts the built colorpanel-web the way a person does and drives its page
in headless Chromium; shared by the page tests, the load test and the
screenshots."""
import contextlib
import fcntl
import os
import pty
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import termios
import threading
import time
import unittest
import urllib.error
import urllib.request

from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By

TOKEN_HEADER = "X-Colorpanel-Token"
# axe-core, where scripts/install-deps puts it unless COLORPANEL_AXE says otherwise.
AXE = os.environ.get("COLORPANEL_AXE", "/usr/local/lib/node_modules/axe-core/axe.min.js")


class WebProgram:
    """One run of the program; `url` is the address it prints."""

    def __init__(self, program, args, env=None, terminal=False):
        """With `terminal` the program runs in a session of its own whose
        controlling terminal is a pseudo-terminal on its standard input, as
        when started from a shell; `terminal_text` reads what was written there."""
        self.terminal = None
        tty = None
        if terminal:
            self.terminal, tty = pty.openpty()
        self.process = subprocess.Popen(
            [program, *args], stdin=tty, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, env={**os.environ, **(env or {})}, start_new_session=terminal,
            preexec_fn=(lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)) if terminal else None)
        if tty is not None:
            os.close(tty)
        first = self.process.stdout.readline()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/([0-9a-f]{32})/", first)
        if not found:
            self.process.kill()
            raise RuntimeError("no address from the program: %r %r"
                               % (first, self.process.stderr.read()))
        self.url = found.group(0)
        self.port = int(found.group(1))
        self.token = found.group(2)

    def api(self, path, body=None, headers=None, method=None):
        """(status, body text) of one request to the API, token header added
        to a POST unless `headers` says otherwise."""
        data = None if body is None else body.encode() if isinstance(body, str) else body
        request = urllib.request.Request(
            self.url + "api/" + path, data=data,
            method=method or ("GET" if body is None else "POST"))
        request.add_header("Content-Type", "application/json")
        for name, value in ({TOKEN_HEADER: self.token} if headers is None else headers).items():
            request.add_header(name, value)
        try:
            with urllib.request.urlopen(request, timeout=30) as response:
                return response.status, response.read().decode()
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode()

    def terminal_text(self):
        """What the program wrote on its terminal so far (or asked there)."""
        os.set_blocking(self.terminal, False)
        text = b""
        with contextlib.suppress(BlockingIOError, OSError):
            while chunk := os.read(self.terminal, 4096):
                text += chunk
        return text.decode(errors="replace")

    def stop(self, sig=signal.SIGTERM, timeout=30):
        """Ends the program with the signal; (exit status, stdout, stderr)."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        out, err = self.process.communicate(timeout=timeout)
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
        return self.process.returncode, out, err


class HangingRelay:
    """A listener on 127.0.0.1 that passes each connection on to the socket
    `connect()` opens until `hanging` is set, then accepts connections and
    never answers them."""

    def __init__(self, connect):
        self.connect = connect
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.hanging = threading.Event()
        self.held = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            client, _ = self.listener.accept()
            if self.hanging.is_set():
                self.held.append(client)
                continue
            threading.Thread(target=self.join, args=(client, self.connect()), daemon=True).start()

    def join(self, client, upstream):
        with client, upstream:
            back = threading.Thread(target=self.pass_on, args=(upstream, client), daemon=True)
            back.start()
            self.pass_on(client, upstream)
            back.join()

    @staticmethod
    def pass_on(source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass


@contextlib.contextmanager
def chromium(language="en-US"):
    """A headless Chromium with a profile of its own, gone afterwards."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    profile = tempfile.mkdtemp(prefix="colorpanel-web-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1000,1100",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--user-data-dir=" + profile,
                     "--lang=" + language, "--force-device-scale-factor=1"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def axe_findings(browser):
    """axe-core's serious and critical findings on the page as it is now."""
    with open(AXE) as source:
        browser.execute_script(source.read())
    return browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document).then((result) => done(result.violations
          .filter((v) => ["serious", "critical"].includes(v.impact))
          .map((v) => [v.id, v.nodes.map((n) => n.target.join(" "))])));""")


def wait_until(condition, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except StaleElementReferenceException:
            # The page redrew under the look; look again.
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class BrowserPage(unittest.TestCase):
    """A test of the page: one headless Chromium for the class, the program
    started anew for each test (`program_args`) with its page open, and what
    the page shows read as a person reads it."""
    language = "en-US"
    PROGRAM = None  # the built program, set by the test
    terminal = False  # the program started from a terminal (WebProgram)

    @classmethod
    def setUpClass(cls):
        cls.browser_context = chromium(cls.language)
        cls.browser = cls.browser_context.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser_context.__exit__(None, None, None)

    def setUp(self):
        self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        self.program = WebProgram(self.PROGRAM, self.program_args(), env=self.program_env(),
                                  terminal=self.terminal)
        self.browser.get(self.program.url)
        wait_until(lambda: self.control("colorModeMatrix#0"), what="the panel")

    def program_env(self):
        """What the program's environment adds to the test's."""
        return {}

    def tearDown(self):
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)

    # What the page shows.
    def control(self, name):
        found = self.browser.find_elements(By.CSS_SELECTOR, '[data-name="%s"]' % name)
        return found[0] if found else None

    def lp(self):
        return self.browser.find_element(By.ID, "lp").text

    def summary(self):
        terms = self.browser.find_elements(By.CSS_SELECTOR, "#summary dt")
        values = self.browser.find_elements(By.CSS_SELECTOR, "#summary dd")
        return {t.text: v.text for t, v in zip(terms, values)}

    def messages(self):
        return [p.text for p in self.browser.find_elements(By.CSS_SELECTOR, ".messages p")]

    def said(self, where="#messages"):
        """What the page says there, as (kind, text)."""
        return [(p.get_attribute("class"), p.text)
                for p in self.browser.find_elements(By.CSS_SELECTOR, where + " p")]

    def marked(self):
        """The summary and "Other options" rows marked as concerned."""
        return sorted(row.text.lstrip("\u25b8\u00a0") for row in self.browser.find_elements(
            By.CSS_SELECTOR, "#summary dt.concerned, #others .concerned > label"))

    def window_title(self):
        dialog = self.browser.find_element(By.ID, "window")
        return self.browser.find_element(By.ID, "window-title").text if dialog.get_attribute("open") is not None else None

    def settled(self):
        """Waits until every request the page sent is answered."""
        wait_until(lambda: self.browser.find_element(By.ID, "sheet").get_attribute("aria-busy")
                   == "false", what="the page to settle")

    def act(self, name):
        self.control(name).click()
        self.settled()

    def axe_findings(self):
        return axe_findings(self.browser)
