"""The built colorpanel-web holds every request to fixed limits while reading
it, before the token is checked: floods of headers, request lines and
chunked bodies are cut short and refused, memory goes back to where it was,
clients that send slowly do not keep a fast one waiting, and connections
that never show the token cannot crowd out the page's.

    limits_test.py PROGRAM PLUGIN PPD"""
import json
import select
import socket
import sys
import threading
import time
import unittest
import urllib.request

from webprogram import TOKEN_HEADER, WebProgram

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
del sys.argv[1:4]

MIB = 1024 * 1024
CLICK = json.dumps({"type": "click", "target": "tonerSavingButton"}).encode()


def status_of(sock, timeout=10):
    """The status code the server answered with, or None when it closed the
    connection without a word."""
    sock.settimeout(timeout)
    line = b""
    try:
        while b"\r\n" not in line:
            more = sock.recv(256)
            if not more:
                break
            line += more
    except (ConnectionResetError, socket.timeout):
        pass
    parts = line.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and line.startswith(b"HTTP/1.") else None


def flood(port, start, piece, total, end=b""):
    """Sends `start`, then `piece` again and again up to `total` bytes, then
    `end`, stopping as soon as the server answers or stops taking them.
    (status, whether all of it was sent)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    sent = 0
    pending = b""
    try:
        sock.sendall(start)
        sock.setblocking(False)
        while sent < total or pending:
            readable, writable, _ = select.select([sock], [sock], [], 10)
            if readable or not writable:
                break
            if not pending:
                pending = piece if sent < total else b""
                sent += len(pending)
            pending = pending[sock.send(pending):]
        if sent >= total and not pending:
            sock.setblocking(True)
            sock.sendall(end)
    except (BrokenPipeError, ConnectionResetError):
        pass
    sock.setblocking(True)
    status = status_of(sock)
    sock.close()
    return status, sent >= total and not pending


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


class Limits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN])
        cls.host = "127.0.0.1:%d" % cls.program.port

    @classmethod
    def tearDownClass(cls):
        status, _, err = cls.program.stop()
        assert status == 0 and "AddressSanitizer" not in err, err

    def head(self, method, path, headers=()):
        lines = ["%s /%s/%s HTTP/1.1" % (method, self.program.token, path), "Host: " + self.host,
                 *headers]
        return ("\r\n".join(lines) + "\r\n").encode()

    def test_header_flood_is_refused_without_the_token(self):
        # Many small headers, and one that never ends: the server stops
        # reading long before the end.
        for start, piece in ((b"GET / HTTP/1.1\r\n", b"X-Flood: 0123456789\r\n"),
                             (b"GET / HTTP/1.1\r\nX-Flood: ", b"a" * 4096)):
            with self.subTest(piece=piece[:20]):
                status, whole = flood(self.program.port, start, piece, 32 * MIB, b"\r\n\r\n")
                self.assertIn(status, (431, 400))
                self.assertFalse(whole)

    def test_request_line_flood(self):
        status, whole = flood(self.program.port, b"GET /", b"a" * 4096, 32 * MIB,
                              b" HTTP/1.1\r\n\r\n")
        self.assertEqual(status, 414)
        self.assertFalse(whole)

    def chunked(self, size, chunk=1024):
        start = self.head("POST", "api/event", ["Transfer-Encoding: chunked",
                                                "Content-Type: application/json",
                                                TOKEN_HEADER + ": " + self.program.token, ""])
        piece = b"%x\r\n%s\r\n" % (chunk, b" " * chunk)
        return flood(self.program.port, start, piece, -(-size // chunk) * len(piece), b"0\r\n\r\n")

    def test_chunked_bodies_over_the_limit(self):
        for size in (17 * 1024, 64 * MIB):
            with self.subTest(size=size):
                rest = rss_kib(self.program.process.pid)
                began = time.monotonic()
                status, _ = self.chunked(size)
                self.assertEqual(status, 413)
                self.assertLess(time.monotonic() - began, 30)
                # What is over the limit is dropped as it comes.
                self.assertLess(rss_kib(self.program.process.pid) - rest, 16 * 1024)

    def test_body_limit_holds_for_either_encoding(self):
        for chunked in (False, True):
            for size, expected in ((16 * 1024, 200), (16 * 1024 + 1, 413)):
                with self.subTest(chunked=chunked, size=size):
                    body = CLICK + b" " * (size - len(CLICK))
                    framing = ("Transfer-Encoding: chunked" if chunked
                               else "Content-Length: %d" % size)
                    sock = socket.create_connection(("127.0.0.1", self.program.port), timeout=10)
                    sock.sendall(self.head("POST", "api/event", [
                        framing, TOKEN_HEADER + ": " + self.program.token, ""]) +
                        (b"%x\r\n%s\r\n0\r\n\r\n" % (size, body) if chunked else body))
                    self.assertEqual(status_of(sock), expected)
                    sock.close()

    def test_a_silent_connection_is_closed(self):
        # Half a head, and a whole head with half its body: neither is
        # waited for long.
        silent = []
        for start in (b"GET /%s/api/st" % self.program.token.encode(),
                      self.head("POST", "api/event", [
                          "Content-Length: 100", TOKEN_HEADER + ": " + self.program.token, "",
                          '{"type": '])):
            sock = socket.create_connection(("127.0.0.1", self.program.port), timeout=30)
            sock.sendall(start)
            silent.append(sock)
        began = time.monotonic()
        for sock in silent:
            try:
                self.assertEqual(sock.recv(1024), b"")
            except ConnectionResetError:
                pass
            sock.close()
        self.assertLess(time.monotonic() - began, 20)

    def test_slow_clients_do_not_keep_a_fast_one_waiting(self):
        slow = []
        for number in range(200):
            sock = socket.create_connection(("127.0.0.1", self.program.port), timeout=10)
            sock.sendall(self.head("GET", "api/state", ["X-Slow-%d: " % number]).rstrip(b"\r\n"))
            slow.append(sock)
        stop = threading.Event()

        def trickle():
            # One byte of a header value now and then: each stays open.
            while not stop.wait(0.5):
                for sock in slow:
                    try:
                        sock.send(b"a")
                    except OSError:
                        pass

        trickler = threading.Thread(target=trickle)
        trickler.start()
        waits = []
        try:
            for _ in range(20):
                request = urllib.request.Request(self.program.url + "api/state")
                began = time.monotonic()
                with urllib.request.urlopen(request, timeout=5) as response:
                    self.assertEqual(response.status, 200)
                    response.read()
                waits.append(time.monotonic() - began)
                time.sleep(0.1)
        finally:
            stop.set()
            trickler.join()
            for sock in slow:
                sock.close()
        self.assertLess(max(waits), 2.0, waits)

    def test_trickling_strangers_do_not_starve_the_page(self):
        # 500 connections without the token, each sending a request's head a
        # byte now and then and opened again as soon as it is closed, as a
        # neighbour on the machine would: none is kept much past the time a
        # connection has to show the token, and the page keeps being answered.
        head = ("GET / HTTP/1.1\r\nHost: %s\r\nX-Slow: " % self.host).encode()
        deadline = 5
        stop = threading.Event()
        kept = []

        def trickle():
            poller = select.poll()
            open_since = {}

            def connect():
                sock = socket.create_connection(("127.0.0.1", self.program.port), timeout=5)
                sock.sendall(head)
                sock.setblocking(False)
                poller.register(sock, select.POLLIN)
                open_since[sock.fileno()] = (sock, time.monotonic())

            for _ in range(500):
                connect()
            while not stop.wait(0.5):
                # A closed connection reads as its end (or a reset).
                for fd, _ in poller.poll(0):
                    sock, since = open_since.pop(fd)
                    poller.unregister(fd)
                    kept.append(time.monotonic() - since)
                    sock.close()
                    connect()
                for sock, _ in list(open_since.values()):
                    try:
                        sock.send(b"a")
                    except OSError:
                        pass
            for sock, _ in open_since.values():
                sock.close()

        trickler = threading.Thread(target=trickle)
        trickler.start()
        answered = []
        try:
            time.sleep(1)
            began = time.monotonic()
            while time.monotonic() - began < 3 * deadline:
                request = urllib.request.Request(self.program.url + "api/state")
                try:
                    with urllib.request.urlopen(request, timeout=5) as response:
                        response.read()
                        answered.append(response.status)
                except OSError as error:
                    answered.append(str(error))
                time.sleep(0.5)
        finally:
            stop.set()
            trickler.join()
        self.assertEqual(set(answered), {200}, answered)
        # Every stranger was closed at least once, none long after its time.
        self.assertGreaterEqual(len(kept), 500)
        self.assertLess(max(kept), deadline + 3, sorted(kept)[-5:])

    def test_memory_returns_after_a_flood(self):
        for _ in range(50):
            self.program.api("state")
            self.program.api("event", CLICK.decode())
        time.sleep(0.5)
        rest = rss_kib(self.program.process.pid)
        # 128 MiB of headers in all, on 16 connections 8 at a time.
        piece = b"X-Flood: " + b"a" * 1000 + b"\r\n"

        def one():
            flood(self.program.port, b"GET / HTTP/1.1\r\n", piece, 8 * MIB)

        for _ in range(2):
            threads = [threading.Thread(target=one) for _ in range(8)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        time.sleep(1)
        grown = rss_kib(self.program.process.pid) - rest
        self.assertLess(grown, 16 * 1024, "%d KiB more than at rest (%d KiB)" % (grown, rest))
        self.assertEqual(self.program.api("state")[0], 200)


if __name__ == "__main__":
    unittest.main()
