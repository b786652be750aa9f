#include "core/partners/BHSAccount.h"

#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/NameCompare.h"

#include <algorithm>

namespace postrix::bhs {
namespace {

constexpr std::string_view kOptionLead = "<option value=\"";
constexpr std::string_view kPlaceholder = "value=\"0\"";
constexpr std::string_view kValueMarker = "value=\"";
constexpr std::string_view kSubmitTail = "add= Submit";

// Drops every trailing slash of the configured server, so `path` has to bring its own leading one.
std::string PageUrl(const Endpoints& endpoints, std::string_view path) {
    std::string server = endpoints.BHSServer;
    while (!server.empty() && server.back() == '/') {
        server.pop_back();
    }
    return server + std::string(path);
}

// application/x-www-form-urlencoded: letters, digits and "-._~" as they are, a blank as "+", every other
// byte as %XX.
std::string FormEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // A plain char above 0x7F may be negative, and shifting it would index kHex below its
        // start.
        auto const byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: "/" is 0x2F and
            // becomes "%2F".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string& At(AccountForm& form, Field field) {
    return form[static_cast<std::size_t>(field)];
}

// Adds the time limit, the abort poll and the status texts to a request, then sends it. The
// callbacks capture this call's locals by reference, which works because Send blocks and calls
// them only from inside itself.
Reply Exchange(HttpClient& client, HttpClientRequest request, const Progress& progress,
               std::string_view sending, std::string_view progress_unit) {
    auto const say = [&progress](std::string_view text) {
        if (progress.status) {
            progress.status(text);
        }
    };
    request.timeout_seconds = kTimeoutSeconds;
    request.should_abort = progress.should_abort;
    request.on_sending = [&] { say(sending); };
    request.on_progress = [&](std::uint64_t bytes) {
        say(std::to_string(bytes) + std::string(progress_unit));
    };
    say(kConnecting);
    HttpClientResponse const response = client.Send(request);
    Reply reply;
    reply.ok = response.ok;
    // Recognised by the exact text HttpClient documents for a cancel; a change of wording there
    // would make cancels look like plain failures here.
    reply.canceled = response.error == "Operation has been canceled";
    if (!response.ok) {
        say(kConnectionError);
        return reply;
    }
    reply.body = DecodeFileText(response.body);
    return reply;
}

} // namespace

// The rows have to stand in the order of Field: the form is filled through Field values, but
// checked and encoded by pairing kFields[i] with form[i]. Each key carries its own "=", since
// NewAccountBody writes it out unchanged.
const std::array<FieldInfo, kFieldCount> kFields{{
    {"name=", 50, true},
    {"Address1=", 50, true},
    {"Address2=", 50, false},
    {"City=", 50, true},
    {"State=", 25, true},
    {"Zipcode=", 10, true},
    {"phone=", 50, true},
    {"email=", 255, true},
    {"FTPSite=", 255, false},
    {"WebSite=", 255, false},
}};

std::vector<Account> ParseAccountList(std::string_view body) {
    std::vector<Account> accounts;
    for (const std::string& line : SplitLines(body)) {
        if (!line.starts_with(kOptionLead) || line.find(kPlaceholder) != std::string::npos) {
            continue;
        }
        std::string_view rest = line;
        rest.remove_prefix(kOptionLead.size());
        auto const close = rest.find('"');
        if (close == std::string_view::npos || close == 0) {
            continue;
        }
        Account account;
        account.number = std::string(rest.substr(0, close));
        auto const tag_end = rest.find('>');
        account.company =
            tag_end == std::string_view::npos ? std::string() : std::string(rest.substr(tag_end + 1));
        accounts.push_back(std::move(account));
    }
    return accounts;
}

// Address2 and FTPSite stay empty here and get their fillers from FillDefaults.
AccountForm PrefillForm(std::string_view company_name, const CompanyRecord& company) {
    AccountForm form;
    At(form, Field::Name) = std::string(company_name);
    At(form, Field::Address1) = company.conaddr;
    At(form, Field::City) = company.concity;
    // The form has no field for the country, so it travels with the state: "NY" and "USA" give
    // "NY/USA".
    At(form, Field::State) = company.constate + "/" + company.concountry;
    At(form, Field::Zipcode) = company.conzip;
    At(form, Field::Phone) = company.conphone;
    At(form, Field::Email) = company.pubmail;
    At(form, Field::WebSite) = company.pubpage;
    return form;
}

bool HasRequiredFields(const AccountForm& form) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (kFields[i].required && form[i].empty()) {
            return false;
        }
    }
    return true;
}

// Touches only fields that kFields marks as not required, so HasRequiredFields gives the same
// answer before and after it.
void FillDefaults(AccountForm& form) {
    if (At(form, Field::Address2).empty()) {
        // FormEncoded turns this blank into "+", so the body carries "Address2=+&".
        At(form, Field::Address2) = " ";
    }
    for (Field const field : {Field::FTPSite, Field::WebSite}) {
        if (At(form, field).empty()) {
            At(form, field) = "none";
        }
    }
}

std::string NewAccountBody(const AccountForm& form) {
    std::string body;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        // The text is converted by EncodeFileText first, because the percent-escapes have to
        // describe the bytes that are sent.
        body += std::string(kFields[i].key) + FormEncoded(EncodeFileText(form[i])) + "&";
    }
    return body + std::string(kSubmitTail);
}

std::string ParseNewAccountNumber(std::string_view body) {
    for (const std::string& line : SplitLines(body)) {
        auto const at = line.find(kValueMarker);
        if (at == std::string::npos) {
            continue;
        }
        std::string_view const rest = std::string_view(line).substr(at + kValueMarker.size());
        auto const close = rest.find('"');
        // The first line with the marker decides, and later lines are not looked at. An unclosed
        // quote gives an empty string, the same result as a page without any marker.
        return close == std::string_view::npos ? std::string() : std::string(rest.substr(0, close));
    }
    return {};
}

Reply FetchAccountList(HttpClient& client, const Endpoints& endpoints, const Progress& progress) {
    HttpClientRequest request;
    request.method = HttpMethod::Get;
    request.url = PageUrl(endpoints, kListPath);
    return Exchange(client, std::move(request), progress, kSendingQuery, " bytes received");
}

Reply RequestNewAccount(HttpClient& client, const Endpoints& endpoints, const std::string& body,
                        const Progress& progress) {
    HttpClientRequest request;
    request.method = HttpMethod::Post;
    request.url = PageUrl(endpoints, kNewAccountPath);
    request.body = body;
    return Exchange(client, std::move(request), progress, kSendingData, " bytes");
}

bool WantsAccountDialog(Prompts& prompts, std::string_view current_company, const CompanyRecord& company) {
    if (current_company.empty()) {
        prompts.showErrorForm("", kNoCompanyName);
        return false;
    }
    if (!company.BHSID.empty()) {
        prompts.beep();
        prompts.message(std::string(kYourIdLead) + company.BHSID);
        return false;
    }
    return true;
}

bool ConfirmAccountName(Prompts& prompts, std::string_view selected, std::string_view company_name) {
    // Names that differ only in case pass without a question; otherwise anything but Yes counts as
    // a refusal.
    return SameNameNoCase(selected, company_name) ||
           prompts.ask(kNameMismatch, Buttons::YesNo) == Answer::Yes;
}

void StoreAccountNumber(Prompts& prompts, CatalogueState& catalogue, const std::string& number) {
    catalogue.SetBhsId(number);
    prompts.beep();
    prompts.message(std::string(kYourIdLead) + number);
}

} // namespace postrix::bhs
