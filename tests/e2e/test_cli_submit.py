"""postrix-cli submit, run as a real process against servers on the loopback interface that each test
starts itself: an HTTP server that records every request, an SMTP server that keeps every message and an
FTP server that stores every upload. Checks what each server received against what preview says a run
sends, the rows afterwards and the report's pages.

Usage: test_cli_submit.py PATH-TO-postrix-cli [unittest options]
"""

import email
import email.policy
import email.utils
import http.server
import os
import socket
import ssl
import subprocess
import threading
from pathlib import Path

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP as SmtpServer
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

from cli_harness import CliTestCase, cli_json, main
from test_cli_scripts import cp1252_lines, record, site_settings, stored_rows

SECRET = "ftp-s3cret"


FIXTURES = Path(__file__).resolve().parent / "fixtures"


class RecordingHttp:
    """Answers every request with 200 and a small page (404 under /missing), keeping method, path and body.
    With `tls` it speaks https with a self-signed certificate that no system trusts."""

    def __init__(self, tls=False):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                outer.requests.append((self.command, self.path, body, dict(self.headers)))
                status = 404 if self.path.startswith("/missing") else 200
                page = b"<html><body><script>alert(1)</script>Thanks for %s</body></html>" % self.path.encode()
                self.send_response(status)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            do_GET = do_POST = _serve

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(FIXTURES / "selfsigned-cert.pem", FIXTURES / "selfsigned-key.pem")
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05})
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


class KeepingSmtp:
    """Keeps every message; refuses the recipient "nobody@" with 550."""

    def __init__(self):
        self.messages = []
        outer = self

        class Handler:
            async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
                if address.startswith("nobody@"):
                    return "550 No such user here"
                envelope.rcpt_tos.append(address)
                return "250 OK"

            async def handle_DATA(self, server, session, envelope):
                outer.messages.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.original_content))
                return "250 Message accepted for delivery"

        self.controller = Controller(Handler(), hostname="127.0.0.1", port=free_port())
        self.controller.start()
        self.port = self.controller.port

    def stop(self):
        self.controller.stop()


class StoringFtp:
    def __init__(self, root):
        self.root = Path(root)
        self.root.mkdir()
        authorizer = DummyAuthorizer()
        authorizer.add_user("poster", SECRET, str(self.root), perm="elradfmwMT")
        (self.root / "anon").mkdir()
        authorizer.add_anonymous(str(self.root), perm="elradfmw")
        handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
        self.server = FTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"timeout": 0.05})
        self.thread.start()

    def stop(self):
        self.server.close_all()
        self.thread.join(5)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SubmitTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.http = RecordingHttp()
        self.smtp = KeepingSmtp()
        self.ftp = StoringFtp(self.tmp / "ftproot")
        for server in (self.http, self.smtp, self.ftp):
            self.addCleanup(server.stop)
        self.write_workspace()

    def write_workspace(self):
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat", "files"):
            (ws / folder).mkdir()
        self.app_file = self.tmp / "apps" / "tool.exe"
        self.app_file.parent.mkdir()
        self.app_file.write_bytes(b"MZ" + bytes(range(256)) * 40)
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([
            ("COMPANY", {"CONAME": "Acme Soft"}),
            ("APPINFO", {"FILENAME": "tool10.exe", "NAME": "My Tool", "8CHAR": "TOOL1", "VERSION": "1.0",
                         "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware",
                         "PATH": str(self.app_file), "SHORTDESC": "Packs files fast"})]))
        (ws / "data" / "My Tool.lds").write_bytes(cp1252_lines(["Packs files.", "Second line."]))
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {
            "CONAME": "Acme Soft", "CONTACT": "Ann Smith", "CEMAIL": "contact@acme.example"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {
            "SMTP": f"127.0.0.1:{self.smtp.port}", "EMAIL": "me@acme.example", "NAME": "Ann Smith",
            "FTPRetries": "0", "FTPPassiveMode": "1", "HTTPTimeOut": "10"})]))

        sites = ws / "sites"
        (sites / "Sites.dat").write_bytes(
            b"Post Site\r\nMail Site\r\nFtp Site\r\nFtp Two\r\nDown Site\r\nOff Site\r\n")

        def script(site, kind, lines):
            (sites / f"{site} {kind}.scp").write_bytes(cp1252_lines(lines))

        base = f"http://127.0.0.1:{self.http.port}"
        (sites / "Post Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=base + "/new", HTTP_UPDATE_SCRIPT_URL=base + "/update"))
        script("Post Site", "HTTP_NEW", ["name=%APPNAME%&ver=%APPVERSION%", "desc=%APPLONGDESC%"])
        (sites / "Mail Site.ini").write_bytes(site_settings(
            USE_EMAIL="1", EMAIL_SEND_COPY="1", EMAIL_TONAME="new@mail.example",
            EMAIL_SUBJECT="New: %APPNAME% %APPVERSION%", EMAIL_ATTACH_APPLICATION="1"))
        script("Mail Site", "EMAIL_NEW", ["Hello,", "Name: %APPNAME%"])
        (sites / "Ftp Site.ini").write_bytes(site_settings(
            USE_FTP_UPLOAD="1", USE_ZIP_FILE="1", USE_8X3_FILENAME="1", ADD_FILE_TO_ZIP="1",
            FTP_SERVER=f"127.0.0.1:{self.ftp.port}", LOGIN_NAME="poster", LOGIN_PASSWORD=SECRET,
            REMOTE_PATH="/", FTP_FILENAME="%8PLUS3%.TXT"))
        script("Ftp Site", "FTP_NEW", ["%APPNAME% %APPVERSION%", "%APPSHORTDESC%"])
        (sites / "Ftp Two.ini").write_bytes(site_settings(
            USE_FTP_UPLOAD="1", FTP_SERVER=f"127.0.0.1:{self.ftp.port}", LOGIN_NAME="anonymous",
            LOGIN_PASSWORD="%CONTEMAIL%", REMOTE_PATH="anon/"))
        # Nothing listens there: the site fails, the run goes on.
        (sites / "Down Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=f"http://127.0.0.1:{free_port()}/new"))
        script("Down Site", "HTTP_NEW", ["a=1"])
        (sites / "Off Site.ini").write_bytes(site_settings(USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=base + "/off"))
        script("Off Site", "HTTP_NEW", ["a=1"])
        (ws / "data" / "My Tool_SITES.dat").write_bytes(stored_rows([
            ("Post Site", "New", "N/A", "N/A", "Y"), ("Mail Site", "New", "N/A", "N/A", "Y"),
            ("Ftp Site", "New", "N/A", "N/A", "Y"), ("Ftp Two", "New", "N/A", "N/A", "Y"),
            ("Down Site", "New", "N/A", "N/A", "Y"),
            ("Off Site", "New", "N/A", "N/A", "N")]))

    def cli(self, *args):
        return self.run_cli("--workspace", str(self.workspace), *args)

    def rows(self):
        text = (self.workspace / "data" / "My Tool_SITES.dat").read_bytes().decode("cp1252")
        return {line.split("\u00b1")[0]: line.split("\u00b1")[1:] for line in text.splitlines()}

    def test_whole_run_sends_what_preview_says_and_keeps_the_books(self):
        previews = {site: cli_json(self.cli("preview", "--app", "My Tool", "--site", site, "--json").stdout)
                    for site in ("Post Site", "Mail Site", "Ftp Site")}
        result = self.cli("submit", "--app", "My Tool", "--yes")
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 1, out + result.stderr.decode())  # Down Site failed

        # The verification's counts come first.
        self.assertTrue(out.startswith("Application: My Tool\nCompany: Acme Soft\nTotal Sites: 5\n"), out)

        # HTTP: exactly the planned request; the site not marked to post got nothing.
        self.assertEqual([(m, p) for m, p, _, _ in self.http.requests], [("POST", "/new")])
        method, path, body, headers = self.http.requests[0]
        self.assertEqual(body.decode(), previews["Post Site"]["http"]["body"])
        self.assertEqual(headers["Content-Type"], "application/x-www-form-urlencoded")

        # Mail: the site's message and the copy to the company's contact.
        self.assertEqual([to for _, to, _ in self.smtp.messages], [["new@mail.example"], ["contact@acme.example"]])
        message = email.message_from_bytes(self.smtp.messages[0][2], policy=email.policy.default)
        self.assertEqual(message["Subject"], previews["Mail Site"]["mail"]["subject"])
        self.assertEqual(message["X-Mailer"], "Postrix 2.24")
        self.assertIsNotNone(message["Date"])
        self.assertIsNotNone(message["Message-ID"])
        attachments = [part.get_filename() for part in message.iter_attachments()]
        self.assertIn(self.app_file.name, attachments)

        # FTP: the staged archive and the added text file, as planned, the password nowhere in the output.
        ftp_plan = previews["Ftp Site"]["ftp"]
        uploaded = sorted(p.name for p in self.ftp.root.iterdir() if p.is_file())
        planned = sorted(Path(u["remote"]).name for u in ftp_plan["uploads"])
        self.assertEqual(uploaded, planned)
        self.assertNotIn(SECRET, out)
        self.assertNotIn(SECRET.encode(), result.stderr)

        rows = self.rows()
        # Sent as it is, under the record's file name.
        self.assertEqual([p.name for p in (self.ftp.root / "anon").iterdir()], ["tool10.exe"])
        for site in ("Post Site", "Mail Site", "Ftp Site", "Ftp Two"):
            self.assertEqual(rows[site][0], "Update", site)
            self.assertEqual(rows[site][4], "N", site)
        self.assertEqual(rows["Down Site"][0], "New")
        self.assertEqual(rows["Down Site"][4], "Y")
        self.assertEqual(rows["Off Site"][3], "Unknown")

        self.assertIn("Completed HTTP Post to: Post Site\n", out)
        self.assertIn("Succeeded: 4\nFailed: 1\n", out)
        report = Path(out.split("Report: ")[1].strip())
        self.assertTrue(report.is_file())
        pages = {p.name: p.read_text(encoding="utf-8", errors="replace") for p in report.parent.iterdir()}
        http_page = next(text for name, text in pages.items() if "Post Site" in text and "HTTP" in name.upper())
        self.assertIn("Completed HTTP Post to: Post Site", http_page)
        self.assertIn("default-src 'none'", http_page)  # the site's script cannot run
        # Each FTP page holds its own site's trail, the password masked.
        ftp_pages = {site: pages[f"{site} _FTP.htm"] for site in ("Ftp Site", "Ftp Two")}
        self.assertIn("CLIENT: USER poster", ftp_pages["Ftp Site"])
        self.assertIn("CLIENT: PASS ********", ftp_pages["Ftp Site"])
        self.assertIn("CLIENT: USER anonymous", ftp_pages["Ftp Two"])
        self.assertNotIn("USER poster", ftp_pages["Ftp Two"])
        for text in pages.values():
            self.assertNotIn(SECRET, text)

    def test_mail_server_receives_what_preview_shows(self):
        """Each value the mail channel changes on its way out (blanks around the recipient, a subject of
        several lines, text beyond ASCII or that looks like an encoded-word, a file name beyond ASCII) reads
        back from the wire, through Python's mail parser, as preview shows it. An update row of a site with
        no update recipient of its own is mailed to the New recipient."""
        ws, sites = self.workspace, self.workspace / "sites"
        odd_file = self.tmp / "apps" / "Über Straße ✓.txt"
        odd_file.write_bytes(b"notes")
        record_text = (ws / "data" / "My Tool.dat").read_bytes().decode("cp1252")
        (ws / "data" / "My Tool.dat").write_bytes(
            record_text.replace("[APPINFO]\r\n", f"[APPINFO]\r\nOTHERPATH={odd_file}\r\n").encode("utf-8"))
        settings = (ws / "settings.dat").read_bytes().decode("cp1252")
        (ws / "settings.dat").write_bytes(settings.replace("NAME=Ann Smith", "NAME=Ann =?UTF-8?B?SGk=?= Smith").encode("cp1252"))
        (sites / "Sites.dat").write_bytes(b"Odd Mail\r\nUpdate Mail\r\n")
        # Beyond Windows-1252, so the file is UTF-8; the one section ends the file, so the subject can follow.
        (sites / "Odd Mail.ini").write_bytes((site_settings(
            USE_EMAIL="1", EMAIL_SEND_COPY="1", EMAIL_TONAME="  odd@mail.example ", EMAIL_ATTACH_OTHER="1")
            .decode("cp1252") + "EMAIL_SUBJECT=%APPNAME% =?UTF-8?B?SGk=?= ✓ %APPLONGDESC%\r\n").encode("utf-8"))
        (sites / "Odd Mail EMAIL_NEW.scp").write_bytes("Hello ✓\r\nName: %APPNAME%\r\n".encode("utf-8"))
        (sites / "Update Mail.ini").write_bytes(site_settings(
            USE_EMAIL="1", EMAIL_TONAME="new@update.example", EMAIL_SUBJECT="Update %APPVERSION% =?UTF-8?B?SGk=?="))
        (sites / "Update Mail EMAIL_UPDATE.scp").write_bytes(cp1252_lines(["Now %APPVERSION%"]))
        (ws / "data" / "My Tool_SITES.dat").write_bytes(stored_rows([
            ("Odd Mail", "New", "N/A", "N/A", "Y"), ("Update Mail", "Update", "N/A", "N/A", "Y")]))

        previews = {site: cli_json(self.cli("preview", "--app", "My Tool", "--site", site, "--json").stdout)
                    ["mail"] for site in ("Odd Mail", "Update Mail")}
        result = self.cli("submit", "--app", "My Tool", "--yes")
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 0, out + result.stderr.decode())
        # Both sites are mailed, and the verification says so.
        self.assertIn("\nHTTP: 0\nFTP: 0\nFTP w/Zips: 0\nEMAIL: 2\n", out)

        sent = [previews["Odd Mail"], previews["Odd Mail"]["copy"], previews["Update Mail"]]
        self.assertEqual([to for _, to, _ in self.smtp.messages], [[mail["to"]] for mail in sent])
        self.assertEqual([mail["to"] for mail in sent],
                         ["odd@mail.example", "contact@acme.example", "new@update.example"])
        for (_, _, raw), mail in zip(self.smtp.messages, sent):
            with self.subTest(to=mail["to"]):
                message = email.message_from_bytes(raw, policy=email.policy.default)
                self.assertEqual(message["Subject"], mail["subject"])
                self.assertEqual(message["To"].addresses[0].addr_spec, mail["to"])
                sender = message["From"].addresses[0]
                self.assertEqual((sender.display_name, sender.addr_spec), (mail["fromName"], mail["from"]))
                body = message.get_body(("plain",))
                self.assertEqual(body.get_content(), mail["body"])
                names = [a["name"] for a in mail["attachments"]]
                self.assertEqual([part.get_filename() for part in message.iter_attachments()], names)
                # A name beyond ASCII travels as an RFC 2231 parameter, not as an encoded-word in quotes; the
                # older parser shows how each parameter travelled.
                as_sent = email.message_from_bytes(raw, policy=email.policy.compat32)
                self.assertEqual([email.utils.collapse_rfc2231_value(value)
                                  for part in as_sent.walk() if part.get_content_disposition() == "attachment"
                                  for key, value in part.get_params(header="content-disposition")
                                  if key == "filename" and isinstance(value, tuple)],
                                 [name for name in names if not name.isascii()])
        self.assertEqual(previews["Odd Mail"]["subject"],
                         "My Tool =?UTF-8?B?SGk=?= ✓ Packs files.  Second line.")
        self.assertEqual([a["name"] for a in previews["Odd Mail"]["attachments"]], [odd_file.name])
        self.assertEqual(previews["Update Mail"]["subject"], "Update 1.0 =?UTF-8?B?SGk=?=")
        self.assertEqual(previews["Odd Mail"]["fromName"], "Ann =?UTF-8?B?SGk=?= Smith")

    def test_json_events_and_a_second_run_with_nothing_to_post(self):
        result = self.cli("submit", "--app", "my tool", "--yes", "--json")
        events = [cli_json(line) for line in result.stdout.decode().splitlines()]
        self.assertEqual(events[0]["event"], "verification")
        self.assertEqual(events[0]["total"], 5)
        self.assertEqual(events[-1]["event"], "done")
        self.assertEqual((events[-1]["succeeded"], events[-1]["failed"]), (4, 1))
        kinds = {e["event"] for e in events}
        self.assertTrue({"site", "status", "counters", "log", "ftp"} <= kinds, kinds)

        # Only the failed site is left to post; without it, nothing.
        (self.workspace / "sites" / "Sites.dat").write_bytes(b"Post Site\r\n")
        again = self.cli("submit", "--app", "My Tool", "--yes")
        self.assertEqual(again.returncode, 2)
        self.assertIn(b"You do not have any sites set to post!", again.stderr)

    def test_https_is_verified_and_statuses_other_than_200_still_succeed(self):
        secure = RecordingHttp(tls=True)
        self.addCleanup(secure.stop)
        sites = self.workspace / "sites"
        (sites / "Sites.dat").write_bytes(b"Secure Site\r\nMissing Site\r\n")
        (sites / "Secure Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=f"HTTPS://127.0.0.1:{secure.port}/new"))
        (sites / "Missing Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=f"http://127.0.0.1:{self.http.port}/missing"))
        for site in ("Secure Site", "Missing Site"):
            (sites / f"{site} HTTP_NEW.scp").write_bytes(cp1252_lines(["a=1"]))
        result = self.cli("submit", "--app", "My Tool", "--yes")
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 1, out)
        # The certificate no authority signed is refused before anything is sent.
        self.assertEqual(secure.requests, [])
        self.assertRegex(out, r"ERROR:  \[[^\]]*(certificate|SSL)[^\]]*\]")
        self.assertIn("Posting Error - (Secure Site)", out)
        # A 404 is an answer: the site's reply reaches the report and the site counts as posted.
        self.assertEqual([p for _, p, _, _ in self.http.requests], ["/missing"])
        self.assertIn("Completed HTTP Post to: Missing Site", out)
        self.assertEqual(self.rows()["Missing Site"][0], "Update")
        self.assertEqual(self.rows()["Secure Site"][0], "New")

    def test_a_reports_folder_that_cannot_be_written_stops_the_run_with_its_message(self):
        reports = self.workspace / "reports"
        reports.mkdir()
        if os.geteuid() != 0:
            self.skipTest("making the reports folder immutable (chattr +i) needs root")
        locked = subprocess.run(["chattr", "+i", str(reports)], capture_output=True)
        if locked.returncode != 0:
            self.skipTest("this file system has no immutable flag (chattr +i): " + locked.stderr.decode())
        rows_before = self.rows()
        try:
            result = self.cli("submit", "--app", "My Tool", "--yes")
        finally:
            subprocess.run(["chattr", "-i", str(reports)], check=True)
        err = result.stderr.decode()
        self.assertEqual(result.returncode, 2, err)
        self.assertIn("Unable to write to " + str(reports) + "/", err)
        # Nothing went out, and the rows are as they were.
        self.assertEqual(self.http.requests, [])
        self.assertEqual(self.smtp.messages, [])
        self.assertEqual([p.name for p in self.ftp.root.rglob("*") if p.is_file()], [])
        self.assertEqual(self.rows(), rows_before)
        self.assertEqual(list(reports.iterdir()), [])

    def test_stops_before_anything_is_sent(self):
        cases = [
            ("without --yes", lambda: None, [], b"give --yes"),
            ("mail settings incomplete",
             lambda: (self.workspace / "settings.dat").write_bytes(record([("SETTINGS", {"SMTP": "x"})])),
             ["--yes"], b"SMTP, EMAIL and NAME"),
            ("application file gone", lambda: self.app_file.unlink(), ["--yes"],
             b"You have selected an invalid local path for this application's file."),
        ]
        settings = (self.workspace / "settings.dat").read_bytes()
        for name, arrange, extra, message in cases:
            with self.subTest(name):
                (self.workspace / "settings.dat").write_bytes(settings)
                arrange()
                before = self.rows()
                result = self.cli("submit", "--app", "My Tool", *extra)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual((self.http.requests, self.smtp.messages), ([], []))
                self.assertEqual([p for p in self.ftp.root.rglob("*") if p.is_file()], [])
                self.assertEqual(self.rows(), before)


if __name__ == "__main__":
    main(__doc__, "cli")
