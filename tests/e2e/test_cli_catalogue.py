"""postrix-cli apps, app, companies and company, run as real processes against a workspace that each test
builds in a temporary folder.

Usage: test_cli_catalogue.py PATH-TO-postrix-cli [unittest options]
"""

import re

from cli_harness import CliTestCase, cli_json, main, snapshot

# The order the program writes the keys in, which the commands must keep whatever order a file has.
APP_KEYS = [
    "FILENAME", "NAME", "8CHAR", "VERSION", "DAY", "MONTH", "YEAR", "PLATFORM", "DSTATUS", "SIZE32",
    "INSTSIZE32", "SIZE16", "INSTSIZE16", "PRICE", "STATUS", "EVAL", "XDATE", "XDAYS", "installer", "APPURL",
    "DL1_32", "DL2_32", "DL3_32", "DL4_32", "DL1_16", "DL2_16", "DL3_16", "DL4_16", "SHOT", "GIF", "ICO",
    "PATH", "ICOPATH", "GIFPATH", "SCREENPATH", "OTHERPATH", "SHORTDESC", "SPECREQ", "PADURL", "LICENSE",
    "LICENSEURL", "PACKAGEID", "INSTALLERTYPE", "ARCH", "SILENTARGS", "TAGS", "RELEASENOTESURL",
]
# A record that lacks a key reads it as empty, but for the special requirements, which read as "None".
NO_RECORD = {key: "" for key in APP_KEYS} | {"SPECREQ": "None"}
COMPANY_KEYS = [
    "CONAME", "BHSID", "CONTACT", "CTITLE", "CEMAIL", "CPHONE", "CFAX", "CADDR", "CCITY", "CSTATE", "CZIP",
    "CCOUNTRY", "CURL", "CCMAIL",
]

# "Zip Tool": every key with a value of its own, so a value shown under the wrong key is caught; "NAME"
# says something else, because the program names the application by its list entry.
ZIP_TOOL = {key: f"{key.lower()} of zip tool" for key in APP_KEYS}
ZIP_TOOL.update({"NAME": "Stale Name", "PLATFORM": "Windows 95/98", "EVAL": "30 jours, résumé €",
                 "installer": "Install/Uninstall"})
ZIP_TOOL_LDS = ["Packs files, café style.", "", "x" * 5000, "[NotesToReviewer] 0", "  indented last line"]
ZIP_TOOL_NTS = ["Please review.", "Thanks"]

ALPHA = {key: f"{key.lower()} of alpha" for key in COMPANY_KEYS}
ALPHA.update({"CONAME": "ALPHA", "CCITY": "Montréal"})


def cp1252_record(sections):
    """A record file as an old workspace wrote it: Windows-1252, CR LF; keys in the order given."""
    text = ""
    for section, values in sections:
        text += f"[{section}]\r\n" + "".join(f"{key}={value}\r\n" for key, value in values)
    return text.encode("cp1252")


def expected_app(name, company, info, longdesc, notes):
    """The plain listing and the JSON object the program's load of that record amounts to."""
    info = {**info, "NAME": name}
    lines = (["[COMPANY]", f"CONAME={company}", "[APPINFO]"] + [f"{key}={info[key]}" for key in APP_KEYS]
             + [f"[longdesc] {len(longdesc)}", *longdesc, f"[NotesToReviewer] {len(notes)}", *notes])
    # None of these records holds a release date made of digits.
    as_json = {"name": name, "company": company, "fields": {key: info[key] for key in APP_KEYS},
               "releaseDate": None, "longDesc": longdesc, "notesToReviewer": notes}
    return lines, as_json


def expected_company(name, fields):
    fields = {**fields, "CONAME": name}
    lines = ["[COMPANY]"] + [f"{key}={fields[key]}" for key in COMPANY_KEYS]
    return lines, {"name": name, "fields": {key: fields[key] for key in COMPANY_KEYS}}


class CatalogueTestCase(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = self.workspace / "data"
        self.companies = self.workspace / "companies"
        self.data.mkdir()
        self.companies.mkdir()
        (self.data / "Applications.dat").write_bytes(b"Zip Tool\r\nOld App\r\n")
        # Keys reversed: the listing must follow the program's order, not the file's.
        (self.data / "Zip Tool.dat").write_bytes(cp1252_record([
            ("APPINFO", reversed(ZIP_TOOL.items())), ("COMPANY", [("CONAME", "Zeta")])]))
        (self.data / "Zip Tool.lds").write_bytes("\r\n".join(ZIP_TOOL_LDS).encode("cp1252") + b"\r\n")
        (self.data / "Zip Tool.nts").write_bytes("\n".join(ZIP_TOOL_NTS).encode("cp1252"))
        # An older workspace's record: few keys, the old platform name, no descriptions.
        (self.data / "Old App.dat").write_bytes(cp1252_record([
            ("COMPANY", [("CONAME", "alpha")]),
            ("APPINFO", [("NAME", "Old App"), ("VERSION", "1.0"), ("PLATFORM", "Windows 95 and NT")])]))
        (self.companies / "companies.dat").write_bytes(b"alpha\r\nZeta\r\n")
        # alpha's file stores its name in another case; Zeta has no record file at all.
        (self.companies / "alpha.dat").write_bytes(cp1252_record([("COMPANY", reversed(ALPHA.items()))]))

    def read(self, *args):
        """Runs a command in both forms, checks that it succeeded and wrote nothing; returns the plain lines
        and the parsed JSON."""
        before = snapshot(self.workspace)
        results = [self.run_cli("--workspace", str(self.workspace), *args, *extra) for extra in ([], ["--json"])]
        for result in results:
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
            self.assertEqual(result.stderr, b"")
        self.assertEqual(snapshot(self.workspace), before)
        # Strict decoding: anything but UTF-8 on the output fails here.
        return results[0].stdout.decode("utf-8").split("\n")[:-1], cli_json(results[1].stdout.decode("utf-8"))

    def refused(self, *args):
        """Runs a command that must fail in both forms; returns its message."""
        before = snapshot(self.workspace)
        messages = []
        for extra in ([], ["--json"]):
            result = self.run_cli("--workspace", str(self.workspace), *args, *extra)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(result.stdout, b"")
            messages.append(result.stderr.decode("utf-8"))
        self.assertEqual(messages[0], messages[1])
        self.assertEqual(snapshot(self.workspace), before)
        return messages[0]


class Lists(CatalogueTestCase):
    def test_lists_as_stored(self):
        # File contents (None: no file) and the lists the program loads from them.
        cases = [
            ("the fixture, CR LF", b"Zip Tool\r\nOld App\r\n", b"alpha\r\nZeta\r\n",
             ["Zip Tool", "Old App"], ["alpha", "Zeta"]),
            ("no list files", None, None, [], []),
            ("empty list files", b"", b"", [], []),
            ("LF and lone CR, unsorted (companies listed sorted), Windows-1252, blank entry, no final break",
             b"Zeta App\nAlpha App\r\rCaf\xe9 App", b"Zeta\ncaf\xe9\r\nalpha",
             ["Zeta App", "Alpha App", "", "Café App"], ["alpha", "café", "Zeta"]),
        ]
        for title, apps_file, companies_file, apps, companies in cases:
            with self.subTest(title):
                for path, data in ((self.data / "Applications.dat", apps_file),
                                   (self.companies / "companies.dat", companies_file)):
                    if data is None:
                        path.unlink(missing_ok=True)
                    else:
                        path.write_bytes(data)
                for command, expected in (("apps", apps), ("companies", companies)):
                    lines, parsed = self.read(command)
                    self.assertEqual(lines, expected, command)
                    self.assertEqual(parsed, expected, command)

    def test_empty_workspace_has_empty_lists_and_no_records(self):
        empty = self.tmp / "empty"
        empty.mkdir()
        self.workspace = empty
        for command in ("apps", "companies"):
            with self.subTest(command):
                self.assertEqual(self.read(command), ([], []))
        self.assertIn("'Zip Tool' is not on the application list", self.refused("app", "Zip Tool"))
        self.assertIn("'alpha' is not on the company list", self.refused("company", "alpha"))
        self.assertEqual(snapshot(empty), {})


class Records(CatalogueTestCase):
    def test_application_shows_every_field_as_the_program_loads_it(self):
        lines, parsed = self.read("app", "Zip Tool")
        expected_lines, expected_json = expected_app("Zip Tool", "Zeta", ZIP_TOOL, ZIP_TOOL_LDS, ZIP_TOOL_NTS)
        self.assertEqual(lines, expected_lines)
        self.assertEqual(parsed, expected_json)
        # Dictionaries compare without order: the order is checked on its own.
        self.assertEqual(list(parsed), ["name", "company", "fields", "releaseDate", "longDesc", "notesToReviewer"])
        self.assertEqual(list(parsed["fields"]), APP_KEYS)
        self.assertEqual(len(parsed["longDesc"][2]), 5000)

    def test_older_record_without_descriptions(self):
        lines, parsed = self.read("app", "Old App")
        info = dict(NO_RECORD)
        info.update(VERSION="1.0", PLATFORM="Windows 95/98 and NT")
        expected_lines, expected_json = expected_app("Old App", "alpha", info, [], [])
        self.assertEqual(lines, expected_lines)
        self.assertEqual(parsed, expected_json)
        self.assertEqual(list(parsed["fields"]), APP_KEYS)

    def test_platform_names_of_older_workspaces_are_upgraded(self):
        cases = [
            ("Windows 95", "Windows 95/98"),
            ("Windows 95 and NT", "Windows 95/98 and NT"),
            ("Windows 95/98", "Windows 95/98"),
            ("Windows NT", "Windows NT"),
            ("windows 95", "windows 95"),  # only the exact old names were ever written
            ("Windows 95 ", "Windows 95/98"),  # the profile reader drops trailing blanks
        ]
        for stored, shown in cases:
            with self.subTest(stored=stored):
                (self.data / "Old App.dat").write_bytes(cp1252_record([("APPINFO", [("PLATFORM", stored)])]))
                lines, parsed = self.read("app", "Old App")
                self.assertIn(f"PLATFORM={shown}", lines)
                self.assertEqual(parsed["fields"]["PLATFORM"], shown)

    def test_release_date_fields_give_an_iso_date_where_they_name_a_day(self):
        cases = [
            (("15", "3", "26"), "2026-03-15"),
            (("01", "12", "79"), "2079-12-01"),
            (("1", "1", "80"), "1980-01-01"),  # 80-99 are 1900s, as the written-out date has them
            (("29", "02", "2024"), "2024-02-29"),
            (("29", "02", "25"), None),  # no such day
            (("31", "04", "26"), None),
            (("0", "1", "26"), None),
            (("15", "13", "26"), None),
            (("", "3", "26"), None),
            (("15", "3", "6"), None),  # one digit of a year names no year
            (("15", "3", "026"), None),
            (("1x", "3", "26"), None),
        ]
        for (day, month, year), iso in cases:
            with self.subTest(day=day, month=month, year=year):
                (self.data / "Old App.dat").write_bytes(cp1252_record([
                    ("APPINFO", [("DAY", day), ("MONTH", month), ("YEAR", year)])]))
                lines, parsed = self.read("app", "Old App")
                self.assertEqual(parsed["releaseDate"], iso)
                # The stored fields stay beside it as they are.
                self.assertEqual([parsed["fields"][key] for key in ("DAY", "MONTH", "YEAR")],
                                 [day, month, year])

    def test_listed_application_without_files_has_empty_fields(self):
        (self.data / "Applications.dat").write_bytes(b"Zip Tool\r\nOld App\r\nNew One\r\n")
        lines, parsed = self.read("app", "New One")
        expected_lines, expected_json = expected_app("New One", "", NO_RECORD, [], [])
        self.assertEqual(lines, expected_lines)
        self.assertEqual(parsed, expected_json)

    def test_company_is_named_by_its_list_entry(self):
        cases = [
            ("alpha", ALPHA),  # its file stores "ALPHA"
            ("Zeta", {key: "" for key in COMPANY_KEYS}),  # no record file
        ]
        for name, fields in cases:
            with self.subTest(name):
                lines, parsed = self.read("company", name)
                expected_lines, expected_json = expected_company(name, fields)
                self.assertEqual(lines, expected_lines)
                self.assertEqual(parsed, expected_json)
                self.assertEqual(list(parsed["fields"]), COMPANY_KEYS)


class Matching(CatalogueTestCase):
    def test_names_match_exactly_else_once_without_case(self):
        cases = [
            ("app", "Zip Tool", "Zip Tool"),
            ("app", "zip tool", "Zip Tool"),
            ("app", "OLD APP", "Old App"),
            ("company", "alpha", "alpha"),
            ("company", "ALPHA", "alpha"),
            ("company", "zeta", "Zeta"),
        ]
        for command, typed, listed in cases:
            with self.subTest(command=command, typed=typed):
                lines, parsed = self.read(command, typed)
                self.assertEqual(parsed["name"], listed)
                key = "NAME" if command == "app" else "CONAME"
                self.assertIn(f"{key}={listed}", lines)
        # The match reads the listed entry's files: the record's own values show, not empty ones.
        self.assertEqual(self.read("app", "zip tool")[1]["fields"]["VERSION"], "version of zip tool")

    def test_names_not_listed_are_refused(self):
        cases = [
            ("app", "Zip", "'Zip' is not on the application list"),
            ("app", "Zip Tool ", "'Zip Tool ' is not on the application list"),
            ("app", "Stale Name", "'Stale Name' is not on the application list"),  # a record's NAME key
            ("app", "alpha", "'alpha' is not on the application list"),
            ("company", "Zip Tool", "'Zip Tool' is not on the company list"),
            ("company", "Beta", "'Beta' is not on the company list"),
            ("company", "", "'' is not on the company list"),
        ]
        for command, typed, message in cases:
            with self.subTest(command=command, typed=typed):
                self.assertIn(message, self.refused(command, typed))

    def test_entries_that_differ_only_in_case(self):
        (self.data / "Applications.dat").write_bytes(b"Zip Tool\r\nZIP TOOL\r\nOld App\r\n")
        # Exact names still pick their own entry; the second has no record file, so empty fields.
        self.assertEqual(self.read("app", "Zip Tool")[1]["fields"]["VERSION"], "version of zip tool")
        upper = self.read("app", "ZIP TOOL")[1]
        self.assertEqual(upper["name"], "ZIP TOOL")
        self.assertEqual(upper["fields"]["VERSION"], "")
        message = self.refused("app", "zip tool")
        self.assertIn("'zip tool' matches several entries of the application list", message)
        self.assertIn("'Zip Tool', 'ZIP TOOL'", message)

    def test_command_lines_without_one_name_exit_2(self):
        for args in (["app"], ["company"], ["app", "Zip Tool", "Old App"], ["apps", "Zip Tool"],
                     ["companies", "alpha"]):
            with self.subTest(args=args):
                result = self.run_cli("--workspace", str(self.workspace), *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertIn(b"--help", result.stderr)

    def test_help_describes_the_commands(self):
        result = self.run_cli("--help")
        self.assertEqual(result.returncode, 0)
        text = result.stdout.decode()
        for heading in ("apps", "app NAME", "companies", "company NAME"):
            self.assertRegex(text, rf"(?m)^  {re.escape(heading)} +\S")
        app = self.run_cli("help", "app")
        self.assertEqual(app.returncode, 0)
        self.assertIn("Usage: postrix-cli [--workspace DIR] app NAME [--json]", app.stdout.decode())
        self.assertIn('"[longdesc] N"', app.stdout.decode())


if __name__ == "__main__":
    main(__doc__, "cli")
