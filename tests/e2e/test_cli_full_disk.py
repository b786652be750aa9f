"""postrix-cli submit on a data folder that fills up mid-run (a small tmpfs, as root): the run stops before
the next send once its journal or rows file cannot be written, says which file and why, exits 1, and the next
run, with room again, posts exactly the sites the first never reached. No site ever gets a post twice.

Usage: test_cli_full_disk.py PATH-TO-postrix-cli [unittest options]
"""

import os
import re
import shutil
import subprocess

from cli_harness import CliTestCase, main
from test_cli_journal import HoldingHttp
from test_cli_scripts import cp1252_lines, record, site_settings, stored_rows

PAGE = 4096
SITES = [f"Site {n:02d} " + "x" * 120 for n in range(24)]  # long names: the journal grows page by page


def journal_states(path):
    """Each site's last recorded SITE= and channel states, as the journal's last line for it says."""
    states = {}
    if not path.exists():
        return states
    data = path.read_bytes()
    for line in data[:data.rfind(b"\n") + 1].decode("utf-8").splitlines():
        fields = line.split("\t")
        if len(fields) >= 4:
            states[fields[0]] = dict(f.split("=", 1) for f in fields[3:] if "=" in f)
    return states


class FullDiskTest(CliTestCase):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root")
        self.http = HoldingHttp()
        self.addCleanup(self.http.stop)
        ws = self.workspace
        for folder in ("companies", "sites", "cat", "files"):
            (ws / folder).mkdir()
        self.data = ws / "data"
        self.data.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={64 * PAGE}", "tmpfs", str(self.data)],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.decode())
        self.mounted = True
        app_file = self.tmp / "tool.exe"
        app_file.write_bytes(b"MZ tool")
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {"CONAME": "Acme Soft"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {
            "SMTP": "127.0.0.1:9", "EMAIL": "me@acme.example", "NAME": "Ann Smith", "HTTPTimeOut": "20",
            "ResetToNoPost": "0", "PreflightCheck": "0"})]))
        (ws / "sites" / "Sites.dat").write_bytes(cp1252_lines(SITES))
        for n, name in enumerate(SITES):
            url = f"http://127.0.0.1:{self.http.port}/{n}"
            (ws / "sites" / f"{name}.ini").write_bytes(site_settings(
                USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=url, HTTP_UPDATE_SCRIPT_URL=url))
            for kind in ("HTTP_NEW", "HTTP_UPDATE"):
                (ws / "sites" / f"{name} {kind}.scp").write_bytes(cp1252_lines(["name=%APPNAME%"]))
        self.app_record = record([
            ("COMPANY", {"CONAME": "Acme Soft"}),
            ("APPINFO", {"FILENAME": "tool.exe", "NAME": "My Tool", "8CHAR": "TOOL1", "VERSION": "1.0",
                         "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware",
                         "PATH": str(app_file)})])

    def tearDown(self):
        if getattr(self, "mounted", False):
            subprocess.run(["umount", "-l", str(self.data)])
        super().tearDown()

    def fresh_data(self):
        for entry in self.data.iterdir():
            entry.unlink()
        (self.data / "Applications.dat").write_bytes(b"My Tool\r\n")
        (self.data / "My Tool.dat").write_bytes(self.app_record)
        (self.data / "My Tool_SITES.dat").write_bytes(stored_rows([(n, "New", "N/A", "N/A", "Y") for n in SITES]))

    def fill_to(self, free_pages):
        """Leaves `free_pages` pages free on the data folder's file system."""
        st = os.statvfs(self.data)
        spare = st.f_bavail * st.f_frsize - free_pages * PAGE
        (self.data / "pad").write_bytes(b"\0" * max(0, spare))

    def submit(self):
        return self.run_cli("--workspace", str(self.workspace), "submit", "--app", "My Tool", "--yes")

    def posted_paths(self):
        paths = [path for path, _ in self.http.requests]
        self.http.requests.clear()
        return paths

    def test_a_full_disk_stops_the_run_and_the_next_run_posts_only_what_the_first_never_sent(self):
        stops = 0
        for free_pages in range(0, 6):
            with self.subTest(free_pages=free_pages):
                shutil.rmtree(self.workspace / "reports", ignore_errors=True)
                self.fresh_data()
                self.fill_to(free_pages)
                first = self.submit()
                out = first.stdout.decode() + first.stderr.decode()
                sent = self.posted_paths()
                self.assertEqual(len(sent), len(set(sent)), out)
                states = journal_states(self.data / "My Tool_JOURNAL.dat")
                if first.returncode == 0:
                    self.assertEqual(len(sent), len(SITES), out)
                    continue
                stops += 1
                if first.returncode == 2:
                    # Not even the start could be written: nothing went out.
                    self.assertEqual(sent, [], out)
                else:
                    self.assertEqual(first.returncode, 1, out)
                    self.assertIn("No space left on device", out)
                    self.assertIn("Stopped: Unable to write to", out)
                    self.assertRegex(out, r"RUN STOPPED -> nothing more is sent: Unable to write to .*(_JOURNAL|_SITES)\.dat")
                    reports = list((self.workspace / "reports" / "My Tool").glob("*/MainReport.htm"))
                    self.assertEqual(len(reports), 1)
                    self.assertIn(b"Run Stopped", reports[0].read_bytes())
                # Every site that got a post is recorded as posted or as one that may hold it.
                for n, name in enumerate(SITES):
                    if f"/{n}" in sent:
                        self.assertIn(states.get(name, {}).get("SITE"), ("posted", "uncertain", "pending"),
                                      (name, states.get(name), out))

                (self.data / "pad").unlink()
                second = self.submit()
                again = self.posted_paths()
                out2 = second.stdout.decode() + second.stderr.decode()
                self.assertEqual(set(sent) & set(again), set(), out2)
                # A site asked to be checked by hand is one the first run did send (its record after the
                # send was what could not be written): never one that got nothing.
                by_hand = re.findall(r"CHECK BY HAND -> (.+?) - ", out2)
                self.assertEqual(len(by_hand), len(set(by_hand)), out2)
                for name in by_hand:
                    self.assertIn(f"/{SITES.index(name)}", sent, (name, out + out2))
                # Between them the two runs reached every site once.
                self.assertEqual(len(sent) + len(again), len(SITES), out + out2)
        self.assertGreater(stops, 1)


if __name__ == "__main__":
    main(__doc__, "cli")
