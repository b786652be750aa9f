"""postrix-cli preview and submit over HTTP, run as real processes against a loopback server that records
every request: values that hold a form's own characters stay inside their fields, as a real form parser
reads them; a proxy that refuses the credentials posts nothing; and a reply of any length (50 MB, or one
that never ends) costs the run no memory and the report no size.

Usage: test_cli_http.py PATH-TO-postrix-cli [unittest options]
"""

import html
import http.server
import os
import socket
import subprocess
import threading
import time
import urllib.parse
from pathlib import Path

from cli_harness import CliTestCase, PROGRAMS, cli_json, main
from test_cli_scripts import cp1252_lines, record, site_settings, stored_rows

BIG_REPLY = 50 * 1024 * 1024
# The whole run, the program and its libraries included, while a reply streams through it.
MEMORY_LIMIT_KB = 64 * 1024


class FormSite:
    """Records every request under /form; answers /big with 50 MB of page and /endless with chunks until the
    client hangs up (or a minute has passed)."""

    def __init__(self):
        self.requests = []
        self.endless_sent = 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                outer.requests.append((self.command, self.path, body))
                try:
                    if self.path.startswith("/big"):
                        self._big()
                    elif self.path.startswith("/endless"):
                        self._endless()
                    else:
                        self._page(b"<html><body>Thanks</body></html>\r\n")
                except (BrokenPipeError, ConnectionResetError):
                    pass

            def _page(self, page):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(page)

            def _big(self):
                line = b"<p>" + b"reply " * 20 + b"</p>\r\n"
                piece = line * (1024 * 1024 // len(line)) + b"x" * (1024 * 1024 % len(line))
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(BIG_REPLY))
                self.send_header("Connection", "close")
                self.end_headers()
                for _ in range(BIG_REPLY // len(piece)):
                    self.wfile.write(piece)

            def _endless(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                chunk = b"<p>" + b"more " * 12000 + b"</p>\r\n"
                give_up = time.monotonic() + 60
                while time.monotonic() < give_up:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    outer.endless_sent += len(chunk)

            do_GET = do_POST = _serve

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.base = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05})
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


class TinyProxy:
    """tinyproxy in the foreground, taking "user" with the password "right" alone."""

    def __init__(self, folder):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        conf = Path(folder) / "tinyproxy.conf"
        conf.write_text(f"Port {self.port}\nListen 127.0.0.1\nAllow 127.0.0.1\nBasicAuth user right\n"
                        "Timeout 10\nMaxClients 5\nLogLevel Error\n")
        self.process = subprocess.Popen(["tinyproxy", "-d", "-c", str(conf)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        for _ in range(50):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class HttpTestCase(CliTestCase):
    # Each value holds characters that mean something in a form; the long description has line breaks and
    # a character outside ASCII, which goes out as its UTF-8 bytes.
    VALUES = {"name": "My Tool", "ver": "1.0+beta", "short": "Best C# editor #1 & more",
              "by": "Smith & Sons = 100%", "desc": "Caf\u00e9 au lait\r\nSecond line.\r\n"}
    SCRIPT = "name=%APPNAME%&ver=%APPVERSION%&short=%APPSHORTDESC%&by=%COMPNAME%&desc=%APPLONGDESC%&end=1"

    def setUp(self):
        super().setUp()
        self.site = FormSite()
        self.addCleanup(self.site.stop)
        self.write_workspace()

    def write_workspace(self, timeout=30, proxy=None):
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat", "files"):
            (ws / folder).mkdir(exist_ok=True)
        app_file = self.tmp / "tool.exe"
        app_file.write_bytes(b"MZ" + bytes(range(256)) * 8)
        company = self.VALUES["by"]
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([
            ("COMPANY", {"CONAME": company}),
            ("APPINFO", {"FILENAME": "tool.exe", "NAME": "My Tool", "8CHAR": "TOOL", "VERSION": self.VALUES["ver"],
                         "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware",
                         "PATH": str(app_file), "SHORTDESC": self.VALUES["short"]})]))
        (ws / "data" / "My Tool.lds").write_bytes(cp1252_lines(self.VALUES["desc"].splitlines()))
        (ws / "companies" / "companies.dat").write_bytes(company.encode("cp1252") + b"\r\n")
        (ws / "companies" / f"{company}.dat").write_bytes(record([("COMPANY", {"CONAME": company})]))
        settings = {"SMTP": "127.0.0.1:1", "EMAIL": "me@acme.example", "NAME": "Ann Smith",
                    "HTTPTimeOut": str(timeout)}
        if proxy:
            port, password = proxy
            settings.update(PROXY="127.0.0.1", PORT=str(port), PROXYUSERNAME="user", PROXYPASSWORD=password)
        (ws / "settings.dat").write_bytes(record([("SETTINGS", settings)]))
        sites = ws / "sites"
        names = ["Form Post", "Form Get", "Big Reply", "Endless Reply"]
        (sites / "Sites.dat").write_bytes(cp1252_lines(names))
        for name, url, post_type, script in [
                ("Form Post", "/form/post", "1", self.SCRIPT), ("Form Get", "/form/get?", "2", self.SCRIPT),
                ("Big Reply", "/big", "1", "a=1"), ("Endless Reply", "/endless", "1", "a=1")]:
            (sites / f"{name}.ini").write_bytes(site_settings(
                USE_HTTP_POST="1", HTTP_POST_TYPE=post_type, HTTP_NEW_SCRIPT_URL=self.site.base + url))
            (sites / f"{name} HTTP_NEW.scp").write_bytes(cp1252_lines([script]))
        self.mark_to_post([])

    def mark_to_post(self, posted):
        sites = ["Form Post", "Form Get", "Big Reply", "Endless Reply"]
        (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored_rows(
            [(site, "New", "N/A", "N/A", "Y" if site in posted else "N") for site in sites]))

    def cli(self, *args):
        return self.run_cli("--workspace", str(self.workspace), *args)

    def rows(self):
        text = (self.workspace / "data" / "My Tool_SITES.dat").read_bytes().decode("cp1252")
        return {line.split("\u00b1")[0]: line.split("\u00b1")[1:] for line in text.splitlines()}

    def measured_submit(self):
        """Runs submit --yes; its exit code, output, peak memory in kB and seconds taken."""
        started = time.monotonic()
        child = subprocess.Popen([PROGRAMS["cli"], "--workspace", str(self.workspace), "submit", "--app", "My Tool",
                                  "--yes"], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Read while it runs, so a full pipe never holds it up; wait4 gives this child's own peak alone.
        out = []
        readers = [threading.Thread(target=lambda s=s: out.append((s, s.read()))) for s in (child.stdout, child.stderr)]
        for reader in readers:
            reader.start()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        for reader in readers:
            reader.join(10)
        text = {s: data for s, data in out}
        child.stdout.close()
        child.stderr.close()
        return (child.returncode, text[child.stdout].decode(), text[child.stderr].decode(), usage.ru_maxrss,
                time.monotonic() - started)

    def report_pages(self, out):
        folder = Path(out.split("Report: ")[1].strip()).parent
        return {p.name: p for p in folder.iterdir()}


class FormValuesTest(HttpTestCase):
    def test_the_site_reads_every_value_whole_and_preview_shows_the_bytes_sent(self):
        self.mark_to_post(["Form Post", "Form Get"])
        previews = {site: self.cli("preview", "--app", "My Tool", "--site", site, "--json")
                    for site in ("Form Post", "Form Get")}
        plain = self.cli("preview", "--app", "My Tool", "--site", "Form Post").stdout
        result = self.cli("submit", "--app", "My Tool", "--yes")
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())

        received = {method: (path, body) for method, path, body in self.site.requests}
        self.assertEqual(sorted(received), ["GET", "POST"])
        post_path, post_body = received["POST"]
        get_path, _ = received["GET"]
        # The script file's final line break is the script's own: a POST body ends every line with CR LF and
        # a GET turns it into %20, so it ends the last field's value either way.
        self.assertEqual(urllib.parse.parse_qs(post_body.decode("ascii"), strict_parsing=True),
                         {**{k: [v] for k, v in self.VALUES.items()}, "end": ["1\r\n"]})
        query = urllib.parse.urlsplit(get_path).query
        self.assertEqual(urllib.parse.parse_qs(query, strict_parsing=True),
                         {**{k: [v] for k, v in self.VALUES.items()}, "end": ["1 "]})
        self.assertIn(b"desc=Caf%C3%A9%20au%20lait%0D%0ASecond%20line.%0D%0A&", post_body)

        # Preview shows exactly what went on the wire, in both layouts.
        post_preview = cli_json(previews["Form Post"].stdout)["http"]
        get_preview = cli_json(previews["Form Get"].stdout)["http"]
        self.assertEqual(post_preview["body"].encode(), post_body)
        self.assertEqual(post_preview["url"], self.site.base + post_path)
        self.assertEqual(get_preview["url"], self.site.base + get_path)
        self.assertIn(b"[BODY] %d bytes\n%s\n" % (len(post_body), post_body), plain)


class ProxyTest(HttpTestCase):
    def test_a_proxy_that_refuses_the_password_is_no_post(self):
        proxy = TinyProxy(self.tmp)
        self.addCleanup(proxy.stop)
        for password, posted in (("not-the-pass", False), ("right", True)):
            with self.subTest(password=password):
                self.write_workspace(proxy=(proxy.port, password))
                self.mark_to_post(["Form Post"])
                result = self.cli("submit", "--app", "My Tool", "--yes")
                out = result.stdout.decode()
                self.assertEqual(result.returncode, 0 if posted else 1, out + result.stderr.decode())
                self.assertEqual(len(self.site.requests), 1 if posted else 0)
                row = self.rows()["Form Post"]
                if posted:
                    self.assertIn("Completed HTTP Post to: Form Post\n", out)
                    self.assertEqual((row[0], row[4]), ("Update", "N"))
                else:
                    self.assertIn("ERROR:  [The proxy answered instead of the site: 401 Unauthorized]\n", out)
                    self.assertIn("Posting Error - (Form Post)\n", out)
                    self.assertNotIn("Completed HTTP Post", out)
                    # Still to post, as a new submission.
                    self.assertEqual((row[0], row[4]), ("New", "Y"))
                    self.assertNotIn("not-the-pass", out)


class LongReplyTest(HttpTestCase):
    def test_a_50_mb_reply_keeps_the_run_small_and_the_report_says_what_was_left_out(self):
        self.mark_to_post(["Big Reply"])
        code, out, err, peak_kb, _ = self.measured_submit()
        self.assertEqual(code, 0, out + err)
        self.assertIn("Completed HTTP Post to: Big Reply\n", out)
        self.assertLess(peak_kb, MEMORY_LIMIT_KB)

        page = self.report_pages(out)["Big Reply _HTTP.htm"]
        self.assertLess(page.stat().st_size, 2 * 1024 * 1024)
        text = page.read_text(encoding="utf-8", errors="replace")
        # The reply is the text of the page's frame, escaped.
        self.assertIn("<p>reply reply", html.unescape(text))
        left_out = int(text.split("[The reply goes on: ")[1].split(" more bytes")[0])
        self.assertGreater(left_out, BIG_REPLY - 1024 * 1024 - 1)
        self.assertLess(left_out, BIG_REPLY)

    def test_an_endless_reply_ends_at_the_time_out_with_the_run_small(self):
        self.write_workspace(timeout=3)
        self.mark_to_post(["Endless Reply"])
        code, out, err, peak_kb, seconds = self.measured_submit()
        self.assertEqual(code, 1, out + err)
        self.assertIn("ERROR:  [Operation timed out]", out)
        self.assertIn("Posting Error - (Endless Reply)", out)
        self.assertLess(seconds, 30)
        self.assertLess(peak_kb, MEMORY_LIMIT_KB)
        # Far more came than the run may keep: the bound, not a slow server, kept the memory down.
        self.assertGreater(self.site.endless_sent, 4 * MEMORY_LIMIT_KB * 1024)
        page = self.report_pages(out)["Endless Reply _HTTP.htm"]
        self.assertLess(page.stat().st_size, 2 * 1024 * 1024)


if __name__ == "__main__":
    main(__doc__, "cli")
