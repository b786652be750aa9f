"""postrix-cli preview, expand and check-scripts, run as real processes against a workspace that each test
writes into a temporary folder, and against a copy of the shipped sample site library.

Usage: test_cli_scripts.py PATH-TO-postrix-cli [unittest options]
"""

import json
import re
import shutil
import subprocess
from pathlib import Path

from cli_harness import CliTestCase, PROGRAMS, cli_json, main, snapshot

REPO = Path(__file__).resolve().parents[2]
SEP = "\u00b1"
KINDS = ["HTTP_NEW", "HTTP_UPDATE", "FTP_NEW", "EMAIL_NEW", "EMAIL_UPDATE"]

# 77 characters: a run wraps it after "any " (69 characters, the space kept), leaving "machine.".
LONG_LINE = "Packs and unpacks archives of every kind, quickly and safely, on any machine."
WRAPPED_LONGDESC = ("Packs and unpacks archives of every kind, quickly and safely, on any \r\n"
                    "machine.\r\nSecond line.\r\n")
UNWRAPPED_LONGDESC = LONG_LINE + "\r\nSecond line.\r\n"


def cp1252_lines(lines):
    return "".join(f"{line}\r\n" for line in lines).encode("cp1252")


def record(sections):
    """A record or settings file as the program writes it: Windows-1252, CR LF."""
    text = ""
    for section, values in sections:
        text += f"[{section}]\r\n" + "".join(f"{key}={value}\r\n" for key, value in values.items())
    return text.encode("cp1252")


def site_settings(**values):
    """Every flag off unless given; the placement keys as one radio choice."""
    base = {"USE_CAT1": "0", "USE_CAT2": "0", "USE_HTTP_POST": "0", "HTTP_POST_TYPE": "1",
            "USE_FTP_UPLOAD": "0", "USE_ZIP_FILE": "0", "USE_8X3_FILENAME": "0", "ADD_FILE_TO_ZIP": "1",
            "INCLUDE_IN_ZIP": "0", "ADDED_TEXT_BOTH": "0", "USE_EMAIL": "0"}
    base.update(values)
    return record([("SETTINGS", base)])


def stored_rows(rows):
    """An application's site choices as the program stores them: site, Submit, the two categories, last post
    and Post, separated by the byte 0xB1."""
    return cp1252_lines([SEP.join([site, submit, cat1, cat2, "Unknown", post])
                         for site, submit, cat1, cat2, post in rows])


def form_value(text):
    """A value's spaces and line breaks as an HTTP script sends them."""
    return text.replace(" ", "%20").replace("\r", "%0D").replace("\n", "%0A")


def camel_to_key(name):
    return re.sub(r"([A-Z])", r"_\1", name).upper()


def parse_plain(data):
    """The plain layout read back: sections of KEY=value lines, "[X] N" line blocks and "[X] N bytes" blocks."""
    sections, current, pos = [], None, 0
    while pos < len(data):
        end = data.index(b"\n", pos)
        line = data[pos:end].decode("utf-8")
        pos = end + 1
        if m := re.fullmatch(r"\[(\w+)\] (\d+) bytes", line):
            size = int(m[2])
            current[m[1]] = data[pos:pos + size].decode("utf-8")
            assert data[pos + size:pos + size + 1] == b"\n", "a counted text must end with one line break"
            pos += size + 1
        elif m := re.fullmatch(r"\[(\w+)\] (\d+)", line):
            block = []
            for _ in range(int(m[2])):
                end = data.index(b"\n", pos)
                block.append(data[pos:end].decode("utf-8"))
                pos = end + 1
            current[m[1]] = block
        elif m := re.fullmatch(r"\[(\w+)\]", line):
            current = {}
            sections.append((m[1], current))
        else:
            key, sep, value = line.partition("=")
            assert sep, f"not a KEY=value line: {line!r}"
            current[key] = value
    return sections


def plain_from_json(preview):
    """What the plain layout must hold for a JSON preview, so that the two forms are checked against each other."""
    fields = lambda obj, keys: {camel_to_key(k): ("1" if obj[k] else "0") if isinstance(obj[k], bool) else obj[k]
                                for k in keys if k in obj}
    header = fields(preview, ["app", "company", "site", "submission", "category1", "category2"])
    if preview["stop"] is not None:
        header["STOP"] = preview["stop"]
    sections = [("PREVIEW", header)]
    if (ftp := preview["ftp"]) is not None:
        added = ftp["addedFile"]
        section = fields(ftp, ["host", "user", "password", "remotePath", "packaging", "staged"])
        section["INTO_ARCHIVE"] = ftp["intoArchive"]
        section["UPLOADS"] = [f"{u['mode']}\t{u['local']}\t{u['remote']}" for u in ftp["uploads"]]
        section["ADDED_FILE"] = added["state"]
        section.update(fields(added, ["errorText"]))
        section["ADDED_NAME"] = added["name"]
        section["ADDED_CONTENT"] = added["content"]
        sections.append(("FTP", section))
    if (http := preview["http"]) is not None:
        section = fields(http, ["outcome", "errorText", "method", "url"])
        if "body" in http:
            section["BODY"] = http["body"]
        sections.append(("HTTP", section))

    def mail_section(mail):
        section = fields(mail, ["outcome", "errorText", "from", "fromName", "to", "subject", "subjectExpanded"])
        if "body" in mail:
            section["BODY"] = mail["body"]
            section["ATTACHMENTS"] = [f"{a['kind']}\t{a['name']}\t{a['path']}" for a in mail["attachments"]]
            if mail["scriptFile"] is not None:
                section["SCRIPT_FILE"] = mail["scriptFile"]
        return section

    if (mail := preview["mail"]) is not None:
        sections.append(("MAIL", mail_section(mail)))
        if mail.get("copy") is not None:
            sections.append(("COPY", mail_section(mail["copy"])))
    return sections


class ScriptsTestCase(CliTestCase):
    def setUp(self):
        super().setUp()
        ws = self.workspace
        for folder in ("data", "companies", "sites", "cat"):
            (ws / folder).mkdir()
        self.files = ws.resolve() / "files"  # not there: nothing may make it
        self.path = str(self.tmp.resolve() / "apps" / "tool.exe")
        self.write_catalogue()
        self.write_sites()
        # The Sites page's choices: Ftp Site is the one site here whose row needs a category.
        for app in ("My Tool", "Other App"):
            self.store_rows(app, [("Ftp Site", "New", "Arcade Games", "N/A", "Y")])

    def store_rows(self, app, rows):
        (self.workspace / "data" / f"{app}_SITES.dat").write_bytes(stored_rows(rows))

    def write_catalogue(self):
        ws = self.workspace
        (ws / "data" / "Applications.dat").write_bytes(b"My Tool\r\nOther App\r\n")
        (ws / "data" / "My Tool.dat").write_bytes(record([
            # The record names its company in another case than the list does.
            ("COMPANY", {"CONAME": "acme soft"}),
            ("APPINFO", {"FILENAME": "tool10.exe", "NAME": "My Tool", "8CHAR": "TOOL1", "VERSION": "1.0",
                         "PLATFORM": "Windows 95/98", "STATUS": "Shareware", "SIZE32": "1536000",
                         "PATH": self.path, "ICOPATH": "", "GIFPATH": "/art/tool.gif",
                         "SCREENPATH": "/art/shot.png", "OTHERPATH": "/art/readme.pdf",
                         "SHORTDESC": "Packs files fast"})]))
        (ws / "data" / "My Tool.lds").write_bytes(cp1252_lines([LONG_LINE, "Second line."]))
        (ws / "data" / "My Tool.nts").write_bytes(cp1252_lines(["Please review."]))
        # A Windows path to a ready ZIP archive, and a company that is not on the list.
        (ws / "data" / "Other App.dat").write_bytes(record([
            ("COMPANY", {"CONAME": "Nobody Inc"}),
            ("APPINFO", {"FILENAME": "TOOL.Zip", "NAME": "Other App", "8CHAR": "OTHER", "VERSION": "2.0",
                         "PATH": "C:\\Apps\\TOOL.Zip"})]))
        (ws / "companies" / "companies.dat").write_bytes(b"Acme Soft\r\nZeta\r\n")
        (ws / "companies" / "Acme Soft.dat").write_bytes(record([("COMPANY", {
            "CONAME": "Acme Soft", "CONTACT": "Ann Smith", "CEMAIL": "contact@acme.example"})]))
        (ws / "settings.dat").write_bytes(record([("SETTINGS", {
            "LastAppLoaded": "other app", "EMAIL": "me@acme.example", "NAME": "Ann Smith"})]))

    def write_sites(self):
        sites, cat = self.workspace / "sites", self.workspace / "cat"
        (sites / "Sites.dat").write_bytes(b"Post Site\r\nGet Site\r\n")
        (sites / "User_Sites.dat").write_bytes(
            b"Mail Site\r\nMail Update Site\r\nBlank Mail\r\nFtp Site\r\nZip In Site\r\nPlain Ftp Site\r\n"
            b"Bad Site\r\n")

        def script(site, kind, lines):
            (sites / f"{site} {kind}.scp").write_bytes(cp1252_lines(lines))

        (sites / "Post Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL="http://post.example/new?from=%SITENAME%",
            HTTP_UPDATE_SCRIPT_URL="http://post.example/update", USE_FTP_UPLOAD="1", FTP_SERVER="ftp.post.example",
            LOGIN_NAME="poster", LOGIN_PASSWORD="", FTP_FILENAME="unused.txt"))
        script("Post Site", "HTTP_NEW", ["name=%APPNAME%&ver=%APPVERSION%"])
        script("Post Site", "HTTP_UPDATE", ["id=%APPNAME%&desc=%APPLONGDESC%"])

        (sites / "Get Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_POST_TYPE="2", HTTP_NEW_SCRIPT_URL="http://get.example/add.php?",
            HTTP_UPDATE_SCRIPT_URL="http://get.example/upd.php?"))
        script("Get Site", "HTTP_NEW", ["name=%APPNAME%&ver=%APPVERSION%&d=%APPLONGDESC%"])

        (sites / "Mail Site.ini").write_bytes(site_settings(
            USE_EMAIL="1", EMAIL_SEND_COPY="1", EMAIL_TONAME="new@mail.example",
            EMAIL_SUBJECT="  New: %APPNAME% %APPVERSION%", EMAIL_TONAME_UPDATE="", EMAIL_SUBJECT_UPDATE="x",
            EMAIL_ATTACH_SCRIPT="1", EMAIL_ATTACH_APPLICATION="1", EMAIL_ATTACH_GIF="1", EMAIL_ATTACH_ICO="1",
            EMAIL_ATTACH_SCREEN="1", EMAIL_ATTACH_OTHER="1"))
        # "º" is byte 0xBA in the file: the script then travels as an attachment.
        script("Mail Site", "EMAIL_NEW", ["Hello,", "Name: %APPNAME%", "Rating: 5º"])

        (sites / "Mail Update Site.ini").write_bytes(site_settings(
            USE_EMAIL="1", EMAIL_TONAME="new@upd.example", EMAIL_SUBJECT="News: %APPNAME%",
            EMAIL_TONAME_UPDATE="update@upd.example", EMAIL_SUBJECT_UPDATE="", EMAIL_ATTACH_SCRIPT="1",
            EMAIL_ATTACH_GIF="0", EMAIL_ATTACH_OTHER="1"))
        # "ú" is byte 0xFA in the file, though its UTF-8 form holds a byte 0xBA: it is no reason to attach.
        script("Mail Update Site", "EMAIL_UPDATE", ["Updated: %APPNAME%", "%APPNOTES%", "Déjà vú"])

        (sites / "Blank Mail.ini").write_bytes(site_settings(
            USE_EMAIL="1", EMAIL_SEND_COPY="1", EMAIL_TONAME="blank@mail.example", EMAIL_SUBJECT="   ",
            EMAIL_TONAME_UPDATE="blank-update@mail.example", EMAIL_SUBJECT_UPDATE="Upd %NOPE% now"))
        script("Blank Mail", "EMAIL_NEW", ["Hi"])

        (sites / "Ftp Site.ini").write_bytes(site_settings(
            USE_CAT1="1", USE_CAT2="0", USE_FTP_UPLOAD="1", USE_ZIP_FILE="1", USE_8X3_FILENAME="1",
            ADD_FILE_TO_ZIP="0", ADDED_TEXT_BOTH="1", FTP_SERVER="ftp.example", LOGIN_NAME="%CONTNAME%",
            LOGIN_PASSWORD="hunter2", REMOTE_PATH="\\incoming/", FTP_FILENAME="%8PLUS3%.TXT"))
        (cat / "Ftp Site Cat1.cat").write_bytes(cp1252_lines(['10">Arcade Games', '11">Games']))
        (cat / "Ftp Site Cat2.cat").write_bytes(cp1252_lines(['7">Misc']))
        script("Ftp Site", "FTP_NEW", ["%FBBSDESC%", "Category: %SITECAT1%", "Other: %SITECAT2%"])

        (sites / "Zip In Site.ini").write_bytes(site_settings(
            USE_FTP_UPLOAD="1", USE_ZIP_FILE="1", ADD_FILE_TO_ZIP="0", INCLUDE_IN_ZIP="1",
            FTP_SERVER="ftp.zipin.example", LOGIN_NAME="anonymous", LOGIN_PASSWORD="%CONTEMAIL%",
            REMOTE_PATH="\\\\pub/", FTP_FILENAME="FILE_ID.DIZ"))
        script("Zip In Site", "FTP_NEW", ["%APPNAME% %APPVERSION%"])

        # "Include in Zip" while nothing is zipped: the text goes by itself.
        (sites / "Plain Ftp Site.ini").write_bytes(site_settings(
            USE_FTP_UPLOAD="1", USE_8X3_FILENAME="1", ADD_FILE_TO_ZIP="0", INCLUDE_IN_ZIP="1",
            FTP_SERVER="ftp.plain.example", LOGIN_NAME="me", LOGIN_PASSWORD="s3cret%",
            REMOTE_PATH="incoming/", FTP_FILENAME="notes.txt"))
        script("Plain Ftp Site", "FTP_NEW", ["Notes for %APPNAME%"])

        (sites / "Bad Site.ini").write_bytes(site_settings(
            USE_HTTP_POST="1", HTTP_NEW_SCRIPT_URL="   ", HTTP_UPDATE_SCRIPT_URL="http://bad.example/%NOPE%",
            USE_FTP_UPLOAD="1", FTP_SERVER="ftp.bad.example", LOGIN_NAME="%NOPE%", LOGIN_PASSWORD="pw",
            FTP_FILENAME="bad.txt"))
        script("Bad Site", "HTTP_UPDATE", ["a=%APPVERSION%%"])
        script("Bad Site", "FTP_NEW", ["%appname%"])
        script("Bad Site", "EMAIL_NEW", ["%SITECAT1%"])

    def cli(self, *args):
        return self.run_cli("--workspace", str(self.workspace), *args)

    def preview(self, app, site, *extra):
        """Runs preview in both forms; checks success, that nothing was written and that the forms agree."""
        before = snapshot(self.workspace)
        plain = self.cli("preview", "--app", app, "--site", site, *extra)
        as_json = self.cli("preview", "--app", app, "--site", site, *extra, "--json")
        for result in (plain, as_json):
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
            self.assertEqual(result.stderr, b"")
        self.assertEqual(snapshot(self.workspace), before)
        self.assertEqual((snapshot(self.home), snapshot(self.config)), ({}, {}))
        preview = cli_json(as_json.stdout.decode("utf-8"))
        # The two forms are two runs: a script that sends the time may see the next second in the second run.
        self.assertEqual(without_clock(parse_plain(plain.stdout)), without_clock(plain_from_json(preview)))
        return preview


# What a submission mail's body ends with: four empty lines and the program's three lines.
SIGNATURE = ("\r\n" * 4 + "This submission was sent automatically by Postrix, a product of Quillmark.\r\n"
             "Learn more about Postrix at https://www.quillmark.com/postrix/\r\n"
             "Run a download site? Quillmark's companion tool for shareware sites: https://www.quillmark.com/\r\n")
SENDER = {"from": "me@acme.example", "fromName": "Ann Smith"}


def without_clock(value):
    """The value as text with every time of day (as %CURTIME% gives it) made the same."""
    return re.sub(r"\d{1,2}:\d{2}:\d{2}", "hh:mm:ss", repr(value))


class PreviewTest(ScriptsTestCase):
    def test_post_body_is_the_script_with_spaces_encoded_and_its_line_breaks_kept(self):
        cases = [
            # The script file's own final line break goes out with the body.
            ([], "http://post.example/new?from=Post Site", "name=My%20Tool&ver=1.0\r\n"),
            # The long description is wrapped to 72 columns; its CR LF stay inside the field, encoded.
            (["--update"], "http://post.example/update",
             "id=My%20Tool&desc=" + form_value(WRAPPED_LONGDESC) + "\r\n"),
        ]
        for extra, url, body in cases:
            with self.subTest(extra=extra):
                http = self.preview("My Tool", "Post Site", *extra)["http"]
                self.assertEqual(http, {"outcome": "ready", "method": "POST", "url": url, "body": body})

    def test_get_request_appends_the_form_data_to_the_url_with_the_scripts_line_breaks_turned_into_percent20(self):
        http = self.preview("my tool", "get site")["http"]
        self.assertEqual(http["method"], "GET")
        # The value's own line breaks stay in its field, encoded; the script file's last one becomes %20.
        self.assertEqual(http["url"], "http://get.example/add.php?name=My%20Tool&ver=1.0&d="
                                      + form_value(WRAPPED_LONGDESC) + "%20")
        self.assertEqual(http["body"], "")

    def test_http_outcomes_without_a_usable_script(self):
        cases = [
            ("Get Site", ["--update"], {"outcome": "no script", "method": "GET",
                                        "url": "http://get.example/upd.php?", "body": ""}),
            # Only spaces in the URL: the run passes the channel over.
            ("Bad Site", [], {"outcome": "no URL"}),
            # An unclosed percent sign; the URL that fails to expand is used as written.
            ("Bad Site", ["--update"], {"outcome": "script error", "errorText": "", "method": "POST",
                                        "url": "http://bad.example/%NOPE%", "body": ""}),
        ]
        for site, extra, expected in cases:
            with self.subTest(site=site, extra=extra):
                self.assertEqual(self.preview("My Tool", site, *extra)["http"], expected)
        # Blanks and line breaks alone are no script either, not a post of a bare line break.
        (self.workspace / "sites" / "Get Site HTTP_UPDATE.scp").write_bytes(b"   \r\n\t\r\n")
        self.assertEqual(self.preview("My Tool", "Get Site", "--update")["http"], cases[0][2])

    def test_mail_with_script_attachment_carries_the_files_in_order_and_an_empty_body(self):
        preview = self.preview("My Tool", "Mail Site")
        self.assertIsNone(preview["http"])
        self.assertIsNone(preview["ftp"])
        mail = preview["mail"]
        script = str(self.files / "pxwascript.tmp")
        expected_script = "Hello,\r\nName: My Tool\r\nRating: 5º\r\n"
        self.assertEqual(mail["to"], "new@mail.example")
        self.assertEqual(mail["subject"], "New: My Tool 1.0")
        self.assertEqual(mail["body"], "")
        self.assertEqual(mail["scriptFile"], expected_script)
        # The icon is asked for but has no path, so it is left out.
        self.assertEqual([(a["kind"], a["path"]) for a in mail["attachments"]], [
            ("script", script), ("application", self.path), ("gif", "/art/tool.gif"),
            ("screenshot", "/art/shot.png"), ("other", "/art/readme.pdf")])
        copy = mail["copy"]
        self.assertEqual(copy["to"], "contact@acme.example")
        self.assertEqual(copy["subject"], "New: My Tool 1.0 (Mail Site)")
        self.assertEqual([a["kind"] for a in copy["attachments"]], ["script", "gif", "screenshot", "other"])
        self.assertEqual(copy["scriptFile"], expected_script)

    def test_mail_recipient_and_subject_fallbacks(self):
        cases = [
            # No update recipient: the update goes to the New one, with the update subject; there is no
            # update script, so nothing is sent.
            ("Mail Site", ["--update"], {
                "outcome": "no script", **SENDER, "to": "new@mail.example", "subject": "x",
                "subjectExpanded": True, "body": "", "attachments": [], "scriptFile": None, "copy": None}),
            # The update recipient with the New subject; no 0xBA, so the body stays and nothing is attached.
            ("Mail Update Site", ["--update"], {
                "outcome": "ready", **SENDER, "to": "update@upd.example", "subject": "News: My Tool",
                "subjectExpanded": True,
                "body": "Updated: My Tool\r\nPlease review.\r\n\r\nDéjà vú\r\n" + SIGNATURE,
                "attachments": [{"kind": "other", "name": "readme.pdf", "path": "/art/readme.pdf"}],
                "scriptFile": None, "copy": None}),
            ("Mail Update Site", [], {
                "outcome": "no script", **SENDER, "to": "new@upd.example", "subject": "News: My Tool",
                "subjectExpanded": True, "body": "", "attachments": [], "scriptFile": None, "copy": None}),
            # The copy carries no signature.
            ("Blank Mail", [], {
                "outcome": "ready", **SENDER, "to": "blank@mail.example", "subject": "Submission",
                "subjectExpanded": True, "body": "Hi\r\n" + SIGNATURE, "attachments": [], "scriptFile": None,
                "copy": {"outcome": "ready", **SENDER, "to": "contact@acme.example",
                         "subject": "Submission (Blank Mail)", "subjectExpanded": True, "body": "Hi\r\n",
                         "attachments": [], "scriptFile": None}}),
            # A subject that does not expand goes as written; with no update script there is no copy.
            ("Blank Mail", ["--update"], {
                "outcome": "no script", **SENDER, "to": "blank-update@mail.example", "subject": "Upd %NOPE% now",
                "subjectExpanded": False, "body": "", "attachments": [], "scriptFile": None, "copy": None}),
        ]
        for site, extra, expected in cases:
            with self.subTest(site=site, extra=extra):
                self.assertEqual(self.preview("My Tool", site, *extra)["mail"], expected)

    def test_ftp_upload_names_archives_and_the_added_text_file(self):
        files = self.files
        added_ftp_site = "TOOL1.zip       Packs files fast\r\nCategory: 10\r\nOther: %UNKNOWN%\r\n"
        cases = [
            # Zipped under the 8+3 name; "Both" sends the text beside the archive, in ASCII mode.
            ("My Tool", "Ftp Site", [], {
                "host": "ftp.example", "user": "Ann Smith", "password": "********", "remotePath": "incoming/",
                "packaging": "zip", "staged": str(files / "TOOL1.zip"), "intoArchive": [self.path],
                "uploads": [
                    {"local": str(files / "TOOL1.zip"), "remote": "incoming/TOOL1.zip", "mode": "binary"},
                    {"local": str(files / "TOOL1.TXT"), "remote": "incoming/TOOL1.TXT", "mode": "ascii"}],
                "addedFile": {"state": "ready", "name": "TOOL1.TXT", "content": added_ftp_site}}),
            # A ready ZIP keeps its name despite the 8+3 rule; a company off the list gives empty fields.
            ("Other App", "Ftp Site", [], {
                "host": "ftp.example", "user": "", "password": "********", "remotePath": "incoming/",
                "packaging": "copy", "staged": str(files / "TOOL.Zip"), "intoArchive": [],
                "uploads": [
                    {"local": str(files / "TOOL.Zip"), "remote": "incoming/TOOL.Zip", "mode": "binary"},
                    {"local": str(files / "OTHER.TXT"), "remote": "incoming/OTHER.TXT", "mode": "ascii"}],
                "addedFile": {"state": "ready", "name": "OTHER.TXT",
                              "content": "OTHER.zip       \r\nCategory: 10\r\nOther: %UNKNOWN%\r\n"}}),
            # "Include in Zip": the text goes into the archive named after the file; only the archive is sent.
            # One of two leading backslashes stays; a template password is no secret and shows expanded.
            ("My Tool", "Zip In Site", [], {
                "host": "ftp.zipin.example", "user": "anonymous", "password": "contact@acme.example",
                "remotePath": "\\pub/", "packaging": "zip", "staged": str(files / "tool.zip"),
                "intoArchive": [self.path, str(files / "FILE_ID.DIZ")],
                "uploads": [{"local": str(files / "tool.zip"), "remote": "\\pub/tool.zip", "mode": "binary"}],
                "addedFile": {"state": "ready", "name": "FILE_ID.DIZ", "content": "My Tool 1.0\r\n"}}),
            ("Other App", "Zip In Site", [], {
                "host": "ftp.zipin.example", "user": "anonymous", "password": "", "remotePath": "\\pub/",
                "packaging": "copy", "staged": str(files / "TOOL.Zip"),
                "intoArchive": [str(files / "FILE_ID.DIZ")],
                "uploads": [{"local": str(files / "TOOL.Zip"), "remote": "\\pub/TOOL.Zip", "mode": "binary"}],
                "addedFile": {"state": "ready", "name": "FILE_ID.DIZ", "content": "Other App 2.0\r\n"}}),
            # Not zipped: the 8+3 name takes the published file name's extension.
            ("My Tool", "Plain Ftp Site", [], {
                "host": "ftp.plain.example", "user": "me", "password": "********", "remotePath": "incoming/",
                "packaging": "as is", "staged": "", "intoArchive": [],
                "uploads": [{"local": self.path, "remote": "incoming/TOOL1.exe", "mode": "binary"},
                            {"local": str(files / "notes.txt"), "remote": "incoming/notes.txt", "mode": "ascii"}],
                "addedFile": {"state": "ready", "name": "notes.txt", "content": "Notes for My Tool\r\n"}}),
            ("My Tool", "Post Site", [], {
                "host": "ftp.post.example", "user": "poster", "password": "", "remotePath": "",
                "packaging": "as is", "staged": "", "intoArchive": [],
                "uploads": [{"local": self.path, "remote": "tool10.exe", "mode": "binary"}],
                "addedFile": {"state": "none", "name": "", "content": ""}}),
            # A script that fails: no text file, the archive still goes; a log-on name that fails goes as written.
            ("My Tool", "Bad Site", [], {
                "host": "ftp.bad.example", "user": "%NOPE%", "password": "********", "remotePath": "",
                "packaging": "as is", "staged": "", "intoArchive": [],
                "uploads": [{"local": self.path, "remote": "tool10.exe", "mode": "binary"}],
                "addedFile": {"state": "failed", "name": "", "content": "", "errorText": "appname"}}),
        ]
        for app, site, extra, expected in cases:
            with self.subTest(app=app, site=site):
                self.assertEqual(self.preview(app, site, *extra)["ftp"], expected)

    def test_chosen_categories_reach_the_added_text_file(self):
        cases = [
            ([], "Arcade Games", "10"),
            # The first line that contains the label wins: "Games" is found in "Arcade Games".
            (["--cat1", "Games"], "Games", "10"),
        ]
        for extra, label, value in cases:
            with self.subTest(extra=extra):
                preview = self.preview("My Tool", "Ftp Site", *extra)
                self.assertEqual((preview["category1"], preview["category2"]), (label, "N/A"))
                self.assertIn(f"\r\nCategory: {value}\r\n", preview["ftp"]["addedFile"]["content"])

    def test_the_row_is_the_stored_one_unless_the_command_line_says_otherwise(self):
        stop = "You have a site set to post against that needs a category set. Please set before posting!"
        self.store_rows("My Tool", [("Ftp Site", "Update", "Games", "N/A", "N"),
                                    ("Post Site", "Update", "N/A", "N/A", "Y"),
                                    ("Get Site", "New", "N/A", "N/A", "Y")])
        self.store_rows("Other App", [("Ftp Site", "New", "NOT SET!", "N/A", "Y")])
        cases = [
            # The row's Submit picks the texts; any stored text but "New" is an update, as in a run.
            ("My Tool", "Post Site", [], ("Update", "N/A", "N/A", None), "http://post.example/update"),
            ("My Tool", "Post Site", ["--new"], ("New", "N/A", "N/A", None), "http://post.example/new?from=Post Site"),
            ("My Tool", "Get Site", ["--update"], ("Update", "N/A", "N/A", None), "http://get.example/upd.php?"),
            ("My Tool", "Ftp Site", [], ("Update", "Games", "N/A", None), None),
            ("My Tool", "Ftp Site", ["--new", "--cat1", "Arcade Games"], ("New", "Arcade Games", "N/A", None), None),
            # A category still NOT SET! stops the run before anything goes out; a chosen label lifts the stop.
            ("Other App", "Ftp Site", [], ("New", "NOT SET!", "N/A", stop), None),
            ("Other App", "Ftp Site", ["--cat1", "Games"], ("New", "Games", "N/A", None), None),
        ]
        for app, site, extra, header, url in cases:
            with self.subTest(app=app, site=site, extra=extra):
                preview = self.preview(app, site, *extra)
                self.assertEqual(tuple(preview[k] for k in ("submission", "category1", "category2", "stop")),
                                 header)
                if url is not None:
                    self.assertEqual(preview["http"]["url"], url)
                channel = "http" if url is not None else "ftp"
                self.assertEqual(preview[channel] is None, header[3] is not None)

    def test_an_application_without_stored_choices_has_the_rows_a_site_starts_with(self):
        (self.workspace / "data" / "My Tool_SITES.dat").unlink()
        preview = self.preview("My Tool", "Ftp Site")
        self.assertEqual((preview["submission"], preview["category1"], preview["category2"]),
                         ("New", "NOT SET!", "N/A"))
        self.assertIsNotNone(preview["stop"])
        self.assertEqual([preview[c] for c in ("ftp", "http", "mail")], [None, None, None])
        self.assertEqual(self.preview("My Tool", "Post Site")["http"]["url"], "http://post.example/new?from=Post Site")

    def test_preview_reads_the_files_of_the_one_site_it_shows(self):
        # A library of many more sites, each with all its files and a stored row: none of them may be read.
        sites, cat = self.workspace / "sites", self.workspace / "cat"
        others = [f"Other Site {i:03d}" for i in range(40)]
        (sites / "Sites.dat").write_bytes(cp1252_lines(["Post Site", "Get Site", *others]))
        for name in others:
            (sites / f"{name}.ini").write_bytes(site_settings(USE_CAT1="1", USE_HTTP_POST="1"))
            (cat / f"{name} Cat1.cat").write_bytes(cp1252_lines(["Games"]))
            for kind in KINDS:
                (sites / f"{name} {kind}.scp").write_bytes(cp1252_lines(["x=%APPNAME%"]))
        self.store_rows("My Tool", [("Ftp Site", "Update", "Games", "N/A", "Y"),
                                    *[(name, "New", "Games", "N/A", "Y") for name in others]])
        expected = self.preview("My Tool", "Ftp Site")
        self.assertEqual(expected["category1"], "Games", "the stored row is still the one shown")

        trace = self.tmp / "open.trace"
        result = subprocess.run(
            ["strace", "-f", "-qq", "-e", "trace=openat,open", "-o", str(trace), PROGRAMS["cli"],
             "--workspace", str(self.workspace), "preview", "--app", "My Tool", "--site", "Ftp Site", "--json"],
            env=self.env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(cli_json(result.stdout), expected)
        opened = set()
        for line in trace.read_text(errors="replace").splitlines():
            if m := re.search(r'open(?:at)?\((?:AT_FDCWD, )?"([^"]*)"', line):
                path = Path(m[1])
                if path.is_relative_to(self.workspace):
                    opened.add(path.relative_to(self.workspace).as_posix())
        library = {p for p in opened if p.startswith(("sites/", "cat/"))}
        self.assertEqual(library, {"sites/Sites.dat", "sites/User_Sites.dat", "sites/Ftp Site.ini",
                                   "cat/Ftp Site Cat1.cat", "cat/Ftp Site Cat2.cat",
                                   *[f"sites/Ftp Site {kind}.scp" for kind in KINDS]})
        self.assertFalse({p for p in opened if p.startswith("data/Other App")}, opened)

    def test_no_chosen_label_fails_the_added_text_file_but_not_the_upload(self):
        # A stored row whose category field is empty passes the run's check but does not expand.
        self.store_rows("My Tool", [("Ftp Site", "New", "", "N/A", "Y")])
        ftp = self.preview("My Tool", "Ftp Site")["ftp"]
        self.assertEqual(ftp["addedFile"],
                         {"state": "failed", "name": "", "content": "", "errorText": "%UNKNOWN%"})
        self.assertEqual([u["remote"] for u in ftp["uploads"]], ["incoming/TOOL1.zip"])

    def test_preview_header_names_the_loaded_records(self):
        preview = self.preview("OTHER APP", "post site", "--update")
        header = ("app", "company", "site", "submission", "category1", "category2")
        self.assertEqual({k: preview[k] for k in header},
                         {"app": "Other App", "company": "", "site": "Post Site", "submission": "Update",
                          "category1": "N/A", "category2": "N/A"})

    def test_wrong_names_and_command_lines_are_refused(self):
        cases = [
            (["preview", "--app", "No Such", "--site", "Post Site"], 1,
             "'No Such' is not on the application list"),
            (["preview", "--app", "My Tool", "--site", "Nowhere"], 1, "'Nowhere' is not on the site list"),
            (["preview", "--app", "My Tool"], 2, "usage: postrix-cli preview"),
            (["preview", "--app", "My Tool", "--site", "Post Site", "--text", "x"], 2, "unknown option '--text'"),
            (["preview", "--app", "My Tool", "--app", "x", "--site", "Post Site"], 2, "--app given twice"),
            (["preview", "--site", "Post Site", "--app"], 2, "--app needs NAME"),
            (["preview", "--app", "My Tool", "--site", "Post Site", "--update=1"], 2, "--update takes no value"),
            (["preview", "--app", "My Tool", "--site", "Post Site", "--new", "--update"], 2,
             "give at most one of --new and --update"),
            # A label must be one the Sites page offers for the site's row.
            (["preview", "--app", "My Tool", "--site", "Ftp Site", "--cat1", "Puzzles"], 2,
             "--cat1 'Puzzles' is not a category of Ftp Site; its first list holds 'Arcade Games', 'Games'"),
            (["preview", "--app", "My Tool", "--site", "Ftp Site", "--cat1", "NOT SET!"], 2,
             "--cat1 'NOT SET!' is not a category of Ftp Site; its first list holds 'Arcade Games', 'Games'"),
            (["preview", "--app", "My Tool", "--site", "Ftp Site", "--cat1", "games"], 2,
             "--cat1 'games' is not a category of Ftp Site"),
            (["preview", "--app", "My Tool", "--site", "Ftp Site", "--cat2", "Misc"], 2,
             "--cat2 'Misc' is not a category of Ftp Site, which uses no second category list"),
            (["preview", "--app", "My Tool", "--site", "Post Site", "--cat1", ""], 2,
             "--cat1 '' is not a category of Post Site, which uses no first category list"),
        ]
        before = snapshot(self.workspace)
        for args, code, message in cases:
            with self.subTest(args=args):
                result = self.cli(*args)
                self.assertEqual(result.returncode, code)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
        self.assertEqual(snapshot(self.workspace), before)

    def test_a_category_list_that_cannot_be_read_offers_no_labels(self):
        # A folder where the list should be reads as no list: the label is refused, nothing fails to read.
        cat = self.workspace / "cat" / "Ftp Site Cat1.cat"
        cat.unlink()
        cat.mkdir()
        result = self.cli("preview", "--app", "My Tool", "--site", "Ftp Site", "--cat1", "Games")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--cat1 'Games' is not a category of Ftp Site; its first list holds no labels",
                      result.stderr.decode())


class ExpandTest(ScriptsTestCase):
    def expand(self, *args):
        before = snapshot(self.workspace)
        result = self.cli("expand", *args)
        self.assertEqual(snapshot(self.workspace), before)
        return result

    def test_expansions(self):
        cases = [
            (["--site", "Ftp Site"], "%APPNAME% v%APPVERSION%", "My Tool v1.0"),
            (["--site", "Ftp Site"], "Rate 5%", "Rate 5%"),
            (["--site", "Ftp Site"], "", ""),
            (["--site", "Ftp Site"], "%COMPNAME%|%CONTEMAIL%|%SITENAME%",
             "Acme Soft|contact@acme.example|Ftp Site"),
            (["--app", "Other App", "--site", "Ftp Site"], "%COMPNAME%|%APPNAME%", "|Other App"),
            # Test mode: the first category line; the descriptions as stored.
            (["--site", "Ftp Site"], "%SITECAT1%", "10"),
            (["--site", "Ftp Site"], "%APPLONGDESC%", UNWRAPPED_LONGDESC),
            (["--site", "Ftp Site", "--mode", "run"], "%APPLONGDESC%", WRAPPED_LONGDESC),
            (["--site", "Ftp Site", "--mode", "run", "--cat1", "Games"], "%SITECAT1%", "10"),
            (["--site", "Ftp Site", "--mode", "run", "--cat1", "NOT SET!"], "%SITECAT1%", "NOT SET!"),
            # Run mode with the list's flag off, or no list: the literal text, and no error.
            (["--site", "Ftp Site", "--mode", "run"], "%SITECAT2%", "%UNKNOWN%"),
            (["--site", "Post Site", "--mode", "run"], "[%SITECAT1%]", "[%UNKNOWN%]"),
            # A value holding percent signs is not expanded again.
            (["--site", "Ftp Site", "--mode", "run", "--cat1", "%APPNAME%"], "%SITECAT1%", "%APPNAME%"),
        ]
        for extra, text, expected in cases:
            args = (["--app", "My Tool"] if "--app" not in extra else []) + extra
            with self.subTest(args=args, text=text):
                result = self.expand(*args, "--text", text)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout.decode("utf-8"), expected)
                as_json = self.expand(*args, "--text", text, "--json")
                self.assertEqual(as_json.returncode, 0)
                self.assertEqual(cli_json(as_json.stdout), {"error": False, "text": expected})

    def test_a_text_that_does_not_expand_exits_3_with_the_error_text(self):
        cases = [
            ("Ftp Site", "%APPVERSION%%", ""),
            ("Ftp Site", "%%", ""),
            # A percent-encoded part is read as the start of a variable.
            ("Ftp Site", "a=50%2F&b=%APPNAME%", "2F&b="),
            ("Ftp Site", "ok %appname%", "appname"),
            ("Post Site", "cat=%SITECAT1%", "%UNKNOWN%"),
        ]
        for site, text, error_text in cases:
            with self.subTest(text=text):
                result = self.expand("--app", "My Tool", "--site", site, "--text", text)
                self.assertEqual(result.returncode, 3)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode("utf-8"), f"postrix-cli: Script Error! -> [{error_text}]\n")
                as_json = self.expand("--app", "My Tool", "--site", site, "--text", text, "--json")
                self.assertEqual(as_json.returncode, 3)
                self.assertEqual(cli_json(as_json.stdout), {"error": True, "errorText": error_text})

    def test_a_file_is_read_as_a_script_file(self):
        template = self.tmp / "template.scp"
        template.write_bytes(b"caf\xe9 %APPNAME%\r\nline two")
        result = self.expand("--app", "My Tool", "--site", "Ftp Site", "--file", str(template))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("utf-8"), "café My Tool\r\nline two\r\n")

    def test_command_line_mistakes(self):
        cases = [
            (["--text", "a", "--file", "b"], 2, "give exactly one of --text and --file"),
            ([], 2, "give exactly one of --text and --file"),
            (["--text", "a", "--mode", "live"], 2, "--mode takes run or test, not 'live'"),
            (["--file", str(self.tmp / "missing.scp")], 1, "missing.scp"),
        ]
        for extra, code, message in cases:
            with self.subTest(extra=extra):
                result = self.expand("--app", "My Tool", "--site", "Ftp Site", *extra)
                self.assertEqual(result.returncode, code)
                self.assertIn(message, result.stderr.decode())


class CheckScriptsTest(ScriptsTestCase):
    def check(self, *extra):
        before = snapshot(self.workspace)
        result = self.cli("check-scripts", *extra)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(snapshot(self.workspace), before)
        self.assertEqual((snapshot(self.home), snapshot(self.config)), ({}, {}))
        return result.stdout.decode("utf-8")

    def test_failing_scripts_are_listed_in_site_and_kind_order(self):
        sites = self.workspace.resolve() / "sites"
        # %SITECATn% is judged by the site's own category lists: Ftp Site has both, Bad Site none.
        expected = [
            ("Bad Site", "", "HTTP_UPDATE"), ("Bad Site", "appname", "FTP_NEW"),
            ("Bad Site", "%UNKNOWN%", "EMAIL_NEW"),
        ]
        self.assertEqual(self.check().split("\n")[:-1], [
            f"{site}{SEP}Error! -> [{text}]{SEP}{sites / f'{site} {kind}.scp'}" for site, text, kind in expected])
        self.assertEqual(cli_json(self.check("--json")), [
            {"site": site, "errorText": text, "file": str(sites / f"{site} {kind}.scp")}
            for site, text, kind in expected])

    def test_no_errors(self):
        for name in ("Bad Site", "Ftp Site"):
            for kind in KINDS:
                (self.workspace / "sites" / f"{name} {kind}.scp").unlink(missing_ok=True)
        self.assertEqual(self.check(), "No Errors found! :)\n")
        self.assertEqual(cli_json(self.check("--json")), [])


class SampleLibraryTest(ScriptsTestCase):
    """The publisher's sample sites, in a workspace laid out as the repository's data folder is."""

    def setUp(self):
        super().setUp()
        for folder in ("sites", "cat"):
            shutil.rmtree(self.workspace / folder)
        for folder in ("sites", "cat", "data"):
            shutil.copytree(REPO / "data" / folder, self.workspace / folder, dirs_exist_ok=True)
        self.site_names = [line for line in (self.workspace / "sites" / "Sites.dat").read_text().splitlines()
                           if line]
        # Each site's row with its lists' first labels; a list the site does not use is N/A in its row anyway.
        def first_label(site, n):
            lines = self.cat_lines(site, n)
            return lines[0].split('">', 1)[-1] if lines else "N/A"
        self.store_rows("My Tool", [(site, "New", first_label(site, 1), first_label(site, 2), "Y")
                                    for site in self.site_names])

    def cat_lines(self, site, n):
        path = self.workspace / "cat" / f"{site} Cat{n}.cat"
        return path.read_bytes().decode("cp1252").splitlines() if path.exists() else []

    def test_check_scripts_judges_each_site_by_its_own_categories(self):
        sites = self.workspace.resolve() / "sites"
        users = [(site, kind) for site in self.site_names for kind in KINDS
                 if (sites / f"{site} {kind}.scp").exists()
                 and "%SITECAT1%" in (sites / f"{site} {kind}.scp").read_bytes().decode("cp1252")]
        self.assertTrue(users)
        # Every sample site that uses categories ships its lists.
        result = self.cli("check-scripts")
        self.assertEqual((result.returncode, result.stdout), (0, b"No Errors found! :)\n"))

        # Without its primary list, exactly that site's scripts using %SITECAT1% fail.
        site = users[0][0]
        (self.workspace / "cat" / f"{site} Cat1.cat").unlink()
        result = self.cli("check-scripts")
        self.assertEqual(result.stdout.decode("utf-8").split("\n")[:-1], [
            f"{site}{SEP}Error! -> [%UNKNOWN%]{SEP}{sites / f'{site} {kind}.scp'}"
            for name, kind in users if name == site])

    def test_every_sample_site_previews_without_a_script_error(self):
        for site in self.site_names:
            for extra in ([], ["--update"]):
                with self.subTest(site=site, extra=extra):
                    preview = self.preview("My Tool", site, *extra)
                    self.assertIsNone(preview["stop"])
                    for channel in ("http", "mail"):
                        if preview[channel] is not None:
                            self.assertNotEqual(preview[channel]["outcome"], "script error")
                    if preview["ftp"] is not None:
                        self.assertNotEqual(preview["ftp"]["addedFile"]["state"], "failed")

    def test_sample_sites_send_what_their_definitions_say(self):
        files = self.files
        depot = self.preview("My Tool", "Shareware Depot")
        self.assertTrue(depot["http"]["body"].startswith(
            "file=TOOL1.zip&title=My%20Tool&version=1.0&cat=1&os="), depot["http"]["body"])
        self.assertEqual(depot["ftp"]["uploads"], [
            {"local": str(files / "tool.zip"), "remote": "/upload/tool.zip", "mode": "binary"},
            {"local": str(files / "TOOL1.TXT"), "remote": "/upload/TOOL1.TXT", "mode": "ascii"}])
        self.assertEqual((depot["ftp"]["user"], depot["ftp"]["password"]), ("depot", "********"))
        simtel = self.preview("My Tool", "Simtel")["ftp"]
        self.assertEqual(simtel["intoArchive"], [self.path, str(files / "FILE_ID.DIZ")])
        self.assertEqual(simtel["uploads"], [
            {"local": str(files / "TOOL1.zip"), "remote": "/incoming/win95/TOOL1.zip", "mode": "binary"}])


if __name__ == "__main__":
    main(__doc__, "cli")
