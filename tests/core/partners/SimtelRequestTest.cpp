// The Simtel request: its checks, the message text for every choice of the form, the mail as a real SMTP
// server receives it, and what the form's operations do to a real workspace.
#include "core/partners/SimtelRequest.h"

#include "core/app/Session.h"
#include "core/net/CurlMailClient.h"
#include "core/workspace/FileSecretStore.h"
#include "core/workspace/ProfileFile.h"

#include "core/FileBytes.h"
#include "core/net/LoopbackSmtpServer.h"
#include "core/net/MailParts.h"
#include "support/EditRows.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace postrix {
namespace {

using test::WriteBytes;

// A request that passes every check, so a test can spoil one field and know that the outcome comes
// from it. Platform, status and uploaded_before keep the defaults of the struct, which the next
// test pins as Win95/98, Shareware and no note.
SimtelRequest Filled() {
    SimtelRequest r;
    r.name = "Ann Author";
    r.email = "ann@example.com";
    r.smtp = "mail.example.com";
    r.homepage = "http://example.com/";
    r.app_name = "Tool";
    r.description = "Finds files.";
    r.author = true;
    return r;
}

constexpr std::string_view kFieldsEmpty = "You must enter valid information in all fields.  If any of your "
                                          "information is not valid, Simtel will reject your request.";
constexpr std::string_view kNotAuthor =
    "You did not check the Author checkbox.  If you are not the author or "
    "the author's authorized agent, you cannot upload to Simtel.";

TEST(SimtelRequest, TheBodyForTheFormsDefaults) {
    EXPECT_EQ(SimtelRequestBody(Filled()), "Application Name: Tool\r\n"
                                           "Platform: Win95/98\r\n"
                                           "\r\n"
                                           "Finds files.\r\n"
                                           "\r\n"
                                           "Status: Shareware\r\n"
                                           "\r\n"
                                           "Request for upload instructions by:\r\n"
                                           "Ann Author\r\n"
                                           "ann@example.com\r\n"
                                           "HomePage: http://example.com/\r\n"
                                           "\r\n"
                                           "This Postrix user has indicated that he/she is\r\n"
                                           "the author or the author's authorized agent.\r\n"
                                           "\r\n"
                                           "\r\n"
                                           "==\r\n"
                                           "Request processed through Postrix\r\n");
}

TEST(SimtelRequest, EachChoiceOfTheFormHasItsLines) {
    struct Case {
        bool uploaded_before;
        SimtelPlatform platform;
        SimtelStatus status;
        std::string head; // the body up to the description
        std::string status_line;
    };
    // The note for earlier uploaders comes before everything else, followed by its own blank line.
    // MsDos and WinNT have no platform line at all, so their head ends with the application name.
    std::string const note = "Note: This user requires updated upload instructions.\r\n\r\n";
    std::string const app = "Application Name: Tool\r\n";
    const Case cases[] = {
        {true, SimtelPlatform::Win95, SimtelStatus::Shareware, note + app + "Platform: Win95/98\r\n",
         "Status: Shareware"},
        {false, SimtelPlatform::Win31, SimtelStatus::Freeware, app + "Platform: Win3.x\r\n",
         "Status: Freeware"},
        {true, SimtelPlatform::MsDos, SimtelStatus::Demo, note + app, "Status: Demo"},
        {false, SimtelPlatform::WinNT, SimtelStatus::PublicDomain, app, "Status: Public Domain"},
    };
    for (auto const& c : cases) {
        SimtelRequest r = Filled();
        r.uploaded_before = c.uploaded_before;
        r.platform = c.platform;
        r.status = c.status;
        std::string const body = SimtelRequestBody(r);
        SCOPED_TRACE(body);
        // Only the start of the body is compared, up to the blank line after the status; the rest
        // does not depend on these choices and is covered by the test of the defaults.
        EXPECT_TRUE(body.starts_with(c.head + "\r\nFinds files.\r\n\r\n" + c.status_line + "\r\n\r\n"));
    }
}

TEST(SimtelRequest, TheDescriptionIsWrappedAt72Columns) {
    std::string description;
    // Twenty times "word " makes exactly 100 characters, too long for one line of 72 but short
    // enough for two.
    while (description.size() < 100) {
        description += "word ";
    }
    description.resize(100);
    SimtelRequest r = Filled();
    r.description = description;
    std::string const wrapped = WrappedDescription(description);
    auto const first = wrapped.substr(0, wrapped.find("\r\n"));
    // The last blank that fits is at column 70 (14 words of 5 characters), so the first line holds
    // 70 characters and the second the remaining 30.
    EXPECT_LE(first.size(), 72u);
    EXPECT_GE(first.size(), 68u);
    EXPECT_TRUE(first.ends_with("word ")) << "broken at a blank";
    // The blank at the break stays at the end of the first line, so taking out the added line ends
    // gives back the description unchanged. The last line gets a line end as well.
    EXPECT_EQ(wrapped, first + "\r\n" + description.substr(first.size()) + "\r\n");
    EXPECT_NE(SimtelRequestBody(r).find("\r\n\r\n" + wrapped + "\r\nStatus: "), std::string::npos);
}

// The home page is the one text field that may be empty. Fields holding nothing but blanks and
// line breaks count as empty, and std::nullopt means the request may go.
TEST(SimtelRequest, RequiredFieldsAndTheAuthorBox) {
    struct Case {
        std::string what;
        std::function<void(SimtelRequest&)> change;
        std::optional<std::string_view> refusal;
    };
    const Case cases[] = {
        {"all filled", [](SimtelRequest&) {}, std::nullopt},
        {"no home page", [](SimtelRequest& r) { r.homepage.clear(); }, std::nullopt},
        {"no name", [](SimtelRequest& r) { r.name.clear(); }, kFieldsEmpty},
        {"no e-mail", [](SimtelRequest& r) { r.email.clear(); }, kFieldsEmpty},
        {"no mail server", [](SimtelRequest& r) { r.smtp.clear(); }, kFieldsEmpty},
        {"no application", [](SimtelRequest& r) { r.app_name.clear(); }, kFieldsEmpty},
        {"no description", [](SimtelRequest& r) { r.description.clear(); }, kFieldsEmpty},
        {"blank name", [](SimtelRequest& r) { r.name = " \r\n "; }, kFieldsEmpty},
        {"blank description", [](SimtelRequest& r) { r.description = "\n  \n"; }, kFieldsEmpty},
        {"not the author", [](SimtelRequest& r) { r.author = false; }, kNotAuthor},
        {"empty and not the author",
         [](SimtelRequest& r) {
             // Both checks fail here, and the one for empty fields must be reported first.
             r.email.clear();
             r.author = false;
         },
         kFieldsEmpty},
    };
    for (auto const& c : cases) {
        // Each case starts from a new copy, so a change made by one cannot leak into the next.
        SimtelRequest r = Filled();
        c.change(r);
        EXPECT_EQ(CheckSimtelRequest(r), c.refusal) << c.what;
    }
}

TEST(SimtelRequest, OneLineFieldsFoldLineBreaks) {
    // A CR LF pair becomes one blank, not two, and the line end at the close disappears together
    // with the leading blank.
    EXPECT_EQ(OneLine(" Ann\r\nAuthor\n"), "Ann Author");
    // The explicit length is needed because construction from a plain literal would stop at the
    // first NUL. The text has 11 characters, so 12 takes in the terminating NUL too: the inner
    // pair folds to one blank and the last one is trimmed.
    EXPECT_EQ(OneLine(std::string("Ann\0\0Author", 12)), "Ann Author");
    // Ordinary double blanks are kept; only breaks and NULs are folded.
    EXPECT_EQ(OneLine("Ann  Author"), "Ann  Author");
    EXPECT_TRUE(IsNameWarningChar(U'.'));
    EXPECT_TRUE(IsNameWarningChar(U'('));
    EXPECT_FALSE(IsNameWarningChar(U'-'));
}

TEST(SimtelRequest, TheMailAsTheServerReceivesIt) {
    test::LoopbackSmtpServer server;
    SimtelRequest r = Filled();
    r.smtp = server.HostPort();
    // Pasted line breaks must not start header lines of their own.
    r.name = "Ann\r\nBcc: victim@example.com";
    // A bare LF is tried here and a CR LF in the name above, since either could end a header line.
    r.app_name = "Tool\nBcc: other@example.com";
    Endpoints endpoints;
    endpoints.SimtelInfoMailbox = "upload-info@archive.example";

    CurlMailClient client;
    MailResult const result = client.Send(SimtelRequestMail(r, endpoints));
    ASSERT_TRUE(result.ok) << result.error;
    auto const mails = server.Mails();
    // Exactly one mail must have arrived, and the assertion stops the test before mails[0] is read
    // from an empty list.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "ann@example.com");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"upload-info@archive.example"});
    test::MailPart const mail = test::ReadPart(mails[0].data);
    // The folded text stays inside the quoted display name, and the envelope sender above is the
    // plain address without it.
    EXPECT_EQ(mail.headers.at("from"), "\"Ann Bcc: victim@example.com\" <ann@example.com>");
    EXPECT_EQ(mail.headers.at("reply-to"), "ann@example.com");
    EXPECT_EQ(mail.headers.at("subject"), "Simtel Upload Request - Tool Bcc: other@example.com");
    EXPECT_EQ(mail.headers.at("x-mailer"), "Postrix 2.24");
    // Neither pasted "Bcc:" may have become a header; both survive only as text within From and
    // Subject.
    EXPECT_EQ(mail.headers.count("bcc"), 0u);
    // The same request with its fields already folded by hand. Equal bodies prove that the folding
    // applies to the message text as well as to the headers. Its different mail server does not
    // matter, as the body does not mention it.
    SimtelRequest tidy = Filled();
    tidy.name = "Ann Bcc: victim@example.com";
    tidy.app_name = "Tool Bcc: other@example.com";
    std::string const body = test::ReadParts(mail).at(0).body;
    EXPECT_EQ(body, SimtelRequestBody(tidy));
    EXPECT_NE(body.find("\r\nAnn Bcc: victim@example.com\r\n"), std::string::npos);
}

// A workspace whose application "Tool" posts to "Simtel", "Simtel 16bit" and "Other".
class SimtelFormOperations : public testing::Test {
protected:
    void SetUp() override {
        for (auto const* dir : {"data", "companies", "sites"}) {
            std::filesystem::create_directories(root_ / dir);
        }
        WriteBytes(root_ / "data" / "Applications.dat", "Tool\r\n");
        WriteBytes(root_ / "data" / "Tool.dat", "[APPINFO]\r\nPLATFORM=Windows 95\r\nSTATUS=Shareware\r\n");
        WriteBytes(root_ / "sites" / "Sites.dat", "Simtel\r\nSimtel 16bit\r\nOther\r\n");
        for (auto const* site : {"Simtel", "Simtel 16bit", "Other"}) {
            WriteBytes(root_ / "sites" / (std::string(site) + ".ini"), "[SETTINGS]\r\nUSE_FTP_UPLOAD=1\r\n");
        }
        WriteBytes(root_ / "settings.dat", "[SETTINGS]\r\nSMTP=old.example\r\nPORT=8080\r\n");
        session_ = std::make_unique<Session>(Session::Options{root_.path(), user_.path(), std::nullopt},
                                             prompts_, secrets_);
        ASSERT_TRUE(session_->LoadWorkspace());
        session_->FirstShow();
        session_->LoadApp("Tool");
        ASSERT_EQ(session_->selection.rows().size(), 3u);
        test::EditRows(session_->selection, [](auto& rows) {
            for (auto& row : rows) {
                row.Post = PostMark::Marked;
            }
        });
        session_->selection.ClearChanged();
    }

    std::map<std::string, std::string> PostMarks() const {
        std::map<std::string, std::string> posts;
        for (auto const& row : session_->selection.rows()) {
            posts[row.Site] = CellText(row, SiteColumn::Post);
        }
        return posts;
    }
    std::string StoredPassword(const std::string& site) const {
        return ProfileFile(root_ / "sites" / (site + ".ini")).ReadText("SETTINGS", "LOGIN_PASSWORD", "?");
    }

    // The order of these members matters: secrets_ takes its path from user_, and session_ comes
    // last so that it is destroyed before the prompts, the secret store and the directories it was
    // built from.
    test::TempDir root_;
    test::TempDir user_;
    test::ScriptedPrompts prompts_;
    FileSecretStore secrets_{user_ / "secrets.dat"};
    std::unique_ptr<Session> session_;
};

using Posts = std::map<std::string, std::string>;

TEST_F(SimtelFormOperations, UnmarkingLeavesOtherSitesAlone) {
    test::EditRows(session_->selection, [](auto& rows) {
        for (auto& row : rows) {
            if (row.Site == "Other") {
                row.Site = "simtel"; // another site: names are compared exactly
            }
        }
    });
    UnmarkSimtelRows(session_->selection);
    EXPECT_EQ(PostMarks(), (Posts{{"Simtel", "N"}, {"Simtel 16bit", "N"}, {"simtel", "Y"}}));
    EXPECT_TRUE(session_->selection.changed());

    session_->selection.ClearChanged();
    UnmarkSimtelRows(session_->selection);
    EXPECT_FALSE(session_->selection.changed()) << "nothing left to change";
}

TEST_F(SimtelFormOperations, ASentRequestKeepsTheMailSettings) {
    SimtelRequest r = Filled();
    r.name = " Ann\nAuthor ";
    SimtelRequestSent(session_->selection, session_->settings, session_->settingsStore(), r);
    EXPECT_EQ(PostMarks(), (Posts{{"Simtel", "N"}, {"Simtel 16bit", "N"}, {"Other", "Y"}}));
    ProfileFile const settings(root_ / "settings.dat");
    EXPECT_EQ(settings.ReadText("SETTINGS", "SMTP", ""), "mail.example.com");
    EXPECT_EQ(settings.ReadText("SETTINGS", "EMAIL", ""), "ann@example.com");
    EXPECT_EQ(settings.ReadText("SETTINGS", "NAME", ""), "Ann Author");
    EXPECT_EQ(settings.ReadText("SETTINGS", "PORT", ""), "8080") << "the other settings stay";
    EXPECT_EQ(session_->settings.NAME, "Ann Author");
}

TEST_F(SimtelFormOperations, AcceptPasswordStoresItIntoBothSites) {
    AcceptSimtelPassword(session_->selection, session_->SimtelPassword, session_->gwide(), "");
    EXPECT_EQ(PostMarks(), (Posts{{"Simtel", "N"}, {"Simtel 16bit", "N"}, {"Other", "Y"}}));
    EXPECT_EQ(session_->SimtelPassword, "");

    test::EditRows(session_->selection, [](auto& rows) {
        for (auto& row : rows) {
            row.Post = PostMark::Marked;
        }
    });
    AcceptSimtelPassword(session_->selection, session_->SimtelPassword, session_->gwide(), "up load");
    EXPECT_EQ(session_->SimtelPassword, "up load");
    EXPECT_EQ(StoredPassword("Simtel"), "up load");
    EXPECT_EQ(StoredPassword("Simtel 16bit"), "up load");
    EXPECT_EQ(StoredPassword("Other"), "?");
    EXPECT_EQ(PostMarks(), (Posts{{"Simtel", "Y"}, {"Simtel 16bit", "Y"}, {"Other", "Y"}}))
        << "with a password the rows go";
}

} // namespace
} // namespace postrix
