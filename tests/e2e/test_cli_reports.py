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
            {"application": "My Tool", "runs": [
                {"run": NEW, "report": self.report("My Tool", NEW), "started": "2026-03-01T10:00:00.007"},
                {"run": OLD, "report": self.report("My Tool", OLD), "started": "2026-03-01T09:00:00.500"}]},
        ])
        self.assertEqual(snapshot(self.workspace), before)

    def test_a_run_folder_not_named_by_a_start_time_has_none(self):
        cases = [
            ("2026-12-31-23-59-59-999", "2026-12-31T23:59:59.999"),
            ("2024-02-29-00-00-00-00", "2024-02-29T00:00:00.000"),
            ("2025-02-29-00-00-00-00", None),  # no such day
            ("2026-03-01-24-00-00-00", None),
            ("2026-03-01-10-60-00-00", None),
            ("2026-03-01-10-00-00-1000", None),
            ("2026-3-01-10-00-00-00", None),  # not as the program names a run
            ("2026-03-01-10-00-00-7", None),
            ("2026-03-01-10-00-00", None),
            ("2026-03-01-10-00-00-00-00", None),
            ("copied run", None),
        ]
        for run, started in cases:
            with self.subTest(run=run):
                (self.reports / "alpha" / run).mkdir()
                result = self.run_cli("--workspace", str(self.workspace), "reports", "--json")
                self.assertEqual(result.returncode, 0, result.stderr)
                alpha = [app for app in cli_json(result.stdout) if app["application"] == "alpha"]
                self.assertEqual([(r["run"], r["started"]) for r in alpha[0]["runs"]], [(run, started)])
                (self.reports / "alpha" / run).rmdir()

    def test_workspace_without_reports_lists_nothing(self):
        other = self.tmp / "fresh"
        other.mkdir()
        result = self.run_cli("--workspace", str(other), "reports", "--json")
        self.assertEqual((result.returncode, cli_json(result.stdout)), (0, []))
        self.assertFalse((other / "reports").exists())
        self.assertIn("newest first", self.run_cli("reports", "--help").stdout.decode())


if __name__ == "__main__":
    main(__doc__, "cli")
