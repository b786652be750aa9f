"""postrix-cli listings of names and values that hold control characters, as a site library or record from
outside may: the plain form shows each one escaped, so nothing reaches the terminal raw; JSON carries the
text as it is (its own escapes).

Usage: test_cli_plain_escapes.py PATH-TO-postrix-cli [unittest options]
"""


from cli_harness import CliTestCase, cli_json, main

# Text as it is held, and as a line of the plain form must show it. "›", which an old file's byte 0x9B
# reads as, is no control character and stays; so does a tab, but in a cell of a tab-separated row, where
# it would add a column.
CASES = [
    ("Esc\x1b]0;owned\x07Site", "Esc\\x1b]0;owned\\x07Site"),  # a terminal title change
    ("Tab\tColumn", "Tab\tColumn"),
    ("Back\x08space", "Back\\x08space"),
    ("Last\x1f \u009fones", "Last\\x1f \\u009fones"),     # the last of each range
    ("Del\x7fete", "Del\\x7fete"),
    ("Csi\u009b31m", "Csi\\u009b31m"),                          # the one-character control sequence
    ("caf\u00e9 \u203a \u00a0ok", "caf\u00e9 \u203a \u00a0ok"),  # printable: left alone
    ("back\\x1b", "back\\x1b"),                                 # a backslash is printable too
]


SHOWN = dict(CASES)


def utf8_lines(lines):
    return "".join(f"{line}\r\n" for line in lines).encode("utf-8")


class PlainEscapes(CliTestCase):
    def setUp(self):
        super().setUp()
        self.sites = self.workspace / "sites"
        self.sites.mkdir()
        (self.workspace / "cat").mkdir()
        self.data = self.workspace / "data"
        self.data.mkdir()
        self.companies = self.workspace / "companies"
        self.companies.mkdir()

    def read(self, *args):
        """The plain lines and the parsed JSON of a command that must succeed."""
        results = [self.run_cli("--workspace", str(self.workspace), *args, *extra) for extra in ([], ["--json"])]
        for result in results:
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        plain = results[0].stdout.decode("utf-8")
        return plain.split("\n")[:-1], cli_json(results[1].stdout.decode("utf-8"))

    def assertNoRawControls(self, lines):
        for line in lines:
            self.assertFalse([c for c in line if (ord(c) < 0x20 and c != "\t") or 0x7F <= ord(c) <= 0x9F], line)

    def test_site_listing_escapes_every_name(self):
        (self.sites / "Sites.dat").write_bytes(utf8_lines([held for held, _ in CASES]))
        lines, parsed = self.read("sites")
        self.assertEqual(lines[0], "Site\tType\tH\tF\tZ\tE")
        self.assertEqual(sorted(entry["name"] for entry in parsed), sorted(SHOWN))
        # Each row keeps its six columns: the name's own tab does not add one.
        self.assertEqual([line.split("\t") for line in lines[1:]],
                         [[SHOWN[entry["name"]].replace("\t", "\\x09"), "All 16-32", "N", "N", "N", "N"]
                          for entry in parsed])
        self.assertNoRawControls(lines)

    def test_one_site_escapes_its_name_settings_categories_and_scripts(self):
        (self.sites / "Sites.dat").write_bytes(utf8_lines(["Plain"]))
        (self.sites / "Plain.ini").write_bytes(
            "[SETTINGS]\r\nSITES_WEB_URL=http://x.example/\x1b[2J\r\nLOGIN_NAME=a\x7fb\r\n".encode("utf-8"))
        (self.sites / "Plain HTTP_NEW.scp").write_bytes(utf8_lines(SHOWN))
        (self.workspace / "cat" / "Plain Cat1.cat").write_bytes(utf8_lines(["1=Games\x1b[5m"]))
        lines, parsed = self.read("site", "Plain")
        self.assertNoRawControls(lines)
        self.assertIn("SITES_WEB_URL=http://x.example/\\x1b[2J", lines)
        self.assertIn("LOGIN_NAME=a\\x7fb", lines)
        self.assertIn("1=Games\\x1b[5m", lines)
        block = lines.index(f"[HTTP_NEW] {len(CASES)}")
        self.assertEqual(lines[block + 1:block + 1 + len(CASES)], list(SHOWN.values()))
        self.assertEqual(parsed["fields"]["SITES_WEB_URL"], "http://x.example/\x1b[2J")
        self.assertEqual(parsed["scripts"]["HTTP_NEW"], list(SHOWN))

    def test_catalogue_listings_and_records_escape_every_value(self):
        (self.data / "Applications.dat").write_bytes(utf8_lines([*SHOWN, "Tool"]))
        (self.companies / "companies.dat").write_bytes(utf8_lines([*SHOWN, "Acme"]))
        for command, last in (("apps", "Tool"), ("companies", "Acme")):
            lines, parsed = self.read(command)
            self.assertEqual(sorted(parsed), sorted([*SHOWN, last]), command)
            self.assertEqual(lines, [SHOWN.get(name, name) for name in parsed], command)
            self.assertNoRawControls(lines)

        (self.data / "Tool.dat").write_bytes(
            "[COMPANY]\r\nCONAME=Acme\x1b[8m\r\n[APPINFO]\r\nVERSION=1.0\x07\r\n".encode("utf-8"))
        (self.data / "Tool.lds").write_bytes(utf8_lines(["Line\x1b[1A up"]))
        lines, parsed = self.read("app", "Tool")
        self.assertNoRawControls(lines)
        self.assertIn("CONAME=Acme\\x1b[8m", lines)
        self.assertIn("VERSION=1.0\\x07", lines)
        self.assertIn("Line\\x1b[1A up", lines)
        self.assertEqual(parsed["fields"]["VERSION"], "1.0\x07")

        (self.companies / "Acme.dat").write_bytes("[COMPANY]\r\nCONTACT=Jo\u009b2J\r\n".encode("utf-8"))
        lines, parsed = self.read("company", "Acme")
        self.assertNoRawControls(lines)
        self.assertIn("CONTACT=Jo\\u009b2J", lines)
        self.assertEqual(parsed["fields"]["CONTACT"], "Jo\u009b2J")

    def test_an_applications_site_rows_escape_every_cell(self):
        (self.sites / "Sites.dat").write_bytes(utf8_lines([held for held, _ in CASES]))
        for held, _ in CASES:
            (self.sites / f"{held}.ini").write_bytes(b"[SETTINGS]\r\nSITE_TYPE=2\r\nSITE_SYSTEM=3\r\n")
        (self.data / "Applications.dat").write_bytes(utf8_lines(["Tool"]))
        (self.data / "Tool.dat").write_bytes(
            "[APPINFO]\r\nPLATFORM=Win\x1b[2J\r\nSTATUS=Shareware\r\n".encode("utf-8"))

        lines, parsed = self.read("selection", "--app", "Tool")

        self.assertNoRawControls(lines)
        self.assertIn("PLATFORM=Win\\x1b[2J", lines)
        # A row for each site whose name can be a file name: the one with a C1 control among them.
        rows = [line for line in lines if "\t" in line][1:]  # the rows after the line naming the columns
        self.assertIn("Csi\u009b31m", [row["site"] for row in parsed["rows"]])
        self.assertEqual([row.split("\t")[0] for row in rows], [SHOWN[row["site"]] for row in parsed["rows"]])
        self.assertTrue(all(len(row.split("\t")) == 12 for row in rows), rows)


if __name__ == "__main__":
    main(__doc__, "cli")
