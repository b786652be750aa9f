#include "core/scripts/ScriptKinds.h"

#include "core/scripts/ScriptFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

using ScriptKinds = test::ScriptTest;

// It ends with a question mark because GET puts the expanded script directly after the URL text,
// with no separator of its own.
constexpr std::string_view kUrl = "http://www.arcade.example/cgi-bin/add.cgi?";

TEST_F(ScriptKinds, HttpRequestByPostAndGet) {
    app_.version = "1.0";
    app_.longdesc = {"Renames photos.", "Undo included."};
    struct Case {
        const char* what;
        std::string url_text, script;
        int post_type;
        ScriptOutcome outcome;
        std::string url, form_data; // form data only for POST: the body as sent
    };
    std::string const url(kUrl);
    std::vector<Case> const cases = {
        {"post ends its one line with CR LF", url, "name=%APPNAME%&ver=%APPVERSION%", 1, ScriptOutcome::Ready,
         url, "name=My%20Tool&ver=1.0\r\n"},
        {"get", url, "name=%APPNAME%&ver=%APPVERSION%", 2, ScriptOutcome::Ready,
         url + "name=My%20Tool&ver=1.0", ""},
        {"leading spaces dropped", url, "   a=%8PLUS3%", 1, ScriptOutcome::Ready, url, "a=MYTOOL\r\n"},
        {"nothing else encoded", url, "a=%APPNAME%+b&c=%APPPRICE%#", 1, ScriptOutcome::Ready, url,
         "a=My%20Tool+b&c=$19.95#\r\n"},
        {"a value's lines encoded by post", url, "d=%APPLONGDESC%", 1, ScriptOutcome::Ready, url,
         "d=Renames%20photos.%0D%0AUndo%20included.%0D%0A\r\n"},
        {"post ends every line with CR LF", url, "a=1\nb=2\rc=3\r\n\nd=4", 1, ScriptOutcome::Ready, url,
         "a=1\r\nb=2\r\nc=3\r\n\r\nd=4\r\n"},
        {"a value's lines encoded by get", url, "d=%APPLONGDESC%", 2, ScriptOutcome::Ready,
         url + "d=Renames%20photos.%0D%0AUndo%20included.%0D%0A", ""},
        {"the script's own lines joined by get", url, "a=%APPVERSION%\r\nb=2", 2, ScriptOutcome::Ready,
         url + "a=1.0%20b=2", ""},
        {"get trims blanks and controls", " \t" + url, "a=1\r\n", 2, ScriptOutcome::Ready, url + "a=1%20",
         ""},
        {"spaces in the url text stay", "http://x.example/my cgi?", "a=%APPNAME%", 2, ScriptOutcome::Ready,
         "http://x.example/my cgi?a=My%20Tool", ""},
        {"variables in the url", "http://%8PLUS3%.example/?", "a=1", 2, ScriptOutcome::Ready,
         "http://MYTOOL.example/?a=1", ""},
        {"get joins lines of the url too", "http://x.example/%APPNOTES%?", "a=1", 2, ScriptOutcome::Ready,
         "http://x.example/Thanks for looking.%20?a=1", ""},
        {"post leaves the url as expanded", "http://x.example/%APPNOTES%?", "a=1", 1, ScriptOutcome::Ready,
         "http://x.example/Thanks for looking.\r\n?", "a=1\r\n"},
        {"url failing keeps what was written", "http://x.example/%2Fadd?", "a=1", 1, ScriptOutcome::Ready,
         "http://x.example/%2Fadd?", "a=1\r\n"},
        {"empty script", url, "", 1, ScriptOutcome::NoScript, url, ""},
        {"spaces only", url, "     ", 2, ScriptOutcome::NoScript, url, ""},
        {"blanks and line breaks only", url, "  \t\r\n \r\n", 1, ScriptOutcome::NoScript, url, ""},
        {"script failing", url, "name=%AppName%", 1, ScriptOutcome::ScriptError, url, ""},
        {"script unclosed", url, "rate=100%20", 2, ScriptOutcome::ScriptError, url, ""},
    };
    for (auto const kind : {Submission::New, Submission::Update}) {
        for (auto const& c : cases) {
            SiteDefinition& s = site_;
            bool const is_new = kind == Submission::New;
            // The other kind's texts are set to something else, so taking the wrong one shows.
            s.HTTP_NEW_SCRIPT_URL = is_new ? c.url_text : "http://wrong.example/";
            s.HTTP_UPDATE_SCRIPT_URL = is_new ? "http://wrong.example/" : c.url_text;
            s.script(ScriptKind::HTTP_NEW) = is_new ? c.script : "wrong=1";
            s.script(ScriptKind::HTTP_UPDATE) = is_new ? "wrong=1" : c.script;
            s.HTTP_POST_TYPE = c.post_type;

            HttpRequest const r = BuildHttpRequest(inputs_, kind);
            std::string const what = std::string(c.what) + (is_new ? " (new)" : " (update)");
            EXPECT_EQ(r.outcome, c.outcome) << what;
            EXPECT_EQ(r.post, c.post_type != 2) << what;
            EXPECT_EQ(r.url, c.url) << what;
            EXPECT_EQ(r.form_data, c.form_data) << what;
        }
    }
}

// A value holding a form's own characters still fills one field: "C&C" must not start a field "C", nor "#"
// end a GET's query. The script's own text keeps them; mail and FTP texts keep values as they are.
TEST_F(ScriptKinds, HttpValuesNeverChangeTheFormsStructure) {
    app_name_ = "C&C = 100% + more";
    app_.shortdesc = "Best C# editor #1";
    app_.price = "\u20AC5\tnet"; // a euro sign, held as UTF-8, and a tab
    std::string const script = "name=%APPNAME%&desc=%APPSHORTDESC%#&price=%APPPRICE%+x";
    std::string const fields =
        "name=C%26C%20%3D%20100%25%20%2B%20more&desc=Best%20C%23%20editor%20%231#&price=%E2%82%AC5%09net+x";
    site_.HTTP_NEW_SCRIPT_URL = std::string(kUrl);
    site_.script(ScriptKind::HTTP_NEW) = script;

    site_.HTTP_POST_TYPE = 1;
    HttpRequest const post = BuildHttpRequest(inputs_, Submission::New);
    EXPECT_EQ(post.form_data, fields + "\r\n");
    EXPECT_EQ(post.encoded, fields);
    site_.HTTP_POST_TYPE = 2;
    EXPECT_EQ(BuildHttpRequest(inputs_, Submission::New).url, std::string(kUrl) + fields);

    std::string const raw = "name=C&C = 100% + more&desc=Best C# editor #1#&price=\u20AC5\tnet+x";
    site_.script(ScriptKind::EMAIL_NEW) = script;
    EXPECT_EQ(BuildSubmissionMail(inputs_, Submission::New).body, raw);
    site_.script(ScriptKind::FTP_NEW) = script;
    site_.FTP_FILENAME = "info.txt";
    EXPECT_EQ(BuildAddedTextFile(inputs_).content, raw + "\r\n");
}

TEST_F(ScriptKinds, HttpScriptWithCategoriesOfASiteThatUsesNone) {
    site_.HTTP_NEW_SCRIPT_URL = std::string(kUrl);
    site_.script(ScriptKind::HTTP_NEW) = "cat=%SITECAT1%&sub=%SITECAT2%";
    site_.Categories1.clear();
    site_.USE_CAT2 = false;
    row_ = RowCategories{"", ""};
    HttpRequest const r = BuildHttpRequest(inputs_, Submission::New);
    EXPECT_EQ(r.outcome, ScriptOutcome::Ready);
    // The stand-in is a value like any other: the site's form reads the literal text "%UNKNOWN%".
    EXPECT_EQ(r.form_data, "cat=%25UNKNOWN%25&sub=%25UNKNOWN%25\r\n");

    // A site that uses them, processed without a row for it, cannot send.
    site_ = test::SampleSite();
    site_.script(ScriptKind::HTTP_NEW) = "cat=%SITECAT1%";
    row_ = std::nullopt;
    EXPECT_EQ(BuildHttpRequest(inputs_, Submission::New).outcome, ScriptOutcome::ScriptError);
}

// What a failed script's expansion said reaches the preview and the pre-flight with the outcome: the unknown
// name, "%UNKNOWN%" for a category the row cannot give, or nothing for a sign left open. A script that
// expands, and a subject that fails while the body expands, carry no error text.
TEST_F(ScriptKinds, AFailedScriptCarriesItsExpansionsErrorText) {
    site_.HTTP_NEW_SCRIPT_URL = std::string(kUrl);
    site_.EMAIL_TONAME = "new@site.example";
    struct Case {
        const char* what;
        std::string subject, script;
        std::optional<RowCategories> row;
        ScriptOutcome outcome;
        std::string error_text;
    };
    std::vector<Case> const cases = {
        {"expands", "New", "name=%APPNAME%", RowCategories{"Games", "Kids"}, ScriptOutcome::Ready, ""},
        {"unknown name", "New", "name=%APPNAME%&x=%Bad%", RowCategories{"Games", "Kids"},
         ScriptOutcome::ScriptError, "Bad"},
        {"no row for a category", "New", "cat=%SITECAT1%", std::nullopt, ScriptOutcome::ScriptError,
         "%UNKNOWN%"},
        {"sign left open", "New", "rate=100%APPNAME", RowCategories{"Games", "Kids"},
         ScriptOutcome::ScriptError, ""},
        {"only the subject fails", "New %Nope%", "name=%APPNAME%", RowCategories{"Games", "Kids"},
         ScriptOutcome::Ready, ""},
    };
    for (auto const& c : cases) {
        site_.EMAIL_SUBJECT = c.subject;
        site_.script(ScriptKind::HTTP_NEW) = c.script;
        site_.script(ScriptKind::EMAIL_NEW) = c.script;
        row_ = c.row;
        HttpRequest const request = BuildHttpRequest(inputs_, Submission::New);
        EXPECT_EQ(request.outcome, c.outcome) << c.what;
        EXPECT_EQ(request.error_text, c.error_text) << c.what;
        MailText const mail = BuildSubmissionMail(inputs_, Submission::New);
        EXPECT_EQ(mail.outcome, c.outcome) << c.what;
        EXPECT_EQ(mail.error_text, c.error_text) << c.what;
    }
}

TEST_F(ScriptKinds, MailRecipientAndSubject) {
    struct Case {
        const char* what;
        Submission kind;
        std::string to_new, to_update, subject_new, subject_update;
        std::string to, subject;
        bool subject_expanded;
    };
    std::vector<Case> const cases = {
        {"new", Submission::New, "add@arcade.example", "upd@arcade.example", "New: %APPNAME%",
         "Upd: %APPNAME%", "add@arcade.example", "New: My Tool", true},
        {"update", Submission::Update, "add@arcade.example", "upd@arcade.example", "New: %APPNAME%",
         "Upd: %APPNAME%", "upd@arcade.example", "Upd: My Tool", true},
        {"update falls back to new", Submission::Update, "add@arcade.example", "", "New: %APPNAME%", "",
         "add@arcade.example", "New: My Tool", true},
        {"recipients are not expanded", Submission::New, "%CONTEMAIL%", "", "x", "", "%CONTEMAIL%", "x",
         true},
        {"empty subject", Submission::New, "a@b.example", "", "", "", "a@b.example", "Submission", true},
        {"blank subject", Submission::Update, "a@b.example", "", "   ", "", "a@b.example", "Submission",
         true},
        {"leading spaces dropped", Submission::New, "a@b.example", "", "  %APPVERSION%", "", "a@b.example",
         "2.0", true},
        {"subject failing is sent as written", Submission::New, "a@b.example", "", " 100% %APPNAME%", "",
         "a@b.example", "100% %APPNAME%", false},
    };
    for (auto const& c : cases) {
        SiteDefinition& s = site_;
        s.EMAIL_TONAME = c.to_new;
        s.EMAIL_TONAME_UPDATE = c.to_update;
        s.EMAIL_SUBJECT = c.subject_new;
        s.EMAIL_SUBJECT_UPDATE = c.subject_update;
        s.script(ScriptKind::EMAIL_NEW) = "body";
        s.script(ScriptKind::EMAIL_UPDATE) = "body";

        MailText const mail = BuildSubmissionMail(inputs_, c.kind);
        EXPECT_EQ(mail.to, c.to) << c.what;
        EXPECT_EQ(mail.subject, c.subject) << c.what;
        EXPECT_EQ(mail.subject_expanded, c.subject_expanded) << c.what;

        // The copy to the company's contact names the site after the same subject.
        MailText const copy = BuildSubmissionMail(inputs_, c.kind, true, "dana@harborlight.example");
        EXPECT_EQ(copy.to, "dana@harborlight.example") << c.what;
        EXPECT_EQ(copy.subject, c.subject + " (Arcade Archive)") << c.what;
        EXPECT_EQ(copy.body, mail.body) << c.what;
    }
}

TEST_F(ScriptKinds, MailBody) {
    struct Case {
        std::string script;
        ScriptOutcome outcome;
        std::string body;
    };
    std::vector<Case> const cases = {
        {"Dear %SITENAME%,\r\n\r\n%APPLONGDESC%\r\n%CONTNAME%\r\n", ScriptOutcome::Ready,
         "Dear Arcade Archive,\r\n\r\nRenames whole folders of photos.\r\nUndo included.\r\n\r\nDana "
         "Reyes\r\n"},
        {"  Indented %APPVERSION%", ScriptOutcome::Ready, "Indented 2.0"},
        {"", ScriptOutcome::NoScript, ""},
        {"    ", ScriptOutcome::NoScript, ""},
        {"   \r\n\t\r\n", ScriptOutcome::NoScript, ""},
        {"Dear %SiteName%", ScriptOutcome::ScriptError, ""},
        {"Only 5% off", ScriptOutcome::ScriptError, ""},
    };
    for (auto const kind : {Submission::New, Submission::Update}) {
        for (auto const& c : cases) {
            bool const is_new = kind == Submission::New;
            site_.script(ScriptKind::EMAIL_NEW) = is_new ? c.script : "wrong";
            site_.script(ScriptKind::EMAIL_UPDATE) = is_new ? "wrong" : c.script;
            MailText const mail = BuildSubmissionMail(inputs_, kind);
            EXPECT_EQ(mail.outcome, c.outcome) << c.script;
            EXPECT_EQ(mail.body, c.body) << c.script;
        }
    }
}

TEST_F(ScriptKinds, FtpLogon) {
    struct Case {
        std::string host, user, password, path;
        FtpLogon expected;
    };
    std::vector<Case> const cases = {
        {"ftp.arcade.example",
         "%8PLUS3%",
         "secret",
         "\\incoming/%8PLUS3%/",
         {"ftp.arcade.example", "MYTOOL", "secret", "incoming/MYTOOL/"}},
        {"%SITENAME%",
         "anonymous",
         "%CONTEMAIL%",
         "",
         {"%SITENAME%", "anonymous", "dana@harborlight.example", ""}},
        {"h", "user", "pa%ss", "\\\\x", {"h", "user", "pa%ss", "\\x"}},
        {"h", "%user%", "100%", "\\%2Fup%", {"h", "%user%", "100%", "%2Fup%"}},
        {"h", "", "", "/pub/", {"h", "", "", "/pub/"}},
    };
    for (auto const& c : cases) {
        site_.FTP_SERVER = c.host;
        site_.LOGIN_NAME = c.user;
        site_.LOGIN_PASSWORD = c.password;
        site_.REMOTE_PATH = c.path;
        FtpLogon const logon = BuildFtpLogon(inputs_);
        EXPECT_EQ(logon.host, c.expected.host) << c.path;
        EXPECT_EQ(logon.user, c.expected.user) << c.path;
        EXPECT_EQ(logon.password, c.expected.password) << c.path;
        EXPECT_EQ(logon.remote_path, c.expected.remote_path) << c.path;
    }
}

TEST_F(ScriptKinds, AddedTextFile) {
    using State = AddedTextFile::State;
    app_.price = ""; // "%APPPRICE%" expands to nothing
    struct Case {
        const char* what;
        std::string script, name;
        State state;
        std::string file_name, content;
        std::string error_text = ""; // what the failing expansion said
    };
    std::vector<Case> const cases = {
        {"ready", "Name: %APPNAME%\r\nVersion: %APPVERSION%", "%8PLUS3%.txt", State::Ready, "MYTOOL.txt",
         "Name: My Tool\r\nVersion: 2.0\r\n"},
        {"every line ends CR LF", "a\nb\rc\r\n", "info.txt", State::Ready, "info.txt", "a\r\nb\r\nc\r\n"},
        {"no script", "", "info.txt", State::None, "", ""},
        {"blanks and line breaks only", " \r\n\t\r\n", "info.txt", State::None, "", ""},
        {"script expanding to nothing", "%APPPRICE%", "info.txt", State::None, "", ""},
        {"name empty", "text", "", State::None, "", ""},
        {"name expanding to nothing", "text", "%APPPRICE%", State::None, "", ""},
        {"script failing", "%Unknown%", "info.txt", State::Failed, "", "", "Unknown"},
        {"name failing", "text", "%8PLUS3.txt", State::Failed, "", ""},
        {"name failing, script empty once expanded", "%APPPRICE%", "%nope%", State::Failed, "", "", "nope"},
    };
    for (auto const& c : cases) {
        site_.script(ScriptKind::FTP_NEW) = c.script;
        site_.FTP_FILENAME = c.name;
        AddedTextFile const file = BuildAddedTextFile(inputs_);
        EXPECT_EQ(file.state, c.state) << c.what;
        EXPECT_EQ(file.name, c.file_name) << c.what;
        EXPECT_EQ(file.content, c.content) << c.what;
        EXPECT_EQ(file.error_text, c.error_text) << c.what;
    }
}

} // namespace
} // namespace postrix
