"""postrix-cli set-app, set-setting and set-secret run as real processes against workspaces in temporary
folders: what each writes and prints, what each refuses without touching a file, and the passwords, from
standard input into the per-user store or from the environment for one run, never shown or written.

Usage: test_cli_edit.py PATH-TO-postrix-cli [unittest options]
"""

import os
import pty
import select
import subprocess
import time

from cli_harness import CliTestCase, PROGRAMS, cli_json, main, snapshot
from test_cli_http import HttpTestCase, TinyProxy
from test_cli_scripts import cp1252_lines, record


class EditTestCase(CliTestCase):
    def setUp(self):
        super().setUp()
        ws = self.workspace
        for folder in ("data", "companies"):
            (ws / folder).mkdir()
        (ws / "data" / "Applications.dat").write_bytes(b"Zip Tool\r\nOther One\r\n")
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\nBeta Works\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {"CONAME": "Acme Soft"})]))
        (ws / "data" / "Zip Tool.dat").write_bytes(record([
            ("COMPANY", {"CONAME": "Acme Soft"}),
            ("APPINFO", {"NAME": "Zip Tool", "VERSION": "1.0", "PLATFORM": "Windows 95/98", "STATUS": "Shareware",
                         "SHORTDESC": "Zips files"})]))
        (ws / "data" / "Zip Tool.lds").write_bytes(cp1252_lines(["Old text."]))

    def cli(self, *args, stdin=None, env=None):
        return subprocess.run([PROGRAMS["cli"], "--workspace", str(self.workspace), *args], input=stdin,
                              env=env or self.env, capture_output=True, timeout=60)

    def ok(self, *args, stdin=None, env=None):
        result = self.cli(*args, stdin=stdin, env=env)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result

    def app(self, name="Zip Tool"):
        return cli_json(self.ok("--json", "app", name).stdout)

    def settings(self, env=None):
        parsed = cli_json(self.ok("--json", "settings", env=env).stdout)
        parsed.pop("endpoints")
        return parsed


class SetAppTest(EditTestCase):
    def test_fields_are_set_as_the_page_stores_them_and_each_change_is_printed(self):
        notes = self.tmp / "notes.txt"
        notes.write_bytes(b"Please test on Windows NT.\r\nThanks!\r\n")
        result = self.ok("set-app", "zip tool", "VERSION=2.5", "DAY=15", "MONTH=03", "YEAR=26", "SIZE32=1048576",
                         "8CHAR=ZipTool", "PLATFORM=Windows 95 and NT", "CONAME=beta works",
                         "SHORTDESC=Zips and unzips, fast", "--notes-file", str(notes),
                         "--long-desc-file", "-", stdin="First line.\n\nCaf\u00e9 line.\n".encode())
        self.assertEqual(result.stdout.decode().splitlines(), [
            "CONAME: Acme Soft -> Beta Works",
            "8CHAR:  -> ziptool",
            "VERSION: 1.0 -> 2.5",
            "DAY:  -> 15",
            "MONTH:  -> 03",
            "YEAR:  -> 26",
            "PLATFORM: Windows 95/98 -> Windows 95/98 and NT",
            "SIZE32:  -> 1048576",
            "SHORTDESC: Zips files -> Zips and unzips, fast",
            "longdesc: 1 line -> 3 lines",
            "NotesToReviewer: 0 lines -> 2 lines",
        ])
        self.assertEqual(result.stderr, b"")
        shown = self.app()
        self.assertEqual(shown["company"], "Beta Works")
        for key, value in {"VERSION": "2.5", "DAY": "15", "MONTH": "03", "YEAR": "26", "SIZE32": "1048576",
                           "8CHAR": "ziptool", "PLATFORM": "Windows 95/98 and NT", "STATUS": "Shareware"}.items():
            self.assertEqual(shown["fields"][key], value, key)
        self.assertEqual(shown["longDesc"], ["First line.", "", "Caf\u00e9 line."])
        self.assertEqual(shown["notesToReviewer"], ["Please test on Windows NT.", "Thanks!"])
        # The record is the page's: its file in the program's encoding, every key in stored order.
        self.assertIn(b"Caf\xe9 line.", (self.workspace / "data" / "Zip Tool.lds").read_bytes())

        # The same values again change nothing, and nothing is written.
        before = snapshot(self.workspace)
        again = self.ok("--json", "set-app", "Zip Tool", "VERSION=2.5", "CONAME=Beta Works")
        self.assertEqual(cli_json(again.stdout), {"app": "Zip Tool", "created": False, "changed": []})
        self.assertEqual(snapshot(self.workspace), before)

    def test_json_gives_each_change_with_its_old_and_new_value(self):
        # An older platform name is taken as today's, which the record holds already: no change.
        result = self.ok("--json", "set-app", "Zip Tool", "VERSION=3.0", "PLATFORM=Windows 95")
        self.assertEqual(cli_json(result.stdout), {"app": "Zip Tool", "created": False, "changed": [
            {"key": "VERSION", "old": "1.0", "new": "3.0"}]})
        self.assertEqual(self.app()["fields"]["PLATFORM"], "Windows 95/98")

    def test_a_record_with_an_old_platform_name_is_saved_under_todays(self):
        path = self.workspace / "data" / "Other One.dat"
        path.write_bytes(record([("APPINFO", {"NAME": "Other One", "PLATFORM": "Windows 95"})]))
        result = self.ok("set-app", "Other One", "VERSION=1.1")
        self.assertIn("PLATFORM: Windows 95 -> Windows 95/98\n", result.stdout.decode())
        self.assertIn(b"PLATFORM=Windows 95/98\r\n", path.read_bytes())

    def test_create_makes_a_new_application_that_the_list_and_the_window_load(self):
        result = self.ok("--json", "set-app", "New Tool", "--create", "VERSION=0.9", "CONAME=Acme Soft")
        self.assertEqual(cli_json(result.stdout), {"app": "New Tool", "created": True, "changed": [
            {"key": "CONAME", "old": "", "new": "Acme Soft"}, {"key": "VERSION", "old": "", "new": "0.9"}]})
        self.assertEqual(cli_json(self.ok("--json", "apps").stdout), ["Zip Tool", "Other One", "New Tool"])
        shown = self.app("New Tool")
        self.assertEqual((shown["company"], shown["fields"]["VERSION"]), ("Acme Soft", "0.9"))
        # Without CONAME the new record names no company, whichever one the list holds first.
        self.ok("set-app", "Bare Tool", "--create")
        self.assertEqual(self.app("Bare Tool")["company"], "")


class SetSettingTest(EditTestCase):
    def test_settings_are_saved_as_the_dialog_saves_them_and_each_change_is_printed(self):
        result = self.ok("set-setting", "SMTP=mail.example:587", "PORT= 08080", "FTPRetries=5", "FTPPassiveMode=yes",
                         "SMTPSECURITY=STARTTLS", "SMTPUSER=ann", "UseGridLines=1", "ParallelSites=4")
        self.assertEqual(result.stdout.decode().splitlines(), [
            "SMTP:  -> mail.example:587", "PORT: 80 -> 8080", "FTPRetries: 3 -> 5", "UseGridLines: 0 -> 1",
            "FTPPassiveMode: 0 -> 1", "SMTPSECURITY: none -> starttls", "SMTPUSER:  -> ann",
            "ParallelSites: 1 -> 4"])
        shown = self.settings()
        for key, value in {"SMTP": "mail.example:587", "PORT": "8080", "FTPRetries": 5, "FTPPassiveMode": True,
                           "SMTPSECURITY": "starttls", "SMTPUSER": "ann", "UseGridLines": True,
                           "ParallelSites": 4}.items():
            self.assertEqual(shown[key], value, key)
        as_json = self.ok("--json", "set-setting", "HTTPTimeOut=10", "ShowHints=false")
        self.assertEqual(cli_json(as_json.stdout), {"changed": [
            {"key": "HTTPTimeOut", "old": 60, "new": 10}, {"key": "ShowHints", "old": True, "new": False}]})


class RefusalsTest(EditTestCase):
    def test_a_refused_edit_exits_with_its_reason_and_leaves_every_file_as_it_was(self):
        self.ok("set-secret", "proxy", stdin=b"stored\n")
        desc = self.tmp / "dollar.txt"
        desc.write_bytes(b"Only $5 today\n")
        cases = [  # arguments, exit status, a part of the message
            (["set-app", "Zip Tool", "BOGUS=1"], 2, "no application field BOGUS"),
            (["set-app", "Zip Tool", "NAME=Renamed"], 2, "no application field NAME"),
            (["set-app", "Zip Tool", "VERSION"], 2, "not KEY=VALUE"),
            (["set-app", "Zip Tool", "VERSION=1", "VERSION=2"], 2, "given twice"),
            (["set-app", "Zip Tool", "SIZE32=12a"], 2, "digits only"),
            (["set-app", "Zip Tool", "DAY=123"], 2, "2 characters"),
            (["set-app", "Zip Tool", "FILENAME=ziptool-setup-2.5.zip"], 2, "16 characters"),
            (["set-app", "Zip Tool", "PRICE=$5"], 2, "PRICE"),
            (["set-app", "Zip Tool", "APPURL=http://a.example/ x"], 2, "APPURL"),
            (["set-app", "Zip Tool", "STATUS=Free"], 2, "Freeware"),
            (["set-app", "Zip Tool", "8CHAR=zip.tool"], 2, "8-character"),
            (["set-app", "Zip Tool", "VERSION=2.5\r\nPRICE=0"], 2, "control character"),
            (["set-app", "Zip Tool", "CONAME=Nobody Inc"], 2, "company list"),
            (["set-app", "Zip Tool", "VERSION=2", "--long-desc-file", str(desc)], 2, "line 1"),
            (["set-app", "Zip Tool", "--long-desc-file", "-", "--notes-file", "-"], 2, "standard input"),
            (["set-app", "Zip Tool", "--long-desc-file", str(self.tmp / "missing.txt")], 1, "Unable to read"),
            (["set-app", "Zip Tool"], 2, "nothing to set"),
            (["set-app", "No Such", "VERSION=2"], 1, "No Such"),
            (["set-app", "Zip Tool", "--create", "VERSION=2"], 1, "already on the list"),
            (["set-app", "a/b", "--create"], 1, "Not created"),
            (["set-setting", "FTPRetries=51"], 2, "from 0 to 50"),
            (["set-setting", "SMTP=mail.example", "HTTPTimeOut=5"], 2, "from 10 to 60"),
            (["set-setting", "PORT=0"], 2, "Proxy Port"),
            (["set-setting", "ShowHints=maybe"], 2, "ShowHints takes 1 or 0"),
            (["set-setting", "SMTPSECURITY=ssl"], 2, "none, starttls or tls"),
            (["set-setting", "SMTPUSER=ann"], 2, "STARTTLS or TLS"),
            (["set-setting", "PROXYPASSWORD=x"], 2, "secret store"),
            (["set-setting", "Bogus=1"], 2, "no setting Bogus"),
            (["set-setting", "EMAIL=a@b.example\nBcc: c@d.example"], 2, "control character"),
            (["set-secret", "ftp"], 2, "proxy or smtp"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                before = snapshot(self.tmp)
                result = self.cli(*args, stdin=b"stdin text\n")
                err = result.stderr.decode()
                self.assertEqual(result.returncode, code, err)
                self.assertIn(message, err)
                self.assertTrue(err.startswith("postrix-cli: ") and "postrix-cli: postrix-cli:" not in err, err)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(snapshot(self.tmp), before)


class SecretTest(EditTestCase):
    def files_hold(self, text):
        """The files below the test's folder that hold `text` in the clear, the per-user secret store aside."""
        return [name for name, data in snapshot(self.tmp).items()
                if data is not None and text.encode() in data and not name.endswith("secrets.dat")]

    def test_a_password_from_stdin_is_stored_masked_and_cleared_by_an_empty_line(self):
        for which, key in (("proxy", "PROXYPASSWORD"), ("smtp", "SMTPPASSWORD")):
            with self.subTest(which=which):
                secret = f"{which}-S3cr3t pass"
                stored = self.ok("set-secret", which, stdin=f"{secret}\r\nsecond line\n".encode())
                self.assertEqual(stored.stdout.decode(), f"{key}:  -> ********\n")
                self.assertNotIn(secret.encode(), stored.stdout + stored.stderr)
                self.assertEqual(self.settings()[key], "********")
                self.assertEqual(self.files_hold(secret), [])
                self.assertEqual(self.files_hold("second line"), [])
                cleared = self.ok("--json", "set-secret", which, stdin=b"\n")
                self.assertEqual(cli_json(cleared.stdout), {"changed": [{"key": key, "old": "********", "new": ""}]})
                self.assertEqual(self.settings()[key], "")

    def test_a_password_typed_at_a_terminal_is_not_echoed(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        child = subprocess.Popen([PROGRAMS["cli"], "--workspace", str(self.workspace), "set-secret", "smtp"],
                                 stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env)
        os.close(slave)
        # The prompt comes once echo is off; only then is the password typed.
        prompt = b""
        deadline = time.monotonic() + 30
        while not prompt.endswith(b"password: ") and time.monotonic() < deadline:
            ready, _, _ = select.select([child.stderr], [], [], 1)
            if ready:
                prompt += os.read(child.stderr.fileno(), 100)
        self.assertEqual(prompt, b"SMTP password: ")
        os.write(master, b"Typed-S3cret\n")
        out, err = child.communicate(timeout=30)
        self.assertEqual(child.returncode, 0, err)
        echoed = b""
        while select.select([master], [], [], 0.2)[0]:
            try:
                echoed += os.read(master, 1000)
            except OSError:
                break
        self.assertNotIn(b"Typed-S3cret", echoed + out + err)
        self.assertEqual(out, b"SMTPPASSWORD:  -> ********\n")
        self.assertEqual(self.settings()["SMTPPASSWORD"], "********")

    def test_passwords_from_the_environment_are_listed_masked_and_never_stored(self):
        env = dict(self.env, POSTRIX_PROXY_PASSWORD="env-Pr0xy", POSTRIX_SMTP_PASSWORD="env-Smtp")
        before = snapshot(self.workspace), snapshot(self.config)
        result = self.ok("settings", env=env)
        self.assertIn(b"PROXYPASSWORD=********\n", result.stdout)
        self.assertIn(b"SMTPPASSWORD=********\n", result.stdout)
        self.assertEqual(self.settings(env)["PROXYPASSWORD"], "********")
        self.assertEqual(self.settings()["PROXYPASSWORD"], "")  # nothing was kept
        self.assertEqual((snapshot(self.workspace), snapshot(self.config)), before)
        # An empty variable gives no password: the stored one stays in use.
        self.ok("set-secret", "proxy", stdin=b"stored\n")
        self.assertEqual(self.settings(dict(self.env, POSTRIX_PROXY_PASSWORD=""))["PROXYPASSWORD"], "********")


class EnvironmentProxyTest(HttpTestCase):
    """The password a run sends to an authenticating proxy: the stored one, or the environment's for one run."""

    def test_the_environments_password_takes_the_stored_ones_place_for_one_run(self):
        proxy = TinyProxy(self.tmp)
        self.addCleanup(proxy.stop)
        self.write_workspace(proxy=(proxy.port, ""))
        result = subprocess.run([PROGRAMS["cli"], "--workspace", str(self.workspace), "set-secret", "proxy"],
                                input=b"not-the-pass\n", env=self.env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        store = self.config / "Quillmark" / "Postrix" / "secrets.dat"
        stored = store.read_bytes()
        for env_password, posted in ((None, False), ("right", True)):
            with self.subTest(env=env_password):
                self.mark_to_post(["Form Post"])
                env = dict(self.env)
                if env_password:
                    env["POSTRIX_PROXY_PASSWORD"] = env_password
                run = subprocess.run([PROGRAMS["cli"], "--workspace", str(self.workspace), "submit", "--app",
                                      "My Tool", "--yes"], env=env, capture_output=True, timeout=120)
                out = run.stdout.decode() + run.stderr.decode()
                self.assertEqual(run.returncode, 0 if posted else 1, out)
                self.assertEqual(len(self.site.requests), 1 if posted else 0, out)
                self.assertNotIn("not-the-pass", out)
        # The run kept the stored password as it was and wrote the environment's into no settings.
        self.assertEqual(store.read_bytes(), stored)
        self.assertNotIn(b"PROXYPASSWORD=right", (self.workspace / "settings.dat").read_bytes())

        # The stored password is the one a run sends, its line end (CR LF too) dropped.
        result = subprocess.run([PROGRAMS["cli"], "--workspace", str(self.workspace), "set-secret", "proxy"],
                                input=b"right\r\n", env=self.env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.mark_to_post(["Form Post"])
        # The journal holds the post of this version already: this run posts again on purpose.
        run = self.cli("submit", "--app", "My Tool", "--yes", "--post-again")
        self.assertEqual(run.returncode, 0, run.stdout.decode() + run.stderr.decode())
        self.assertEqual(len(self.site.requests), 2)


if __name__ == "__main__":
    main(__doc__, "cli")
