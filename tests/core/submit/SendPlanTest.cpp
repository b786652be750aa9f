// What a run's mail carries besides its text, and what an upload stages and sends: one plan for the run and
// for the preview.
#include "core/submit/SendPlan.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postrix {
namespace {

using Kinds = std::vector<std::string>;

// Hands site settings and an application record to PlanMailAttachments and PlanUpload and compares
// the plans that come back. The mail plan lists files by kind in their order, along with the
// script text when that goes as a file; the upload plan tells how the application is packaged,
// what is staged, what goes into the archive and which remote names are sent. The tests create
// none of the files they name, so the plans rest on names and settings. The fixture's site and
// record are altered from case to case, and a setting stays until it is assigned again.
class SendPlanTest : public testing::Test {
protected:
    // Gives the full path as text, the form in which a plan holds files in the files folder, so
    // the expectations do not depend on where the temporary folder lies.
    std::string Files(const std::string& name) const { return (gwide_.FilesDir() / name).string(); }

    // Has to stand before gwide_, which is built from its path; in turn gwide_ is destroyed first.
    test::TempDir root_;
    TGWide gwide_{root_.path()};
    SiteDefinition site_;
    AppRecord app_;
};

TEST_F(SendPlanTest, MailAttachmentsInTheirOrder) {
    app_.localpath = "/home/jo/tool.exe";
    app_.GifFileEdit = "/home/jo/tool.gif";
    app_.IcoFileEdit = "";
    app_.ScreenShotEdit = "/home/jo/shot.jpg";
    app_.OtherFileEdit = "/home/jo/other.txt";
    site_.EMAIL_ATTACH_APPLICATION = true;
    site_.EMAIL_ATTACH_GIF = true;
    site_.EMAIL_ATTACH_ICO = true; // wanted, but the record names no icon
    site_.EMAIL_ATTACH_SCREEN = true;
    site_.EMAIL_ATTACH_OTHER = true;
    site_.EMAIL_ATTACH_SCRIPT = true;

    struct Case {
        const char* what;
        std::string body;
        bool copy;
        Kinds kinds;
    };
    // The site's wishes are the same throughout, so only the body and the copy flag tell the cases
    // apart. The body is UTF-8, where the character 0xBA is the two bytes C2 BA.
    for (auto const& c : std::vector<Case>{
             {"no 0xBA: the script stays the body",
              "Name: Tool\r\n",
              false,
              {"application", "gif", "screenshot", "other"}},
             {"0xBA: the script goes as a file",
              "Name: Tool \xC2\xBA\nEnd",
              false,
              {"script", "application", "gif", "screenshot", "other"}},
             {"a copy never carries the application", "Name: Tool\r\n", true, {"gif", "screenshot", "other"}},
         }) {
        MailAttachments const plan = PlanMailAttachments(gwide_, site_, app_, c.body, c.copy);
        Kinds kinds;
        for (auto const& file : plan.files) {
            kinds.push_back(file.kind);
        }
        EXPECT_EQ(kinds, c.kinds) << c.what;
        // A script that is attached comes first in the list. front() needs a list that is not
        // empty, and each case expects at least the GIF.
        EXPECT_EQ(plan.script_attached, kinds.front() == "script") << c.what;
    }
    MailAttachments const attached = PlanMailAttachments(gwide_, site_, app_, "a \xC2\xBA\nb", false);
    // The script file gets CR LF line ends: the lone line feed after the character becomes CR LF,
    // and the last line, which had no end, is given one. The character itself stays in the text.
    EXPECT_EQ(attached.script_file, "a \xC2\xBA\r\nb\r\n");
    // The record names no file for the script, so the plan gives it a fixed name in the files
    // folder.
    EXPECT_EQ(attached.files.front().path, Files("pxwascript.tmp"));

    // Without the site's wish the 0xBA is plain text.
    site_.EMAIL_ATTACH_SCRIPT = false;
    EXPECT_FALSE(PlanMailAttachments(gwide_, site_, app_, "a \xC2\xBA", false).script_attached);
}

TEST_F(SendPlanTest, UploadPackagingNamesAndPlacement) {
    AddedTextFile added;
    // Ready lets the text file take part in the plan. At the end of the test the state becomes
    // None while the name stays filled, and the file drops out, so the state decides and not the
    // name.
    added.state = AddedTextFile::State::Ready;
    added.name = "tool.txt";
    app_.char8name = "tool8";
    // The stems tool8, ToolSetup and tool-setup all differ, so a remote name shows which source it
    // was taken from.
    app_.filename = "ToolSetup.exe";

    struct Case {
        const char* what;
        std::string localpath;
        bool zip, eight3;
        // Where the added text goes when an archive is made: IncludeInZip puts it inside,
        // AddToUpload and Both send it beside. For a file sent as it is there is no archive to
        // hold it, so even IncludeInZip sends the text separately.
        Placement placement;
        // In these cases USE_ZIP_FILE turns the program into a Zip. Without it a path ending in
        // .ZIP, capitals included, is a Copy, and the program goes AsIs.
        UploadPlan::Packaging packaging;
        std::string staged;                // name in the files folder; empty when nothing is staged
        std::vector<std::string> archived; // what goes into the staged archive
        // A new archive takes the stem of the local path, so tool-setup.exe becomes
        // tool-setup.zip, or char8name with the 8+3 wish, tool8.zip. A file sent as it is goes
        // under the record's filename, ToolSetup.exe, or as tool8 with the extension kept. A
        // copied ZIP stays Tool.ZIP despite the 8+3 wish.
        std::vector<std::string> remote;   // remote names in the order sent
    };
    using P = UploadPlan::Packaging;
    std::string const exe = "/home/jo/dist/tool-setup.exe";
    // The ZIP case has backslashes in its path and still expects the bare name Tool.ZIP, also on
    // platforms where the backslash is no separator for std::filesystem.
    for (auto const& c : std::vector<Case>{
             {"zipped, text beside",
              exe,
              true,
              false,
              Placement::AddToUpload,
              P::Zip,
              "tool-setup.zip",
              {exe},
              {"/in/tool-setup.zip", "/in/tool.txt"}},
             {"zipped, text inside",
              exe,
              true,
              false,
              Placement::IncludeInZip,
              P::Zip,
              "tool-setup.zip",
              {exe, "tool.txt"},
              {"/in/tool-setup.zip"}},
             {"zipped, both means beside",
              exe,
              true,
              false,
              Placement::Both,
              P::Zip,
              "tool-setup.zip",
              {exe},
              {"/in/tool-setup.zip", "/in/tool.txt"}},
             {"zipped under the 8+3 name",
              exe,
              true,
              true,
              Placement::AddToUpload,
              P::Zip,
              "tool8.zip",
              {exe},
              {"/in/tool8.zip", "/in/tool.txt"}},
             {"a ZIP is copied and keeps its name",
              "C:\\dist\\Tool.ZIP",
              false,
              true,
              Placement::AddToUpload,
              P::Copy,
              "Tool.ZIP",
              {},
              {"/in/Tool.ZIP", "/in/tool.txt"}},
             {"sent as it is, under the record's file name",
              exe,
              false,
              false,
              Placement::IncludeInZip,
              P::AsIs,
              "",
              {},
              {"/in/ToolSetup.exe", "/in/tool.txt"}},
             {"sent as it is, 8+3",
              exe,
              false,
              true,
              Placement::AddToUpload,
              P::AsIs,
              "",
              {},
              {"/in/tool8.exe", "/in/tool.txt"}},
         }) {
        app_.localpath = c.localpath;
        site_.USE_ZIP_FILE = c.zip;
        site_.USE_8X3_FILENAME = c.eight3;
        site_.placement = c.placement;

        // The remote folder is passed with its closing slash; the expected remote names are this
        // text with the file name put straight after it.
        UploadPlan const plan = PlanUpload(gwide_, site_, app_, "/in/", added);

        EXPECT_EQ(plan.packaging, c.packaging) << c.what;
        // Nothing staged means an empty path. Files with an empty name would give the files folder
        // instead, hence the separate branch.
        EXPECT_EQ(plan.staged, c.staged.empty() ? "" : Files(c.staged)) << c.what;
        std::vector<std::string> archived;
        for (auto const& file : c.archived) {
            // The added text is archived from the files folder and the application from where it
            // lies, so only tool.txt is turned into a full path.
            archived.push_back(file == "tool.txt" ? Files(file) : file);
        }
        EXPECT_EQ(plan.to_archive, archived) << c.what;
        std::vector<std::string> remote;
        for (auto const& upload : plan.uploads) {
            remote.push_back(upload.remote);
            // An ASCII transfer in FTP may convert line ends, which suits the text file but would
            // damage an archive or a program.
            EXPECT_EQ(upload.ascii, upload.remote == "/in/tool.txt") << c.what << ": " << upload.remote;
        }
        EXPECT_EQ(remote, c.remote) << c.what;
    }

    // No added text file: the archive alone.
    added.state = AddedTextFile::State::None;
    // Set again because the last case of the table left it false; USE_8X3_FILENAME is still true
    // from there.
    site_.USE_ZIP_FILE = true;
    app_.localpath = exe;
    UploadPlan const alone = PlanUpload(gwide_, site_, app_, "/in/", added);
    ASSERT_EQ(alone.uploads.size(), 1u);
    EXPECT_EQ(alone.to_archive, std::vector<std::string>{exe});
}

} // namespace
} // namespace postrix
