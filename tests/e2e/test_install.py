"""Installed and portable copies: the install rules, the workspace each copy picks, the desktop files and
the Debian package, run as real processes from real install trees in temporary folders.

Usage: test_install.py BUILD-DIR CMAKE MAKE-DEBS [unittest options]
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BUILD, CMAKE, MAKE_DEBS = (Path(a).resolve() for a in sys.argv[1:4])
del sys.argv[1:4]
VERSION = "2.24"
SHIPPED_SITES = "sites/Sites.dat"  # a file of the shipped data, to tell it was found and copied


def install(prefix, *extra):
    subprocess.run([str(CMAKE), "--install", str(BUILD), "--prefix", str(prefix), *extra], check=True,
                   capture_output=True, timeout=60)


_installed = {}  # one installed prefix for every test: installing is the slow part


def setUpModule():
    _installed["tmp"] = tempfile.TemporaryDirectory(prefix="postrix-install-")
    _installed["prefix"] = Path(_installed["tmp"].name) / "prefix"
    install(_installed["prefix"])


def tearDownModule():
    _installed["tmp"].cleanup()


class InstallTestCase(unittest.TestCase):
    def setUp(self):
        self.prefix = _installed["prefix"]
        self._case = tempfile.TemporaryDirectory(prefix="postrix-case-")
        self.tmp = Path(self._case.name)
        self.home = self.tmp / "home"
        self.data_home = self.tmp / "data"
        self.home.mkdir()
        # A private home, config and data folder, and no display or session bus.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "XDG_DATA_HOME")}
        self.env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.tmp / "config"),
                        XDG_DATA_HOME=str(self.data_home), LC_ALL="C.UTF-8")

    def tearDown(self):
        self._case.cleanup()

    def run_program(self, program, *args):
        result = subprocess.run([str(program), *args], env=self.env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode()

    def assert_version(self, program, workspace, mode, *args):
        self.assertEqual(self.run_program(program, *args, "--version").splitlines(),
                         [f"Postrix {VERSION}", f"Workspace: {workspace} ({mode})"])


class Workspaces(InstallTestCase):
    def test_installed_copy_makes_its_workspace_in_the_data_folder_with_the_shipped_data(self):
        cli = self.prefix / "bin" / "postrix-cli"
        workspace = self.data_home / "Postrix"
        for program in (cli, self.prefix / "bin" / "postrix"):
            with self.subTest(program.name):
                self.assert_version(program, workspace, "installed")
        self.assertFalse(workspace.exists(), "--version only tells")

        sites = self.run_program(cli, "sites").splitlines()
        self.assertIn("Simtel", [line.split("\t")[0] for line in sites])
        self.assertEqual((workspace / SHIPPED_SITES).read_bytes(),
                         (self.prefix / "share/postrix" / SHIPPED_SITES).read_bytes())
        for folder in ("data", "companies", "cat", "files", "reports", "images"):
            self.assertTrue((workspace / folder).is_dir(), folder)
        self.assertEqual(sorted(p.name for p in (self.prefix / "bin").iterdir()), ["postrix", "postrix-cli"])

        # Without XDG_DATA_HOME the data folder is the home's.
        del self.env["XDG_DATA_HOME"]
        self.assert_version(cli, self.home / ".local/share/Postrix", "installed")

    def test_a_copy_of_the_programs_is_portable_once_it_holds_a_workspace(self):
        # A copy of the installed programs in a folder of its own: portable only once it is marked.
        folder = self.tmp / "copy"
        folder.mkdir()
        cli = folder / "postrix-cli"
        shutil.copy2(self.prefix / "bin" / "postrix-cli", cli)
        self.assert_version(cli, self.data_home / "Postrix", "installed")
        (folder / "settings.dat").write_bytes(b"[SETTINGS]\r\nSMTP=portable.example.com\r\n")
        self.assert_version(cli, folder, "portable")
        self.assertIn("SMTP=portable.example.com", self.run_program(cli, "settings").splitlines())
        self.assertFalse(self.data_home.exists())

    def test_the_portable_folder_keeps_its_workspace_beside_the_program(self):
        folder = self.tmp / "portable"
        install(folder, "--component", "portable")
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["defaults", "postrix", "postrix-cli"])
        self.assertTrue((folder / "defaults" / SHIPPED_SITES).is_file())
        (folder / "portable").touch()  # as scripts/start.sh does
        for program in (folder / "postrix-cli", folder / "postrix"):
            with self.subTest(program.name):
                self.assert_version(program, folder, "portable")
        self.run_program(folder / "postrix-cli", "sites")
        self.assertFalse(self.data_home.exists())

    def test_workspace_option_wins(self):
        chosen = self.tmp / "chosen"
        chosen.mkdir()
        for program in (self.prefix / "bin" / "postrix-cli", self.prefix / "bin" / "postrix"):
            for args in (["--workspace", str(chosen)], [f"--workspace={chosen}"]):
                with self.subTest(program=program.name, args=args):
                    self.assert_version(program, chosen, "chosen with --workspace", *args)
        (chosen / "settings.dat").write_bytes(b"[SETTINGS]\r\nSMTP=chosen.example.com\r\n")
        self.assertIn("SMTP=chosen.example.com",
                      self.run_program(self.prefix / "bin" / "postrix-cli", "--workspace", str(chosen),
                                       "settings").splitlines())
        self.assertFalse(self.data_home.exists())


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class DesktopFiles(InstallTestCase):
    def test_menu_entry_and_metainfo_validate(self):
        share = self.prefix / "share"
        for command in (["desktop-file-validate", share / "applications/postrix.desktop"],
                        ["appstreamcli", "validate", "--no-net", share / "metainfo/com.quillmark.Postrix.metainfo.xml"]):
            with self.subTest(command[0]):
                result = subprocess.run([str(c) for c in command], capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        entry = (share / "applications/postrix.desktop").read_text()
        # The program opens no file named on its command line, so the menu entry passes none.
        for line in ("Exec=postrix", "Icon=postrix", "StartupWMClass=Postrix"):
            self.assertIn(line + "\n", entry)
        self.assertIn(f'<release version="{VERSION}"', (share / "metainfo/com.quillmark.Postrix.metainfo.xml").read_text())

    def test_icons_in_every_size(self):
        icons = self.prefix / "share/icons/hicolor"
        self.assertTrue((icons / "scalable/apps/postrix.svg").read_text().lstrip().startswith("<?xml"))
        for size in (48, 128, 256):
            with self.subTest(size=size):
                self.assertEqual(png_size(icons / f"{size}x{size}/apps/postrix.png"), (size, size))

    def render_man_page(self, page):
        rendered = subprocess.run(["man", "--warnings", "-l", "-"], input=page.encode(), capture_output=True,
                                  env={**self.env, "MANWIDTH": "200", "MAN_KEEP_FORMATTING": ""}, timeout=60)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, b"", "roff warnings")
        return rendered.stdout.decode()

    def test_window_man_page_lists_every_option_of_its_help(self):
        text = self.render_man_page((self.prefix / "share/man/man1/postrix.1").read_text())
        help_text = self.run_program(self.prefix / "bin" / "postrix", "--help")
        options = {word.strip(",[]") for word in help_text.split() if word.lstrip("[").startswith("-")}
        self.assertLessEqual({"--workspace", "--version"}, options)
        for option in options:
            with self.subTest(option):
                self.assertIn(option, text)
        self.assertIn("postrix-cli(1)", text)

    def test_man_page_lists_every_command_of_the_help(self):
        page = (self.prefix / "share/man/man1/postrix-cli.1").read_text()
        help_text = self.run_program(self.prefix / "bin" / "postrix-cli", "--help")
        listed = help_text.split("Commands:\n", 1)[1].split("\n\n", 1)[0].splitlines()
        commands = [line.split()[0] for line in listed if line.split()[0] != "help"]
        self.assertIn("submit", commands)
        text = self.render_man_page(page)
        for command in commands:
            with self.subTest(command):
                usage = self.run_program(self.prefix / "bin" / "postrix-cli", "help", command)
                synopsis = usage.splitlines()[0].removeprefix("Usage: postrix-cli [--workspace DIR] ")
                self.assertIn(synopsis, text)
                # The details come out line for line as the help shows them.
                for line in usage.split("\n\n", 2)[-1].splitlines()[:3]:
                    self.assertIn(line.strip(), text)


def package_fields(deb, *names):
    return {name: subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, check=True)
            .stdout.decode().strip() for name in names}


def package_files(deb):
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, check=True).stdout.decode()
    return {line.split()[-1] for line in listing.splitlines()}


def needed_libraries(program):
    dump = subprocess.run(["objdump", "-p", str(program)], capture_output=True, check=True).stdout.decode()
    return {line.split()[1] for line in dump.splitlines() if line.split()[:1] == ["NEEDED"]}


class DebianPackages(InstallTestCase):
    """The command line with the shipped data in postrix-cli, the window in postrix, which needs it."""

    def test_two_packages_install_into_a_throwaway_root_and_run(self):
        out = self.tmp / "packages"
        made = subprocess.run(["bash", str(MAKE_DEBS), str(BUILD), str(out)], capture_output=True, text=True,
                              timeout=300)
        self.assertEqual(made.returncode, 0, made.stderr)
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, check=True).stdout.decode().strip()
        debs = {deb.name.split("_")[0]: deb for deb in out.glob("*.deb")}
        self.assertEqual(sorted(debs), ["postrix", "postrix-cli"], list(out.iterdir()))
        fields = {name: package_fields(deb, "Package", "Version", "Depends", "Maintainer", "Section", "Description")
                  for name, deb in debs.items()}
        files = {name: package_files(deb) for name, deb in debs.items()}
        version = fields["postrix"]["Version"]
        self.assertTrue(version.startswith(VERSION + "-"), version)

        shared = ("/usr/share/doc/{}/copyright", "/usr/share/doc/{}/changelog.Debian.gz")
        owned = {
            "postrix-cli": ["/usr/bin/postrix-cli", "/usr/share/man/man1/postrix-cli.1.gz",
                            "/usr/share/postrix/" + SHIPPED_SITES,
                            "/usr/share/bash-completion/completions/postrix-cli",
                            "/usr/share/zsh/vendor-completions/_postrix-cli",
                            "/usr/share/fish/vendor_completions.d/postrix-cli.fish"],
            "postrix": ["/usr/bin/postrix", "/usr/share/man/man1/postrix.1.gz", "/usr/share/applications/postrix.desktop",
                        "/usr/share/icons/hicolor/256x256/apps/postrix.png",
                        "/usr/share/metainfo/com.quillmark.Postrix.metainfo.xml"],
        }
        for name, deb in debs.items():
            with self.subTest(name):
                self.assertEqual(deb.name, f"{name}_{version}_{arch}.deb")
                self.assertEqual(fields[name]["Package"], name)
                self.assertEqual(fields[name]["Version"], version)
                self.assertTrue(fields[name]["Maintainer"] and fields[name]["Section"], fields[name])
                for path in owned[name] + [p.format(name) for p in shared]:
                    self.assertIn("." + path, files[name])
                other = "postrix" if name == "postrix-cli" else "postrix-cli"
                self.assertFalse({"." + p for p in owned[other]} & files[name], "a file in both packages")
                self.assertFalse([f for f in files[name] if "/defaults/" in f or f.endswith("/portable")])

        depends = {name: [d.strip() for d in f["Depends"].split(",")] for name, f in fields.items()}
        bare = {name: [d.split()[0] for d in deps] for name, deps in depends.items()}
        for package in ("libc6", "libqt6keychain1", "libcurl4", "libzip4", "libqt6core6"):
            self.assertIn(package, bare["postrix-cli"])
        # The command line runs where no windows can: no widget toolkit among its dependencies.
        for package in ("libqt6widgets6", "libqt6gui6", "libqt6printsupport6", "postrix"):
            self.assertNotIn(package, bare["postrix-cli"])
        # The window needs a display plugin, which Qt loads at run time rather than links.
        for package in ("libqt6widgets6", "qt6-qpa-plugins"):
            self.assertIn(package, bare["postrix"])
        self.assertIn(f"postrix-cli (= {version})", depends["postrix"])

        root = self.tmp / "root"
        for deb in debs.values():
            subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=60)
        cli = root / "usr/bin/postrix-cli"
        self.assertFalse({lib for lib in needed_libraries(cli) if lib.startswith(("libQt6Widgets", "libQt6Gui"))})
        self.assert_version(cli, self.data_home / "Postrix", "installed")
        self.assert_version(root / "usr/bin/postrix", self.data_home / "Postrix", "installed")
        self.run_program(cli, "sites")
        self.assertEqual((self.data_home / "Postrix" / SHIPPED_SITES).read_bytes(),
                         (root / "usr/share/postrix" / SHIPPED_SITES).read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
