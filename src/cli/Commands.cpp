#include "Commands.h"

#include <array>

namespace postrix {
namespace {

constexpr std::array kPreviewOptions = {
    OptionSpec{"--app", "NAME", true}, OptionSpec{"--site", "NAME", true}, OptionSpec{"--new", ""},
    OptionSpec{"--update", ""},        OptionSpec{"--cat1", "LABEL"},      OptionSpec{"--cat2", "LABEL"},
};
constexpr std::array kExpandOptions = {
    OptionSpec{"--app", "NAME", true}, OptionSpec{"--site", "NAME", true}, OptionSpec{"--mode", "run|test"},
    OptionSpec{"--cat1", "LABEL"},     OptionSpec{"--cat2", "LABEL"},      OptionSpec{"--text", "TEXT"},
    OptionSpec{"--file", "FILE"},
};
constexpr std::array kSelectionOptions = {OptionSpec{"--app", "NAME", true}};
constexpr std::array kCheckOptions = {OptionSpec{"--app", "NAME", true},
                                      OptionSpec{"--timeout", "SECONDS"}};
constexpr std::array kSubmitOptions = {OptionSpec{"--app", "NAME", true}, OptionSpec{"--yes", ""},
                                       OptionSpec{"--only", "failed|uncertain"},
                                       OptionSpec{"--post-again", ""},
                                       OptionSpec{"--parallel", "N"}};
constexpr std::array kUpdateDataOptions = {OptionSpec{"--url", "URL"}, OptionSpec{"--file", "ZIP"}};
constexpr std::array kImportPadOptions = {OptionSpec{"--app", "NAME"}, OptionSpec{"--dry-run", ""},
                                          OptionSpec{"--yes", ""}};
constexpr std::array kExportPadOptions = {OptionSpec{"--app", "NAME", true}, OptionSpec{"--version", "3.11|4.0"},
                                          OptionSpec{"-o", "FILE"}, OptionSpec{"--force", ""}};
constexpr std::array kExportCatalogueOptions = {
    OptionSpec{"--app", "NAME", true}, OptionSpec{"--to", "winget|chocolatey|scoop", true},
    OptionSpec{"-o", "DIR"},           OptionSpec{"--repo", "DIR"},
    OptionSpec{"--force", ""},         OptionSpec{"--push", "URL"},
};
constexpr std::array kSetAppOptions = {OptionSpec{"--create", ""}, OptionSpec{"--long-desc-file", "FILE"},
                                       OptionSpec{"--notes-file", "FILE"}};
// As many KEY=VALUE arguments as a command line holds.
constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);
constexpr std::array kSetRowOptions = {
    OptionSpec{"--app", "NAME", true},  OptionSpec{"--site", "SITE", false, true},
    OptionSpec{"--all-compatible", ""}, OptionSpec{"--post", "yes|no"},
    OptionSpec{"--new", ""},            OptionSpec{"--update", ""},
    OptionSpec{"--cat1", "LABEL"},      OptionSpec{"--cat2", "LABEL"},
};

// Adding a command is one row here plus its handler.
constexpr std::array kCommands = {
    Command{"settings", "", 0, 0, true, "Every setting as the program reads it.", &SettingsCommand,
            "Plain: one KEY=value a line, the passwords as ********; then [ENDPOINTS] and the addresses the\n"
            "program talks to on its own behalf (update server, contribution mail, BHS, Simtel), as\n"
            "settings.dat section ENDPOINTS sets them or built in.\n"
            "JSON: {\"schema\", the keys..., \"endpoints\": {...}}."},
    Command{"apps", "", 0, 0, true, "The application list, in its order.", &AppsCommand},
    Command{
        "app", "NAME", 1, 1, true, "One application's record as the program loads it.", &AppCommand,
        "NAME: the list entry equal to it, else the only one equal to it without regard to case.\n"
        "Plain: [COMPANY] and CONAME=..., then [APPINFO] and its keys in stored order, one KEY=value\n"
        "a line (NAME shows the listed name), then \"[longdesc] N\" and \"[NotesToReviewer] N\",\n"
        "each followed by exactly N lines of that description.\n"
        "JSON: {\"name\", \"company\", \"fields\": {...}, \"releaseDate\", \"longDesc\": [...],\n"
        "\"notesToReviewer\": [...]}; company is CONAME, fields the [APPINFO] keys as stored, releaseDate\n"
        "the date DAY, MONTH and YEAR give (\"2026-03-15\"; YEAR 80-99 is 19YY, 00-79 20YY), null when they\n"
        "give none."},
    Command{"companies", "", 0, 0, true, "The company list, as stored.", &CompaniesCommand},
    Command{"company", "NAME", 1, 1, true, "One company's record as the program loads it.", &CompanyCommand,
            "NAME: matched as for app.\n"
            "Plain: [COMPANY], then its keys in stored order, one KEY=value a line; CONAME shows the\n"
            "listed name. A listed company without a record file shows empty fields.\n"
            "JSON: {\"name\", \"fields\": {...}}, fields the [COMPANY] keys as stored."},
    Command{
        "sites", "", 0, 0, true, "The site library, in its order, with the Sites page's columns.",
        &SitesCommand,
        "Plain: a line naming the columns, then one line a site: Site, Type, H, F, Z and E separated by\n"
        "tabs. Type is \"Free\" or \"All\", then \" 32\", \" 16\" or \" 16-32\"; H, F, Z, E are Y or N:\n"
        "HTTP post, FTP upload, upload zipped, e-mail. A listed site without a settings file shows what\n"
        "it loads as (All 16-32, N N N N); the Sites page gives it no row.\n"
        "JSON: [{\"name\", \"type\", \"http\", \"ftp\", \"zip\", \"email\"}, ...], the flags true or false."},
    Command{
        "site", "NAME", 1, 1, true, "One site definition as the program loads it.", &SiteCommand,
        "NAME: matched as for app, on the site library.\n"
        "Plain: [SITE] and NAME=..., then [SETTINGS] and every key of the settings file in stored\n"
        "order, one KEY=value a line (flags 1/0; the placement as ADD_FILE_TO_ZIP, INCLUDE_IN_ZIP,\n"
        "ADDED_TEXT_BOTH), then \"[Categories1] N\", \"[Categories2] N\" and one \"[KIND] N\" for each\n"
        "script (HTTP_NEW, HTTP_UPDATE, FTP_NEW, EMAIL_NEW, EMAIL_UPDATE), each followed by exactly\n"
        "N lines. LOGIN_PASSWORD shows ******** when set, unless it is a template: a text that uses\n"
        "variables (%CONTEMAIL% for an anonymous log-on) and expands without error is shown as stored.\n"
        "JSON: {\"name\", \"fields\": {...}, \"categories1\": [{\"line\", \"value\", \"label\"}, ...],\n"
        "\"categories2\": [...], \"scripts\": {\"HTTP_NEW\": [lines], ...}}; fields holds the [SETTINGS]\n"
        "keys as stored, numbers and flags typed."},
    Command{
        "preview", "", 0, 0, true, "What a run would send to one site for one application, sending nothing.",
        &PreviewCommand,
        "--app, --site: matched as for app and site. The application is loaded with its company as the\n"
        "program loads it, and its long description and notes are wrapped to 72 columns as a run does.\n"
        "The site's row is the application's as the Sites page holds it: its Submit (New or Update) and\n"
        "its two categories. --new, --update: the New or the Update texts instead of the row's. --cat1,\n"
        "--cat2: another label of the site's first or second category list; a label the list does not\n"
        "hold is refused (status 2) with the labels it does. A category still NOT SET! stops a run\n"
        "before it sends anything: then STOP holds the run's message and no channel follows.\n"
        "Plain: [PREVIEW] with APP, COMPANY, SITE, SUBMISSION, CATEGORY1, CATEGORY2, STOP (only when\n"
        "the run would stop); then, for each channel the site uses, in the order a run takes them:\n"
        "[FTP] HOST, USER, PASSWORD (******** unless the stored text is a template such as %CONTEMAIL%),\n"
        "REMOTE_PATH, PACKAGING (zip: the file is zipped; copy: it is a ZIP already; as is), STAGED (the\n"
        "archive in the files folder), \"[INTO_ARCHIVE] N\" files added to it, \"[UPLOADS] N\" lines of\n"
        "mode, local file and remote name separated by tabs, ADDED_FILE (ready, none or failed, then\n"
        "ERROR_TEXT), ADDED_NAME, \"[ADDED_CONTENT] N bytes\".\n"
        "[HTTP] OUTCOME (ready, no URL: the run passes the channel over, no script, script error, then\n"
        "ERROR_TEXT), METHOD, URL (for GET with the form data), \"[BODY] N bytes\" (the POST body).\n"
        "[MAIL] OUTCOME (as for HTTP; no recipient: passed over), TO, SUBJECT, SUBJECT_EXPANDED (0: the\n"
        "subject as written, its expansion failed), \"[BODY] N bytes\", \"[ATTACHMENTS] N\" lines of kind\n"
        "and path (script, application, gif, icon, screenshot, other), \"[SCRIPT_FILE] N bytes\" when the\n"
        "script travels as an attachment, and [COPY] with the same lines for the copy to the contact.\n"
        "The closing lines a run appends to a submission mail are not part of BODY.\n"
        "\"[X] N bytes\" is followed by exactly N bytes and a line break.\n"
        "JSON: {\"app\", \"company\", \"site\", \"submission\", \"category1\", \"category2\", \"stop\",\n"
        "\"ftp\", \"http\", \"mail\"}, stop and a channel that is not sent as null; keys as above in\n"
        "camelCase.",
        kPreviewOptions},
    Command{"expand", "", 0, 0, true, "One template expanded for an application and a site.", &ExpandCommand,
            "--app, --site: as for preview. --mode: test (the default; what Test Script and the Engine\n"
            "Checker use: SITECATn is the list's first line) or run (as a run expands: the categories\n"
            "--cat1 and --cat2 give, else the label of the list's first line for a site that uses the list\n"
            "and N/A for one that does not; descriptions wrapped to 72 columns). Exactly one of --text\n"
            "TEXT and --file FILE (read as a script file is read: every line ending CR LF).\n"
            "Plain: the expansion exactly, with nothing added. A text that does not expand prints\n"
            "\"Script Error! -> [name]\" on stderr and exits with status 3.\n"
            "JSON: {\"error\": false, \"text\"}, or {\"error\": true, \"errorText\"} with status 3, both on\n"
            "stdout.",
            kExpandOptions},
    Command{"check-scripts", "", 0, 0, true, "The Engine Checker's list of scripts that do not expand.",
            &CheckScriptsCommand,
            "Every script file of every site, in Test mode, against the application and company the\n"
            "program shows first. %SITECAT1% and %SITECAT2% take the first line of the site's own\n"
            "category lists; a script using one the site lacks is listed with %UNKNOWN%.\n"
            "Plain: one line a failing script, \"site±Error! -> [text]±path\"; \"No Errors found! :)\"\n"
            "when none. JSON: [{\"site\", \"errorText\", \"file\"}, ...]. The exit status is 0 either way."},
    Command{
        "selection", "", 0, 0, true, "One application's site rows as the Sites page shows them.",
        &SelectionCommand,
        "--app: matched as for app. The rows are built from the site library and the application's\n"
        "stored choices exactly as the program builds them on selecting it; nothing is written back.\n"
        "Plain: [SELECTION] with APP, PLATFORM, STATUS; \"[ROWS] N\", a line naming the columns and N\n"
        "lines of Site, Type, Submit, Category1, Category2, H, F, Z, E, Last Post, P and Compatible\n"
        "(Y: the application may be posted to the site) separated by tabs; [COUNTS] with TOTAL, NEW,\n"
        "UPDATE, HTTP, FTP, FTP_ZIPPED, EMAIL: the rows to post.\n"
        "JSON: {\"app\", \"platform\", \"status\", \"rows\": [{\"site\", \"type\", \"submit\", "
        "\"category1\",\n"
        "\"category2\", \"http\", \"ftp\", \"zip\", \"email\", \"lastPost\", \"lastPostShown\", \"post\",\n"
        "\"compatible\"}, "
        "...],\n"
        "\"counts\": {\"total\", \"new\", \"update\", \"http\", \"ftp\", \"ftpZipped\", \"email\"}}; the\n"
        "Y/N columns (H, F, Z, E, P) are true or false. lastPost is the day (\"2026-12-31\") where the stored\n"
        "text is a date as this program writes one with today's regional settings, else null; lastPostShown\n"
        "is the text as stored (\"Unknown\": never posted).",
        kSelectionOptions},
    Command{"submit", "", 0, 0, true, "Save/Submit without a window: the application posted to its sites.",
            &SubmitCommand,
            "--app: matched as for app. The run is the program's: the same preparation (mail settings,\n"
            "the application's checks, the rows' categories; a stop prints its message on stderr and exits\n"
            "with status 2), then the verification's seven counts, then every row marked to post, each\n"
            "site's FTP upload, HTTP post and e-mail, the rows' bookkeeping saved and the reports written\n"
            "as the window writes them. Nothing is sent without --yes, which answers every question of the\n"
            "preparation with Yes and starts the run. Ctrl+C or SIGTERM cancels the run as its Cancel\n"
            "button does (a second one ends the program at once; the journal still holds every site reached).\n"
            "The run journal (<app>_JOURNAL.dat beside the rows' file) keeps each site's outcome per\n"
            "version: a site already posted with this version, or whose post may have arrived, is passed\n"
            "over with a log line (setting SkipPostedSites) unless --post-again is given. --only failed\n"
            "posts only the rows whose last run for this version failed, and lists the uncertain ones\n"
            "(\"CHECK BY HAND -> site - web address\") instead of posting them; --only uncertain posts those.\n"
            "--parallel N: posts up to N sites at once (1 to 16; default: the setting ParallelSites, 1),\n"
            "never two connections to one host at a time and HostGapMs between two; each site's log\n"
            "lines and FTP list then come together when the site is done.\n"
            "Plain: the verification (Application:, Company:, Total Sites:, New:, Update:, HTTP:, FTP:,\n"
            "FTP w/Zips:, EMAIL:), every run log line as it happens, then Succeeded:, Failed: and Report:.\n"
            "JSON: one object a line with \"event\": verification (app, company, total, new, update, http,\n"
            "ftp, ftpZipped, email), site (site), status (channel, text), counters (toPost, processed),\n"
            "log (text), ftp (text), done (succeeded, failed, cancelled, report).\n"
            "Status 0: every site processed succeeded; 1: one failed or the run was cancelled; 2: stopped\n"
            "before anything was sent; 130 (Ctrl+C) or 143 (SIGTERM): cancelled by that signal.",
            kSubmitOptions},
    Command{"check", "", 0, 0, true, "The pre-flight check of the next run, sending nothing.", &CheckCommand,
            "--app: matched as for app. Every row a run would post (marked to post, its site compatible,\n"
            "a Simtel site only with its password) is checked as the run would expand it: every script of\n"
            "the site's channels expands; no value of a one-line field (URL, mail recipient and subject,\n"
            "FTP log-on, path and file names) holds a line break; every variable the scripts use has a\n"
            "value; the site's e-mail recipient and FTP server are well-formed; the mail settings when a\n"
            "row mails. Once for the application: its local file exists and has the size its record gives\n"
            "(the 16-bit size for Windows 3.1, else the 32-bit one), and each http(s) download URL answers\n"
            "HEAD, or a GET of its first byte when HEAD is refused, with a 2xx status and, where the server\n"
            "gives one, the local file's size (the URLs of the other bitness: the status only; ftp:// URLs\n"
            "are not probed). --timeout: seconds for each URL (default 5). Nothing is sent to a site.\n"
            "Warnings (an FTP remote path not ending in \"/\", an FTP text file with no name) are shown\n"
            "but fail no site. Plain: a line naming the columns, then one line a problem: Site\n"
            "((application) for the application's and the settings' own), Problem (\"Warning: \" before a\n"
            "warning's) and Where to fix separated by tabs; then a summary line. JSON: {\"app\",\n"
            "\"checkedSites\": [...], \"failingSites\": [...], \"problems\": [{\"site\", \"problem\",\n"
            "\"where\", \"severity\": \"error\" or \"warning\"}, ...]}, site empty for the application's.\n"
            "Status 0: no error (warnings do not count); 1: errors found; 2: the check could not run (no\n"
            "workspace, no such application, a bad option).",
            kCheckOptions},
    Command{"reports", "", 0, 0, true, "The run reports, as the report browser lists them.", &ReportsCommand,
            "The application folders under the reports folder by name, each one's run folders newest first;\n"
            "only real folders count (no files, no links).\n"
            "Plain: a line naming the columns, then one line a run: Application, Run and Report (the path of\n"
            "its MainReport.htm) separated by tabs; an application folder without runs shows empty Run and\n"
            "Report. JSON: [{\"application\", \"runs\": [{\"run\", \"report\", \"started\"}, ...]}, ...]; started is\n"
            "the local start time the run folder's name gives (\"2026-03-05T09:07:02.005\"), else null."},
    Command{"update-data", "", 0, 0, false, "The data-file update: the publisher's site library installed.",
            &UpdateDataCommand,
            "Downloads the site library archive from the update server (settings.dat, [ENDPOINTS]\n"
            "UpdateServer), or from --url URL, or takes the archive --file ZIP, and installs it as File,\n"
            "Update Data Files does: every member checked before anything is copied, category lists (names\n"
            "holding \".cat\") into the cat folder, every other file into the sites folder, the replaced\n"
            "files kept under sites/backups. The proxy is the settings' PROXY and PORT.\n"
            "Prints the window's status lines (the download's progress about every tenth or second);\n"
            "failures go to stderr. Status 0: the library was updated; 1: nothing changed (an error).",
            kUpdateDataOptions},
    Command{
        "import-pad", "FILE", 1, 1, true, "An application and its company imported from a PAD file.",
        &ImportPadCommand,
        "Reads the PAD file (any version 2.x to 4.0; files that are not well-formed are mended where\n"
        "that is safe, and each mend is listed) and fills the application the file names, or --app NAME,\n"
        "with its company, as File, Import PAD File does. Fields the file does not fill keep their\n"
        "stored values. A new application or company is created and listed; one that exists already is\n"
        "updated only with --yes. --dry-run writes nothing. FILE - reads the PAD file from stdin.\n"
        "Plain: Application: and Company: with (new) or (updated), PAD version:, then one line for each\n"
        "mend (\"Repaired: ...\") and each field: imported, mapped to another value, longer than the\n"
        "field takes (kept whole) or without a place in the records; then each section the format does\n"
        "not define (affiliate, press release and vendor blocks), which is not imported.\n"
        "JSON: {\"app\", \"company\", \"version\", \"appExists\", \"companyExists\", \"written\",\n"
        "\"repairs\": [...], \"fields\": [{\"note\", \"padField\", \"recordField\", \"value\", \"result\"}, ...],\n"
        "\"unknownSections\": [...]};\n"
        "note is imported, mapped, tooLong (with limit) or noPlace.\n"
        "Status 0: imported (or, with --dry-run, importable); 1: nothing written (not a PAD file, an\n"
        "unusable name, records that exist without --yes, a failed write).",
        kImportPadOptions},
    Command{"export-pad", "", 0, 0, false, "An application and its company written as a PAD file.",
            &ExportPadCommand,
            "--app: matched as for app; the stored records are written, as File, Export PAD File writes the\n"
            "ones on screen. --version: the PAD version, 3.11 (the default) or 4.0. -o FILE: the file to\n"
            "write (replaced whole); without it, or with -o -, the PAD file goes to stdout. Before writing, every field is\n"
            "checked against the format's rules (length, allowed characters, URL and e-mail shapes, date\n"
            "parts, required fields); each field that breaks one goes to stderr as \"field: rule (value:\n"
            "\"...\")\".\n"
            "Status 0: written; 1: no such application or a failed write; 2: a field breaks a rule and\n"
            "nothing was written (--force writes it anyway).",
            kExportPadOptions},
    Command{"export-catalogue", "", 0, 0, true, "An application's manifests for winget, Chocolatey or Scoop.",
            &ExportCatalogueCommand,
            "--app: matched as for app. --to: the catalogue. The stored records are checked against the\n"
            "catalogue's rules first; each field that breaks one goes to stderr as \"<App Info field> <problem>\".\n"
            "-o DIR: the files are written below DIR: winget's three manifests under\n"
            "manifests/<letter>/<Publisher>/<Name>/<version>/, Chocolatey's package folder <id>/ (the nuspec,\n"
            "tools/chocolateyInstall.ps1) and <id>.<version>.nupkg, Scoop's <name>.json. --repo DIR (winget,\n"
            "scoop): the same files at their place in a local git clone (Scoop's under bucket/), then committed\n"
            "there; pushing and the pull request are the user's. The SHA-256 is that of the local file.\n"
            "--push URL (chocolatey): the .nupkg is sent to the NuGet v2 feed at URL (api/v2/package/ added),\n"
            "the key from POSTRIX_CHOCOLATEY_API_KEY, else the secret store's CHOCOLATEYAPIKEY.\n"
            "JSON: {\"schema\": 1, \"app\", \"catalogue\", \"findings\": [{\"field\", \"problem\", \"text\"}],\n"
            "\"sha256\", \"size\", \"written\", \"files\": [...], \"committed\", \"push\": {\"ok\", \"status\",\n"
            "\"message\"}, \"exitCode\"}.\n"
            "Status 0: written (and committed or pushed); 1: no such application, a failed write, commit or\n"
            "push; 2: a field breaks a rule and nothing was written (--force writes it anyway).",
            kExportCatalogueOptions},
    Command{"set-app", "NAME [KEY=VALUE...]", 1, kAnyNumber, true,
            "An application's fields set, with the App Info page's rules.", &SetAppCommand,
            "NAME: matched as for app; with --create, a new application of that name (refused when it is\n"
            "listed already), which names no company until CONAME gives one. KEY: a key of the record's\n"
            "[APPINFO] section as app prints it (VERSION, DAY, MONTH, YEAR, SIZE32...), or CONAME: a company\n"
            "of the company list. Each value is judged as the page judges typing it: a character the field\n"
            "refuses (a letter in a size or date field, \"$\" in a price or description, a space in an\n"
            "address), more than the field's limit (FILENAME 16, 8CHAR 8, SHORTDESC 46, DAY, MONTH and YEAR\n"
            "2), a choice the pick list does not offer (PLATFORM, DSTATUS, STATUS, installer; the older\n"
            "platform names \"Windows 95\" and \"Windows 95 and NT\" are taken as today's), an 8-character\n"
            "name with a blank, \".\", \"/\", \"(\" or \")\" (others are stored in lower case), or a control\n"
            "character. --long-desc-file FILE, --notes-file FILE: the long description and the notes to the\n"
            "reviewer, one line a line of FILE (- reads standard input), without \"$\".\n"
            "One refused value refuses the command (status 2) and nothing is written; else the record is\n"
            "saved as the page's Save saves it. Plain: one line a changed key, \"KEY: old -> new\" (a\n"
            "description as its count of lines). JSON: {\"app\", \"created\", \"changed\": [{\"key\",\n"
            "\"old\", \"new\"}, ...]}. Status 1: no such application, one that exists with --create, or a\n"
            "failed write.",
            kSetAppOptions},
    Command{"set-setting", "KEY=VALUE...", 1, kAnyNumber, true, "settings.dat keys set, with the Settings "
            "dialog's checks.", &SetSettingCommand,
            "KEY: a key as settings prints it. Numbers must lie in their field's range (FTPRetries 0-50,\n"
            "HTTPTimeOut 10-60, ParallelSites 1-16, HostGapMs 0-60000, UpdateLimitMB 1-4096), PORT from 1\n"
            "to 65535, flags take 1 or 0 (true/false, yes/no), SMTPSECURITY none, starttls or tls; an\n"
            "SMTPUSER needs starttls or tls. LastAppLoaded is the program's own; the passwords go through\n"
            "set-secret. One refused key refuses the command (status 2) and nothing is written; else the\n"
            "settings are saved as the dialog's Ok saves them. Plain: \"KEY: old -> new\" a changed key;\n"
            "JSON: {\"changed\": [{\"key\", \"old\", \"new\"}, ...]}."},
    Command{"set-secret", "proxy|smtp", 1, 1, true, "The proxy or SMTP password stored, read from standard "
            "input.", &SetSecretCommand,
            "Reads one line from standard input (its line end dropped; an empty line clears the password;\n"
            "a terminal does not echo it) into the store the Settings dialog uses: the desktop keyring,\n"
            "else the per-user file. The password is never printed: the change shows as ******** or\n"
            "nothing, \"PROXYPASSWORD: old -> new\" (JSON: {\"changed\": [{\"key\", \"old\", \"new\"}]}).\n"
            "For one run, POSTRIX_PROXY_PASSWORD and POSTRIX_SMTP_PASSWORD, when set and not empty, take\n"
            "the place of the stored passwords in submit, check, update-data and settings; they are\n"
            "never stored."},
    Command{"set-row", "", 0, 0, true, "An application's site rows changed as the Sites page changes them.",
            &SetRowCommand,
            "--app: matched as for app. The rows: each --site SITE (it may be given more than once; matched as\n"
            "for site, on the application's rows), or --all-compatible: every row the application may be\n"
            "posted to. --post yes|no: marked to post or not; a row whose site does not take the application's\n"
            "platform or status is not marked (the Sites page's message on stderr). --new, --update: its\n"
            "Submit. --cat1, --cat2: a label of the site's first or second category list; a label the list\n"
            "does not hold is refused with the labels it does. Every row is checked before anything is\n"
            "written: a refused change writes nothing. The rows are then written to <app>_SITES.dat as the\n"
            "Sites page saves them (the file replaced whole); nothing is written when nothing changed.\n"
            "Plain: one line a changed row, \"SITE: post N -> Y, submit New -> Update, category1 A -> B\";\n"
            "\"Nothing changed.\" when none did. JSON: {\"app\", \"changed\": [{\"site\", \"field\", \"old\",\n"
            "\"new\"}, ...]}, field post, submit, category1 or category2, old and new as the file stores them.\n"
            "Status 0: written, or nothing to change; 1: no such application, a stored file that cannot be read\n"
            "or a failed write; 2: a wrong command line, a row not marked or a label refused.",
            kSetRowOptions},
};

} // namespace

// The table has internal linkage, so code outside reaches the full list through this span. Walking
// it gives the rows in the order they are written above, so moving a row changes the order a
// caller sees. The span copies nothing and its elements are const; since the array lasts for the
// whole program, a caller may keep the span or a pointer to one of its rows.
std::span<const Command> AllCommands() {
    return kCommands;
}

// Looks through one command's options from first to last and compares the full spelling, dashes
// and case included. For expand, "--file" is compared with six other names before it matches the
// seventh entry, while "--file=x" matches none. The command has to be found first, since the
// answer depends on it: "--cat1" exists for preview but not for sites, whose span is empty, so the
// loop does not run at all.
const OptionSpec* FindOption(const Command& command, std::string_view name) {
    // Bound by reference on purpose: the address of the element is returned, and the address of a
    // copy would be dead as soon as the loop moved on.
    for (const OptionSpec& option : command.options) {
        if (option.name == name) {
            return &option;
        }
    }
    // A null result means the command has no such option. That differs from a flag, which gives a
    // valid pointer to an entry whose value text is empty, so callers must test the pointer before
    // reading the entry.
    return nullptr;
}

// Compares whole names, so neither a prefix nor another case will do: "app" passes over the
// earlier row "apps" and finds its own, and "App" finds nothing. The first equal row wins, which
// means names must stay unique; a second row with the same name would be listed by AllCommands but
// never be found here.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    // An unknown name ends here, and so does an empty one, since no row has an empty name. The
    // caller must check for null before it reads the argument limits or calls the handler through
    // run.
    return nullptr;
}

} // namespace postrix
