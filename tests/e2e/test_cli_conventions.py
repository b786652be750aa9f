"""postrix-cli as a well-behaved Unix tool: shell completion made from its own command table (loaded into a
real bash and fish, parsed by zsh), one "postrix-cli: " prefix on every error line, "-" as standard input and
output for the PAD commands, and a run that SIGINT or SIGTERM cancels with its journal and report written.

Usage: test_cli_conventions.py PATH-TO-postrix-cli [unittest options]
"""

import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

from cli_harness import CliTestCase, PROGRAMS, QuietHandler, ServedHttp, cli_json, main, snapshot
from test_cli_scripts import cp1252_lines, record, site_settings, stored_rows

FIXTURES = Path(__file__).resolve().parent / "fixtures"


class ConventionsTest(CliTestCase):
    def setUp(self):
        super().setUp()
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat"):
            (ws / folder).mkdir()
        (ws / "data" / "Applications.dat").write_bytes(b"Zip Tool\r\nZap Tool\r\nOther One\r\n")
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\n")
        (ws / "sites" / "Sites.dat").write_bytes(b"Fast Files\r\nFree Stuff Hub\r\n")
        for site in ("Fast Files", "Free Stuff Hub"):
            (ws / "sites" / f"{site}.ini").write_bytes(site_settings(USE_HTTP_POST="1"))

    def cli(self, *args, **kwargs):
        return self.run_cli("--workspace", str(self.workspace), *args, **kwargs)

    def script(self, shell):
        result = self.run_cli("--completion", shell)
        self.assertEqual(result.returncode, 0, result.stderr)
        path = self.tmp / f"completion.{shell}"
        path.write_bytes(result.stdout)
        return path

    # ---- completion ----

    def bash_complete(self, line):
        """What bash offers for the last word of `line`, with the program's completion function loaded."""
        script = self.script("bash")
        words = line.split(" ")
        program = PROGRAMS["cli"]
        quoted = " ".join("'" + w.replace("'", "'\\''") + "'" for w in [program, *words[1:]])
        driver = (f"source '{script}'\n"
                  f"COMP_WORDS=({quoted})\n"
                  f"COMP_CWORD={len(words) - 1}\n"
                  "_postrix_cli\n"
                  "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", driver], env=self.env,
                                capture_output=True, timeout=30, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(filter(None, result.stdout.split("\n")))

    def test_bash_completes_commands_options_choices_and_the_workspaces_names(self):
        ws = str(self.workspace)
        cases = [
            ("postrix-cli su", ["submit"]),
            ("postrix-cli he", ["help"]),
            ("postrix-cli help exp", ["expand", "export-catalogue", "export-pad"]),
            ("postrix-cli --js", ["--json"]),
            ("postrix-cli submit --p", ["--parallel", "--post-again"]),
            ("postrix-cli submit --only ", ["failed", "uncertain"]),
            ("postrix-cli export-pad --version ", ["3.11", "4.0"]),
            (f"postrix-cli --workspace {ws} submit --app Z", ["Zap\\ Tool", "Zip\\ Tool"]),
            (f"postrix-cli --workspace {ws} app ", ["Other\\ One", "Zap\\ Tool", "Zip\\ Tool"]),
            (f"postrix-cli --workspace {ws} company ", ["Acme\\ Soft"]),
            (f"postrix-cli --workspace {ws} set-app Z", ["Zap\\ Tool", "Zip\\ Tool"]),
            ("postrix-cli set-app Zip --l", ["--long-desc-file"]),
            (f"postrix-cli --workspace {ws} preview --app Zip --site Fr", ["Free\\ Stuff\\ Hub"]),
            (f"postrix-cli --workspace={ws} site F", ["Fast\\ Files", "Free\\ Stuff\\ Hub"]),
            (f"postrix-cli --workspace {ws} set-row --app Zip --site Zip --site Fa", ["Fast\\ Files"]),
            ("postrix-cli set-row --post ", ["no", "yes"]),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.bash_complete(line), expected)

    def test_bash_completes_file_arguments_from_the_folder(self):
        (self.tmp / "tool.pad.xml").write_text("<XML_DIZ_INFO/>")
        self.assertEqual(self.bash_complete(f"postrix-cli import-pad {self.tmp}/tool.p"),
                         [f"{self.tmp}/tool.pad.xml"])

    def test_fish_completes_the_same_from_its_own_script(self):
        if shutil.which("fish") is None:
            self.skipTest("fish is not installed")
        script = self.script("fish")
        ws = str(self.workspace)

        def complete(line):
            result = subprocess.run(["fish", "--no-config", "-c", f"source '{script}'; complete -C '{line}'"],
                                    env=self.env, capture_output=True, timeout=30, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            return sorted(entry.split("\t")[0] for entry in result.stdout.splitlines())

        # fish runs the program by the name the line gives: put it on PATH under that name.
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        (bin_dir / "postrix-cli").symlink_to(PROGRAMS["cli"])
        self.env["PATH"] = f"{bin_dir}:{self.env.get('PATH', '/usr/bin:/bin')}"
        self.assertIn("submit", complete("postrix-cli su"))
        self.assertEqual(complete(f"postrix-cli --workspace {ws} submit --app "),
                         ["Other One", "Zap Tool", "Zip Tool"])
        self.assertEqual(complete("postrix-cli submit --only "), ["failed", "uncertain"])
        self.assertIn("--post-again", complete("postrix-cli submit --"))

    def test_zsh_script_parses_and_defines_its_function(self):
        if shutil.which("zsh") is None:
            self.skipTest("zsh is not installed")
        script = self.script("zsh")
        result = subprocess.run(["zsh", "-n", str(script)], capture_output=True, timeout=30, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Loaded the way compinit does, the script defines the completion function and registers it.
        driver = (f"autoload -Uz compinit && compinit -u -d '{self.tmp}/zcompdump'; source '{script}'; "
                  "whence -w _postrix_cli; print ${_comps[postrix-cli]}")
        result = subprocess.run(["zsh", "-f", "-c", driver], env=self.env, capture_output=True, timeout=30,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), ["_postrix_cli:", "function", "_postrix_cli"])

    def test_an_unknown_shell_is_refused(self):
        result = self.run_cli("--completion", "tcsh")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"bash, zsh or fish", result.stderr)

    # ---- errors ----

    def test_every_error_line_carries_the_program_prefix_once(self):
        pad = self.tmp / "bad.xml"
        pad.write_bytes(b"not a pad file")
        for args in (["app", "No Such"], ["import-pad", str(pad)], ["import-pad", str(self.tmp / "missing.xml")],
                     ["bogus"], ["--workspace"]):
            with self.subTest(args=args):
                result = self.cli(*args) if args[0] != "--workspace" else self.run_cli(*args)
                self.assertNotEqual(result.returncode, 0)
                lines = result.stderr.decode().splitlines()
                self.assertTrue(lines)
                first = lines[0]
                self.assertTrue(first.startswith("postrix-cli: "), first)
                self.assertFalse(first.startswith("postrix-cli: postrix-cli:"), first)

    # ---- standard input and output ----

    def test_a_pad_file_comes_from_stdin_and_goes_to_stdout_with_a_dash(self):
        pad = (FIXTURES / "pad").glob("*.xml")
        source = sorted(pad)[0].read_bytes()
        before = snapshot(self.workspace)
        dry = subprocess.run([PROGRAMS["cli"], "--workspace", str(self.workspace), "import-pad", "-",
                              "--dry-run"], input=source, env=self.env, capture_output=True, timeout=60)
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertEqual(snapshot(self.workspace), before)
        done = subprocess.run([PROGRAMS["cli"], "--workspace", str(self.workspace), "--json", "import-pad", "-"],
                              input=source, env=self.env, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        name = cli_json(done.stdout)["app"]
        to_stdout = self.cli("export-pad", "--app", name, "-o", "-", "--force")
        plain = self.cli("export-pad", "--app", name, "--force")
        self.assertEqual(to_stdout.returncode, 0, to_stdout.stderr)
        self.assertTrue(to_stdout.stdout.startswith(b"<?xml"))
        self.assertEqual(to_stdout.stdout, plain.stdout)
        self.assertFalse((self.workspace / "-").exists())

    # ---- bad input ----

    def test_a_command_that_fails_before_its_work_leaves_every_file_as_it_was(self):
        ws = self.workspace
        for app in ("Zip Tool", "Other One"):
            (ws / "data" / f"{app}.dat").write_bytes(record([
                ("COMPANY", {"CONAME": "Acme Soft"}), ("APPINFO", {"NAME": app, "VERSION": "1.0"})]))
            # One library site has no row yet: loading the application would add it and write the file.
            (ws / "data" / f"{app}_SITES.dat").write_bytes(stored_rows([("Fast Files", "New", "N/A", "N/A", "Y")]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {"LastAppLoaded": "Other One"})]))
        bad_pad = self.tmp / "bad.xml"
        bad_pad.write_bytes(b"not a pad file")
        pad = sorted((FIXTURES / "pad").glob("*.xml"))[0]
        imported = self.cli("import-pad", str(pad))
        self.assertEqual(imported.returncode, 0, imported.stderr)
        out = self.tmp / "out"
        out.mkdir()
        cases = [
            (["submit", "--app", "No Such", "--yes"], 1),
            (["submit", "--app", "Zip Tool", "--only", "bogus"], 2),
            (["submit", "--app", "Zip Tool", "--parallel", "0"], 2),
            (["import-pad", str(self.tmp / "missing.xml")], 1),
            (["import-pad", str(bad_pad)], 1),
            (["import-pad", str(pad)], 1),  # exists already, and no --yes
            (["export-pad", "--app", "No Such", "-o", str(out / "a.xml")], 1),
            (["export-pad", "--app", "Zip Tool", "-o", str(out / "b.xml")], 2),  # breaks the PAD rules
            (["update-data", "--url", "http://127.0.0.1:1/x.zip", "--file", str(pad)], 2),
            (["update-data", "--file", str(self.tmp / "missing.zip")], 1),
            (["set-app", "No Such", "VERSION=2"], 1),
            (["set-app", "Zip Tool", "SIZE32=1 MB"], 2),
            (["set-app", "Zip Tool", "--create"], 1),  # exists already
            (["set-setting", "HTTPTimeOut=600"], 2),
            (["set-secret", "mail"], 2),
            (["set-row", "--app", "No Such", "--site", "Fast Files", "--post", "no"], 1),
            (["set-row", "--app", "Zip Tool", "--site", "Nowhere", "--post", "no"], 1),
            (["set-row", "--app", "Zip Tool", "--site", "Fast Files", "--post", "maybe"], 2),
            (["set-row", "--app", "Zip Tool", "--site", "Fast Files", "--post", "no", "--post", "yes"], 2),
            # The site uses no category list; the row a change refused is not the only one left alone.
            (["set-row", "--app", "Zip Tool", "--all-compatible", "--post", "no", "--cat1", "Games"], 2),
        ]
        for args, code in cases:
            with self.subTest(args=args):
                before = snapshot(self.tmp)
                result = self.cli(*args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(snapshot(self.tmp), before)

    # ---- signals ----

    def test_sigint_and_sigterm_cancel_a_run_and_leave_its_books(self):
        for signum in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signum.name):
                self.cancelled_run(signum)

    def cancelled_run(self, signum):
        arrived = threading.Event()
        release = threading.Event()

        class Slow(QuietHandler):
            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                arrived.set()
                release.wait(20)
                self.send_response(200)
                self.end_headers()
                self.wfile.write(b"ok")

        server = ServedHttp(Slow)
        self.addCleanup(server.stop)
        self.addCleanup(release.set)
        ws = self.tmp / f"ws-{signum.name}"
        shutil.rmtree(ws, ignore_errors=True)
        for folder in ("data", "companies", "sites", "cat"):
            (ws / folder).mkdir(parents=True)
        (ws / "data" / "Applications.dat").write_bytes(b"Zip Tool\r\n")
        program = ws / "zip10.exe"
        program.write_bytes(b"MZ" + bytes(200))
        (ws / "data" / "Zip Tool.dat").write_bytes(record([
            ("COMPANY", {"CONAME": "Acme Soft"}),
            ("APPINFO", {"FILENAME": "zip10.exe", "NAME": "Zip Tool", "8CHAR": "ZIPTOOL", "VERSION": "1.0",
                         "PLATFORM": "Windows 95/98", "DSTATUS": "Full", "STATUS": "Shareware",
                         "PATH": str(program), "SHORTDESC": "Packs"})]))
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {
            "CONAME": "Acme Soft", "CONTACT": "Ann", "CEMAIL": "ann@acme.example"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {
            "SMTP": "127.0.0.1:1", "EMAIL": "me@acme.example", "NAME": "Ann", "HTTPTimeOut": "30"})]))
        (ws / "sites" / "Sites.dat").write_bytes(b"Slow One\r\nSlow Two\r\n")
        for site in ("Slow One", "Slow Two"):
            (ws / "sites" / f"{site}.ini").write_bytes(site_settings(
                USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL=server.url + "/new"))
            (ws / "sites" / f"{site} HTTP_NEW.scp").write_bytes(cp1252_lines(["name=%APPNAME%"]))
        (ws / "data" / "Zip Tool_SITES.dat").write_bytes(stored_rows([
            ("Slow One", "New", "N/A", "N/A", "Y"), ("Slow Two", "New", "N/A", "N/A", "Y")]))

        process = subprocess.Popen([PROGRAMS["cli"], "--workspace", str(ws), "submit", "--app", "Zip Tool", "--yes"],
                                   env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            if not arrived.wait(30):
                process.kill()
                out, err = process.communicate()
                self.fail(f"the first post never arrived: {out!r} {err!r}")
            process.send_signal(signum)
            # The transfer under way ends when the program gives it up, not when the server answers.
            deadline = time.monotonic() + 15
            while process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertIsNotNone(process.poll(), "the run did not end after the signal")
            out, err = process.communicate(timeout=10)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        self.assertEqual(process.returncode, 128 + signum, err)
        self.assertIn(b"Report: ", out)
        report = Path(out.decode().split("Report: ")[1].splitlines()[0])
        self.assertTrue(report.is_file())
        journal = (ws / "data" / "Zip Tool_JOURNAL.dat").read_bytes().decode("cp1252", "replace")
        self.assertIn("Slow One", journal)
        self.assertNotIn("Slow Two", journal)


if __name__ == "__main__":
    main(__doc__, "cli")
