// The exchange with the Beverly Hills Software (BHS) download center: its list of publisher accounts and its
// form for a new account, and storing the account number in the current company.
#pragma once

#include "core/app/Endpoints.h"
#include "core/catalogue/CatalogueState.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/net/HttpClient.h"
#include "core/ports/Prompts.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

namespace bhs {

inline constexpr std::string_view kListPath = "/additem1.asp";
inline constexpr std::string_view kNewAccountPath = "/additem2.asp";
inline constexpr long kTimeoutSeconds = 120;

inline constexpr std::string_view kNoCompanyName = "You first need to define a company name!";
inline constexpr std::string_view kYourIdLead = "Your BHS ID# is: ";
inline constexpr std::string_view kConnectedQuestion = "Are you currently connected to the Internet?";
inline constexpr std::string_view kCouldNotConnect = "Could not connect to BHS!";
inline constexpr std::string_view kCouldNotAssign = "Could not assign BHS account at this time!";
inline constexpr std::string_view kFillAllFields = "You must fill in all fields!";
inline constexpr std::string_view kNameMismatch =
    "The name you selected does not exactly match the name in your Postrix company field. Do you still want "
    "to use the selected BHS company for the ID?";

// The progress texts under the wait panels.
inline constexpr std::string_view kConnecting = "(Connecting to BHS Server)";
inline constexpr std::string_view kSendingQuery = "Sending Query";
inline constexpr std::string_view kSendingData = "(Sending Data To BHS Server)";
inline constexpr std::string_view kConnectionError = "(Connection Error)";
inline constexpr std::string_view kParsing = "(Parsing Data From BHS)";

struct Account {
    std::string company;
    std::string number;
    bool operator==(const Account&) const = default;
};

// The accounts of the server's list page: every line that starts with `<option value="` (blanks in front
// do not count) and is not the placeholder `value="0"`. The number is the quoted value, the company is
// the rest of the line after the first ">". A line whose value is empty or unclosed names no account.
std::vector<Account> ParseAccountList(std::string_view body);

// The new-account form, one text per field, in the order the request sends them.
enum class Field { Name, Address1, Address2, City, State, Zipcode, Phone, Email, FTPSite, WebSite };
inline constexpr std::size_t kFieldCount = 10;
using AccountForm = std::array<std::string, kFieldCount>;

struct FieldInfo {
    std::string_view key;   // the form key, "=" included
    std::size_t max_length; // characters the edit takes
    bool required;
};
extern const std::array<FieldInfo, kFieldCount> kFields;

// The form as the company fills it: name, address, city, "state/country", zip code, phone, public e-mail
// and web page; Address2 and FTP Site start empty.
AccountForm PrefillForm(std::string_view company_name, const CompanyRecord& company);

// Whether every required field holds text.
bool HasRequiredFields(const AccountForm& form);

// The values sent for fields left empty: Address2 " ", FTP Site and Web Site "none".
void FillDefaults(AccountForm& form);

// "name=...&Address1=...&...&WebSite=...&add= Submit". The values are form-encoded (the code page of the
// workspace files, then percent-encoded), so an "&" or "=" typed into a field cannot split it.
std::string NewAccountBody(const AccountForm& form);

// The new account number: in the first line holding `value="`, the text after it up to the next quote.
// Empty when there is none.
std::string ParseNewAccountNumber(std::string_view body);

// What a request shows while it runs. Called on the thread that sends.
struct Progress {
    std::function<void(std::string_view status)> status;
    std::function<bool()> should_abort;
};

struct Reply {
    bool ok = false;       // a reply arrived (whatever its status)
    bool canceled = false; // should_abort ended the request
    std::string body;
};

// GET of the list page. Status: connecting, "Sending Query", "N bytes received", "(Connection Error)".
Reply FetchAccountList(HttpClient& client, const Endpoints& endpoints, const Progress& progress);
// POST of the form. Status: connecting, "(Sending Data To BHS Server)", "N bytes", "(Connection Error)".
Reply RequestNewAccount(HttpClient& client, const Endpoints& endpoints, const std::string& body,
                        const Progress& progress);

// The BHS ID# button before any dialog: no company name gives the error box, a stored ID is shown. True
// when neither applies and the account dialog is wanted.
bool WantsAccountDialog(Prompts& prompts, std::string_view current_company, const CompanyRecord& company);

// "Use Selected": a company name other than the current company's (letter case aside) is taken only when
// the user says so.
bool ConfirmAccountName(Prompts& prompts, std::string_view selected, std::string_view company_name);

// The current company's BHS ID := number, shown to the user; the company counts as changed until it is
// saved.
void StoreAccountNumber(Prompts& prompts, CatalogueState& catalogue, const std::string& number);

} // namespace bhs
} // namespace postrix
