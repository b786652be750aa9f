"""postrix-cli sites and site, run as real processes against a site library that each test writes into a
workspace in a temporary folder.

Usage: test_cli_sites.py PATH-TO-postrix-cli [unittest options]
"""

import ctypes
import ctypes.util
import os
import re
import struct

from cli_harness import CliTestCase, cli_json, main, snapshot

TRANSLATIONS = [
    ("MUF_Windows31", "Windows 3.1"), ("MUF_Windows95", "Windows 95"), ("MUF_WindowsNT", "Windows NT"),
    ("MUF_Windows95NT", "Windows 95 and NT"), ("MUF_Author", "Author"), ("MUF_Distributor", "Distributor"),
    ("MUF_Dealer", "Dealer"), ("MUF_User", "User"), ("MUF_FeatureLimitDemo", "Feature Limit Demo"),
    ("MUF_TimeLimitDemo", "Time Limit Demo"), ("MUF_PublicDomain", "Public Domain"),
    ("MUF_Freeware", "Freeware"), ("MUF_Shareware", "Shareware"), ("MUF_Beta", "Beta"),
    ("MUF_NoInstallFeature", "No Install Feature"), ("MUF_InstallFeatureOnly", "Install Feature Only"),
    ("MUF_UnInstallFeatureOnly", "Uninstall Feature Only"), ("MUF_InstallUninstall", "Install/Uninstall"),
]
NUMBERS = ["BYTE_FORMAT", "SITE_TYPE", "SITE_SYSTEM", "HTTP_POST_TYPE"]
FLAGS = [
    "USE_CAT1", "USE_CAT2", "USE_HTTP_POST", "USE_FTP_UPLOAD", "USE_ZIP_FILE", "USE_8X3_FILENAME",
    "ADD_FILE_TO_ZIP", "INCLUDE_IN_ZIP", "ADDED_TEXT_BOTH", "USE_EMAIL", "EMAIL_SEND_COPY", "EMAIL_ATTACH_GIF",
    "EMAIL_ATTACH_ICO", "EMAIL_ATTACH_SCREEN", "EMAIL_ATTACH_OTHER", "EMAIL_ATTACH_SCRIPT",
    "EMAIL_ATTACH_APPLICATION",
]
# The order the program writes the settings file in, the translations at their place.
KEYS = ([
    "BYTE_FORMAT", "SITES_WEB_URL", "USE_CAT1", "USE_CAT2", "SITE_TYPE", "SITE_SYSTEM", "USE_HTTP_POST",
    "HTTP_POST_TYPE", "HTTP_NEW_SCRIPT_URL", "HTTP_UPDATE_SCRIPT_URL",
] + [key for key, _ in TRANSLATIONS] + [
    "USE_FTP_UPLOAD", "USE_ZIP_FILE", "USE_8X3_FILENAME", "FTP_SERVER", "LOGIN_NAME", "REMOTE_PATH",
    "LOGIN_PASSWORD", "ADD_FILE_TO_ZIP", "INCLUDE_IN_ZIP", "ADDED_TEXT_BOTH", "FTP_FILENAME", "USE_EMAIL",
    "EMAIL_SEND_COPY", "EMAIL_ATTACH_GIF", "EMAIL_ATTACH_ICO", "EMAIL_ATTACH_SCREEN", "EMAIL_ATTACH_OTHER",
    "EMAIL_ATTACH_SCRIPT", "EMAIL_ATTACH_APPLICATION", "EMAIL_TONAME", "EMAIL_SUBJECT", "EMAIL_TONAME_UPDATE",
    "EMAIL_SUBJECT_UPDATE",
])
KINDS = ["HTTP_NEW", "HTTP_UPDATE", "FTP_NEW", "EMAIL_NEW", "EMAIL_UPDATE"]

# A cleared definition, as the plain listing prints it. A site without a settings file has the
# "Add to Upload" placement of a cleared definition; a settings file without the placement keys has none.
CLEARED = {key: "" for key in KEYS}
CLEARED.update({key: "0" for key in FLAGS})
CLEARED.update(BYTE_FORMAT="1", SITE_TYPE="2", SITE_SYSTEM="3", HTTP_POST_TYPE="1", ADD_FILE_TO_ZIP="1")
CLEARED.update(TRANSLATIONS)
ALL_KEYS_ABSENT = {**CLEARED, "ADD_FILE_TO_ZIP": "0"}

# "Full Site": every channel, both categories and every script; every key has a value of its own, and the
# attachment flags alternate, so a value shown under a neighbour's key is caught.
FULL = {
    "BYTE_FORMAT": "3", "SITES_WEB_URL": "http://full.example/", "USE_CAT1": "1", "USE_CAT2": "1",
    "SITE_TYPE": "1", "SITE_SYSTEM": "1", "USE_HTTP_POST": "1", "HTTP_POST_TYPE": "2",
    "HTTP_NEW_SCRIPT_URL": "http://full.example/new?app=%APPNAME%",
    "HTTP_UPDATE_SCRIPT_URL": "http://full.example/update?app=%APPNAME%",
    **{key: f"{text} (traduit, café)" for key, text in TRANSLATIONS},
    "USE_FTP_UPLOAD": "1", "USE_ZIP_FILE": "1", "USE_8X3_FILENAME": "1", "FTP_SERVER": "ftp.full.example",
    "LOGIN_NAME": "anonymous", "REMOTE_PATH": "\\incoming\\%8PLUS3%\\", "LOGIN_PASSWORD": "%CONTEMAIL%",
    "ADD_FILE_TO_ZIP": "0", "INCLUDE_IN_ZIP": "1", "ADDED_TEXT_BOTH": "0", "FTP_FILENAME": "%APPNAME%.TXT",
    "USE_EMAIL": "1", "EMAIL_SEND_COPY": "1", "EMAIL_ATTACH_GIF": "1", "EMAIL_ATTACH_ICO": "0",
    "EMAIL_ATTACH_SCREEN": "1", "EMAIL_ATTACH_OTHER": "0", "EMAIL_ATTACH_SCRIPT": "1",
    "EMAIL_ATTACH_APPLICATION": "0", "EMAIL_TONAME": "new@full.example", "EMAIL_SUBJECT": "New: %APPNAME%",
    "EMAIL_TONAME_UPDATE": "update@full.example", "EMAIL_SUBJECT_UPDATE": "Update: %APPNAME% résumé",
}
FULL_CAT1 = ['12">Utilities', "Games", '">Leading separator', '12">']
FULL_CAT1_PARSED = [
    {"line": '12">Utilities', "value": "12", "label": "Utilities"},
    {"line": "Games", "value": "Games", "label": "Games"},
    {"line": '">Leading separator', "value": '">Leading separator', "label": "Leading separator"},
    {"line": '12">', "value": "12", "label": '12">'},
]
FULL_CAT2 = ['7">Archivers é', "Misc"]
# Scripts with blank lines, a line that looks like a heading and trailing blanks, which must all survive.
FULL_SCRIPTS = {
    "HTTP_NEW": ["name=%APPNAME%", "", "ver=%APPVERSION%"],
    "HTTP_UPDATE": ["[EMAIL_NEW] 0"],
    "FTP_NEW": ["%FBBSDESC%", "  indented  ", ""],
    "EMAIL_NEW": ["Hello,", "", "%APPLONGDESC%", "Merci, café"],
    "EMAIL_UPDATE": ["Update of %APPNAME%"],
}


def ini(values, extra=b""):
    """A settings file as an old workspace wrote it: Windows-1252, CR LF, keys in the order given."""
    text = "[SETTINGS]\r\n" + "".join(f"{key}={value}\r\n" for key, value in values)
    return text.encode("cp1252") + extra


def files_opened(folders, action):
    """Runs action; returns "folder/name" for every file directly in one of the folders that was opened
    meanwhile, as the kernel reports the opens (inotify)."""
    in_open = 0x20
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    try:
        watched = {}
        for folder in folders:
            wd = libc.inotify_add_watch(fd, os.fsencode(folder), in_open)
            if wd < 0:
                raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")
            watched[wd] = folder.name
        action()
        opened = set()
        while True:
            try:
                data = os.read(fd, 1 << 16)
            except BlockingIOError:
                return opened
            offset = 0
            while offset < len(data):
                wd, _, _, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
                if name:  # an empty name is the folder itself being listed
                    opened.add(f"{watched[wd]}/{name}")
                offset += 16 + length
    finally:
        os.close(fd)


def lines_file(lines):
    return "".join(f"{line}\r\n" for line in lines).encode("cp1252")


def typed(key, text):
    """A plain value as the JSON form gives it."""
    if key in NUMBERS:
        return int(text)
    if key in FLAGS:
        return text == "1"
    return text


def expected_site(name, settings, cat1=(), cat2=(), scripts=None):
    """The plain lines of a site; settings as the plain listing prints them."""
    scripts = scripts or {}
    lines = ["[SITE]", f"NAME={name}", "[SETTINGS]"] + [f"{key}={settings[key]}" for key in KEYS]
    for heading, block in [("Categories1", cat1), ("Categories2", cat2)] + [
            (kind, scripts.get(kind, [])) for kind in KINDS]:
        lines += [f"[{heading}] {len(block)}", *block]
    return lines


class SitesTestCase(CliTestCase):
    def setUp(self):
        super().setUp()
        self.sites = self.workspace / "sites"
        self.cat = self.workspace / "cat"
        self.sites.mkdir()
        self.cat.mkdir()
        # The publisher's list and the user's, out of order; "Both Lists" stands in both.
        (self.sites / "Sites.dat").write_bytes(b"Zed Files\r\nFull Site\r\nBoth Lists\r\nsimtel\r\n")
        (self.sites / "User_Sites.dat").write_bytes(b"No Ini\r\nBoth Lists\r\nalpha user\r\nOdd Values\r\n")
        # Keys reversed and a foreign section first: the listing follows the program's order and section.
        (self.sites / "Full Site.ini").write_bytes(
            b"[OTHER]\r\nSITE_TYPE=2\r\nUSE_EMAIL=0\r\n" + ini(reversed(FULL.items()), b"EXTRA_KEY=ignored\r\n"))
        (self.cat / "Full Site Cat1.cat").write_bytes(lines_file(FULL_CAT1))
        (self.cat / "Full Site Cat2.cat").write_bytes(lines_file(FULL_CAT2))
        for kind, script in FULL_SCRIPTS.items():
            (self.sites / f"Full Site {kind}.scp").write_bytes(lines_file(script))
        # Out-of-range numbers, a flag stored as 2 and a key in lower case.
        (self.sites / "Odd Values.ini").write_bytes(ini([
            ("BYTE_FORMAT", "7"), ("SITE_TYPE", "0"), ("SITE_SYSTEM", "9"), ("HTTP_POST_TYPE", "3"),
            ("USE_HTTP_POST", "2"), ("use_email", "1"), ("USE_ZIP_FILE", "1")]))
        # "No Ini" has no settings file, yet its script is read.
        (self.sites / "No Ini EMAIL_NEW.scp").write_bytes(b"Only a script\r\n")
        (self.sites / "Zed Files.ini").write_bytes(ini([("SITE_SYSTEM", "2"), ("USE_FTP_UPLOAD", "1")]))
        (self.sites / "Both Lists.ini").write_bytes(ini([("SITE_TYPE", "1"), ("SITE_SYSTEM", "3")]))
        (self.sites / "alpha user.ini").write_bytes(b"")
        (self.sites / "simtel.ini").write_bytes(ini([("LOGIN_PASSWORD", "hunter2"), ("USE_FTP_UPLOAD", "1")]))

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
        lines = results[0].stdout.decode("utf-8").split("\n")[:-1]
        if args[0] == "sites":
            # The listing names its columns first, also when it lists no site.
            self.assertEqual(lines[0], "Site\tType\tH\tF\tZ\tE")
            lines = lines[1:]
        return lines, cli_json(results[1].stdout.decode("utf-8"))

    def refused(self, args, code):
        """Runs a command that must fail with `code` in both forms; returns its message."""
        before = snapshot(self.workspace)
        messages = []
        for extra in ([], ["--json"]):
            result = self.run_cli("--workspace", str(self.workspace), *args, *extra)
            self.assertEqual(result.returncode, code, result.stderr)
            self.assertEqual(result.stdout, b"")
            messages.append(result.stderr.decode("utf-8"))
        self.assertEqual(snapshot(self.workspace), before)
        return messages[0]

    def assertSite(self, name, settings, cat1=(), cat2=(), scripts=None, typed_name=None):
        lines, parsed = self.read("site", typed_name or name)
        self.assertEqual(lines, expected_site(name, settings, cat1, cat2, scripts))
        self.assertEqual(list(parsed), ["name", "fields", "categories1", "categories2", "scripts"])
        self.assertEqual(parsed["name"], name)
        self.assertEqual(list(parsed["fields"]), KEYS)
        for key in KEYS:
            # True == 1 in Python: compare the JSON types too, so a flag printed as a number fails.
            self.assertIs(type(parsed["fields"][key]), type(typed(key, settings[key])), key)
            self.assertEqual(parsed["fields"][key], typed(key, settings[key]), key)
        self.assertEqual([entry["line"] for entry in parsed["categories1"]], list(cat1))
        self.assertEqual([entry["line"] for entry in parsed["categories2"]], list(cat2))
        self.assertEqual(list(parsed["scripts"]), KINDS)
        self.assertEqual(parsed["scripts"], {kind: (scripts or {}).get(kind, []) for kind in KINDS})
        return parsed


class SiteList(SitesTestCase):
    def test_every_site_in_list_order_with_the_sites_page_columns(self):
        lines, parsed = self.read("sites")
        expected = [
            ("alpha user", "All 16-32", "N", "N", "N", "N"),  # an empty settings file
            ("Both Lists", "Free 16-32", "N", "N", "N", "N"),  # listed once
            ("Full Site", "Free 32", "Y", "Y", "Y", "Y"),
            ("No Ini", "All 16-32", "N", "N", "N", "N"),
            ("Odd Values", "All 16-32", "Y", "N", "Y", "Y"),  # zipped without FTP: Z stands on its own
            ("simtel", "All 16-32", "N", "Y", "N", "N"),
            ("Zed Files", "All 16", "N", "Y", "N", "N"),
        ]
        self.assertEqual(lines, ["\t".join(row) for row in expected])
        self.assertEqual(parsed, [{"name": name, "type": kind, "http": h == "Y", "ftp": f == "Y",
                                   "zip": z == "Y", "email": e == "Y"} for name, kind, h, f, z, e in expected])
        self.assertEqual([list(entry) for entry in parsed], [["name", "type", "http", "ftp", "zip", "email"]] * 7)

    def test_listing_opens_the_list_files_and_each_settings_file_only(self):
        settings_files = {f"sites/{p.name}" for p in self.sites.glob("*.ini")}
        for extra in ([], ["--json"]):
            with self.subTest(extra=extra):
                results = []
                opened = files_opened(
                    [self.sites, self.cat],
                    lambda: results.append(self.run_cli("--workspace", str(self.workspace), "sites", *extra)))
                self.assertEqual(results[0].returncode, 0, results[0].stderr)
                # "Full Site" has category and script files, "No Ini" a script: none of them is read.
                self.assertEqual(opened, {"sites/Sites.dat", "sites/User_Sites.dat"} | settings_files)

    def test_type_cell_from_site_type_and_systems(self):
        (self.sites / "Sites.dat").write_bytes(b"Probe\r\n")
        (self.sites / "User_Sites.dat").unlink()
        cases = [
            ([("SITE_TYPE", "1"), ("SITE_SYSTEM", "1")], "Free 32"),
            ([("SITE_TYPE", "1"), ("SITE_SYSTEM", "2")], "Free 16"),
            ([("SITE_TYPE", "1"), ("SITE_SYSTEM", "3")], "Free 16-32"),
            ([("SITE_TYPE", "2"), ("SITE_SYSTEM", "1")], "All 32"),
            ([("SITE_TYPE", "2"), ("SITE_SYSTEM", "2")], "All 16"),
            ([("SITE_TYPE", "3"), ("SITE_SYSTEM", "0")], "All 16-32"),
            ([("SITE_TYPE", "-1"), ("SITE_SYSTEM", "4")], "All 16-32"),
            ([("SITE_TYPE", "one"), ("SITE_SYSTEM", "")], "All 16-32"),
            ([("SITE_SYSTEM", "1")], "All 32"),
            ([("SITE_TYPE", "1")], "Free 16-32"),
        ]
        for values, cell in cases:
            with self.subTest(values=values):
                (self.sites / "Probe.ini").write_bytes(ini(values))
                lines, parsed = self.read("sites")
                self.assertEqual(lines, [f"Probe\t{cell}\tN\tN\tN\tN"])
                self.assertEqual(parsed[0]["type"], cell)

    def test_each_flag_column_follows_its_own_key(self):
        (self.sites / "Sites.dat").write_bytes(b"Probe\r\n")
        (self.sites / "User_Sites.dat").unlink()
        channels = [("USE_HTTP_POST", "http"), ("USE_FTP_UPLOAD", "ftp"), ("USE_ZIP_FILE", "zip"),
                    ("USE_EMAIL", "email")]
        for key, field in channels:
            with self.subTest(key):
                (self.sites / "Probe.ini").write_bytes(ini([(key, "1")]))
                lines, parsed = self.read("sites")
                self.assertEqual(lines[0].split("\t")[2:], ["Y" if k == key else "N" for k, _ in channels])
                self.assertEqual({f: parsed[0][f] for _, f in channels}, {f: f == field for _, f in channels})

    def test_library_without_list_files_is_empty(self):
        for path in ("Sites.dat", "User_Sites.dat"):
            (self.sites / path).unlink()
        self.assertEqual(self.read("sites"), ([], []))
        empty = self.tmp / "empty"
        empty.mkdir()
        self.workspace = empty
        self.assertEqual(self.read("sites"), ([], []))
        self.assertIn("'Full Site' is not on the site list", self.refused(["site", "Full Site"], 1))
        self.assertEqual(snapshot(empty), {})


class SiteDefinition(SitesTestCase):
    def test_full_site_shows_every_setting_category_and_script(self):
        parsed = self.assertSite("Full Site", FULL, FULL_CAT1, FULL_CAT2, FULL_SCRIPTS)
        self.assertEqual(parsed["categories1"], FULL_CAT1_PARSED)
        self.assertEqual(parsed["categories2"], [
            {"line": '7">Archivers é', "value": "7", "label": "Archivers é"},
            {"line": "Misc", "value": "Misc", "label": "Misc"},
        ])

    def test_out_of_range_values_show_as_loaded(self):
        self.assertSite("Odd Values", {**ALL_KEYS_ABSENT, "USE_HTTP_POST": "1", "USE_EMAIL": "1",
                                       "USE_ZIP_FILE": "1"})

    def test_site_without_settings_file_shows_a_cleared_definition(self):
        self.assertSite("No Ini", CLEARED, scripts={"EMAIL_NEW": ["Only a script"]})
        self.assertSite("alpha user", ALL_KEYS_ABSENT)

    def test_one_placement_from_the_three_keys(self):
        cases = [
            ([("ADD_FILE_TO_ZIP", "1")], ("1", "0", "0")),
            ([("ADD_FILE_TO_ZIP", "1"), ("INCLUDE_IN_ZIP", "1"), ("ADDED_TEXT_BOTH", "0")], ("0", "1", "0")),
            ([("ADD_FILE_TO_ZIP", "1"), ("INCLUDE_IN_ZIP", "0"), ("ADDED_TEXT_BOTH", "1")], ("0", "0", "1")),
            ([("ADD_FILE_TO_ZIP", "1"), ("INCLUDE_IN_ZIP", "1"), ("ADDED_TEXT_BOTH", "1")], ("0", "0", "1")),
            ([("ADD_FILE_TO_ZIP", "0"), ("INCLUDE_IN_ZIP", "0"), ("ADDED_TEXT_BOTH", "0")], ("0", "0", "0")),
        ]
        for values, shown in cases:
            with self.subTest(values=values):
                (self.sites / "Zed Files.ini").write_bytes(ini(values))
                placement = dict(zip(("ADD_FILE_TO_ZIP", "INCLUDE_IN_ZIP", "ADDED_TEXT_BOTH"), shown))
                self.assertSite("Zed Files", {**ALL_KEYS_ABSENT, **placement})

    def test_password_is_masked_unless_it_is_a_template(self):
        cases = [
            ("", ""),
            ("hunter2", "********"),
            ("%CONTEMAIL%", "%CONTEMAIL%"),
            ("pw-%CURDATE_YEAR%", "pw-%CURDATE_YEAR%"),
            ("%COMPNAME%%8PLUS3%", "%COMPNAME%%8PLUS3%"),
            ("%CONTEMAIL%x%", "%CONTEMAIL%x%"),  # a closing percent sign after text is plain text
            ("%contemail%", "********"),  # variable names match exactly: this one is sent as written
            ("%NOPE%", "********"),
            ("%CONTEMAIL%%NOPE%", "********"),  # one unknown name and the whole text is sent as written
            ("%CONTEMAIL%%", "********"),  # an unclosed variable likewise
            ("50%", "********"),
            ("%%", "********"),
        ]
        for stored, shown in cases:
            with self.subTest(stored=stored):
                (self.sites / "simtel.ini").write_bytes(ini([("LOGIN_PASSWORD", stored)]))
                self.assertSite("simtel", {**ALL_KEYS_ABSENT, "LOGIN_PASSWORD": shown})
                if shown != stored:
                    for args in (["site", "simtel"], ["site", "simtel", "--json"], ["sites", "--json"]):
                        output = self.run_cli("--workspace", str(self.workspace), *args).stdout
                        self.assertNotIn(stored.encode(), output, args)


class Matching(SitesTestCase):
    def test_names_match_exactly_else_once_without_case(self):
        cases = [("Full Site", "Full Site"), ("full site", "Full Site"), ("SIMTEL", "simtel"),
                 ("both lists", "Both Lists")]
        for typed_name, listed in cases:
            with self.subTest(typed_name):
                lines, parsed = self.read("site", typed_name)
                self.assertEqual(parsed["name"], listed)
                self.assertEqual(lines[1], f"NAME={listed}")
        # The match reads the listed entry's files, not empty ones under the typed name.
        self.assertEqual(self.read("site", "FULL SITE")[1]["fields"]["FTP_SERVER"], "ftp.full.example")

    def test_names_not_listed_are_refused(self):
        cases = [("Full", "'Full' is not on the site list"),
                 ("Full Site ", "'Full Site ' is not on the site list"),
                 ("Probe", "'Probe' is not on the site list"),
                 ("", "'' is not on the site list")]
        (self.sites / "Probe.ini").write_bytes(ini([]))  # files alone do not put a site on the list
        for typed_name, message in cases:
            with self.subTest(typed_name):
                self.assertIn(message, self.refused(["site", typed_name], 1))

    def test_sites_that_differ_only_in_case(self):
        (self.sites / "User_Sites.dat").write_bytes(b"Simtel\r\n")
        (self.sites / "Simtel.ini").write_bytes(ini([("FTP_SERVER", "upper.example")]))
        lines, parsed = self.read("sites")
        self.assertEqual([line.split("\t")[0] for line in lines],
                         ["Both Lists", "Full Site", "Simtel", "simtel", "Zed Files"])
        self.assertEqual(self.read("site", "Simtel")[1]["fields"]["FTP_SERVER"], "upper.example")
        self.assertEqual(self.read("site", "simtel")[1]["fields"]["FTP_SERVER"], "")
        message = self.refused(["site", "SIMTEL"], 1)
        self.assertIn("'SIMTEL' matches several entries of the site list", message)
        self.assertIn("'Simtel', 'simtel'", message)

    def test_command_lines_without_one_name_exit_2(self):
        for args in (["site"], ["site", "Full Site", "simtel"], ["sites", "Full Site"]):
            with self.subTest(args=args):
                self.assertIn("--help", self.refused(args, 2))

    def test_missing_workspace_exits_1(self):
        result = self.run_cli("--workspace", str(self.tmp / "nowhere"), "sites")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertFalse((self.tmp / "nowhere").exists())

    def test_help_describes_the_commands(self):
        result = self.run_cli("--help")
        self.assertEqual(result.returncode, 0)
        text = result.stdout.decode()
        for heading in ("sites", "site NAME"):
            self.assertRegex(text, rf"(?m)^  {re.escape(heading)} +\S")
        self.assertIn("LOGIN_PASSWORD shows ********", self.run_cli("help", "site").stdout.decode())
        self.assertIn("a line naming the columns", self.run_cli("sites", "--help").stdout.decode())


if __name__ == "__main__":
    main(__doc__, "cli")
