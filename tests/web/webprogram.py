"""Starts the built colorpanel-web the way a person does and drives its page
in headless Chromium; shared by the page tests, the load test and the
screenshots."""
import contextlib
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

TOKEN_HEADER = "X-Colorpanel-Token"


class WebProgram:
    """One run of the program; `url` is the address it prints."""

    def __init__(self, program, args, env=None):
        self.process = subprocess.Popen(
            [program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env={**os.environ, **(env or {})})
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

    def stop(self, sig=signal.SIGTERM, timeout=30):
        """Ends the program with the signal; (exit status, stdout, stderr)."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        out, err = self.process.communicate(timeout=timeout)
        return self.process.returncode, out, err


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


def wait_until(condition, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)
