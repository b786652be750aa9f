"""Shared by the postrix-cli end-to-end tests: the programs under test, a private temporary folder and
environment per test, and a snapshot of a folder's files to tell that nothing was written."""

import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

PROGRAMS = {}  # name -> absolute path, filled by main() from the command line


def snapshot(folder):
    """Every file below the folder with its bytes, so a test can tell that nothing was written."""
    return {p.relative_to(folder).as_posix(): (p.read_bytes() if p.is_file() else None)
            for p in sorted(Path(folder).rglob("*"))}



def cli_json(text):
    """A command's JSON output parsed, after checking that every object (the output itself, or each of a
    list) names its layout's version first: "schema": 1. The objects come back without that key."""
    value = json.loads(text)

    def unversioned(item):
        if not isinstance(item, dict):
            return item
        if list(item)[:1] != ["schema"] or item["schema"] != 1:
            raise AssertionError(f"no \"schema\": 1 first in {item!r}")
        return {key: v for key, v in item.items() if key != "schema"}

    return [unversioned(item) for item in value] if isinstance(value, list) else unversioned(value)


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """A request handler that keeps the test's output free of the server's access lines."""

    def log_message(self, *args):
        pass


class ServedHttp:
    """A loopback HTTP server for `handler` (a request handler class) on a free port, answering from a thread
    of its own until stop()."""

    def __init__(self, handler):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05})
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)

class CliTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="postrix-e2e-")
        self.tmp = Path(self._tmp.name)
        self.workspace = self.tmp / "workspace"
        self.workspace.mkdir()
        self.home = self.tmp / "home"
        self.home.mkdir()
        self.config = self.tmp / "config"
        self.config.mkdir()
        # Nothing may reach the real user's files or keyring: a private home and config folder,
        # and no session bus, so the keyring falls back to the per-user file below the config folder.
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.config), LC_ALL="C.UTF-8")

    def tearDown(self):
        self._tmp.cleanup()

    def run_cli(self, *args, cwd=None):
        return subprocess.run([PROGRAMS["cli"], *args], env=self.env, cwd=cwd, capture_output=True,
                              timeout=60)


def main(doc, *names):
    """Takes the programs' paths, in the order of `names`, off the command line, then runs the tests."""
    if len(sys.argv) <= len(names):
        sys.exit(doc)
    for name in names:
        PROGRAMS[name] = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=2)
