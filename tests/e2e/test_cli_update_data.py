"""postrix-cli update-data, run as a real process against an HTTP server on the loopback interface that
each test starts itself, serving a real site library archive (with and without Content-Length), and
with a local archive. Checks the status lines, the exit status and what the library folders hold after.

Usage: test_cli_update_data.py PATH-TO-postrix-cli [unittest options]
"""

import io
import zipfile

from cli_harness import CliTestCase, QuietHandler, ServedHttp, main, snapshot

ARCHIVE_PATH = "/postrix/engines/pxsites.zip"


def library_archive():
    """The publisher's archive: members in folders, a category list, and names that must not be unpacked."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("Sites.dat", "Acme\r\nBeta\r\n")
        archive.writestr("engines/Acme.ini", "[SETTINGS]\r\nURL=http://acme.example/\r\n")
        archive.writestr("engines/Beta.ini", "[SETTINGS]\r\n")
        archive.writestr("cats/Acme Cat1.cat", "Games\r\n")
        archive.writestr("../x.ini", "climbs out")
        archive.writestr("/abs.ini", "absolute")
        archive.writestr("engines/user_sites.dat", "Not Mine\r\n")
        archive.writestr("settings.dat", "[SETTINGS]\r\nSMTP=evil.example\r\n")
    return data.getvalue()


def zip_of(members):
    """An archive of (name, text) members, in order; none makes an empty archive."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in members:
            archive.writestr(name, text)
    return data.getvalue()


class EndlessServer:
    """Answers with a body that has no length and no end, until the client hangs up (or 256 MB went out);
    counts the bytes it sent."""

    def __init__(self):
        self.sent = 0
        owner = self

        class Handler(QuietHandler):
            protocol_version = "HTTP/1.0"

            def do_GET(self):
                self.send_response(200)
                self.end_headers()
                piece = b"z" * 65536
                try:
                    for _ in range(4096):
                        self.wfile.write(piece)
                        owner.sent += len(piece)
                except OSError:
                    pass

        self.served = ServedHttp(Handler)
        self.url = self.served.url

    def stop(self):
        self.served.stop()


class ArchiveServer:
    """Serves one body at the archive's path: with its length, or chunked without one; else 404."""

    def __init__(self, body, chunked=False):
        self.requests = []
        owner = self

        class Handler(QuietHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                owner.requests.append((self.path, self.headers.get("User-Agent")))
                if self.path != ARCHIVE_PATH:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Connection", "close")
                if chunked:
                    self.send_header("Transfer-Encoding", "chunked")
                    self.end_headers()
                    for at in range(0, len(body), 1000):
                        piece = body[at:at + 1000]
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.write(b"0\r\n\r\n")
                else:
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)

        self.served = ServedHttp(Handler)
        self.url = self.served.url

    def stop(self):
        self.served.stop()


class UpdateDataTest(CliTestCase):
    def setUp(self):
        super().setUp()
        (self.workspace / "sites").mkdir()
        (self.workspace / "cat").mkdir()
        (self.workspace / "sites" / "updates").mkdir()
        (self.workspace / "sites" / "Sites.dat").write_bytes(b"Acme\r\n")
        (self.workspace / "sites" / "Acme.ini").write_bytes(b"[SETTINGS]\r\nold=1\r\n")
        (self.workspace / "sites" / "User_Sites.dat").write_bytes(b"Mine\r\n")

    def serve(self, body, chunked=False):
        server = ArchiveServer(body, chunked)
        self.addCleanup(server.stop)
        return server

    def update(self, *args):
        result = self.run_cli("--workspace", str(self.workspace), "update-data", *args)
        # Every line on stderr carries the program's name (but the usage hint that may follow an error);
        # the tests below compare what follows it.
        prefix = "postrix-cli: "
        lines = [line for line in result.stderr.decode().splitlines(keepends=True)
                 if not line.startswith("Try 'postrix-cli --help'.")]
        self.assertTrue(all(line.startswith(prefix) for line in lines), lines)
        return result.returncode, result.stdout.decode(), "".join(line[len(prefix):] for line in lines)

    def library(self):
        return {k: v for k, v in snapshot(self.workspace).items() if not k.startswith("sites/backups")}

    def test_update_from_the_configured_server(self):
        body = library_archive()
        server = self.serve(body)
        (self.workspace / "settings.dat").write_text("[ENDPOINTS]\r\nUpdateServer=%s\r\n" % server.url)

        code, out, err = self.update()

        self.assertEqual(code, 0, err)
        self.assertEqual(server.requests, [(ARCHIVE_PATH, "PostrixWeb")])
        lines = out.splitlines()
        size = "%dK" % (len(body) // 1024)
        self.assertEqual(lines[0], "Connecting to Quillmark Server")
        self.assertEqual([l for l in lines if l.startswith("Received ")][-1], "Received %s of %s" % (size, size))
        self.assertIn('Skipped "../x.ini": its name leads out of the folder', lines)
        self.assertIn('Skipped "/abs.ini": its name is an absolute path', lines)
        self.assertIn('Skipped "engines/user_sites.dat": it is one of your own files, not the library\'s', lines)
        self.assertIn('Skipped "settings.dat": it is one of your own files, not the library\'s', lines)
        self.assertEqual([l for l in lines if l.startswith("Copying ")],
                         ["Copying Sites.Dat...", "Copying Acme.ini", "Copying Beta.ini", "Copying Sites.dat",
                          "Copying Acme Cat1.cat"])
        self.assertEqual(lines[-3:], ["Deleting Archive...", "Data Update Complete", "Data File Update Complete"])
        sites = self.workspace / "sites"
        self.assertEqual((sites / "Sites.dat").read_bytes(), b"Acme\r\nBeta\r\n")
        self.assertEqual((sites / "Acme.ini").read_bytes(), b"[SETTINGS]\r\nURL=http://acme.example/\r\n")
        self.assertEqual((self.workspace / "cat" / "Acme Cat1.cat").read_bytes(), b"Games\r\n")
        self.assertEqual(list((sites / "updates").iterdir()), [])
        self.assertFalse((self.workspace / "x.ini").exists())
        self.assertEqual((sites / "User_Sites.dat").read_bytes(), b"Mine\r\n")
        self.assertFalse((sites / "user_sites.dat").exists())
        self.assertFalse((sites / "settings.dat").exists())
        backup = next((sites / "backups").iterdir())
        self.assertEqual((backup / "sites" / "Acme.ini").read_bytes(), b"[SETTINGS]\r\nold=1\r\n")

    def test_no_content_length_and_a_damaged_archive_change_nothing(self):
        server = self.serve(b"z" * 12 * 1024, chunked=True)
        before = self.library()

        code, out, err = self.update("--url", server.url + ARCHIVE_PATH)

        self.assertEqual(code, 1)
        self.assertEqual([l for l in out.splitlines() if l.startswith("Received ")][-1],
                         "Received 12K of 2097151K")
        self.assertTrue(err.startswith("Error Msg from DLL: "), err)
        self.assertEqual((out + err).count("Error Msg from DLL: "), 1, out + err)
        self.assertEqual(self.library(), before)

    def test_local_archive_and_failures(self):
        archive = self.tmp / "pxsites.zip"
        archive.write_bytes(library_archive())
        missing = self.serve(b"")
        before = self.library()

        code, _, err = self.update("--url", missing.url + "/elsewhere.zip")
        self.assertEqual((code, err.strip()),
                         (1, "The update server answered 404: the data files were not downloaded."))
        code, _, err = self.update("--file", str(self.tmp / "none.zip"))
        self.assertEqual(code, 1)
        self.assertIn("none.zip", err)
        code, _, err = self.update("--file", str(archive), "--url", missing.url)
        self.assertEqual(code, 2, err)
        self.assertEqual(self.library(), before)

        code, out, err = self.update("--file", str(archive))

        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines()[0], "Unzipping Data Files...")
        self.assertEqual((self.workspace / "sites" / "Sites.dat").read_bytes(), b"Acme\r\nBeta\r\n")

    def test_the_simtel_password_is_kept(self):
        sites = self.workspace / "sites"
        for name in ("Simtel.ini", "Simtel 16bit.ini"):
            (sites / name).write_bytes(b"[SETTINGS]\r\nFTP_SERVER=old.example\r\nLOGIN_PASSWORD=up-s3cret\r\n")
        archive = self.tmp / "pxsites.zip"
        shipped = "[SETTINGS]\r\nFTP_SERVER=new.example\r\nLOGIN_PASSWORD=\r\n"
        archive.write_bytes(zip_of([("Simtel.ini", shipped), ("engines/Simtel 16bit.ini", shipped)]))

        code, out, err = self.update("--file", str(archive))

        self.assertEqual(code, 0, err)
        for name in ("Simtel.ini", "Simtel 16bit.ini"):
            text = (sites / name).read_bytes()
            self.assertIn(b"FTP_SERVER=new.example\r\n", text, name)
            self.assertIn(b"LOGIN_PASSWORD=up-s3cret\r\n", text, name)
        self.assertNotIn("up-s3cret", out + err)

    def test_member_names_reach_the_terminal_escaped(self):
        archive = self.tmp / "pxsites.zip"
        # A name marked UTF-8, as one with a character outside ASCII is: here the one-character control
        # sequence introducer. (A name without the mark reads as code page 437, where no byte is a control.)
        archive.write_bytes(zip_of([("Sites.dat", "Acme\r\n"), ("engines/Acme.ini", "[SETTINGS]\r\n"),
                                    ("engines/own\u009b31m.dat", "mine")]))

        code, out, err = self.update("--file", str(archive))

        self.assertEqual(code, 0, err)
        self.assertIn("own\\u009b31m.dat", out + err)
        self.assertFalse([c for c in out + err if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) <= 0x9F],
                         out + err)

    def test_an_archive_that_updates_nothing_fails(self):
        before = self.library()
        cases = [
            ("no members", [], "The archive holds no data files: the library is left as it was."),
            ("two members, one name", [("a/X.ini", "one"), ("b/X.ini", "two")],
             '"a/X.ini" and "b/X.ini" both unpack to "X.ini": the archive is refused and the library is left '
             'as it was.'),
        ]
        for what, members, message in cases:
            with self.subTest(what):
                archive = self.tmp / "pxsites.zip"
                archive.write_bytes(zip_of(members))

                code, out, err = self.update("--file", str(archive))

                self.assertEqual((code, err), (1, message + "\n"))
                self.assertNotIn("Data Update Complete", out)
                self.assertNotIn(message, out)
                self.assertEqual(self.library(), before)

    def test_a_download_without_end_stops_at_the_limit(self):
        server = EndlessServer()
        self.addCleanup(server.stop)
        (self.workspace / "settings.dat").write_text("[SETTINGS]\r\nUpdateLimitMB=2\r\n")
        before = self.library()

        code, out, err = self.update("--url", server.url + ARCHIVE_PATH)

        self.assertEqual(code, 1)
        self.assertEqual(err, 'The download was stopped at 2 MB: the archive is larger than the settings allow '
                              '("UpdateLimitMB").\n')
        received = [l for l in out.splitlines() if l.startswith("Received ")]
        self.assertLessEqual(int(received[-1].split()[1].rstrip("K")), 2 * 1024 + 128)
        self.assertLess(server.sent, 64 * 1024 * 1024)
        self.assertEqual(list((self.workspace / "sites" / "updates").iterdir()), [])
        self.assertEqual(self.library(), before)


if __name__ == "__main__":
    main(__doc__, "cli")
