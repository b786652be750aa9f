#include "core/app/Publisher.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace postrix {
namespace {

TEST(Publisher, HelpOpensAtThePagesSectionAndPathsAreEscapedForAnAddress) {
    std::filesystem::path const help = "/opt/Post rix/help/index.html";
    EXPECT_EQ(HelpUrl(help, 0), "file:///opt/Post%20rix/help/index.html");
    EXPECT_EQ(HelpUrl(help, 1), "file:///opt/Post%20rix/help/index.html#help-1");
    EXPECT_EQ(HelpUrl(help, 250), "file:///opt/Post%20rix/help/index.html#help-250");
    EXPECT_EQ(HelpFile("/opt/Post rix"), std::filesystem::path("/opt/Post rix/help/index.html"));

    struct Case {
        std::string path, url;
    };
    for (auto const& c : {Case{"a-b_c.d~/Z9", "a-b_c.d~/Z9"},
                          Case{"Café & Bar #1 100%", "Caf%C3%A9%20%26%20Bar%20%231%20100%25"},
                          Case{"a?b=c", "a%3Fb%3Dc"}, Case{"", ""}}) {
        EXPECT_EQ(UrlPathText(c.path), c.url) << c.path;
    }
}

// The desktop's opener drops a file address's "#section": the address handed over has none, and the page it
// opens names the section's address as the place to go on to, once in each way a browser follows.
TEST(Publisher, HelpAtASectionOpensThroughAPageThatLeadsThere) {
    test::TempDir dir;
    std::filesystem::path const help = dir.path() / "Post rix" / "help" / "index.html";
    std::filesystem::path const pages = dir.path() / "pages" / "made";
    EXPECT_EQ(HelpAddress(help, 0, pages), FileUrl(help));
    EXPECT_FALSE(std::filesystem::exists(pages));

    for (int const context : {1000, 1004, 1006}) {
        std::string const address = HelpAddress(help, context, pages);
        std::filesystem::path const page = pages / ("help-" + std::to_string(context) + ".html");
        EXPECT_EQ(address, FileUrl(page));
        EXPECT_EQ(address.find('#'), std::string::npos);
        std::string const html = ReadFileBytes(page).value_or("");
        std::string const target = HelpUrl(help, context);
        EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"0; url=" + target + "\">"),
                  std::string::npos)
            << html;
        EXPECT_NE(html.find("location.replace(\"" + target + "\")"), std::string::npos) << html;
        EXPECT_NE(html.find("<a href=\"" + target + "\">"), std::string::npos) << html;
    }
    // Pages written again for the same sections lead to the help now asked for.
    std::filesystem::path const other = dir.path() / "other" / "index.html";
    HelpAddress(other, 1004, pages);
    EXPECT_NE(ReadFileBytes(pages / "help-1004.html").value_or("").find(HelpUrl(other, 1004)),
              std::string::npos);

    // A folder that cannot be made: the caller is told.
    std::filesystem::path const blocked = dir.path() / "a file";
    WriteFileAtomically(blocked, "x");
    EXPECT_THROW(HelpAddress(help, 1004, blocked / "pages"), WriteError);
}

} // namespace
} // namespace postrix
