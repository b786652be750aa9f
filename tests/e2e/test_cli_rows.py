"""postrix-cli set-row, run as a real process against a workspace with a site library, category lists and two
applications whose site choices were stored by an earlier session.

Usage: test_cli_rows.py PATH-TO-postrix-cli [unittest options]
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


def read_rows(path):
    """The stored file's rows: site, Submit, the two categories, last post and Post."""
    return [[field.decode("cp1252") for field in line.split(SEP)] for line in path.read_bytes().split(b"\r\n")
            if line]


ROWS = [
    ["Fast Files", "New", "NOT SET!", "N/A", "Unknown", "N"],
    ["Mail Box", "Update", "N/A", "N/A", "12/31/26", "Y"],
    # A 16-bit site: it takes no Windows 2000 program.
    ["Old Sixteen", "New", "N/A", "N/A", "Unknown", "N"],
]


class SetRowTest(CliTestCase):
    def setUp(self):
        super().setUp()
        ws = self.workspace
        for folder in ("data", "sites", "cat", "companies"):
            (ws / folder).mkdir()
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\nOther App\r\n")
        for app in ("My Tool", "Other App"):
            (ws / "data" / f"{app}.dat").write_bytes(record([
                ("APPINFO", {"NAME": app, "PLATFORM": "Windows 2000", "STATUS": "Shareware"})]))
            (ws / "data" / f"{app}_SITES.dat").write_bytes(stored(*ROWS))
        (ws / "sites" / "Sites.dat").write_bytes(b"Fast Files\r\nMail Box\r\nOld Sixteen\r\n")
        (ws / "sites" / "Fast Files.ini").write_bytes(site(2, 1, USE_CAT1=True, USE_HTTP_POST=True))
        (ws / "sites" / "Mail Box.ini").write_bytes(site(2, 1, USE_EMAIL=True, EMAIL_TONAME="up@mail.example"))
        (ws / "sites" / "Old Sixteen.ini").write_bytes(site(2, 2, USE_FTP_UPLOAD=True))
        (ws / "cat" / "Fast Files Cat1.cat").write_bytes(b'10">Games\r\n11">Utilities\r\n')
        self.rows_file = ws / "data" / "My Tool_SITES.dat"

    def set_row(self, *args):
        return self.run_cli("--workspace", str(self.workspace), "set-row", "--app", "My Tool", *args)

    def test_changes_are_written_as_the_sites_page_writes_them_and_told_one_line_a_row(self):
        fast, mail, old = ROWS
        cases = [
            (["--site", "fast files", "--post", "yes", "--update", "--cat1", "Utilities"],
             ["Fast Files: post N -> Y, submit New -> Update, category1 NOT SET! -> Utilities"],
             [["Fast Files", "Update", "Utilities", "N/A", "Unknown", "Y"], mail, old]),
            # Repeated --site; a row already as asked is not told.
            (["--site", "Fast Files", "--site", "Mail Box", "--site", "Fast Files", "--post", "no", "--new"],
             ["Mail Box: post Y -> N, submit Update -> New"],
             [fast, ["Mail Box", "New", "N/A", "N/A", "12/31/26", "N"], old]),
            # Every row the application may go to; the 16-bit site is left as it is.
            (["--all-compatible", "--post", "yes"],
             ["Fast Files: post N -> Y"],
             [[*fast[:5], "Y"], mail, old]),
            (["--all-compatible", "--post", "no"],
             ["Mail Box: post Y -> N"],
             [fast, [*mail[:5], "N"], old]),
            # Unmarking a row the application may not go to is no refusal.
            (["--site", "Old Sixteen", "--post", "no", "--update"],
             ["Old Sixteen: submit New -> Update"],
             [fast, mail, ["Old Sixteen", "Update", *old[2:]]]),
        ]
        other = self.workspace / "data" / "Other App_SITES.dat"
        for args, told, rows in cases:
            with self.subTest(args=args):
                self.rows_file.write_bytes(stored(*ROWS))
                others = other.read_bytes()
                result = self.set_row(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode().splitlines(), told)
                self.assertEqual(read_rows(self.rows_file), rows)
                self.assertEqual(other.read_bytes(), others)
                # What the Sites page would show next time is what was written.
                shown = self.run_cli("--workspace", str(self.workspace), "--json", "selection", "--app", "My Tool")
                self.assertEqual([[r["site"], r["submit"], r["category1"], r["category2"], r["lastPostShown"],
                                   "Y" if r["post"] else "N"] for r in cli_json(shown.stdout)["rows"]], rows)

    def test_json_lists_each_changed_cell(self):
        result = self.run_cli("--workspace", str(self.workspace), "--json", "set-row", "--app", "my tool",
                              "--site", "Fast Files", "--post", "yes", "--cat1", "Games")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(cli_json(result.stdout), {"app": "My Tool", "changed": [
            {"site": "Fast Files", "field": "post", "old": "N", "new": "Y"},
            {"site": "Fast Files", "field": "category1", "old": "NOT SET!", "new": "Games"},
        ]})

    def test_nothing_to_change_writes_nothing(self):
        before = snapshot(self.workspace)
        result = self.set_row("--site", "Mail Box", "--update", "--post", "yes")
        self.assertEqual((result.returncode, result.stdout), (0, b"Nothing changed.\n"), result.stderr)
        self.assertEqual(snapshot(self.workspace), before)

    def test_a_refused_change_writes_nothing_at_all(self):
        cases = [
            # The Sites page's refusal, and none of the other rows changed either.
            (["--site", "Old Sixteen", "--post", "yes"], 2, "Old Sixteen: Cannot change post to yes."),
            (["--site", "Fast Files", "--site", "Old Sixteen", "--post", "yes"], 2, "Cannot change post to yes."),
            (["--site", "Fast Files", "--cat1", "Games Galore"], 2, "its first list holds 'Games', 'Utilities'"),
            (["--site", "Mail Box", "--cat1", "Games"], 2, "uses no first category list"),
            (["--site", "Fast Files", "--cat2", "Games"], 2, "uses no second category list"),
            (["--all-compatible", "--post", "yes", "--cat1", "Games"], 2, "Mail Box, which uses no first"),
            (["--site", "Nowhere", "--post", "yes"], 1, "'Nowhere' is not on the application's site rows"),
            (["--site", "Fast Files", "--post", "maybe"], 2, "--post takes yes or no"),
            (["--site", "Fast Files", "--new", "--update"], 2, "at most one of --new and --update"),
            (["--site", "Fast Files"], 2, "nothing to set"),
            (["--post", "yes"], 2, "--site SITE (once or more) or --all-compatible"),
            (["--site", "Fast Files", "--all-compatible", "--post", "yes"], 2, "or --all-compatible"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                before = snapshot(self.tmp)
                result = self.set_row(*args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertTrue(result.stderr.startswith(b"postrix-cli: "), result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(snapshot(self.tmp), before)

    def test_a_stored_file_that_cannot_be_read_is_not_replaced(self):
        self.rows_file.unlink()
        self.rows_file.mkdir()
        before = snapshot(self.tmp)
        result = self.set_row("--site", "Fast Files", "--post", "yes")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(self.rows_file.is_dir())
        self.assertEqual(snapshot(self.tmp), before)

    def test_a_new_application_gets_its_rows_file_with_the_change(self):
        # No stored file yet: the rows start as the library gives them, and the change is saved with them.
        (self.workspace / "data" / "Other App_SITES.dat").unlink()
        result = self.run_cli("--workspace", str(self.workspace), "set-row", "--app", "Other App", "--site",
                              "Mail Box", "--post", "no")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"Mail Box: post Y -> N\n")
        rows = read_rows(self.workspace / "data" / "Other App_SITES.dat")
        self.assertEqual([row[0] for row in rows], ["Fast Files", "Mail Box", "Old Sixteen"])
        self.assertEqual([row[5] for row in rows], ["Y", "N", "N"])

    def test_help_shows_that_site_repeats(self):
        result = self.run_cli("set-row", "--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"set-row --app NAME [--site SITE...] [--all-compatible] [--post yes|no]", result.stdout)


if __name__ == "__main__":
    main(__doc__, "cli")
