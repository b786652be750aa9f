#include "core/app/Endpoints.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace postrix {

// A failed comparison names each field rather than dumping the object's bytes.
void PrintTo(const Endpoints& e, std::ostream* out) {
    *out << "{UpdateServer=" << e.UpdateServer << ", ContributionServer=" << e.ContributionServer
         << ", ContributionMailbox=" << e.ContributionMailbox << ", BHSServer=" << e.BHSServer
         << ", SimtelInfoMailbox=" << e.SimtelInfoMailbox
         << ", SimtelMaintainerMailbox=" << e.SimtelMaintainerMailbox
         << ", SimtelRulesPage=" << e.SimtelRulesPage << "}";
}

namespace {

// A folder of its own for each test: ctest runs the cases side by side.
class EndpointsTest : public ::testing::Test {
protected:
    test::TempDir tmp_;
    std::filesystem::path dir_ = tmp_.path();
};

TEST_F(EndpointsTest, BuiltInValuesWhenTheFileSaysNothing) {
    EXPECT_EQ(ReadEndpoints(dir_), Endpoints{});
    EXPECT_EQ(UpdateArchiveUrl(Endpoints{}), "http://www.quillmark.com/postrix/engines/pxsites.zip");
}

TEST_F(EndpointsTest, SetKeysReplaceBuiltInsAndBlankKeysDoNot) {
    std::ofstream(dir_ / "settings.dat") << "[SETTINGS]\r\nSMTP=mail.example\r\n"
                                            "[ENDPOINTS]\r\nUpdateServer=http://127.0.0.1:8080/\r\n"
                                            "BHSServer=   \r\nSimtelInfoMailbox= up@example.org \r\n"
                                            // Quotes keep the blanks inside them from the file's own trim.
                                            "ContributionServer=\"\t \"\r\n"
                                            "SimtelMaintainerMailbox=\"\tweb@example.org \t\"\r\n";
    Endpoints const e = ReadEndpoints(dir_);
    EXPECT_EQ(e.UpdateServer, "http://127.0.0.1:8080/");
    EXPECT_EQ(UpdateArchiveUrl(e), "http://127.0.0.1:8080/postrix/engines/pxsites.zip");
    EXPECT_EQ(e.BHSServer, Endpoints{}.BHSServer);
    EXPECT_EQ(e.SimtelInfoMailbox, "up@example.org");
    EXPECT_EQ(e.ContributionMailbox, Endpoints{}.ContributionMailbox);
    EXPECT_EQ(e.ContributionServer, Endpoints{}.ContributionServer);
    EXPECT_EQ(e.SimtelMaintainerMailbox, "web@example.org");
}

TEST_F(EndpointsTest, EveryKeyIsRead) {
    std::ofstream(dir_ / "settings.dat")
        << "[ENDPOINTS]\r\nUpdateServer=u\r\nContributionServer=cs\r\n"
           "ContributionMailbox=cm\r\nBHSServer=b\r\nSimtelInfoMailbox=si\r\n"
           "SimtelMaintainerMailbox=sm\r\nSimtelRulesPage=sr\r\n";
    EXPECT_EQ(ReadEndpoints(dir_), (Endpoints{"u", "cs", "cm", "b", "si", "sm", "sr"}));
}

} // namespace
} // namespace postrix
