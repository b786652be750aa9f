"""postrix-cli settings, run as a real process against workspaces in temporary folders.

Usage: test_cli_settings.py PATH-TO-postrix-cli PATH-TO-e2e_store_secret [unittest options]
"""

import json
import subprocess
from pathlib import Path

from cli_harness import CliTestCase, PROGRAMS, cli_json, main, snapshot

KEY_ORDER = [
    "LastAppLoaded", "SMTP", "EMAIL", "NAME", "PROXY", "PROXYUSERNAME", "PROXYPASSWORD",
    "PORT", "FTPRetries", "HTTPTimeOut", "UseGridLines", "ShowHints", "ResetToNoPost", "FTPPassiveMode",
    "SMTPSECURITY", "SMTPUSER", "SMTPPASSWORD", "CAFILE",
    "PreflightCheck", "SkipPostedSites", "ParallelSites", "HostGapMs", "UpdateLimitMB",
]

DEFAULTS = {
    "LastAppLoaded": "", "SMTP": "", "EMAIL": "", "NAME": "", "PROXY": "", "PROXYUSERNAME": "",
    "PROXYPASSWORD": "", "PORT": "80", "FTPRetries": 3, "HTTPTimeOut": 60, "UseGridLines": False,
    "ShowHints": True, "ResetToNoPost": True, "FTPPassiveMode": False,
    "SMTPSECURITY": "none", "SMTPUSER": "", "SMTPPASSWORD": "", "CAFILE": "",
    "PreflightCheck": True, "SkipPostedSites": True, "ParallelSites": 1, "HostGapMs": 0,
    "UpdateLimitMB": 64,
}


def plain(value):
    """A value as the plain listing prints it: booleans as the file stores them."""
    if isinstance(value, bool):
        return "1" if value else "0"
    return str(value)


class SettingsTestCase(CliTestCase):
    def settings(self, *extra, cwd=None, workspace=None):
        """Runs `settings` in both forms; returns (plain lines, parsed JSON, raw outputs)."""
        ws = str(workspace if workspace is not None else self.workspace)
        text = self.run_cli("--workspace", ws, "settings", *extra, cwd=cwd)
        self.assertEqual(text.returncode, 0, text.stderr.decode(errors="replace"))
        as_json = self.run_cli("--workspace", ws, "settings", "--json", *extra, cwd=cwd)
        self.assertEqual(as_json.returncode, 0, as_json.stderr.decode(errors="replace"))
        lines = text.stdout.decode("utf-8").splitlines()
        parsed = cli_json(as_json.stdout.decode("utf-8"))
        # The addresses come last, in both forms; the tests of the settings compare what comes before.
        at = lines.index("[ENDPOINTS]")
        self.endpoints = (lines[at + 1:], parsed.pop("endpoints"))
        return lines[:at], parsed, [text.stdout, text.stderr, as_json.stdout, as_json.stderr]

    def assertSettings(self, lines, parsed, expected):
        self.assertEqual(lines, [f"{key}={plain(expected[key])}" for key in KEY_ORDER])
        self.assertEqual(list(parsed), KEY_ORDER)
        for key in KEY_ORDER:
            # True == 1 in Python: compare the JSON types too, so a boolean printed as a number fails.
            self.assertIs(type(parsed[key]), type(expected[key]), key)
            self.assertEqual(parsed[key], expected[key], key)


class SettingsListing(SettingsTestCase):
    def test_empty_workspace_lists_defaults_and_writes_nothing(self):
        lines, parsed, _ = self.settings()
        self.assertSettings(lines, parsed, DEFAULTS)
        self.assertEqual(snapshot(self.workspace), {})
        self.assertEqual(snapshot(self.config), {})

    def test_endpoints_follow_built_in_or_as_the_file_sets_them(self):
        self.settings()
        lines, parsed = self.endpoints
        self.assertEqual([line.split("=", 1)[0] for line in lines], list(parsed))
        self.assertEqual(parsed["UpdateServer"], "http://www.quillmark.com")
        self.assertEqual(len(parsed), 7)
        (self.workspace / "settings.dat").write_bytes(
            b"[ENDPOINTS]\r\nUpdateServer=  http://127.0.0.1:8080 \r\nContributionServer=\r\n")
        self.settings()
        lines, parsed = self.endpoints
        self.assertIn("UpdateServer=http://127.0.0.1:8080", lines)
        self.assertEqual(parsed["UpdateServer"], "http://127.0.0.1:8080")
        self.assertEqual(parsed["ContributionServer"], "mail.quillmark.com")

    def test_settings_files_read_as_the_program_reads_them(self):
        cases = [
            (
                "old Windows-1252 file, CR LF, odd casing, quotes, hex and bad numbers",
                b"[Other]\r\nPORT=99\r\nSMTP=wrong.example.com\r\n"
                b"[settings]\r\n"
                b"smtp = mail.example.com \r\n"
                b"Email='me@example.com'\r\n"
                b"NAME=\"Jos\xe9 Garc\xeda \x80\"\r\n"
                b"LastAppLoaded=  My App  \r\n"
                b"proxy=proxy.example.com\r\nProxyUserName=bob\r\nPROXYPASSWORD=secret\r\n"
                b"port=8080\r\n"
                b"FTPRetries=0x1F\r\n"
                b"HttpTimeOut=abc\r\n"
                b"UseGridLines=2\r\nShowHints=0\r\nResetToNoPost=0x0\r\nFTPPassiveMode=12abc\r\n",
                {"SMTP": "mail.example.com", "EMAIL": "me@example.com", "NAME": "José García €",
                 "LastAppLoaded": "My App", "PROXY": "proxy.example.com", "PROXYUSERNAME": "bob",
                 "PROXYPASSWORD": "********", "PORT": "8080", "FTPRetries": 31, "HTTPTimeOut": 60,
                 "UseGridLines": True, "ShowHints": False, "ResetToNoPost": False, "FTPPassiveMode": False},
            ),
            (
                "UTF-8 file with lone LF and lone CR line ends, numbers out of the dialog's ranges",
                "[SETTINGS]\nNAME=Zoë ☃\rSMTP=\"  spaced  \"\nFTPRetries=99\nHTTPTimeOut=+5\n"
                "PROXYPASSWORD=\nFTPPassiveMode=-1\n".encode("utf-8"),
                {"NAME": "Zoë ☃", "SMTP": "  spaced  ", "FTPRetries": 99, "HTTPTimeOut": 5,
                 "FTPPassiveMode": True},
            ),
            (
                "secure mail keys; a stale plain SMTP password in the file is neither read nor shown",
                b"[SETTINGS]\r\nSMTP=smtp.example.com\r\nSMTPSECURITY=StartTLS\r\nSMTPUSER=jo@example.com\r\n"
                b"SMTPPASSWORD=secret\r\nCAFILE=/etc/company-ca.pem\r\n",
                {"SMTP": "smtp.example.com", "SMTPSECURITY": "StartTLS", "SMTPUSER": "jo@example.com",
                 "CAFILE": "/etc/company-ca.pem"},
            ),
            (
                "the run options, each away from its default",
                b"[SETTINGS]\r\nPreflightCheck=0\r\nSkipPostedSites=0\r\nParallelSites=4\r\nHostGapMs=250\r\n",
                {"PreflightCheck": False, "SkipPostedSites": False, "ParallelSites": 4, "HostGapMs": 250},
            ),
            (
                "parallel sites and host gap beyond their ranges",
                b"[SETTINGS]\r\nParallelSites=999\r\nHostGapMs=-5\r\n",
                {"ParallelSites": 16, "HostGapMs": 0},
            ),
            (
                "no parallel sites at all and a gap of hours",
                b"[SETTINGS]\r\nParallelSites=0\r\nHostGapMs=3600000\r\n",
                {"ParallelSites": 1, "HostGapMs": 60000},
            ),
            (
                "an update limit away from its default",
                b"[SETTINGS]\r\nUpdateLimitMB=200\r\n",
                {"UpdateLimitMB": 200},
            ),
            (
                "an update limit of nothing",
                b"[SETTINGS]\r\nUpdateLimitMB=0\r\n",
                {"UpdateLimitMB": 1},
            ),
            (
                "no SETTINGS section at all",
                b"[SETTING]\r\nSMTP=x\r\nSETTINGS=y\r\n",
                {},
            ),
            (
                "numbers beyond 32 bits and a value cut at 1023 characters",
                b"[SETTINGS]\r\nFTPRetries=2147483648\r\nHTTPTimeOut=-2147483648\r\n"
                b"EMAIL=" + b"e" * 1500 + b"\r\n",
                # The least 32-bit number fits, but a time-out below one second is read as the default.
                {"FTPRetries": 3, "HTTPTimeOut": 60, "EMAIL": "e" * 1023},
            ),
        ]
        for name, data, overrides in cases:
            with self.subTest(name):
                (self.workspace / "settings.dat").write_bytes(data)
                before = snapshot(self.workspace)
                lines, parsed, outputs = self.settings()
                self.assertSettings(lines, parsed, {**DEFAULTS, **overrides})
                for output in outputs:
                    self.assertNotIn(b"secret", output)
                self.assertEqual(snapshot(self.workspace), before)
                self.assertEqual(snapshot(self.config), {})

    def store_secret(self, workspace, password, *extra):
        """Stores a password the way the Settings dialog does (or, with --old-path-key, older versions did)."""
        stored = subprocess.run([PROGRAMS["store_secret"], str(workspace), password, *extra], env=self.env,
                                capture_output=True, timeout=60)
        self.assertEqual(stored.returncode, 0, stored.stderr)

    def test_password_in_the_per_user_store_is_found_for_this_workspace_and_masked(self):
        # Stored the way the Settings dialog stores it; with no keyring on the bus that is the per-user
        # file, keyed by the identity the workspace keeps in its settings.dat, so a relative or linked
        # path, or the folder moved elsewhere, finds it too.
        self.store_secret(self.workspace, "hunter2")
        self.assertNotEqual(snapshot(self.config), {})
        self.assertIn(b"WorkspaceId=", (self.workspace / "settings.dat").read_bytes())
        link = self.tmp / "link-to-workspace"
        link.symlink_to(self.workspace)
        moved = self.tmp / "elsewhere" / "renamed workspace"
        for workspace, cwd in [(self.workspace, None), ("workspace", self.tmp), (link, None), (moved, None)]:
            with self.subTest(workspace=str(workspace)):
                if workspace == moved:
                    moved.parent.mkdir()
                    self.workspace.rename(moved)
                lines, parsed, outputs = self.settings(workspace=workspace, cwd=cwd)
                self.assertSettings(lines, parsed, {**DEFAULTS, "PROXYPASSWORD": "********"})
                for output in outputs:
                    self.assertNotIn(b"hunter2", output)
        # Another workspace has no password of its own.
        other = self.tmp / "other"
        other.mkdir()
        lines, parsed, _ = self.settings(workspace=other)
        self.assertSettings(lines, parsed, DEFAULTS)

    def test_smtp_password_comes_from_the_per_user_store_and_is_masked(self):
        self.store_secret(self.workspace, "mail-hunter2", "--smtp")
        self.assertNotIn(b"mail-hunter2", (self.workspace / "settings.dat").read_bytes())
        lines, parsed, outputs = self.settings()
        # The proxy password is not the SMTP password: each has its own entry.
        self.assertSettings(lines, parsed, {**DEFAULTS, "SMTPPASSWORD": "********"})
        for output in outputs:
            self.assertNotIn(b"mail-hunter2", output)

    def test_password_under_the_old_path_key_is_found_and_nothing_is_written(self):
        self.store_secret(self.workspace, "hunter2", "--old-path-key")
        workspace_before = snapshot(self.workspace)
        config_before = snapshot(self.config)
        self.assertEqual(workspace_before, {})
        lines, parsed, outputs = self.settings()
        self.assertSettings(lines, parsed, {**DEFAULTS, "PROXYPASSWORD": "********"})
        for output in outputs:
            self.assertNotIn(b"hunter2", output)
        self.assertEqual(snapshot(self.workspace), workspace_before)
        self.assertEqual(snapshot(self.config), config_before)

    def test_workspace_defaults_to_the_program_folder(self):
        # A portable copy: the program file beside its settings.
        program = self.workspace / "postrix-cli"
        # The program finds its folder from its own file, so a link back to the build folder would not do.
        program.write_bytes(Path(PROGRAMS["cli"]).read_bytes())
        program.chmod(0o755)
        (self.workspace / "settings.dat").write_bytes(b"[SETTINGS]\r\nSMTP=portable.example.com\r\n")
        result = subprocess.run([str(program), "settings"], env=self.env, cwd=self.tmp,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("SMTP=portable.example.com", result.stdout.decode().splitlines())


class CommandLine(SettingsTestCase):
    def test_help_lists_every_command(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                result = self.run_cli(flag)
                self.assertEqual(result.returncode, 0)
                self.assertIn(b"Usage: postrix-cli", result.stdout)
                self.assertRegex(result.stdout.decode(), r"(?m)^  settings +\S")
        bare = self.run_cli()
        self.assertEqual(bare.returncode, 2)
        self.assertEqual(bare.stdout, b"")
        self.assertIn(b"Usage: postrix-cli", bare.stderr)
        self.assertIn(b"settings", bare.stderr)

    def test_help_is_an_overview_and_each_commands_full_text(self):
        overview = self.run_cli("--help")
        self.assertEqual(self.run_cli("help").stdout, overview.stdout)
        text = overview.stdout.decode()
        listed = text.split("Commands:\n", 1)[1].split("\n\n", 1)[0].splitlines()
        # One line a command, and no command's details.
        self.assertEqual([line.split()[0] for line in listed],
                         ["settings", "apps", "app", "companies", "company", "sites", "site", "preview", "expand",
                          "check-scripts", "selection", "submit", "check", "reports", "update-data", "import-pad",
                          "export-pad", "export-catalogue", "set-app", "set-setting", "set-secret", "set-row", "help"])
        self.assertNotIn("Plain:", text)
        self.assertNotIn("JSON:", text)

        cases = [  # command, its synopsis, a line of its details
            ("settings", "settings [--json]", "Every setting as the program reads it."),
            ("app", "app NAME [--json]", '"[longdesc] N"'),
            ("sites", "sites [--json]", "a line naming the columns"),
            ("selection", "selection --app NAME [--json]", "Y/N columns (H, F, Z, E, P) are true or false"),
            ("preview", "preview --app NAME --site NAME [--new] [--update] [--cat1 LABEL] [--cat2 LABEL] [--json]",
             "[MAIL] OUTCOME"),
            ("submit", "submit --app NAME [--yes] [--only failed|uncertain] [--post-again] [--parallel N] [--json]",
             "Ctrl+C or SIGTERM cancels the run"),
            ("export-catalogue", "export-catalogue --app NAME --to winget|chocolatey|scoop [-o DIR] [--repo DIR] "
             "[--force] [--push URL] [--json]", "manifests/<letter>/<Publisher>/<Name>/<version>/"),
            ("set-app", "set-app NAME [KEY=VALUE...] [--create] [--long-desc-file FILE] [--notes-file FILE] [--json]",
             "nothing is written"),
            ("set-secret", "set-secret proxy|smtp [--json]", "POSTRIX_PROXY_PASSWORD"),
        ]
        missing = str(self.tmp / "missing")  # help reads no workspace
        for command, synopsis, detail in cases:
            outputs = []
            for args in (["help", command], [command, "--help"], ["--workspace", missing, command, "-h"]):
                with self.subTest(args=args):
                    result = self.run_cli(*args)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, b"")
                    shown = result.stdout.decode()
                    self.assertTrue(shown.startswith(f"Usage: postrix-cli [--workspace DIR] {synopsis}\n"), shown)
                    self.assertIn(detail, shown)
                    outputs.append(shown)
            self.assertEqual(len(set(outputs)), 1, command)

        for args, message in [(["help", "frobnicate"], b"unknown command 'frobnicate'"),
                              (["frobnicate", "--help"], b"unknown command 'frobnicate'"),
                              (["help", "app", "site"], b"usage: postrix-cli help COMMAND")]:
            with self.subTest(args=args):
                result = self.run_cli(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertIn(message, result.stderr)

    def test_wrong_command_lines_exit_2(self):
        ws = str(self.workspace)
        cases = [
            (["--workspace", ws, "frobnicate"], b"unknown command 'frobnicate'"),
            (["--workspace", ws, "settings", "--colour"], b"unknown option '--colour'"),
            (["--workspace", ws, "settings", "extra"], b"extra"),
            (["settings", "--workspace"], b"--workspace needs a folder"),
            (["--workspace=", "settings"], b"--workspace needs a folder"),
            (["--workspace", ws, "--json"], b"no command"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.run_cli(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertIn(message, result.stderr)
                self.assertIn(b"--help", result.stderr)
        self.assertEqual(snapshot(self.workspace), {})

    def test_missing_workspace_exits_1_and_creates_nothing(self):
        missing = self.tmp / "missing" / "workspace"
        not_a_folder = self.tmp / "a-file"
        not_a_folder.write_bytes(b"")
        for path, message in [(missing, b"does not exist"), (not_a_folder, b"is not a folder")]:
            for extra in ([], ["--json"]):
                with self.subTest(path=str(path), extra=extra):
                    result = self.run_cli("--workspace", str(path), "settings", *extra)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, b"")
                    self.assertIn(message, result.stderr)
                    self.assertIn(str(path).encode(), result.stderr)
        self.assertFalse((self.tmp / "missing").exists())
        self.assertEqual(not_a_folder.read_bytes(), b"")


if __name__ == "__main__":
    main(__doc__, "cli", "store_secret")
