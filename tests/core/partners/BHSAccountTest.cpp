// The BHS exchange against a real loopback HTTP server: the list page's option lines, the new-account form as
// it is posted, the account number in the reply, the progress texts and an unreachable server.
#include "core/partners/BHSAccount.h"

#include "core/net/CurlHttpClient.h"

#include "core/net/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postrix::bhs {
namespace {

TEST(BHSAccountTest, OptionLinesOfTheListPage) {
    struct Case {
        const char* line;
        std::vector<Account> accounts;
    };
    for (const Case& c : std::vector<Case>{
             {"<option value=\"123\">ACME Software", {{"ACME Software", "123"}}},
             {"<option value=\"7\">Zed & Co</option>", {{"Zed & Co</option>", "7"}}},
             {"<option value=\"0\">Select one", {}},
             {"  <option value=\"55\">Indented", {}},
             {"<OPTION value=\"55\">Upper case tag", {}},
             {"<select name=\"id\"><option value=\"8\">Inside", {}},
             {"<option value=\"\">No number", {}},
             {"<option value=\"12>Unclosed", {}},
             {"<option value=\"100\">", {{"", "100"}}},
             {"<option value=\"3\" selected>Three>Four", {{"Three>Four", "3"}}},
             // The value's quote belongs to the line's start: without it, a later quote is no number.
             {"<option value=9 title=\"4\">Unquoted", {}},
             {"<option value= \"0\">Placeholder apart", {}},
         }) {
        EXPECT_EQ(ParseAccountList(c.line), c.accounts) << c.line;
    }
    EXPECT_EQ(ParseAccountList("<html>\r\n<option value=\"0\">Select one\r\n<option value=\"1\">A\r\n"
                               "<option value=\"2\">B\n</select>"),
              (std::vector<Account>{{"A", "1"}, {"B", "2"}}));
    EXPECT_TRUE(ParseAccountList("").empty());
}

TEST(BHSAccountTest, NewAccountNumberInTheReply) {
    struct Case {
        const char* body;
        const char* number;
    };
    // The first value=" in the reply decides, even when it is useless: 4711 wins over the later 9,
    // but an empty first value gives "" and the 5 below it is not tried. The match is
    // case-sensitive and needs the closing quote.
    for (const Case& c : std::vector<Case>{
             {"<html>\r\n<input type=hidden name=id value=\"4711\">\r\n<p value=\"9\">", "4711"},
             {"Thank you\r\nvalue=\"\"\r\nvalue=\"5\"", ""},
             {"value=\"77", ""},
             {"VALUE=\"5\"", ""},
             {"", ""},
         }) {
        EXPECT_EQ(ParseNewAccountNumber(c.body), c.number) << c.body;
    }
}

TEST(BHSAccountTest, TheFormIsPrefilledFromTheCompanyAndPostedInItsOrder) {
    CompanyRecord company;
    company.conaddr = "1 Main St";
    company.concity = "Springfield";
    company.constate = "IL";
    company.concountry = "USA";
    company.conzip = "62701";
    company.conphone = "555-0100";
    company.pubmail = "sales@acme.example";
    company.conmail = "jo@acme.example";
    company.pubpage = "";
    AccountForm form = PrefillForm("Smith & Sons=Co", company);
    // State and country are joined as "IL/USA", and of the two mail addresses the form takes
    // pubmail. Address2, FTPSite and WebSite start out empty.
    EXPECT_EQ(form, (AccountForm{"Smith & Sons=Co", "1 Main St", "", "Springfield", "IL/USA", "62701",
                                 "555-0100", "sales@acme.example", "", ""}));
    EXPECT_TRUE(HasRequiredFields(form));
    // The defaults must be filled in before the body is built: Address2 becomes a single blank,
    // which is posted as "+", and the two site fields become "none". The closing "add= Submit"
    // keeps its raw blank, unlike the encoded values before it.
    FillDefaults(form);
    EXPECT_EQ(NewAccountBody(form), "name=Smith+%26+Sons%3DCo&Address1=1+Main+St&Address2=+&City=Springfield&"
                                    "State=IL%2FUSA&Zipcode=62701&phone=555-0100&email=sales%40acme.example&"
                                    "FTPSite=none&WebSite=none&add= Submit");
    // Typed values are kept; non-ASCII goes in the workspace code page.
    form[static_cast<std::size_t>(Field::FTPSite)] = "ftp.acme.example";
    // The two UTF-8 bytes C3 B6 must be converted to the single byte F6 before percent-encoding,
    // otherwise the body would carry %C3%B6.
    form[static_cast<std::size_t>(Field::City)] = "K\xc3\xb6ln";
    FillDefaults(form);
    std::string const body = NewAccountBody(form);
    EXPECT_NE(body.find("&City=K%F6ln&"), std::string::npos);
    EXPECT_NE(body.find("&FTPSite=ftp.acme.example&WebSite=none&"), std::string::npos);

    // Clears one field at a time in a fresh form. Only indexes 2, 8 and 9 (Address2, FTPSite and
    // WebSite) may be empty, the same three that FillDefaults supplies.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        AccountForm missing = PrefillForm("Acme", company);
        missing[i].clear();
        EXPECT_EQ(HasRequiredFields(missing), i == 2 || i == 8 || i == 9) << kFields[i].key;
    }
}

TEST(BHSAccountTest, RequestsGoToTheFixedPagesAndReportTheirProgress) {
    test::LoopbackHttpServer server(test::ScriptedReply{200, "<option value=\"9\">Nine\r\n"});
    Endpoints endpoints;
    // The base address ends in a slash here, yet the request lines checked below must have just
    // one slash before the page name.
    endpoints.BHSServer = "http://" + server.HostPort() + "/";
    CurlHttpClient client;
    std::vector<std::string> seen;
    Progress const progress{[&seen](std::string_view text) { seen.emplace_back(text); }, nullptr};

    Reply const list = FetchAccountList(client, endpoints, progress);
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(ParseAccountList(list.body), (std::vector<Account>{{"Nine", "9"}}));
    // The number of byte-count texts is not fixed, so only the first two texts and the last are
    // compared. The assertion also guards the indexing.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "(Connecting to BHS Server)");
    EXPECT_EQ(seen[1], "Sending Query");
    EXPECT_TRUE(seen.back().ends_with(" bytes received")) << seen.back();

    seen.clear();
    // The body is handed over ready-made and must arrive byte for byte, including the blank in
    // "add= Submit".
    Reply const added = RequestNewAccount(client, endpoints, "name=A&add= Submit", progress);
    EXPECT_TRUE(added.ok);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[1], "(Sending Data To BHS Server)");
    EXPECT_TRUE(seen.back().ends_with(" bytes")) << seen.back();

    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("GET /additem1.asp HTTP/1.1\r\n")) << requests[0];
    EXPECT_TRUE(requests[1].starts_with("POST /additem2.asp HTTP/1.1\r\n")) << requests[1];
    EXPECT_TRUE(requests[1].ends_with("\r\n\r\nname=A&add= Submit")) << requests[1];
}

TEST(BHSAccountTest, AnUnreachableServerIsAConnectionError) {
    test::RefusingPort const closed;
    Endpoints endpoints;
    endpoints.BHSServer = "http://127.0.0.1:" + std::to_string(closed.Port());
    CurlHttpClient client;
    std::vector<std::string> seen;
    Progress const progress{[&seen](std::string_view text) { seen.emplace_back(text); }, nullptr};
    Reply const reply = FetchAccountList(client, endpoints, progress);
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.canceled);
    // A refused connection ends the exchange after the first text: "Sending Query" must not
    // appear, and the failure is not reported as a cancel.
    EXPECT_EQ(seen, (std::vector<std::string>{"(Connecting to BHS Server)", "(Connection Error)"}));
    EXPECT_EQ(kCouldNotConnect, "Could not connect to BHS!");
}

} // namespace
} // namespace postrix::bhs
