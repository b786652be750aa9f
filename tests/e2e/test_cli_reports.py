"""postrix-cli reports, run as a real process against a workspace whose reports folder holds two
applications' runs, a file and a link to be left out.

Usage: test_cli_reports.py PATH-TO-postrix-cli [unittest options]
"""

import os

from cli_harness import CliTestCase, cli_json, main, snapshot

OLD = "2026-03-01-09-00-00-500"
NEW = "2026-03-01-10-00-00-07"  # newer, though its millisecond is shorter and sorts first as text


class ReportsTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.reports = self.workspace / "reports"
        for run in (OLD, NEW):
            (self.reports / "My Tool" / run).mkdir(parents=True)
            (self.reports / "My Tool" / run / "MainReport.htm").write_text("<html></html>")
        (self.reports / "alpha").mkdir()
        (self.reports / "stray.htm").write_text("not a folder")
        os.symlink(self.tmp, self.reports / "Linked")

    def report(self, app, run):
        return str(self.reports / app / run / "MainReport.htm")

    def test_plain_and_json_list_applications_by_name_and_runs_newest_first(self):
        before = snapshot(self.workspace)
        plain = self.run_cli("--workspace", str(self.workspace), "reports")
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertEqual(plain.stdout.decode().splitlines(), [
            "Application\tRun\tReport",
            "alpha\t\t",
            f"My Tool\t{NEW}\t{self.report('My Tool', NEW)}",
            f"My Tool\t{OLD}\t{self.report('My Tool', OLD)}",
        ])
        result = self.run_cli("--workspace", str(self.workspace), "reports", "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(cli_json(result.stdout), [
            {"application": "alpha", "runs": []},
            {"application": "My Tool", "runs": [{"run": NEW, "report": self.report("My Tool", NEW)},
                                                {"run": OLD, "report": self.report("My Tool", OLD)}]},
        ])
        self.assertEqual(snapshot(self.workspace), before)

    def test_workspace_without_reports_lists_nothing(self):
        other = self.tmp / "fresh"
        other.mkdir()
        result = self.run_cli("--workspace", str(other), "reports", "--json")
        self.assertEqual((result.returncode, cli_json(result.stdout)), (0, []))
        self.assertFalse((other / "reports").exists())
        self.assertIn("newest first", self.run_cli("reports", "--help").stdout.decode())


if __name__ == "__main__":
    main(__doc__, "cli")
