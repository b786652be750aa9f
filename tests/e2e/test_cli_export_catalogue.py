"""postrix-cli export-catalogue, run as a real process on a workspace each test builds: the manifests for
winget, Chocolatey and Scoop read back with real parsers (YAML, XML, JSON, zip) and compared with the records,
hostile values included; the rule check's exit status; the commit in a local git clone; the push of the
package to a loopback NuGet feed.

Usage: test_cli_export_catalogue.py PATH-TO-postrix-cli PATH-TO-e2e_store_secret [unittest options]
"""

import hashlib
import io
import json
import re
import subprocess
import threading
import xml.etree.ElementTree as ET
import zipfile
from email.parser import BytesParser
from email.policy import HTTP
from pathlib import Path

import yaml

from cli_harness import PROGRAMS, CliTestCase, QuietHandler, ServedHttp, cli_json, main, snapshot

NUSPEC = "{http://schemas.microsoft.com/packaging/2015/06/nuspec.xsd}"

# Values a description or a field may hold that mean something in one of the formats: quotes, comment and
# mapping marks, PowerShell subexpressions, backticks and quote breaks, YAML's own words, Unicode quotes and
# line separators.
HOSTILE = [
    'He said "hi" # not a comment: really',
    "$(Remove-Item -Recurse C:\\) `whoami` ${env:PATH} $null",
    "'; Remove-Item -Recurse C:\\; '",
    "x'; Remove-Item -Recurse C:\\; 'y",
    "it\u2019s \u2018typographic\u2019 \u201a\u201b \u2014 \u00fcn\u00efc\u00f6d\u00e9 \u2713 \U0001F4E6",
    "key: [a, b] {c: d} & <tag> ]]> -- &amp;",
    "- starts like a list item",
    "\\ back\\slash \\n not an escape %s {0}",
    "true",
    "line\u2028separator\u0085next\u2029para",
]


def powershell_literal(text):
    """A PowerShell single-quoted literal at the start of `text`, read as PowerShell reads one: any of the
    four single quotes opens and closes it, two in a row stand for one. Returns the value and the rest."""
    quotes = "'\u2018\u2019\u201a\u201b"
    assert text[0] in quotes, text
    value, i = "", 1
    while True:
        if text[i] in quotes:
            if i + 1 < len(text) and text[i + 1] in quotes:
                value += text[i]
                i += 2
                continue
            return value, text[i + 1:]
        value += text[i]
        i += 1


def powershell_rows(script):
    """The script's hashtable rows, name -> value. Every line is one of the script's fixed lines or a row
    whose whole value is one literal, and the rows stand inside the one hashtable, which is closed before
    the call that takes it: a value that got out of its literal, or a table left open, fails here."""
    head = ["$ErrorActionPreference = 'Stop'", "$toolsDir = Split-Path -Parent $MyInvocation.MyCommand.Definition",
            "", "$packageArgs = @{"]
    calls = {"Install-ChocolateyPackage @packageArgs", "Install-ChocolateyZipPackage @packageArgs",
             "Get-ChocolateyWebFile @packageArgs"}
    fixed_rows = {"  validExitCodes = @(0, 3010, 1641)", "  unzipLocation  = $toolsDir"}
    lines = script.split("\n")
    assert lines[:len(head)] == head, lines[:len(head)]
    close = lines.index("}")
    assert lines[close + 1:] in (["", call, ""] for call in calls), lines[close + 1:]
    rows = {}
    for line in lines[len(head):close]:
        if line in fixed_rows:
            continue
        match = re.match(r"^  (\w+) +=(?: Join-Path \$toolsDir)? (.*)$", line)
        assert match, f"a line of no known shape: {line!r}"
        value, rest = powershell_literal(match.group(2))
        assert rest == "", f"text after the literal: {line!r}"
        rows[match.group(1)] = value
    return rows


def one_line(text):
    for br in ("\r\n", "\r", "\n", "\u0085", "\u2028", "\u2029", "\t"):
        text = text.replace(br, " ")
    return text


class ExportCatalogueTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.data = self.workspace / "data"
        self.companies = self.workspace / "companies"
        self.data.mkdir()
        self.companies.mkdir()
        self.setup_file = self.tmp / "ziptool-2.1.0-setup.exe"
        self.setup_file.write_bytes(bytes(range(256)) * 4096 + b"tail")  # a megabyte and a bit
        self.info = {
            "FILENAME": "ziptool-2.1.0-setup.exe", "8CHAR": "ZIPTOOL", "VERSION": "2.1.0",
            "APPURL": "https://acme.example/ziptool/",
            "DL1_32": "https://acme.example/dl/ziptool-2.1.0-setup.exe",
            "PATH": str(self.setup_file), "SHORTDESC": "Packs files into small archives",
            "LICENSE": "MIT", "LICENSEURL": "https://acme.example/license", "INSTALLERTYPE": "exe",
            "ARCH": "x64", "SILENTARGS": "/S", "TAGS": "zip, archive",
            "RELEASENOTESURL": "https://acme.example/ziptool/changes",
        }
        self.longdesc = ["Zip Tool packs files into archives.", "Fast and safe."]
        self.write_records()

    def write_records(self):
        lines = ["[COMPANY]", "CONAME=Acme Software", "[APPINFO]", "NAME=Zip Tool"]
        lines += [f"{key}={value}" for key, value in self.info.items()]
        (self.data / "Applications.dat").write_bytes(b"Zip Tool\r\n")
        (self.data / "Zip Tool.dat").write_bytes("\r\n".join(lines).encode() + b"\r\n")
        (self.data / "Zip Tool.lds").write_bytes("\r\n".join(self.longdesc).encode() + b"\r\n")
        (self.companies / "companies.dat").write_bytes(b"Acme Software\r\n")
        (self.companies / "Acme Software.dat").write_bytes(
            b"[COMPANY]\r\nCONAME=Acme Software\r\nCURL=https://acme.example/\r\n")

    def export(self, to, *args, env=None):
        if env:
            self.env.update(env)
        return self.run_cli("--workspace", str(self.workspace), "export-catalogue", "--app", "Zip Tool",
                            "--to", to, *args)

    def loaded(self):
        result = self.run_cli("--workspace", str(self.workspace), "app", "Zip Tool", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        return cli_json(result.stdout)

    def sha256sum(self):
        out = subprocess.run(["sha256sum", str(self.setup_file)], capture_output=True, check=True).stdout
        return out.split()[0].decode()

    def winget(self, out):
        folder = out / "manifests" / "a" / "AcmeSoftware" / "ZipTool" / self.info["VERSION"]
        docs = {}
        for name, kind in (("AcmeSoftware.ZipTool.yaml", "version"),
                           ("AcmeSoftware.ZipTool.locale.en-US.yaml", "defaultLocale"),
                           ("AcmeSoftware.ZipTool.installer.yaml", "installer")):
            text = (folder / name).read_text(encoding="utf-8")
            self.assertTrue(text.startswith("# yaml-language-server: $schema=https://aka.ms/winget-manifest."
                                            f"{kind}.1.10.0.schema.json\n"), text)
            docs[kind] = yaml.safe_load(text)
            self.assertEqual((docs[kind]["ManifestType"], docs[kind]["ManifestVersion"]), (kind, "1.10.0"))
        return docs

    def test_each_manifest_reads_back_as_the_records(self):
        out = self.tmp / "out"
        for to in ("winget", "chocolatey", "scoop"):
            result = self.export(to, "-o", str(out), "--json")
            self.assertEqual(result.returncode, 0, result.stderr)
            report = cli_json(result.stdout)
            self.assertEqual((report["findings"], report["written"]), ([], True))
            self.assertEqual((report["sha256"], report["size"]), (self.sha256sum(), self.setup_file.stat().st_size))
        sha = self.sha256sum()

        docs = self.winget(out)
        self.assertEqual(docs["version"]["PackageIdentifier"], "AcmeSoftware.ZipTool")
        self.assertEqual(docs["version"]["DefaultLocale"], "en-US")
        locale = docs["defaultLocale"]
        self.assertEqual({k: locale[k] for k in ("Publisher", "PackageName", "License", "LicenseUrl",
                                                 "ShortDescription", "Description", "Tags", "PackageUrl",
                                                 "PublisherUrl", "ReleaseNotesUrl")},
                         {"Publisher": "Acme Software", "PackageName": "Zip Tool", "License": "MIT",
                          "LicenseUrl": self.info["LICENSEURL"], "ShortDescription": self.info["SHORTDESC"],
                          "Description": "\n".join(self.longdesc), "Tags": ["zip", "archive"],
                          "PackageUrl": self.info["APPURL"], "PublisherUrl": "https://acme.example/",
                          "ReleaseNotesUrl": self.info["RELEASENOTESURL"]})
        installer = docs["installer"]
        self.assertEqual(installer["InstallerType"], "exe")
        self.assertEqual(installer["InstallerSwitches"], {"Silent": "/S", "SilentWithProgress": "/S"})
        self.assertEqual(installer["Installers"], [{"Architecture": "x64", "InstallerUrl": self.info["DL1_32"],
                                                    "InstallerSha256": sha.upper()}])

        nuspec = ET.parse(out / "zip-tool" / "zip-tool.nuspec").getroot()
        meta = {child.tag.replace(NUSPEC, ""): child.text for child in nuspec.find(NUSPEC + "metadata")}
        self.assertEqual(meta, {"id": "zip-tool", "version": "2.1.0", "title": "Zip Tool",
                                "authors": "Acme Software", "projectUrl": self.info["APPURL"],
                                "licenseUrl": self.info["LICENSEURL"], "requireLicenseAcceptance": "false",
                                "description": "\n".join(self.longdesc), "summary": self.info["SHORTDESC"],
                                "releaseNotes": self.info["RELEASENOTESURL"], "tags": "zip archive"})
        rows = powershell_rows((out / "zip-tool" / "tools" / "chocolateyInstall.ps1").read_text(encoding="utf-8"))
        self.assertEqual(rows, {"packageName": "zip-tool", "url": self.info["DL1_32"], "checksum": sha,
                                "checksumType": "sha256", "fileType": "exe", "silentArgs": "/S"})
        with zipfile.ZipFile(out / "zip-tool.2.1.0.nupkg") as package:
            self.assertIsNone(package.testzip())
            names = set(package.namelist())
            self.assertEqual(names, {"[Content_Types].xml", "_rels/.rels", "zip-tool.nuspec",
                                     "package/services/metadata/core-properties/zip-tool.psmdcp",
                                     "tools/chocolateyInstall.ps1"})
            self.assertEqual(package.read("zip-tool.nuspec"), (out / "zip-tool" / "zip-tool.nuspec").read_bytes())
            types = ET.fromstring(package.read("[Content_Types].xml"))
            extensions = {d.get("Extension") for d in types}
            self.assertTrue({"rels", "nuspec", "ps1", "psmdcp"} <= extensions, extensions)
            rels = ET.fromstring(package.read("_rels/.rels"))
            self.assertIn("/zip-tool.nuspec", {r.get("Target") for r in rels})

        scoop = json.loads((out / "zip-tool.json").read_text(encoding="utf-8"))
        self.assertEqual(scoop["version"], "2.1.0")
        self.assertEqual(scoop["description"], self.info["SHORTDESC"])
        self.assertEqual(scoop["homepage"], self.info["APPURL"])
        self.assertEqual(scoop["license"], {"identifier": "MIT", "url": self.info["LICENSEURL"]})
        self.assertEqual(scoop["architecture"], {"64bit": {"url": self.info["DL1_32"], "hash": sha}})
        self.assertEqual(scoop["installer"], {"file": "ziptool-2.1.0-setup.exe", "args": "/S"})
        # The download's name holds the version: the next one is found and fetched by the same shape.
        self.assertEqual(scoop["checkver"], {"url": self.info["APPURL"], "regex": r"ziptool-([\d.]+)-setup\.exe"})
        self.assertEqual(scoop["autoupdate"], {"architecture": {"64bit": {
            "url": "https://acme.example/dl/ziptool-$version-setup.exe"}}})
        self.assertTrue(re.fullmatch(scoop["checkver"]["regex"], "ziptool-2.2.0-setup.exe"))

    def test_hostile_values_stay_values_in_every_format(self):
        for hostile in HOSTILE:
            with self.subTest(value=hostile):
                self.info.update(SHORTDESC=hostile, LICENSE=hostile, SILENTARGS=hostile, VERSION="1.10",
                                 TAGS=hostile.replace(",", ";"),
                                 DL1_32="https://acme.example/dl/setup.exe?x=" + one_line(hostile).replace(" ", "%20"))
                self.longdesc = [hostile, "second line: " + hostile, "# third"]
                self.write_records()
                out = self.tmp / ("out-" + hashlib.sha256(hostile.encode()).hexdigest()[:8])
                # The records as the program loads them (a value's enclosing quotes are the file format's).
                loaded = self.loaded()
                short, licence, silent, tags = (loaded["fields"][k] for k in ("SHORTDESC", "LICENSE", "SILENTARGS",
                                                                              "TAGS"))
                for to in ("winget", "chocolatey", "scoop"):
                    result = self.export(to, "-o", str(out), "--force")
                    self.assertEqual(result.returncode, 0, result.stderr)
                description = "\n".join(loaded["longDesc"])
                self.assertEqual(loaded["longDesc"], self.longdesc)

                docs = self.winget(out)
                locale, installer = docs["defaultLocale"], docs["installer"]
                self.assertEqual(docs["version"]["PackageVersion"], "1.10")  # a string, not the number 1.1
                self.assertEqual((locale["ShortDescription"], locale["License"], locale["Description"]),
                                 (short, licence, description))
                self.assertEqual(locale["Tags"], [tags.strip(" ")])
                self.assertEqual(installer["InstallerSwitches"]["Silent"], silent)
                self.assertEqual(installer["Installers"][0]["InstallerUrl"], self.info["DL1_32"])

                nuspec = ET.parse(out / "zip-tool" / "zip-tool.nuspec").getroot().find(NUSPEC + "metadata")
                self.assertEqual(nuspec.find(NUSPEC + "description").text, description)
                self.assertEqual(nuspec.find(NUSPEC + "summary").text, short)
                rows = powershell_rows((out / "zip-tool" / "tools" / "chocolateyInstall.ps1")
                                       .read_text(encoding="utf-8"))
                self.assertEqual((rows["silentArgs"], rows["url"]), (one_line(silent), self.info["DL1_32"]))
                with zipfile.ZipFile(out / "zip-tool.1.10.nupkg") as package:
                    ET.fromstring(package.read("zip-tool.nuspec"))
                    ET.fromstring(package.read("package/services/metadata/core-properties/zip-tool.psmdcp"))

                scoop = json.loads((out / "zip-tool.json").read_text(encoding="utf-8"))
                self.assertEqual((scoop["description"], scoop["license"]["identifier"], scoop["installer"]["args"]),
                                 (short, licence, silent))

    def test_a_broken_rule_writes_nothing_unless_forced(self):
        self.info.update(LICENSE="Freeware", INSTALLERTYPE="msix", SILENTARGS="")
        self.write_records()
        out = self.tmp / "out"
        out.mkdir()
        result = self.export("winget", "-o", str(out), "--json")
        self.assertEqual(result.returncode, 2, result.stderr)
        report = cli_json(result.stdout)
        self.assertEqual((report["written"], report["exitCode"]), (False, 2))
        self.assertEqual([f["field"] for f in report["findings"]], ["Catalogues > Licence"])
        self.assertIn("Catalogues > Licence is \"Freeware\": winget requires a licence", result.stderr.decode())
        self.assertEqual(snapshot(out), {})

        result = self.export("chocolatey", "-o", str(out))
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("Catalogues > Installer Type is \"msix\": Chocolatey requires one of", result.stderr.decode())
        self.assertEqual(snapshot(out), {})

        result = self.export("winget", "-o", str(out), "--force")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.winget(out)["defaultLocale"]["License"], "Freeware")

    def test_the_manifests_are_committed_in_a_local_clone(self):
        repo = self.tmp / "winget-pkgs"
        git = lambda *args: subprocess.run(["git", "-C", str(repo), *args], capture_output=True, check=True,
                                           env=self.env).stdout.decode()
        repo.mkdir()
        git("init", "-q")
        git("config", "user.name", "Test Author")
        git("config", "user.email", "author@example.invalid")
        (repo / "README.md").write_text("fork\n")
        git("add", "README.md")
        git("commit", "-q", "-m", "start")

        result = self.export("winget", "--repo", str(repo))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(git("log", "-1", "--format=%s").strip(), "New version: AcmeSoftware.ZipTool version 2.1.0")
        self.assertEqual(git("status", "--porcelain"), "")
        self.assertEqual(sorted(git("show", "--name-only", "--format=", "HEAD").split()), [
            "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.installer.yaml",
            "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.locale.en-US.yaml",
            "manifests/a/AcmeSoftware/ZipTool/2.1.0/AcmeSoftware.ZipTool.yaml"])

        # A version that would be a command in a shell is only text in the message.
        self.info.update(VERSION="2.2;touch${IFS}pwned;$(touch pwned2)")
        self.write_records()
        result = self.export("scoop", "--repo", str(repo), "--force")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(git("log", "-1", "--format=%s").strip(),
                         "zip-tool: Update to version 2.2;touch${IFS}pwned;$(touch pwned2)")
        self.assertEqual(git("show", "--name-only", "--format=", "HEAD").split(), ["bucket/zip-tool.json"])
        self.assertFalse(any(p.name.startswith("pwned") for p in self.tmp.rglob("pwned*")))

        plain = self.tmp / "plain"
        plain.mkdir()
        result = self.export("winget", "--repo", str(plain))
        self.assertEqual(result.returncode, 1)
        self.assertIn("is not the top folder of a git clone", result.stderr.decode())
        self.assertEqual(snapshot(plain), {})

    def feed(self, status):
        seen = []

        class Feed(QuietHandler):
            def do_PUT(self):
                body = self.rfile.read(int(self.headers["Content-Length"]))
                seen.append({"method": self.command, "path": self.path, "key": self.headers.get("X-NuGet-ApiKey"),
                             "type": self.headers.get("Content-Type"), "body": body})
                self.send_response(status)
                self.send_header("Content-Length", "0")
                self.end_headers()

        server = ServedHttp(Feed)
        self.addCleanup(server.stop)
        return server, seen

    def test_the_package_is_pushed_to_a_feed_with_the_key(self):
        server, seen = self.feed(201)
        key = "oy2k-secret-key-7f3a"
        out = self.tmp / "out"
        result = self.export("chocolatey", "-o", str(out), "--push", server.url + "/", "--json",
                             env={"POSTRIX_CHOCOLATEY_API_KEY": key})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(key.encode(), result.stdout + result.stderr)
        self.assertEqual(cli_json(result.stdout)["push"]["status"], 201)
        self.assertEqual(len(seen), 1)
        request = seen[0]
        self.assertEqual((request["method"], request["path"], request["key"]), ("PUT", "/api/v2/package/", key))
        self.assertTrue(request["type"].startswith("multipart/form-data; boundary="), request["type"])
        message = BytesParser(policy=HTTP).parsebytes(
            b"Content-Type: " + request["type"].encode() + b"\r\n\r\n" + request["body"])
        parts = list(message.iter_parts())
        self.assertEqual(len(parts), 1)
        self.assertEqual(parts[0].get_param("name", header="content-disposition"), "package")
        sent = parts[0].get_payload(decode=True)
        self.assertEqual(sent, (out / "zip-tool.2.1.0.nupkg").read_bytes())
        with zipfile.ZipFile(io.BytesIO(sent)) as package:
            self.assertIn("zip-tool.nuspec", package.namelist())
        for written in out.rglob("*"):
            if written.is_file():
                self.assertNotIn(key.encode(), written.read_bytes(), written)

    def test_without_the_variable_the_key_comes_from_the_secret_store(self):
        server, seen = self.feed(201)
        key = "stored-key-5d21"
        stored = subprocess.run([PROGRAMS["store_secret"], str(self.workspace), key, "--chocolatey"], env=self.env,
                                capture_output=True, timeout=60)
        self.assertEqual(stored.returncode, 0, stored.stderr)
        self.env.pop("POSTRIX_CHOCOLATEY_API_KEY", None)
        result = self.export("chocolatey", "-o", str(self.tmp / "out"), "--push", server.url)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([r["key"] for r in seen], [key])
        self.assertNotIn(key.encode(), result.stdout + result.stderr)
        self.assertIn(f"The feed at {server.url}/api/v2/package/ took the package (201", result.stdout.decode())

    def test_a_refused_push_fails_and_no_key_sends_nothing(self):
        server, seen = self.feed(403)
        key = "wrong-key-123"
        result = self.export("chocolatey", "-o", str(self.tmp / "out"), "--push", server.url,
                             env={"POSTRIX_CHOCOLATEY_API_KEY": key})
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"The feed at {server.url}/api/v2/package/ refused the package: 403", result.stderr.decode())
        self.assertNotIn(key.encode(), result.stdout + result.stderr)
        self.assertEqual(len(seen), 1)

        self.env.pop("POSTRIX_CHOCOLATEY_API_KEY")
        result = self.export("chocolatey", "-o", str(self.tmp / "out2"), "--push", server.url)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("No API key for the feed", result.stderr.decode())
        self.assertEqual(len(seen), 1)

    def test_options_that_do_not_fit_the_catalogue_are_refused(self):
        for args in (("--to", "apt", "-o", "x"), ("--to", "chocolatey", "--repo", "x"),
                     ("--to", "scoop", "-o", "x", "--push", "http://127.0.0.1:1/"), ("--to", "winget"),
                     ("--to", "winget", "-o", "x", "--repo", "y")):
            with self.subTest(args=args):
                result = self.run_cli("--workspace", str(self.workspace), "export-catalogue", "--app", "Zip Tool",
                                      *args)
                self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(snapshot(self.tmp / "home"), {})


if __name__ == "__main__":
    main(__doc__, "cli", "store_secret")
