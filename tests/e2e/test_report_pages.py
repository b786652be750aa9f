"""The report pages of a real postrix-cli run, opened the way the user opens them: a site whose reply tries
to take the page over (a refresh to another page, a script, a style that hides the report, a password form,
a frame) leaves the report in place and looking like the report in a real headless Chromium; and every link
and image of every page still resolves after the workspace folder is moved, as a portable copy on a USB
stick is.

Usage: test_report_pages.py PATH-TO-postrix-cli [unittest options]
"""

import html.parser
import json
import os
import select
import shutil
import subprocess
import time
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

from cli_harness import CliTestCase, QuietHandler, ServedHttp, main
from test_cli_scripts import REPO, cp1252_lines, record, site_settings, stored_rows

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
REFRESH_SECONDS = 1
PLAIN_SITE = "Caf\u00e9 & Bar #1 100%"

# Every way a page can act on its own: each of them names a path on the site, so a request for any of these
# paths means the reply got out of its frame or fetched something. It also looks for a file on the user's
# disk (the workspace's banner image).
HOSTILE_REPLY = f"""<html><head>
<meta http-equiv="refresh" content="{REFRESH_SECONDS}; url=%(base)s/login">
<style>table, strong {{ display: none !important; }} * {{ background: #ff0000 !important; }}</style>
<link rel="stylesheet" href="%(base)s/sheet.css">
<script>document.title = "taken"; top.location = "%(base)s/script-moved";</script>
<script src="%(base)s/script.js"></script>
</head><body>
<p id="thanks">Thanks for your submission</p>
<p id="marker">as sent</p>
<script>document.getElementById("marker").textContent = "script ran";</script>
<form action="%(base)s/steal" method="post"><input type="password" name="pw" value="secret"></form>
<iframe src="%(base)s/framed"></iframe>
<img src="%(base)s/pixel.png">
<img id="local" src="%(local)s">
<a id="away" href="%(base)s/clicked" target="_top">Log in again</a>
</body></html>
"""


class ReplySite:
    """A loopback site: /submit answers the post with the hostile page, /thanks with a plain one; every
    request is recorded."""

    def __init__(self):
        self.paths = []
        self.local_image = ""
        outer = self

        class Handler(QuietHandler):
            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                outer.paths.append(self.path)
                if self.path.startswith("/submit"):
                    page = (HOSTILE_REPLY % {"base": outer.base, "local": outer.local_image}).encode()
                elif self.path.startswith("/thanks"):
                    page = b"<html><body><p>Thank you</p></body></html>\r\n"
                else:
                    page = b"<html><body><h1>Please log in</h1></body></html>\r\n"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            do_GET = do_POST = _serve

        self.served = ServedHttp(Handler)
        self.base = self.served.url

    def stop(self):
        self.served.stop()


class Browser:
    """Headless Chromium driven over its DevTools pipe (file descriptors 3 and 4, messages ended by NUL)."""

    def __init__(self, profile):
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def at_three_and_four():
            # Copies first: a pipe end may already sit on 3 or 4.
            read_end, write_end = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        # As root Chromium needs --no-sandbox; its own profile folder keeps the test apart from any other.
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--remote-debugging-pipe",
             f"--user-data-dir={profile}", "--window-size=1000,800", "about:blank"],
            preexec_fn=at_three_and_four, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._pending = b""
        self._last_id = 0

    def call(self, method, session=None, timeout=20, **params):
        self._last_id += 1
        message = {"id": self._last_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" in self._pending:
                raw, self._pending = self._pending.split(b"\0", 1)
                reply = json.loads(raw)
                if reply.get("id") == self._last_id:
                    if "error" in reply:
                        raise RuntimeError(f"{method}: {reply['error']}")
                    return reply["result"]
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"Chromium did not answer {method}")
            if select.select([self._from_browser], [], [], left)[0]:
                chunk = os.read(self._from_browser, 1 << 16)
                if not chunk:
                    raise RuntimeError("Chromium ended")
                self._pending += chunk

    def evaluate(self, session, expression, context=None):
        params = {"expression": expression, "returnByValue": True}
        if context is not None:
            params["contextId"] = context
        result = self.call("Runtime.evaluate", session=session, **params)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url):
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Page.enable", session=session)
        self.call("Page.navigate", session=session, url=url)
        return session

    def child_frames(self, session):
        """(session, execution context) for each frame inside the page: a frame of its own process is a
        target of its own; one in the page's process is reached through a world made in it."""
        frames = []
        for info in self.call("Target.getTargets")["targetInfos"]:
            if info["type"] == "iframe":
                frames.append((self.call("Target.attachToTarget", targetId=info["targetId"],
                                         flatten=True)["sessionId"], None))
        tree = self.call("Page.getFrameTree", session=session)["frameTree"]
        for child in tree.get("childFrames", []):
            world = self.call("Page.createIsolatedWorld", session=session, frameId=child["frame"]["id"])
            frames.append((session, world["executionContextId"]))
        return frames

    def close(self):
        self.process.kill()
        self.process.wait(10)
        os.close(self._to_browser)
        os.close(self._from_browser)


class Links(html.parser.HTMLParser):
    """Every address a page links or loads, in order."""

    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src", "background") and value is not None:
                self.found.append((tag, name, value))


def links_of(page):
    parser = Links()
    parser.feed(page.read_bytes().decode("cp1252", errors="replace"))
    return parser.found


class ReportRunTest(CliTestCase):
    """A run of two HTTP sites, one answering with the hostile page, into a workspace with the shipped
    images."""

    def setUp(self):
        super().setUp()
        self.site = ReplySite()
        self.addCleanup(self.site.stop)
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat", "files"):
            (ws / folder).mkdir()
        shutil.copytree(REPO / "data" / "images", ws / "images")
        self.site.local_image = (ws / "images" / "pxsr.jpg").as_uri()
        app_file = self.tmp / "tool.exe"
        app_file.write_bytes(b"MZ" + bytes(range(256)))
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([
            ("COMPANY", {"CONAME": "Acme"}),
            ("APPINFO", {"FILENAME": "tool.exe", "NAME": "My Tool", "8CHAR": "TOOL", "VERSION": "1.0",
                         "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware",
                         "PATH": str(app_file), "SHORTDESC": "A tool"})]))
        (ws / "companies" / "companies.dat").write_bytes(b"Acme\r\n")
        (ws / "companies" / "Acme.dat").write_bytes(record([("COMPANY", {"CONAME": "Acme"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {"SMTP": "127.0.0.1:1", "EMAIL": "me@acme.example",
                                                                "NAME": "Ann Smith", "HTTPTimeOut": "30"})]))
        # The second name holds characters that a link must encode: a blank, "&", "#", "%" and one outside ASCII.
        sites = {"Hostile Site": "/submit", PLAIN_SITE: "/thanks"}
        (ws / "sites" / "Sites.dat").write_bytes(cp1252_lines(sites))
        for name, path in sites.items():
            (ws / "sites" / f"{name}.ini").write_bytes(site_settings(
                USE_HTTP_POST="1", HTTP_POST_TYPE="1", HTTP_NEW_SCRIPT_URL=self.site.base + path))
            (ws / "sites" / f"{name} HTTP_NEW.scp").write_bytes(cp1252_lines(["name=%APPNAME%"]))
        (ws / "data" / "My Tool_SITES.dat").write_bytes(stored_rows(
            [(name, "New", "N/A", "N/A", "Y") for name in sites]))

    def submit(self):
        """Runs the submission; the run folder holding its pages."""
        result = self.run_cli("--workspace", str(self.workspace), "submit", "--app", "My Tool", "--yes")
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 0, out + result.stderr.decode())
        self.assertEqual(sorted(self.site.paths), ["/submit", "/thanks"])
        self.site.paths.clear()
        return Path(out.split("Report: ")[1].splitlines()[0].strip()).parent


class MovedWorkspaceTest(ReportRunTest):
    def test_every_link_and_image_resolves_after_the_workspace_moves(self):
        run = self.submit()
        relative_run = run.relative_to(self.workspace)
        pages = sorted(p.name for p in run.iterdir())
        self.assertEqual(pages, sorted(["Hostile Site _HTTP.htm", "LogReport.htm", "MainReport.htm",
                                        f"{PLAIN_SITE} _HTTP.htm"]))

        # Moved, not copied: a link that still names the old place finds nothing there.
        moved = self.tmp / "stick" / "Postrix copy"
        moved.parent.mkdir()
        shutil.move(str(self.workspace), str(moved))
        run = moved / relative_run

        expected = {
            "MainReport.htm": {"LogReport.htm", "Hostile Site _HTTP.htm", f"{PLAIN_SITE} _HTTP.htm",
                               "../../../images/pxsr.jpg", "../../../images/back.jpg"},
            "LogReport.htm": {"MainReport.htm", "../../../images/pxsr.jpg"},
            "Hostile Site _HTTP.htm": {"MainReport.htm", "../../../images/pxsr.jpg"},
            f"{PLAIN_SITE} _HTTP.htm": {"MainReport.htm", "../../../images/pxsr.jpg"},
        }
        for name in pages:
            page = run / name
            with self.subTest(page=name):
                links = links_of(page)
                reached = set()
                for tag, attribute, value in links:
                    address = urllib.parse.urljoin(page.as_uri(), value)
                    parts = urllib.parse.urlsplit(address)
                    self.assertEqual(parts.scheme, "file", (tag, attribute, value))
                    target = Path(urllib.request.url2pathname(parts.path))
                    self.assertTrue(target.is_file(), f"{name}: <{tag} {attribute}={value!r}> finds nothing")
                    reached.add(os.path.relpath(target, run))
                self.assertEqual(reached, expected[name])


@unittest.skipUnless(os.access(CHROMIUM, os.X_OK), f"no Chromium at {CHROMIUM} (scripts/install-deps.sh installs it)")
class HostileReplyTest(ReportRunTest):
    def test_the_reply_cannot_move_restyle_or_act_for_the_report(self):
        page = self.submit() / "Hostile Site _HTTP.htm"
        browser = Browser(self.tmp / "chromium-profile")
        self.addCleanup(browser.close)
        session = browser.open(page.as_uri())
        loaded_by = time.monotonic() + 20
        while browser.evaluate(session, "[location.href, document.readyState]") != [page.as_uri(), "complete"]:
            self.assertLess(time.monotonic(), loaded_by, "the report page did not load")
            time.sleep(0.1)
        # Past the reply's refresh, which counts from the load, with time to spare for the page it would load.
        deadline = time.monotonic() + REFRESH_SECONDS + 3
        while time.monotonic() < deadline:
            time.sleep(0.2)
            self.assertEqual(browser.evaluate(session, "location.href"), page.as_uri())

        report = browser.evaluate(session, """(() => {
            const heading = [...document.querySelectorAll("strong")]
                .find(e => e.textContent === "Hostile SiteHTTP Log:");
            if (!heading) return null;
            const box = heading.getBoundingClientRect();
            const cell = heading.closest("td");
            const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
            return {
                title: document.title.trim(),
                shown: getComputedStyle(document.body).display !== "none" && box.width > 0 && box.height > 0,
                onTop: cell.contains(top),
                bar: getComputedStyle(cell).backgroundColor,
                text: getComputedStyle(heading).color,
                body: getComputedStyle(document.body).backgroundColor,
                banner: document.images[0].naturalWidth > 0,
                forms: document.querySelectorAll("form, input, script, link, meta[http-equiv=refresh]").length,
                frames: [...document.querySelectorAll("iframe")].map(f => [f.getAttribute("sandbox"),
                                                                          f.hasAttribute("src")]),
            };
        })()""")
        self.assertIsNotNone(report, "the report's heading is not on the page")
        self.assertEqual(report, {"title": "HTTP", "shown": True, "onTop": True, "bar": "rgb(0, 0, 128)",
                                  "text": "rgb(255, 255, 255)", "body": "rgb(255, 255, 255)", "banner": True,
                                  "forms": 0,
                                  "frames": [["", False]]})

        # The reply is there to read, as the site sent it, in a frame of its own that nothing left.
        frames = browser.child_frames(session)
        self.assertEqual(len(frames), 1)
        frame_session, context = frames[0]
        shown = browser.evaluate(frame_session, """(() => {
            document.forms[0].submit();
            const link = document.getElementById("away").getBoundingClientRect();
            return [location.href, document.getElementById("thanks").textContent,
                    document.getElementById("marker").textContent, document.title,
                    document.getElementById("local").naturalWidth, [link.x + link.width / 2, link.y + link.height / 2]];
        })()""", context)
        link = shown.pop()
        self.assertEqual(shown, ["about:srcdoc", "Thanks for your submission", "as sent", "", 0])
        # The user clicks the reply's link to the top window, as a false "log in again" would ask.
        frame = browser.evaluate(session, """(() => {
            const frame = document.querySelector("iframe");
            frame.scrollIntoView();
            const box = frame.getBoundingClientRect();
            return [box.x + frame.clientLeft, box.y + frame.clientTop];
        })()""")
        x, y = frame[0] + link[0], frame[1] + link[1]
        for kind in ("mousePressed", "mouseReleased"):
            browser.call("Input.dispatchMouseEvent", session=session, type=kind, x=x, y=y, button="left",
                         clickCount=1)
        time.sleep(1)
        self.assertEqual(browser.evaluate(session, "location.href"), page.as_uri())
        # Nothing the reply names was fetched, followed or posted to.
        self.assertEqual(self.site.paths, [])


if __name__ == "__main__":
    main(__doc__, "cli")
