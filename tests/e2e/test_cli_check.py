"""postrix-cli check, run as a real process: the pre-flight check of an application against a workspace
in a temporary folder, its download addresses served by a Python HTTP server on the loopback interface
that answers HEAD (or refuses it and answers a ranged GET) and records every request.

Usage: test_cli_check.py PATH-TO-postrix-cli [unittest options]
"""

import http.server
import threading

from cli_harness import CliTestCase, cli_json, main, snapshot
from test_cli_scripts import cp1252_lines, record, site_settings, stored_rows

APP_BYTES = b"MZ" + bytes(range(256)) * 40


class FileServer:
    """Serves the application's file: /tool.exe answers HEAD, /refuses-head.exe only a GET of its first
    byte, /short.exe has another size; anything else is 404. Every request is kept."""

    def __init__(self):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _answer(self, head):
                outer.requests.append((self.command, self.path, self.headers.get("Range")))
                size = len(APP_BYTES)
                if self.path == "/tool.exe":
                    self._send(200, {"Content-Length": size}, b"" if head else APP_BYTES)
                elif self.path == "/short.exe":
                    self._send(200, {"Content-Length": size - 1}, b"" if head else APP_BYTES[:-1])
                elif self.path == "/refuses-head.exe" and head:
                    self._send(405, {"Content-Length": 0}, b"")
                elif self.path == "/refuses-head.exe" and self.headers.get("Range") == "bytes=0-0":
                    self._send(206, {"Content-Range": f"bytes 0-0/{size}", "Content-Length": 1}, APP_BYTES[:1])
                else:
                    self._send(404, {"Content-Length": 0}, b"")

            def _send(self, status, headers, body):
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, str(value))
                self.end_headers()
                self.wfile.write(body)

            def do_HEAD(self):
                self._answer(True)

            def do_GET(self):
                self._answer(False)

            def do_POST(self):
                self._answer(False)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class CheckTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.http = FileServer()
        self.addCleanup(self.http.stop)
        self.write_workspace()

    def write_workspace(self, **app_fields):
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat", "files"):
            (ws / folder).mkdir(exist_ok=True)
        app_file = self.tmp / "tool.exe"
        app_file.write_bytes(APP_BYTES)
        fields = {"FILENAME": "tool10.exe", "NAME": "My Tool", "8CHAR": "TOOL1", "VERSION": "1.0",
                  "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware", "PATH": str(app_file),
                  "SIZE32": str(len(APP_BYTES)), "SHORTDESC": "Packs files fast",
                  "DL1_32": self.http.url("/tool.exe"), "DL2_32": self.http.url("/refuses-head.exe"),
                  "DL3_32": self.http.url("/gone.exe"),
                  # The 16-bit build is another file: only its answer counts, not its size.
                  "DL1_16": self.http.url("/short.exe")}
        fields.update(app_fields)
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([("COMPANY", {"CONAME": "Acme Soft"}), ("APPINFO", fields)]))
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {
            "CONAME": "Acme Soft", "CONTACT": "Ann Smith", "CEMAIL": "contact@acme.example"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {
            "SMTP": "127.0.0.1:25", "EMAIL": "me@acme.example", "NAME": "Ann Smith"})]))
        sites = ws / "sites"
        (sites / "Sites.dat").write_bytes(b"Post Site\r\nMail Site\r\nBad Script\r\n")
        (sites / "Post Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=self.http.url("/new")))
        (sites / "Post Site HTTP_NEW.scp").write_bytes(cp1252_lines(["name=%APPNAME%&ver=%APPVERSION%"]))
        (sites / "Mail Site.ini").write_bytes(site_settings(
            USE_EMAIL="1", EMAIL_TONAME="new at mail.example", EMAIL_SUBJECT="New: %APPNAME%"))
        (sites / "Mail Site EMAIL_NEW.scp").write_bytes(cp1252_lines(["Name: %APPNAME%", "Fax: %CONTFAX%"]))
        (sites / "Bad Script.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=self.http.url("/bad")))
        (sites / "Bad Script HTTP_NEW.scp").write_bytes(cp1252_lines(["name=%APPNAME%&v=%VERSION%"]))
        (ws / "data" / "My Tool_SITES.dat").write_bytes(stored_rows([
            ("Post Site", "New", "N/A", "N/A", "Y"), ("Mail Site", "New", "N/A", "N/A", "Y"),
            ("Bad Script", "New", "N/A", "N/A", "Y")]))

    def cli(self, *args):
        return self.run_cli("--workspace", str(self.workspace), *args)

    def test_every_problem_is_listed_with_where_to_fix_it_and_nothing_is_sent(self):
        before = snapshot(self.workspace)
        result = self.cli("check", "--app", "my tool")
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.decode("utf-8").splitlines()
        self.assertEqual(lines, [
            "Site\tProblem\tWhere to fix",
            f"(application)\t{self.http.url('/gone.exe')} answers with status 404\t"
            "App Info > Locations: 32 Bit Download URL #3",
            "Bad Script\tThe HTTP script for new submissions does not expand: Script Error! -> [VERSION]\t"
            "Site Builder > HTTP Post: New Script",
            "Mail Site\tThe recipient \"new at mail.example\" is not an e-mail address\tSite Builder > E-mail: To",
            "Mail Site\t%CONTFAX% (Contact Fax) is empty\tApp Info > Company Information: Contact Fax",
            "4 problems; 2 of 3 sites failing.",
        ])
        # Only the download addresses were asked, each once; HEAD refused, the first byte was asked for.
        self.assertEqual(self.http.requests, [
            ("HEAD", "/tool.exe", None), ("HEAD", "/refuses-head.exe", None),
            ("GET", "/refuses-head.exe", "bytes=0-0"), ("HEAD", "/gone.exe", None), ("HEAD", "/short.exe", None)])
        self.assertEqual(snapshot(self.workspace), before)

    def test_json_names_the_failing_sites_and_a_clean_application_passes(self):
        result = self.cli("check", "--app", "My Tool", "--json")
        self.assertEqual(result.returncode, 1, result.stderr)
        report = cli_json(result.stdout)
        self.assertEqual(report["app"], "My Tool")
        self.assertEqual(report["checkedSites"], ["Bad Script", "Mail Site", "Post Site"])
        self.assertEqual(report["failingSites"], ["Bad Script", "Mail Site"])
        self.assertEqual(report["problems"][0]["site"], "")
        self.assertEqual(set(report["problems"][1]), {"site", "problem", "where", "severity"})
        self.assertEqual({p["severity"] for p in report["problems"]}, {"error"})

        # The wrong size of the application's own build is a problem; fixed rows and addresses pass.
        self.write_workspace(DL1_32=self.http.url("/short.exe"), DL3_32="")
        (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored_rows([
            ("Post Site", "New", "N/A", "N/A", "Y"), ("Mail Site", "New", "N/A", "N/A", "N"),
            ("Bad Script", "New", "N/A", "N/A", "N")]))
        result = self.cli("check", "--app", "My Tool")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"short.exe serves 10241 bytes; the local file has 10242 bytes", result.stdout)
        self.write_workspace(DL1_32=self.http.url("/tool.exe"), DL3_32="")
        (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored_rows([
            ("Post Site", "New", "N/A", "N/A", "Y"), ("Mail Site", "New", "N/A", "N/A", "N"),
            ("Bad Script", "New", "N/A", "N/A", "N")]))
        result = self.cli("check", "--app", "My Tool")
        self.assertEqual((result.returncode, result.stdout),
                         (0, b"Site\tProblem\tWhere to fix\nNo problems found; 1 site checked.\n"), result.stderr)

    def test_warnings_are_shown_with_their_severity_and_fail_no_site(self):
        self.write_workspace(DL3_32="")
        sites = self.workspace / "sites"
        (sites / "Ftp Site.ini").write_bytes(site_settings(
            USE_FTP_UPLOAD="1", FTP_SERVER="127.0.0.1", LOGIN_NAME="anonymous", LOGIN_PASSWORD="x",
            REMOTE_PATH="/incoming", FTP_FILENAME=""))
        (sites / "Ftp Site FTP_NEW.scp").write_bytes(cp1252_lines(["%APPNAME% %APPVERSION%"]))
        (sites / "Sites.dat").write_bytes(b"Post Site\r\nMail Site\r\nBad Script\r\nFtp Site\r\n")
        (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored_rows([
            ("Post Site", "New", "N/A", "N/A", "Y"), ("Ftp Site", "New", "N/A", "N/A", "Y"),
            ("Mail Site", "New", "N/A", "N/A", "N"), ("Bad Script", "New", "N/A", "N/A", "N")]))
        remote = 'Remote path "/incoming" does not end in "/": the archive goes to "/incomingtool10.exe"'
        no_name = "The FTP script is set but the text file has no name: no text file is sent"

        result = self.cli("check", "--app", "My Tool", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = cli_json(result.stdout)
        self.assertEqual(report["failingSites"], [])
        self.assertEqual(report["problems"], [
            {"site": "Ftp Site", "problem": no_name, "where": "Site Builder > FTP Upload: Filename",
             "severity": "warning"},
            {"site": "Ftp Site", "problem": remote, "where": "Site Builder > FTP Upload: Remote Path",
             "severity": "warning"}])

        result = self.cli("check", "--app", "My Tool")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("utf-8").splitlines(), [
            "Site\tProblem\tWhere to fix",
            f"Ftp Site\tWarning: {no_name}\tSite Builder > FTP Upload: Filename",
            f"Ftp Site\tWarning: {remote}\tSite Builder > FTP Upload: Remote Path",
            "0 problems, 2 warnings; 0 of 2 sites failing.",
        ])

        # An error beside the warnings still fails its site, and only it counts in the status.
        (sites / "Post Site HTTP_NEW.scp").write_bytes(cp1252_lines(["name=%APPNAME%&v=%VERSION%"]))
        result = self.cli("check", "--app", "My Tool", "--json")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(cli_json(result.stdout)["failingSites"], ["Post Site"])

    def test_a_check_that_cannot_run_exits_with_2(self):
        for args, message in [(("check", "--app", "No Such Tool"), b"No Such Tool"),
                              (("check", "--app", "My Tool", "--timeout", "0"), b"--timeout"),
                              (("check",), b"--app")]:
            with self.subTest(args):
                result = self.cli(*args)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    main(__doc__, "cli")
