"""postrix-cli submit and its run journal, as real processes against loopback servers: a run killed with
SIGKILL while a site holds its post unanswered leaves that site uncertain, and no later run posts it again by
itself, also when sites were posted at once; a posted site is passed over until --post-again; --only failed
posts the failed rows alone.

Usage: test_cli_journal.py PATH-TO-postrix-cli [unittest options]
"""

import http.server
import os
import signal
import subprocess
import threading
import time

from cli_harness import CliTestCase, PROGRAMS, cli_json, main
from test_cli_scripts import cp1252_lines, record, site_settings, stored_rows


class HoldingHttp:
    """Records every request; while `hold` is set it reads the body and then never answers."""

    def __init__(self):
        self.requests = []
        self.hold = threading.Event()
        self.received = threading.Event()
        self.stopping = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                outer.requests.append((self.path, self.rfile.read(length)))
                outer.received.set()
                if outer.hold.is_set():
                    outer.stopping.wait(30)
                    return
                page = b"<html>thanks</html>"
                self.send_response(200)
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05})
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


class JournalTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.http = HoldingHttp()
        self.addCleanup(self.http.stop)
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat", "files"):
            (ws / folder).mkdir()
        app_file = self.tmp / "tool.exe"
        app_file.write_bytes(b"MZ tool")
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([
            ("COMPANY", {"CONAME": "Acme Soft"}),
            ("APPINFO", {"FILENAME": "tool.exe", "NAME": "My Tool", "8CHAR": "TOOL1", "VERSION": "1.0",
                         "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware",
                         "PATH": str(app_file)})]))
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {"CONAME": "Acme Soft"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {
            "SMTP": "127.0.0.1:9", "EMAIL": "me@acme.example", "NAME": "Ann Smith", "HTTPTimeOut": "60",
            "ResetToNoPost": "0", "PreflightCheck": "0"})]))
        sites = ws / "sites"
        names = ["Alpha", "Beta"]
        (sites / "Sites.dat").write_bytes("".join(n + "\r\n" for n in names).encode())
        for name in names:
            url = f"http://127.0.0.1:{self.http.port}/{name.lower()}"
            (sites / f"{name}.ini").write_bytes(site_settings(
                USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=url, HTTP_UPDATE_SCRIPT_URL=url,
                SITES_WEB_URL=f"https://{name.lower()}.example/"))
            for kind in ("HTTP_NEW", "HTTP_UPDATE"):
                (sites / f"{name} {kind}.scp").write_bytes(cp1252_lines(["name=%APPNAME%"]))
        (ws / "data" / "My Tool_SITES.dat").write_bytes(stored_rows(
            [(n, "New", "N/A", "N/A", "Y") for n in names]))

    def cli(self, *args):
        return self.run_cli("--workspace", str(self.workspace), *args)

    def submit(self, *args):
        result = self.cli("submit", "--app", "My Tool", "--yes", *args)
        return result.stdout.decode() + result.stderr.decode()

    def paths(self):
        return [path for path, _ in self.http.requests]

    def test_a_release_job_run_twice_posts_each_site_once_per_version(self):
        """The README's recipe for a CI job or cron: the rows set, the check, the run; the journal guards a
        job that runs again."""
        record_file = self.workspace / "data" / "My Tool.dat"

        def release(version):
            # The release's version, as the job's first step sets it.
            record_file.write_bytes(record_file.read_bytes().replace(b"VERSION=1.0", f"VERSION={version}".encode())
                                    .replace(b"VERSION=2.0", f"VERSION={version}".encode()))
            steps = [["set-row", "--app", "My Tool", "--all-compatible", "--post", "yes", "--update"],
                     ["check", "--app", "My Tool"],
                     ["submit", "--app", "My Tool", "--yes"]]
            for step in steps:
                result = self.cli(*step)
                self.assertEqual(result.returncode, 0, (step, result.stdout, result.stderr))

        release("2.0")
        self.assertEqual(self.paths(), ["/alpha", "/beta"])
        release("2.0")
        self.assertEqual(self.paths(), ["/alpha", "/beta"])
        release("2.1")
        self.assertEqual(self.paths(), ["/alpha", "/beta", "/alpha", "/beta"])

    def test_a_run_killed_while_a_post_waits_for_its_answer_never_posts_it_again_by_itself(self):
        self.http.hold.set()
        process = subprocess.Popen([PROGRAMS["cli"], "--workspace", str(self.workspace), "submit", "--app",
                                    "My Tool", "--yes"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(self.http.received.wait(20), "the first post never arrived")
            time.sleep(0.2)
        finally:
            os.kill(process.pid, signal.SIGKILL)
            process.wait(10)
        self.assertEqual(self.paths(), ["/alpha"])
        journal = (self.workspace / "data" / "My Tool_JOURNAL.dat").read_text()
        self.assertIn("HTTP=pending", journal)

        self.http.hold.clear()
        out = self.submit()
        # Alpha may hold the post: it is passed over and named with its address; Beta goes out.
        self.assertEqual(self.paths(), ["/alpha", "/beta"])
        self.assertIn("Alpha -> passed over: the last post of version 1.0 may have arrived", out)
        self.assertIn("CHECK BY HAND -> Alpha - https://alpha.example/", out)

        out = self.submit("--only", "failed")
        self.assertEqual(self.paths(), ["/alpha", "/beta"])
        self.assertIn("CHECK BY HAND -> Alpha - https://alpha.example/", out)

        self.submit("--only", "uncertain")
        self.assertEqual(self.paths(), ["/alpha", "/beta", "/alpha"])

    def test_sites_posted_at_once_and_killed_are_all_left_for_the_user_to_check(self):
        # Beta on a server of its own: two sites on one host never post at the same time.
        other = HoldingHttp()
        self.addCleanup(other.stop)
        url = f"http://127.0.0.1:{other.port}/beta"
        (self.workspace / "sites" / "Beta.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=url, HTTP_UPDATE_SCRIPT_URL=url,
            SITES_WEB_URL="https://beta.example/"))
        self.http.hold.set()
        other.hold.set()
        process = subprocess.Popen([PROGRAMS["cli"], "--workspace", str(self.workspace), "submit", "--app",
                                    "My Tool", "--yes", "--parallel", "2"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 20
            while len(self.http.requests) + len(other.requests) < 2 and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(0.2)
        finally:
            os.kill(process.pid, signal.SIGKILL)
            process.wait(10)
        # Both posts went out at once, each waiting for its answer when the run died.
        self.assertEqual(self.paths() + [path for path, _ in other.requests], ["/alpha", "/beta"])
        journal = (self.workspace / "data" / "My Tool_JOURNAL.dat").read_text()
        self.assertEqual(journal.count("HTTP=pending"), 2, journal)

        self.http.hold.clear()
        other.hold.clear()
        out = self.submit("--parallel", "2")
        self.assertEqual(len(self.paths()) + len(other.requests), 2)
        for name in ("Alpha", "Beta"):
            self.assertIn(f"CHECK BY HAND -> {name} - https://{name.lower()}.example/", out)

        bad = self.cli("submit", "--app", "My Tool", "--yes", "--parallel", "0")
        self.assertEqual(bad.returncode, 2)
        self.assertIn(b"--parallel takes a number of sites from 1 to 16, not '0'", bad.stderr)

    def test_every_event_of_sites_posted_at_once_names_its_site(self):
        names = [f"Site{n}" for n in range(8)]
        sites = self.workspace / "sites"
        (sites / "Sites.dat").write_bytes("".join(n + "\r\n" for n in names).encode())
        for name in names:
            server = HoldingHttp()  # a server each: sites on one host are never posted at once
            self.addCleanup(server.stop)
            url = f"http://127.0.0.1:{server.port}/{name}"
            (sites / f"{name}.ini").write_bytes(site_settings(
                USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=url, HTTP_UPDATE_SCRIPT_URL=url))
            for kind in ("HTTP_NEW", "HTTP_UPDATE"):
                (sites / f"{name} {kind}.scp").write_bytes(cp1252_lines(["name=%APPNAME%"]))
        (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored_rows(
            [(n, "New", "N/A", "N/A", "Y") for n in names]))
        result = self.cli("--json", "submit", "--app", "My Tool", "--yes", "--parallel", "4")
        events = [cli_json(line) for line in result.stdout.decode().splitlines()]
        self.assertEqual(result.returncode, 0, result.stdout)
        started = [e["site"] for e in events if e["event"] == "site"]
        self.assertEqual(sorted(started), names)
        # From the first site's start to the last site's count, every event is one site's; before and after
        # them come only the run's own counters and idle statuses.
        kinds = [e["event"] for e in events]
        first, last = kinds.index("site"), len(kinds) - 1 - kinds[::-1].index("counters")
        for event in events[first:last + 1]:
            if event["event"] == "status" and "site" not in event:
                # Between two sites nothing is under way: the statuses rest, and that is no site's.
                self.assertEqual(event["text"], "Idle", event)
            elif event["event"] in ("log", "status", "counters", "ftp"):
                self.assertIn(event.get("site"), names, event)
                if event["event"] == "log":
                    self.assertIn(event["site"], event["text"], event)
        self.assertEqual({e["event"] for e in events[:first]}, {"verification", "counters"})
        self.assertEqual({e.get("text") for e in events[last + 1:] if e["event"] == "status"}, {"Idle"})
        self.assertEqual(events[last]["processed"], len(names))

    def test_a_posted_site_is_passed_over_until_post_again_and_only_failed_rows_are_retried(self):
        (self.workspace / "sites" / "Beta.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL="http://127.0.0.1:9/beta"))
        out = self.submit()
        self.assertEqual(self.paths(), ["/alpha"])
        self.assertIn("Failed: 1", out)

        out = self.submit()
        self.assertIn("Alpha -> passed over: version 1.0 was posted here already", out)
        self.assertEqual(self.paths(), ["/alpha"])

        url = f"http://127.0.0.1:{self.http.port}/beta"
        (self.workspace / "sites" / "Beta.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=url, HTTP_UPDATE_SCRIPT_URL=url))
        out = self.submit("--only", "failed")
        self.assertEqual(self.paths(), ["/alpha", "/beta"])
        self.assertIn("Succeeded: 1\nFailed: 0", out)

        self.submit("--post-again")
        self.assertEqual(self.paths(), ["/alpha", "/beta", "/alpha", "/beta"])

        bad = self.cli("submit", "--app", "My Tool", "--yes", "--only", "posted")
        self.assertEqual(bad.returncode, 2)
        self.assertIn(b"--only takes failed or uncertain", bad.stderr)


if __name__ == "__main__":
    main(__doc__, "cli")
