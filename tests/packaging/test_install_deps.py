"""What the set-up scripts install on a machine that has none of the packages: the scripts run for real from
a copy of scripts/ in a temporary folder, with stand-ins for apt-get, dpkg-query, sudo, cmake and the
service tools first on PATH that record how they were called and install or build nothing.

Usage: test_install_deps.py SOURCE-DIR [unittest options]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv[1]).resolve()
del sys.argv[1]

# A few packages of each purpose, as they must be asked for.
BUILD = {"cmake", "g++", "qt6-base-dev", "libcurl4-openssl-dev", "libzip-dev", "qtkeychain-qt6-dev"}
PACKAGING = {"dpkg-dev"}
TESTING = {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "python3-pyftpdlib", "python3-aiosmtpd", "vsftpd",
           "tinyproxy", "strace", "chromium", "gnome-keyring"}
MAINTAINING = {"imagemagick", "lintian", "diffoscope-minimal"}
SERVERS = ("vsftpd", "tinyproxy")

# Each stand-in appends one line to calls.log: its name, then its arguments, tab-separated. apt-get also notes
# whether a policy forbidding service starts was in place while it ran.
RECORD = 'printf "%s" "$(basename "$0")" >>"$CALLS"; printf "\\t%s" "$@" >>"$CALLS"; echo >>"$CALLS"\n'
SHIMS = {
    "apt-get": RECORD + 'if [ "$1" = install ]; then\n'
                        '  if [ -x "$POSTRIX_POLICY_RC_D" ] && ! "$POSTRIX_POLICY_RC_D" vsftpd start; then\n'
                        '    echo "policy	forbids starts" >>"$CALLS"\n'
                        '  fi\nfi\n',
    # Every package is missing, unless INSTALLED says all are there.
    "dpkg-query": RECORD + '[ -n "${INSTALLED:-}" ] && printf "install ok installed"; [ -n "${INSTALLED:-}" ]\n',
    "sudo": RECORD + 'exec "$@"\n',
    # An install makes its prefix folder, as the real one does.
    "cmake": RECORD + 'while [ $# -gt 0 ]; do [ "$1" = --prefix ] && mkdir -p "$2"; shift; done\n',
    "systemctl": RECORD,
    "update-rc.d": RECORD,
}


class SetUpScripts(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="postrix-deps-")
        self.tmp = Path(self._tmp.name)
        self.checkout = self.tmp / "checkout"
        shutil.copytree(SOURCE / "scripts", self.checkout / "scripts")
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        for name, body in SHIMS.items():
            shim = bin_dir / name
            shim.write_text("#!/bin/sh\n" + body)
            shim.chmod(0o755)
        self.calls = self.tmp / "calls.log"
        self.policy = self.tmp / "policy-rc.d"
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "INSTALLED")}
        self.env.update(PATH=f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}", CALLS=str(self.calls),
                        POSTRIX_POLICY_RC_D=str(self.policy))

    def tearDown(self):
        self._tmp.cleanup()

    def run_script(self, script, *args, **env):
        return subprocess.run(["bash", str(self.checkout / "scripts" / script), *args], env={**self.env, **env},
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)

    def recorded(self, program):
        lines = self.calls.read_text().splitlines() if self.calls.exists() else []
        return [line.split("\t")[1:] for line in lines if line.split("\t")[0] == program]

    def installed(self):
        """The packages of the one apt-get install call."""
        installs = [args for args in self.recorded("apt-get") if args[:1] == ["install"]]
        self.assertEqual(len(installs), 1, self.recorded("apt-get"))
        return {a for a in installs[0] if not a.startswith("-")} - {"install"}

    def test_start_installs_and_configures_only_what_the_program_needs(self):
        result = self.run_script("start.sh")
        # No display here: start.sh stops once the program is in place, and says how to start it.
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("xvfb-run", result.stderr)
        packages = self.installed()
        self.assertLessEqual(BUILD, packages)
        self.assertFalse(packages & (TESTING | MAINTAINING), packages)
        configure = [args for args in self.recorded("cmake") if "-S" in args]
        self.assertEqual(len(configure), 1, self.recorded("cmake"))
        for option in ("-DPOSTRIX_TESTS=OFF", "-DPOSTRIX_BENCH=OFF"):
            self.assertIn(option, configure[0])
        build_dir = configure[0][configure[0].index("-B") + 1]
        self.assertNotEqual(build_dir, "build", "build/ is where scripts/test.sh builds the tests")
        self.assertEqual(self.recorded("systemctl") + self.recorded("update-rc.d"), [])

    def test_package_installs_no_test_tools_and_builds_without_the_tests(self):
        # It stops where the packages are made, which takes a real build; what it installed is known by then.
        self.run_script("package.sh")
        packages = self.installed()
        self.assertLessEqual(BUILD | PACKAGING, packages)
        self.assertFalse(packages & (TESTING | MAINTAINING), packages)
        configure = [args for args in self.recorded("cmake") if "-S" in args]
        self.assertEqual(len(configure), 1, self.recorded("cmake"))
        for option in ("-DPOSTRIX_TESTS=OFF", "-DPOSTRIX_BENCH=OFF", "-DPOSTRIX_HARDEN=ON", "-DPOSTRIX_REPRODUCIBLE=ON"):
            self.assertIn(option, configure[0])

    def test_each_purpose_installs_its_packages_and_no_others(self):
        cases = [  # arguments, packages it must ask for, packages it must not
            (["run"], BUILD, PACKAGING | TESTING | MAINTAINING),
            (["package"], BUILD | PACKAGING, TESTING | MAINTAINING),
            (["test"], BUILD | PACKAGING | TESTING, MAINTAINING),
            (["maint"], BUILD | PACKAGING | MAINTAINING, TESTING),
            (["package", "maint"], BUILD | PACKAGING | MAINTAINING, TESTING),
            (["all"], BUILD | PACKAGING | TESTING | MAINTAINING, set()),
            ([], BUILD | PACKAGING | TESTING | MAINTAINING, set()),  # what scripts/test.sh needs
        ]
        for args, wanted, unwanted in cases:
            with self.subTest(args=args):
                self.calls.unlink(missing_ok=True)
                result = self.run_script("install-deps.sh", *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                packages = self.installed()
                self.assertLessEqual(wanted, packages)
                self.assertFalse(packages & unwanted, packages & unwanted)
                self.assertNotIn("nginx", packages)

    def test_test_servers_are_installed_with_starts_forbidden_and_left_disabled(self):
        result = self.run_script("install-deps.sh", "test")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertLessEqual(set(SERVERS), self.installed())
        self.assertEqual(self.recorded("policy"), [["forbids starts"]], "no policy while apt-get installed")
        self.assertFalse(self.policy.exists(), "the policy is the script's own and goes with it")
        for server in SERVERS:
            with self.subTest(server):
                disabled = [args for args in self.recorded("systemctl") + self.recorded("update-rc.d")
                            if server in args and "disable" in args]
                self.assertTrue(disabled, self.calls.read_text())

    def test_a_policy_the_machine_has_is_kept(self):
        self.policy.write_text("#!/bin/sh\nexit 101\n")
        self.policy.chmod(0o755)
        result = self.run_script("install-deps.sh", "test")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.policy.read_text(), "#!/bin/sh\nexit 101\n")

    def test_nothing_is_asked_of_apt_when_everything_is_there(self):
        result = self.run_script("install-deps.sh", "all", INSTALLED="1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.recorded("apt-get"), [])
        self.assertEqual(self.recorded("systemctl") + self.recorded("update-rc.d"), [])

    def test_an_unknown_purpose_installs_nothing(self):
        result = self.run_script("install-deps.sh", "tests")
        self.assertEqual(result.returncode, 2)
        self.assertIn("unknown purpose 'tests'", result.stderr)
        self.assertEqual(self.recorded("apt-get"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
