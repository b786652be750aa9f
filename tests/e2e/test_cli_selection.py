"""postrix-cli selection, run as a real process against a workspace with a site library and an application
whose site choices were stored by an earlier session.

Usage: test_cli_selection.py PATH-TO-postrix-cli [unittest options]
"""


from cli_harness import CliTestCase, cli_json, main, snapshot

SEP = b"\xb1"


def record(sections):
    """A record or settings file as the program writes it: Windows-1252, CR LF."""
    text = ""
    for section, values in sections:
        text += f"[{section}]\r\n" + "".join(f"{key}={value}\r\n" for key, value in values.items())
    return text.encode("cp1252")


def site(site_type, system, **settings):
    """A flag given as True is stored as 1, a text as it is."""
    values = {"SITE_TYPE": str(site_type), "SITE_SYSTEM": str(system)}
    values.update({key: "1" if value is True else value for key, value in settings.items() if value})
    return record([("SETTINGS", values)])


def stored(*lines):
    return b"".join(SEP.join(field.encode("cp1252") for field in line) + b"\r\n" for line in lines)


# Columns of a row: Site, Type, Submit, Category1, Category2, H, F, Z, E, Last Post, P, compatible.
ROWS = [
    ["Archive Depot", "All 16-32", "Update", "Games", "N/A", "Y", "N", "N", "N", "03/14/2001", "Y", "Y"],
    # Stored with Post "Y", but a 16-bit site takes no Windows 2000 program.
    ["bit Planet", "All 16", "New", "N/A", "N/A", "N", "Y", "N", "N", "Unknown", "N", "N"],
    # Uses its second list since the choice was stored with "N/A".
    ["Café Files", "All 32", "Resubmit", "Jeux d'été", "NOT SET!", "N", "Y", "Y", "Y", "Unknown", "Y", "Y"],
    # New to the library: initial values.
    ["Free Only", "Free 16-32", "New", "NOT SET!", "N/A", "Y", "N", "N", "Y", "Unknown", "N", "N"],
    ["Zed Mail", "All 32", "New", "N/A", "N/A", "N", "N", "N", "Y", "Unknown", "N", "Y"],
]
COUNTS = {"total": 2, "new": 0, "update": 2, "http": 1, "ftp": 1, "ftpZipped": 1, "email": 1}
PLAIN_COUNT_KEYS = ["TOTAL", "NEW", "UPDATE", "HTTP", "FTP", "FTP_ZIPPED", "EMAIL"]


class SelectionTest(CliTestCase):
    def setUp(self):
        super().setUp()
        ws = self.workspace
        for folder in ("data", "sites", "cat", "companies"):
            (ws / folder).mkdir()
        (ws / "data" / "Applications.dat").write_bytes(b"First App\r\nMy Tool\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([
            ("APPINFO", {"NAME": "My Tool", "PLATFORM": "Windows 2000", "STATUS": "Shareware"})]))
        sites = ws / "sites"
        # Out of order, as an older version may have left it; "Listed Only" has no settings file.
        (sites / "Sites.dat").write_bytes("Zed Mail\r\nCafé Files\r\nArchive Depot\r\nListed Only\r\n"
                                          .encode("cp1252"))
        (sites / "User_Sites.dat").write_bytes(b"Free Only\r\nbit Planet\r\n")
        # The totals count a channel where a run sends it: an update URL for this update row, and the New
        # recipient, which an update with no recipient of its own goes to.
        (sites / "Archive Depot.ini").write_bytes(site(2, 3, USE_CAT1=True, USE_HTTP_POST=True,
                                                       HTTP_UPDATE_SCRIPT_URL="http://depot.example/upd"))
        (sites / "bit Planet.ini").write_bytes(site(2, 2, USE_FTP_UPLOAD=True))
        (sites / "Café Files.ini").write_bytes(site(2, 1, USE_CAT1=True, USE_CAT2=True, USE_FTP_UPLOAD=True,
                                                    USE_ZIP_FILE=True, USE_EMAIL=True,
                                                    EMAIL_TONAME="files@cafe.example"))
        (sites / "Free Only.ini").write_bytes(site(1, 3, USE_CAT1=True, USE_HTTP_POST=True, USE_EMAIL=True))
        (sites / "Zed Mail.ini").write_bytes(site(2, 1, USE_EMAIL=True))
        (ws / "data" / "My Tool_SITES.dat").write_bytes(stored(
            ["Archive Depot", "Update", "Games", "Misc", "03/14/2001", "Y"],
            ["bit Planet", "New", "N/A", "N/A", "Unknown", "Y"],
            ["Café Files", "Resubmit", "Jeux d'été", "N/A", "Unknown", "Y"],
            ["Gone Site", "Update", "Games", "N/A", "01/01/2000", "Y"],
            ["Zed Mail", "New", "N/A", "N/A", "Unknown", "N"],
        ))

    def cli(self, *args):
        result = self.run_cli("--workspace", str(self.workspace), "selection", *args)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result.stdout.decode("utf-8")

    def test_plain_and_json_show_the_rows_and_leave_the_workspace_alone(self):
        before = snapshot(self.workspace)
        plain = self.cli("--app", "My Tool")
        expected = ("[SELECTION]\nAPP=My Tool\nPLATFORM=Windows 2000\nSTATUS=Shareware\n"
                    f"[ROWS] {len(ROWS)}\nSite\tType\tSubmit\tCategory1\tCategory2\tH\tF\tZ\tE\tLast Post\tP\t"
                    "Compatible\n" + "".join("\t".join(row) + "\n" for row in ROWS) + "[COUNTS]\n"
                    + "".join(f"{key}={value}\n" for key, value in zip(PLAIN_COUNT_KEYS, COUNTS.values())))
        self.assertEqual(plain, expected)

        # The application named without regard to case, as the pick list finds it.
        data = cli_json(self.cli("--app", "my tool", "--json"))
        keys = ["site", "type", "submit", "category1", "category2", "http", "ftp", "zip", "email", "lastPost",
                "post"]
        flags = {"http", "ftp", "zip", "email", "post"}  # the page's Y/N columns are JSON booleans
        # The last post as the day it is, where it is one, beside the text the Sites page shows
        # (not this one: the C regional settings write a two-digit year).
        days = {"03/14/2001": None, "Unknown": None}
        self.assertEqual(data, {
            "app": "My Tool", "platform": "Windows 2000", "status": "Shareware",
            "rows": [{**{key: cell == "Y" if key in flags else cell for key, cell in zip(keys, row)},
                      "lastPost": days[row[9]], "lastPostShown": row[9],
                      "compatible": row[-1] == "Y"} for row in ROWS],
            "counts": COUNTS,
        })
        self.assertEqual(snapshot(self.workspace), before)

    def test_stored_texts_the_editors_never_write_are_shown_as_read(self):
        (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored(
            ["Zed Mail", "update", "N/A", "N/A", "sometime", "X"],
        ))
        plain = self.cli("--app", "My Tool")
        self.assertIn("\nZed Mail\tAll 32\tupdate\tN/A\tN/A\tN\tN\tN\tY\tsometime\tX\tY\n", plain)
        data = cli_json(self.cli("--app", "My Tool", "--json"))
        zed = [row for row in data["rows"] if row["site"] == "Zed Mail"]
        self.assertEqual([(r["submit"], r["lastPost"], r["lastPostShown"], r["post"]) for r in zed],
                         [("update", None, "sometime", False)])
        # Not marked to post, so not counted: the other rows start as the library gives them.
        self.assertEqual(data["counts"]["total"], sum(r["post"] and r["compatible"] for r in data["rows"]))

    def test_last_post_is_a_day_only_where_stored_as_the_program_writes_one(self):
        # The tests run with the C regional settings, whose short date is MM/DD/YY.
        cases = [
            ("12/31/26", "2026-12-31"),
            ("02/29/24", "2024-02-29"),
            ("01/01/99", "1999-01-01"),
            ("02/29/25", None),  # no such day
            ("13/01/26", None),
            ("31/12/26", None),  # another country's order
            ("12/31/2026", None),  # not as the program writes it
            ("12/31/26 ", None),
            ("1/2/26", None),
            ("2026-12-31", None),
            ("Unknown", None),
        ]
        for text, day in cases:
            with self.subTest(text=text):
                (self.workspace / "data" / "My Tool_SITES.dat").write_bytes(stored(
                    ["Zed Mail", "New", "N/A", "N/A", text, "Y"]))
                data = cli_json(self.cli("--app", "My Tool", "--json"))
                zed = [row for row in data["rows"] if row["site"] == "Zed Mail"]
                self.assertEqual([(r["lastPost"], r["lastPostShown"]) for r in zed], [(day, text)])

    def test_application_without_stored_choices_is_not_given_a_file(self):
        before = snapshot(self.workspace)
        data = cli_json(self.cli("--app", "First App", "--json"))
        # No record: an empty platform is not Windows 3.1, so 16-bit sites do not fit; nor, without a
        # status, do "Free" sites.
        self.assertEqual([(r["site"], r["submit"], r["post"], r["compatible"]) for r in data["rows"]], [
            ("Archive Depot", "New", True, True), ("bit Planet", "New", False, False),
            ("Café Files", "New", True, True), ("Free Only", "New", False, False), ("Zed Mail", "New", True, True),
        ])
        self.assertEqual(data["counts"]["total"], 3)
        self.assertEqual(snapshot(self.workspace), before)

    def test_unknown_application_or_missing_option_is_refused(self):
        result = self.run_cli("--workspace", str(self.workspace), "selection", "--app", "Nobody")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"Nobody", result.stderr)
        self.assertEqual(result.stdout, b"")
        result = self.run_cli("--workspace", str(self.workspace), "selection")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"--app", result.stderr)


if __name__ == "__main__":
    main(__doc__, "cli")
