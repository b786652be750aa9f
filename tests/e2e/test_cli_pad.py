"""postrix-cli import-pad and export-pad, run as real processes on complete PAD files: a full 3.11 file,
a 2.01 file as many are found (Windows-1252 bytes under a UTF-8 declaration, raw "&", padded values, a
press-release block) and a small 4.0 file with CDATA.

Usage: test_cli_pad.py PATH-TO-postrix-cli [unittest options]
"""

from pathlib import Path

from cli_harness import CliTestCase, cli_json, main, snapshot

FIXTURES = Path(__file__).resolve().parent / "fixtures" / "pad"


class PadTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.make_workspace(self.workspace)

    @staticmethod
    def make_workspace(folder):
        for sub in ("data", "companies"):
            (folder / sub).mkdir(parents=True, exist_ok=True)

    def cli(self, *args, workspace=None):
        return self.run_cli("--workspace", str(workspace or self.workspace), *args)

    def record(self, kind, name, workspace=None):
        result = self.cli(kind, name, "--json", workspace=workspace)
        self.assertEqual(result.returncode, 0, result.stderr)
        return cli_json(result.stdout)

    def test_a_full_file_creates_both_records_and_says_what_it_did(self):
        result = self.cli("import-pad", str(FIXTURES / "acme-zipper-3.11.xml"))
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[:3], ["Application: Acme Zipper (new)", "Company: Acme Tools (new)",
                                     "PAD version: 3.11"])
        self.assertIn('Program_Info/Program_OS_Support "Win7 x32,Win7 x64,WinXP,Linux" -> platforms: '
                      '"Windows NT"', lines)
        self.assertTrue(any(line.startswith("Permissions/EULA ") and line.endswith("no place in the records")
                            for line in lines), lines)

        app = self.record("app", "Acme Zipper")
        self.assertEqual(app["company"], "Acme Tools")
        fields = app["fields"]
        self.assertEqual((fields["VERSION"], fields["PRICE"], fields["PADURL"]),
                         ("2.1.3", "19.95", "http://acme.example.com/pad.xml"))
        self.assertEqual(fields["SHORTDESC"], "Packs files into small archives")
        self.assertEqual(app["longDesc"], ["Acme Zipper packs files and folders into small archives.", "",
                                           "It is fast: 10 MB/s and more."])
        company = self.record("company", "Acme Tools")["fields"]
        self.assertEqual((company["CONTACT"], company["CADDR"], company["CCITY"], company["CCMAIL"]),
                         ("Ann Lee", "12 Main St., Suite 4", "Springfield", "sales@acme.example.com"))

    def test_a_file_as_found_is_mended_and_reported_in_json(self):
        result = self.cli("import-pad", str(FIXTURES / "cafe-brew-timer-2.01.xml"), "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = cli_json(result.stdout)
        self.assertEqual((report["app"], report["company"], report["version"], report["written"]),
                         ("Brew Timer", "Café & Co", "2.01", True))
        self.assertGreaterEqual(len(report["repairs"]), 2)  # the raw "&" and the Windows-1252 bytes
        platform = [f for f in report["fields"] if f["recordField"] == "platforms"]
        self.assertEqual(platform, [{"note": "mapped", "padField": "Program_Info/Program_OS_Support",
                                     "recordField": "platforms", "value": "Win95,Win98,WinME",
                                     "result": "Windows 95/98"}])
        self.assertEqual(report["unknownSections"], ["Press_Release"])
        self.assertIn("Program_Info/Program_Category_Class",
                      [f["padField"] for f in report["fields"] if f["note"] == "noPlace"])
        self.assertEqual(self.record("app", "Brew Timer")["fields"]["STATUS"], "Freeware")

    def test_existing_records_change_only_with_yes_and_dry_run_writes_nothing(self):
        pad = str(FIXTURES / "acme-zipper-3.11.xml")
        before = snapshot(self.workspace)
        dry = self.cli("import-pad", pad, "--dry-run")
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertEqual(snapshot(self.workspace), before)

        self.assertEqual(self.cli("import-pad", pad).returncode, 0)
        imported = snapshot(self.workspace)
        again = self.cli("import-pad", pad)
        self.assertEqual(again.returncode, 1)
        self.assertIn(b"--yes", again.stderr)
        self.assertEqual(snapshot(self.workspace), imported)

        yes = self.cli("import-pad", pad, "--app", "Zipper Classic", "--yes")
        self.assertEqual(yes.returncode, 0, yes.stderr)
        self.assertEqual(yes.stdout.decode().splitlines()[:2],
                         ["Application: Zipper Classic (new)", "Company: Acme Tools (updated)"])
        apps = self.cli("apps").stdout.decode().splitlines()
        self.assertEqual(apps, ["Acme Zipper", "Zipper Classic"])

    def test_what_is_not_pad_changes_nothing(self):
        not_pad = self.tmp / "page.html"
        not_pad.write_text("<html><body>Not found</body></html>")
        before = snapshot(self.workspace)
        for args in ([str(not_pad)], [str(self.tmp / "missing.xml")],
                     [str(FIXTURES / "acme-zipper-3.11.xml"), "--app", "../escape"]):
            result = self.cli("import-pad", *args)
            self.assertEqual(result.returncode, 1, args)
            self.assertTrue(result.stderr, args)
        self.assertEqual(snapshot(self.workspace), before)

    def test_export_then_import_elsewhere_gives_the_same_records(self):
        self.assertEqual(self.cli("import-pad", str(FIXTURES / "acme-zipper-3.11.xml")).returncode, 0)
        for version in ("3.11", "4.0"):
            out = self.tmp / f"acme-{version}.xml"
            exported = self.cli("export-pad", "--app", "acme zipper", "--version", version, "-o", str(out))
            self.assertEqual(exported.returncode, 0, exported.stderr)
            self.assertEqual(exported.stderr, b"")
            text = out.read_text(encoding="utf-8")
            self.assertIn(f"<MASTER_PAD_VERSION>{version}</MASTER_PAD_VERSION>", text)

            other = self.tmp / f"other-{version}"
            self.make_workspace(other)
            result = self.cli("import-pad", str(out), workspace=other)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(self.record("app", "Acme Zipper", other), self.record("app", "Acme Zipper"))
            self.assertEqual(self.record("company", "Acme Tools", other),
                             self.record("company", "Acme Tools"))

        # Without -o the file goes to stdout.
        stdout = self.cli("export-pad", "--app", "Acme Zipper")
        self.assertEqual(stdout.returncode, 0, stdout.stderr)
        self.assertTrue(stdout.stdout.startswith(b"<?xml"))

    def test_an_export_that_breaks_the_rules_is_refused_unless_forced(self):
        self.assertEqual(self.cli("import-pad", str(FIXTURES / "tiny-tool-4.0.xml")).returncode, 0)
        out = self.tmp / "tiny.xml"
        refused = self.cli("export-pad", "--app", "Tiny <Tool>", "-o", str(out))
        self.assertEqual(refused.returncode, 2)
        errors = refused.stderr.decode()
        self.assertIn('Program_Info/Program_Version: required: 1-15 letters, digits and . _ - (value: "")', errors)
        self.assertIn('Program_Info/Program_Name: text of 1-40 characters, no "<" or tab (value: "Tiny <Tool>")',
                      errors)
        self.assertIn("nothing written (--force writes it anyway)", errors)
        self.assertFalse(out.exists())

        forced = self.cli("export-pad", "--app", "Tiny <Tool>", "-o", str(out), "--force")
        self.assertEqual(forced.returncode, 0, forced.stderr)
        self.assertIn("<Program_Name>Tiny &lt;Tool&gt;</Program_Name>", out.read_text(encoding="utf-8"))

        usage = self.cli("export-pad", "--app", "Tiny <Tool>", "--version", "3.2")
        self.assertEqual(usage.returncode, 2)
        self.assertIn(b"3.11 or 4.0", usage.stderr)


if __name__ == "__main__":
    main(__doc__, "cli")
