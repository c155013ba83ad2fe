"""The built colorpanel-web refuses what does not come from its own page,
and ends cleanly on a signal.

    safety_test.py PROGRAM PLUGIN PPD"""
import http.client
import json
import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

from webprogram import TOKEN_HEADER, WebProgram, chromium, wait_until

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
del sys.argv[1:4]

CLICK = json.dumps({"type": "click", "target": "tonerSavingButton"})


def failed(body):
    """The detail of the one failed record an error answer carries."""
    answer = json.loads(body)
    [record] = answer["records"]
    assert record["kind"] == "failed" and answer["state"] is None, answer
    return record["detail"]


class Refusals(unittest.TestCase):
    def setUp(self):
        self.program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN])
        self.before = self.state()

    def tearDown(self):
        # Whatever was refused, the dialog is as it was.
        self.assertEqual(self.state(), self.before)
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)
        self.assertNotIn("AddressSanitizer", err)

    def state(self):
        status, body = self.program.api("state")
        self.assertEqual(status, 200)
        state = json.loads(body)["state"]
        return state["events"], state["lp"], state["surface"]

    def raw(self, method, path, body=None, headers=None):
        """A request exactly as given, Host header included."""
        connection = http.client.HTTPConnection("127.0.0.1", self.program.port, timeout=30)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        answer = response.status, dict(response.getheaders()), response.read().decode()
        connection.close()
        return answer

    def host(self):
        return "127.0.0.1:%d" % self.program.port

    def test_without_the_token_in_the_address(self):
        home = "/%s/" % self.program.token
        wrong = "/%s/" % ("0" * 32)
        for path in ("/api/state", wrong + "api/state", home[:-2] + "/api/state"):
            with self.subTest(path=path):
                status, _, body = self.raw("GET", path, headers={"Host": self.host()})
                self.assertEqual(status, 403)
                self.assertIn("token", failed(body))
        # A person's browser is told where to go, and not the token.
        for path, language, words in (("/", "en", "lacks the key"), (wrong, "en", "lacks the key"),
                                      ("/../" + self.program.token + "/", "en", "lacks the key"),
                                      ("/", "ja", "キーがありません")):
            with self.subTest(path=path, language=language):
                status, headers, body = self.raw(
                    "GET", path, headers={"Host": self.host(), "Accept-Language": language})
                self.assertEqual(status, 403)
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                self.assertIn('<html lang="%s">' % language, body)
                self.assertIn(words, body)
                self.assertIn("<code>http://127.0.0.1:%d/</code>" % self.program.port, body)
                self.assertNotIn(self.program.token, body)

    def test_without_the_final_slash(self):
        status, headers, _ = self.raw("GET", "/" + self.program.token,
                                      headers={"Host": self.host()})
        self.assertEqual(status, 308)
        self.assertEqual(headers["Location"], "/%s/" % self.program.token)

    def test_with_another_host(self):
        path = "/%s/api/state" % self.program.token
        for host in (None, "localhost:%d" % self.program.port, "evil.example",
                     "evil.example:%d" % self.program.port, "127.0.0.1", "127.0.0.1:1"):
            with self.subTest(host=host):
                status, _, body = self.raw("GET", path, headers={"Host": host} if host else {})
                self.assertEqual(status, 403)
                self.assertIn("Host", failed(body))
        # The page's own address under another name: a link to the right one.
        page = "http://127.0.0.1:%d/%s/" % (self.program.port, self.program.token)
        for language, words in (("en-GB,en;q=0.8", "only at the address 127.0.0.1"),
                                ("ja-JP,ja;q=0.9", "127.0.0.1 のアドレスでのみ")):
            with self.subTest(language=language):
                status, headers, body = self.raw(
                    "GET", "/%s/" % self.program.token,
                    headers={"Host": "localhost:%d" % self.program.port,
                             "Accept-Language": language})
                self.assertEqual(status, 403)
                self.assertIn(words, body)
                self.assertIn('<a href="%s">' % page, body)

    def test_change_without_the_token_header(self):
        for path in ("event", "elsewhere", "save", "close"):
            for headers in ({}, {TOKEN_HEADER: "0" * 32}, {TOKEN_HEADER: self.program.token[:-1]}):
                with self.subTest(path=path, headers=headers):
                    status, body = self.program.api(path, CLICK, headers=headers)
                    self.assertEqual(status, 403)
                    self.assertIn(TOKEN_HEADER, failed(body))

    def test_no_cross_origin_consent(self):
        status, headers, _ = self.raw(
            "OPTIONS", "/%s/api/event" % self.program.token,
            headers={"Host": self.host(), "Origin": "http://evil.example",
                     "Access-Control-Request-Method": "POST",
                     "Access-Control-Request-Headers": TOKEN_HEADER})
        self.assertNotIn("Access-Control-Allow-Origin", headers)
        self.assertNotIn("Access-Control-Allow-Headers", headers)

    def test_answers_keep_the_address_to_themselves(self):
        home = "/%s/" % self.program.token
        for path in (home, home + "app.js", home + "api/state", home + "nothere"):
            with self.subTest(path=path):
                _, headers, _ = self.raw("GET", path, headers={"Host": self.host()})
                self.assertEqual(headers.get("Referrer-Policy"), "no-referrer")
                self.assertEqual(headers.get("Cache-Control"), "no-store")
                self.assertEqual(headers.get("X-Content-Type-Options"), "nosniff")
                policy = headers.get("Content-Security-Policy", "")
                self.assertIn("default-src 'self'", policy)
                self.assertIn("frame-ancestors 'none'", policy)

    def test_big_body(self):
        big = json.dumps({"type": "click", "target": "x" * 20000})
        status, _ = self.program.api("event", big)
        self.assertEqual(status, 413)

    def test_malformed_bodies(self):
        cases = [
            ("event", "{", "not JSON"),
            ("event", "[1]", "not a JSON object"),
            ("event", '{"type": "click"}', '"target"'),
            ("event", '{"type": "hover", "target": "tonerSavingButton"}', '"type"'),
            ("event", '{"type": "pick", "target": "customCalibrationPopupButton"}', '"index"'),
            ("event", '{"type": "pick", "target": "customCalibrationPopupButton", "index": 1.5}', '"index"'),
            ("event", '{"type": "pick", "target": "c", "index": 99999999999}', '"index"'),
            ("event", '{"type": "slide", "target": "s", "value": "far"}', '"value"'),
            ("event", '{"type": "click", "target": 7}', '"target"'),
            ("event", b'{"type": "click", "target": "\xff"}', "not JSON"),
            ("elsewhere", '{"option": "QXResolution"}', '"choice"'),
            ("save", '{"to": "everyone"}', '"to"'),
            ("save", '{"to": "printer", "user": "root", "password": 5}', '"password"'),
        ]
        for path, body, why in cases:
            with self.subTest(body=body):
                status, answer = self.program.api(path, body)
                self.assertEqual(status, 400)
                self.assertIn(why, failed(answer))

    def test_files_only_from_the_fixed_set(self):
        home = "/%s/" % self.program.token
        for name, status in (("", 200), ("app.js", 200), ("style.css", 200), ("index.html", 200),
                             ("CMakeLists.txt", 404), ("..%2FCMakeLists.txt", 404),
                             ("page/app.js", 404), ("../../etc/passwd", 404)):
            with self.subTest(name=name):
                got, _, _ = self.raw("GET", home + name, headers={"Host": self.host()})
                self.assertEqual(got, status)

    def test_unknown_control_is_refused_input_not_an_error(self):
        status, body = self.program.api("event", json.dumps({"type": "click", "target": "nothere"}))
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["records"],
                         [{"kind": "refused", "reason": "input",
                           "detail": "click nothere: no such control in the main view"}])
        # The event was counted, so the dialog moved on by one.
        self.before = (self.before[0] + 1,) + self.before[1:]


class Opening(unittest.TestCase):
    """--open hands xdg-open (here a stand-in that notes what it was given)
    a file that sends the browser on, never the address itself."""

    def test_the_token_is_on_no_command_line(self):
        folder = tempfile.mkdtemp(prefix="colorpanel-web-open-")
        record = os.path.join(folder, "record")
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        stand_in = os.path.join(folder, "xdg-open")
        with open(stand_in, "w") as script:
            script.write('#!/bin/sh\n'
                         'tr "\\0" " " </proc/$$/cmdline >"%s.tmp"\n'
                         'echo >>"%s.tmp"\n'
                         'stat -c "%%a %%U" "$1" "$(dirname "$1")" >>"%s.tmp"\n'
                         'cat "$1" >>"%s.tmp"\n'
                         'mv "%s.tmp" "%s"\n' % ((record,) * 6))
        os.chmod(stand_in, 0o755)
        try:
            program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN, "--open"], env={
                "PATH": folder + os.pathsep + os.environ["PATH"], "XDG_RUNTIME_DIR": runtime})
            wait_until(lambda: os.path.exists(record), what="the stand-in xdg-open")
            with open(record) as noted:
                command_line, *rest = noted.read().splitlines()
            self.assertNotIn(program.token, command_line)
            with open("/proc/%d/cmdline" % program.process.pid) as own:
                self.assertNotIn(program.token, own.read())
            file_mode, folder_mode, *page = rest
            opened = command_line.split()[-1]
            self.assertTrue(opened.startswith(runtime + "/"), command_line)
            self.assertEqual(file_mode.split()[0], "600")
            self.assertEqual(folder_mode.split()[0], "700")
            self.assertIn('content="0; url=%s"' % program.url, "\n".join(page))
            # A browser given the file arrives at the page.
            with chromium() as browser:
                browser.get("file://" + opened)
                wait_until(lambda: browser.current_url == program.url, what="the redirect")
                wait_until(lambda: browser.find_element("id", "sheet").get_attribute("aria-busy")
                           == "false", what="the page")
            status, out, err = program.stop()
            self.assertEqual(status, 0, err)
            self.assertNotIn(program.token, err)
            self.assertFalse(os.path.exists(opened))
            self.assertEqual(os.listdir(runtime), [])
        finally:
            shutil.rmtree(folder)


class Ending(unittest.TestCase):
    def test_signal_aborts_an_open_window_and_prints_the_lp_line(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN])
                self.assertEqual(program.api("event", json.dumps(
                    {"type": "click", "target": "colorAdvancedButton"}))[0], 200)
                status, body = program.api("event", json.dumps(
                    {"type": "click", "target": "alwaysPrinterHalftoneButton"}))
                self.assertEqual(json.loads(body)["state"]["window"]["title"], "Advanced Settings")
                status, out, err = program.stop(sig)
                self.assertEqual(status, 0, err)
                lines = out.strip().splitlines()
                self.assertTrue(lines[-1].startswith("lp -o QXControl=Auto"), out)
                self.assertIn("QXAlwaysPrnHT=False", lines[-1])
                self.assertNotIn("AddressSanitizer", err)

    def test_an_open_window_waits_without_using_the_processor(self):
        program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN])
        program.api("event", json.dumps({"type": "click", "target": "colorAdvancedButton"}))

        def processor_seconds():
            with open("/proc/%d/stat" % program.process.pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

        before = processor_seconds()
        time.sleep(2)
        self.assertLess(processor_seconds() - before, 0.2)
        self.assertEqual(json.loads(program.api("state")[1])["state"]["window"]["title"],
                         "Advanced Settings")
        status, out, err = program.stop()
        self.assertEqual(status, 0, err)

    def test_close_request_answers_with_the_lp_line(self):
        program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN, "-o", "QXControl=Office"])
        status, body = program.api("close", "")
        self.assertEqual(status, 200)
        answer = json.loads(body)
        self.assertTrue(answer["closed"])
        status, out, err = program.stop()
        self.assertEqual(status, 0, err)
        self.assertEqual(out.strip().splitlines()[-1], answer["lp"])
        self.assertIn("QXControl=Office", answer["lp"])

    def test_a_reader_that_took_only_the_address_ends_nothing(self):
        # As a program that starts it does: the first line read, the pipe
        # closed. The print command then has nowhere to go, and the run
        # still ends as it should.
        program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN])
        program.process.stdout.close()
        self.assertEqual(program.api("event", CLICK)[0], 200)
        program.process.send_signal(signal.SIGTERM)
        self.assertEqual(program.process.wait(timeout=30), 0)
        self.assertNotIn("AddressSanitizer", program.process.stderr.read())

    def test_a_ppd_that_cannot_open_stops_with_status_1(self):
        import subprocess
        result = subprocess.run([PROGRAM, "--ppd", "nothere.ppd", "--plugin", PLUGIN],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith("colorpanel-web: "), result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
