#include "core/app/Publisher.h"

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

} // namespace
} // namespace postrix
