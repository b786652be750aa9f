#include "core/submit/Preflight.h"

#include "core/net/CurlFtpClient.h"
#include "core/net/CurlMailClient.h"
#include "core/partners/SimtelPassword.h"
#include "core/scripts/ScriptCheck.h"
#include "core/scripts/ScriptKinds.h"
#include "core/scripts/ScriptText.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/RunChecks.h"
#include "core/submit/SendPlan.h"
#include "core/workspace/FirstOfEach.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <system_error>

namespace postrix {
namespace {

namespace fs = std::filesystem;

// These texts tell the user where to go, written as page, tab and field. They are shown as they
// stand, so they have to follow the labels of the program's windows.
constexpr std::string_view kLocalPath = "App Info > Locations: Full Local Path to File Archive";
constexpr std::string_view kCategory = "Sites: Category";
constexpr std::string_view kFtpServer = "Site Builder > FTP Upload: FTP Server";
constexpr std::string_view kFtpLogin = "Site Builder > FTP Upload: Login name";
constexpr std::string_view kFtpPassword = "Site Builder > FTP Upload: Login Password";
constexpr std::string_view kFtpRemotePath = "Site Builder > FTP Upload: Remote Path";
constexpr std::string_view kFtpFilename = "Site Builder > FTP Upload: Filename";
constexpr std::string_view kFtpText = "Site Builder > FTP Upload: Text File Contents";
constexpr std::string_view kAppFilename = "App Info > General: Application Archive Filename";
constexpr std::string_view kHttpUrl = "Site Builder > HTTP Post: Post URL";
constexpr std::string_view kMailTo = "Site Builder > E-mail: To";
constexpr std::string_view kMailSubject = "Site Builder > E-mail: Subject";
constexpr std::string_view kContactMail = "App Info > Company Information: Contact E-Mail";
constexpr std::string_view kSmtp = "Settings: SMTP Server";
constexpr std::string_view kSender = "Settings: Email Address";
constexpr std::string_view kSenderName = "Settings: Your Name";

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A value quoted in a problem, its line breaks made visible: the problem is one line of a table.
std::string Quoted(std::string_view value) {
    // A value made of "a", a line feed and "b" is shown as "a\nb" with a visible backslash and n.
    // Other characters pass unchanged.
    std::string shown = "\"";
    for (char c : value) {
        shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return shown + "\"";
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char c) {
               return p == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
           });
}

bool IsWebAddress(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// "name@domain.top" as a mail server takes it: no blanks, controls, brackets or commas, a dot in the domain
// with no empty label.
bool IsMailAddress(std::string_view address) {
    // Something must stand on both sides of the sign: "@example.com" and "joe@" fail here. It also
    // means that `domain` below is not empty, so front() and back() are valid.
    auto const at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) {
        return false;
    }
    for (char c : address) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken
        // for control characters. The bound 0x20 takes in the space, line breaks and NUL.
        if (static_cast<unsigned char>(c) <= 0x20 ||
            std::string_view("<>,;\"()[]\\\x7f").find(c) != std::string_view::npos) {
            return false;
        }
    }
    std::string_view const domain = address.substr(at + 1);
    if (domain.find('@') != std::string_view::npos || domain.find('.') == std::string_view::npos) {
        return false;
    }
    // Refuses "joe@.com", "joe@example." and "joe@example..com", each of which has an empty label.
    return domain.front() != '.' && domain.back() != '.' && domain.find("..") == std::string_view::npos;
}

// The whole text must be digits. "1,024" stops at the comma, so `end` falls short and nothing is
// returned; a sign, a blank or a number too large for 64 bits fails too.
std::optional<std::uint64_t> ParseBytes(std::string_view text) {
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Every %NAME% a template uses, read the way expansion reads it.
std::vector<std::string> VariablesIn(std::string_view text) {
    std::vector<std::string> names;
    // Percent signs are paired from left to right. "%A% and %B% at 5%" gives A and B; the last
    // sign has no partner and ends the search.
    for (auto open = text.find('%'); open != std::string_view::npos; open = text.find('%')) {
        auto const close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        names.emplace_back(text.substr(open + 1, close - open - 1));
        // Cuts past the closing sign too; otherwise it would be taken as the opening of the next
        // name.
        text.remove_prefix(close + 1);
    }
    return names;
}

// A name not in the table stands for itself. The result may therefore be a view of `name`, and
// must not outlive the caller's string.
std::string_view DescriptionOf(std::string_view name) {
    for (const VariableInfo& info : kVariables) {
        if (info.name == name) {
            return info.description;
        }
    }
    return name;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Where the value of a variable is typed in.
std::string WhereToFill(std::string_view name) {
    // The tests run from the narrow to the broad, and the first match wins. A name beginning with
    // COMP is settled by its first four letters before the search for "DL" anywhere in the name;
    // whatever matches nothing falls to the General tab.
    std::string const field(DescriptionOf(name));
    if (name == "SITECAT1" || name == "SITECAT2") {
        return std::string(kCategory);
    }
    if (name == "SITENAME") {
        return "Site Builder > Details: Site Name";
    }
    // substr(0, 4) is fine for shorter names too: it yields the whole name, which then does not
    // match.
    if (name.substr(0, 4) == "COMP" || name.substr(0, 4) == "CONT" || name == "BHSID") {
        return "App Info > Company Information: " + field;
    }
    if (OneOf(name, {"APPSHORTDESC", "APPLONGDESC", "APPNOTES"})) {
        return "App Info > Description: " + field;
    }
    if (name.find("DL") != std::string_view::npos ||
        OneOf(name, {"APPURL", "APPSCREEN", "APPICONGIF", "APPICONICO", "APPLOCALPATH", "PADURL"})) {
        return "App Info > Locations: " + field;
    }
    return "App Info > General: " + field;
}

class Checker {
public:
    Checker(const TGWide& gwide, const RunInput& input, HttpClient& http, const PreflightOptions& options)
        : gwide_(gwide), input_(input), http_(http), options_(options), library_(gwide) {
        inputs_.app = input_.app;
        inputs_.app_name = input_.app_name;
        inputs_.company = input_.company;
        inputs_.company_name = input_.company_name;
    }

    // The local file comes first because the address check compares against the size it finds.
    PreflightReport Run() {
        CheckLocalFile();
        CheckDownloadAddresses();
        // The application's problems are set aside so that the mail settings, known to matter only
        // after the rows, can still be listed before them. The final order is application, mail
        // settings, rows.
        std::vector<PreflightProblem> application = std::move(report_.problems);
        // A moved-from vector is only promised to be valid, not empty, so it is cleared before the
        // rows add to it.
        report_.problems.clear();
        for (row_ = 0; row_ < input_.rows.size() && !Aborted(); ++row_) {
            CheckRow();
        }
        // The mail settings belong to no single site. With the last row's name still set, their
        // problems would count against that site in FailingSites.
        site_.clear();
        std::vector<PreflightProblem> rows = std::move(report_.problems);
        report_.problems = std::move(application);
        if (mail_used_) {
            CheckMailSettings();
        }
        report_.problems.insert(report_.problems.end(), rows.begin(), rows.end());
        // Asked once more at the end, so a stop during the last row also marks the report as
        // cancelled.
        report_.cancelled = Aborted();
        return std::move(report_);
    }

private:
    // Calling an empty std::function throws, so an option left unset is tested first and means
    // that the check runs to its end.
    bool Aborted() const { return options_.should_abort && options_.should_abort(); }

    void Add(std::string problem, std::string_view where) {
        report_.problems.push_back({site_, std::move(problem), std::string(where)});
    }

    void Warn(std::string problem, std::string_view where) {
        report_.problems.push_back(
            {site_, std::move(problem), std::string(where), PreflightSeverity::Warning});
    }

    // --- the application, once ---

    std::optional<std::uint64_t> LocalSize() const {
        // The error_code forms keep a bad path from throwing. The second call needs its own test,
        // since the file can vanish between the two.
        std::error_code ec;
        fs::path const path(input_.app.localpath);
        if (input_.app.localpath.empty() || !fs::is_regular_file(path, ec)) {
            return std::nullopt;
        }
        auto const size = fs::file_size(path, ec);
        return ec ? std::nullopt : std::optional<std::uint64_t>(size);
    }

    // The local file is the program for the application's platform: the 16-bit one on Windows 3.1.
    bool SixteenBit() const { return input_.app.platforms == "Windows 3.1"; }

    void CheckLocalFile() {
        // Kept for CheckDownloadAddress. When it is nothing, the size comparisons there are left
        // out, and only the missing file is reported.
        local_size_ = LocalSize();
        if (!local_size_) {
            Add(input_.app.localpath.empty()
                    ? std::string("The application's local file is not set")
                    : "The application's file " + Quoted(input_.app.localpath) + " does not exist",
                kLocalPath);
            return;
        }
        // The platform decides which stored size describes the local file; the other one is not
        // looked at.
        std::string const& stored = SixteenBit() ? input_.app.bytesize16 : input_.app.bytesize32;
        std::string const label = SixteenBit() ? "16 Bit File Size" : "32 Bit File Size";
        if (stored.empty()) {
            return; // a script that uses the size finds it empty, and says so
        }
        std::string const where = "App Info > General: " + label;
        // The stored size is text the user typed. "1,024" is reported as no number, and "1024"
        // against a file of 2048 bytes as a difference.
        auto const bytes = ParseBytes(stored);
        if (!bytes) {
            Add("The " + label + " " + Quoted(stored) + " is not a number of bytes", where);
        } else if (*bytes != *local_size_) {
            Add("The " + label + " says " + stored + " bytes; the local file has " +
                    std::to_string(*local_size_) + " bytes",
                where);
        }
    }

    void CheckDownloadAddresses() {
        AppRecord const& a = input_.app;
        // `url` is a reference into the application's record; the other two members build the
        // label. The second 16-bit address becomes "App Info > Locations: 16 Bit Download URL #2".
        struct Address {
            const std::string& url;
            bool sixteen;
            int number;
        };
        for (auto const& [url, sixteen, number] :
             {Address{a.dl1_32, false, 1}, Address{a.dl2_32, false, 2}, Address{a.dl3_32, false, 3},
              Address{a.dl4_32, false, 4}, Address{a.dl1_16, true, 1}, Address{a.dl2_16, true, 2},
              Address{a.dl3_16, true, 3}, Address{a.dl4_16, true, 4}}) {
            std::string const trimmed = TrimLeadingSpaces(url);
            // An address left blank is not a problem, as not every slot has to be used. After a
            // stop, the remaining addresses are passed over without a request.
            if (trimmed.empty() || Aborted()) {
                continue;
            }
            std::string const where = std::string("App Info > Locations: ") + (sixteen ? "16" : "32") +
                                      " Bit Download URL #" + std::to_string(number);
            // Only the addresses of the local file's kind must carry a file of its size.
            bool const same_file = sixteen == SixteenBit();
            CheckDownloadAddress(trimmed, same_file, where);
        }
    }

    // Builds the request for one address. Redirects are followed, so the status and size judged
    // are those of the place where the download ends up.
    HttpClientRequest Probe(const std::string& url, HttpMethod method) const {
        HttpClientRequest request;
        request.method = method;
        request.url = url;
        // A GET would otherwise fetch the whole program just to learn its size.
        request.first_byte_only = method == HttpMethod::Get;
        request.follow_redirects = true;
        request.timeout_seconds = options_.url_timeout_seconds;
        request.should_abort = options_.should_abort;
        request.ca_file = input_.settings.CAFILE;
        // A proxy name of three characters or fewer is no proxy, as for the run's posts.
        if (input_.settings.PROXY.size() >= 4) {
            request.proxy = HttpProxy{input_.settings.PROXY + ":" + input_.settings.PORT,
                                      input_.settings.PROXYUSERNAME, input_.settings.PROXYPASSWORD};
        }
        return request;
    }

    // Servers that do not take HEAD answer with one of these; a GET of the first byte asks them again.
    static bool HeadRefused(long status) {
        return status == 400 || status == 403 || status == 405 || status == 501;
    }

    void CheckDownloadAddress(const std::string& url, bool same_file, const std::string& where) {
        if (StartsWithNoCase(url, "ftp://")) {
            return; // an FTP address cannot be asked for its head over HTTP; it is left to the user
        }
        // Also keeps an address with a line break from being put into a request.
        if (!IsWebAddress(url) || HasLineBreak(url)) {
            Add(Quoted(url) + " is not a web address (http:// or https://)", where);
            return;
        }
        // HEAD brings the status and the length without the file itself.
        HttpClientResponse response = http_.Send(Probe(url, HttpMethod::Head));
        std::optional<std::uint64_t> size = response.content_length;
        if (response.ok && HeadRefused(response.status)) {
            response = http_.Send(Probe(url, HttpMethod::Get));
            // A 206 answer carries only the part asked for, so its content length is that of the
            // part; "bytes 0-0/1234" tells that the whole has 1234. With another status the
            // content length is taken as the size.
            size = response.status == 206 ? RangeTotal(response.content_range) : response.content_length;
        }
        // No answer at all, as opposed to an answer with a bad status, which is handled next.
        if (!response.ok) {
            Add(url + " does not answer: " + response.error, where);
            return;
        }
        if (response.status < 200 || response.status > 299) {
            Add(url + " answers with status " + std::to_string(response.status), where);
            return;
        }
        // Compared only when both sizes are known: a server that names no length causes no
        // problem. An address for the other kind of program may well serve a different size.
        if (same_file && size && local_size_ && *size != *local_size_) {
            Add(url + " serves " + std::to_string(*size) + " bytes; the local file has " +
                    std::to_string(*local_size_) + " bytes",
                where);
        }
    }

    // --- the rows ---

    void CheckRow() {
        SiteSelection const& row = input_.rows[row_];
        // The run's own rule: it passes over only a row unmarked in so many words.
        if (IsPassedOver(row.Post)) {
            return;
        }
        // As a run does: a site without a settings file keeps the translations of the site before.
        inputs_.site = library_.LoadSite(row.Site, inputs_.site.translations);
        inputs_.row = RowCategoriesAt(input_.rows, static_cast<int>(row_));
        if (!IsSiteCompatible(inputs_.site, input_.app.platforms, input_.app.status) ||
            (IsSimtelSite(row.Site) && input_.simtel_password.empty())) {
            return;
        }
        site_ = row.Site;
        report_.checked_sites.push_back(row.Site);
        if (row.Category1 == kNotSet || row.Category2 == kNotSet) {
            Add("A category is not set", kCategory);
        }
        bool const is_new = SubmissionOf(row.Submit) == Submission::New;
        used_texts_.clear();
        SiteDefinition const& site = inputs_.site;
        if (site.USE_FTP_UPLOAD) {
            CheckFtp();
        }
        std::string const& url = is_new ? site.HTTP_NEW_SCRIPT_URL : site.HTTP_UPDATE_SCRIPT_URL;
        if (site.USE_HTTP_POST && !TrimLeadingSpaces(url).empty()) {
            CheckHttp(is_new);
        }
        if (site.USE_EMAIL && !MailRecipient(site, is_new).empty()) {
            mail_used_ = true;
            CheckMail(is_new);
        }
        CheckVariables();
    }

    // What a one-line field makes of the line end that closes its value.
    enum class FinalLineEnd { Break, Dropped };

    // A one-line text of the site as the run expands it; a failure is a problem. Nothing on failure.
    std::optional<std::string> ExpandLine(const std::string& text, std::string_view what,
                                          std::string_view where,
                                          FinalLineEnd final_line_end = FinalLineEnd::Break) {
        used_texts_.push_back(text);
        Expanded line = ExpandText(inputs_, text, ExpansionMode::Run);
        if (!line.ok) {
            Add(std::string(what) + " does not expand: " + ScriptErrorText(line.error), where);
            return std::nullopt;
        }
        std::string expanded = std::move(line.text);
        if (HasLineBreak(final_line_end == FinalLineEnd::Dropped ? WithoutFinalLineEnd(expanded)
                                                                 : std::string_view(expanded))) {
            Add(std::string(what) + " holds a line break", where);
        }
        return expanded;
    }

    void CheckScript(ScriptOutcome outcome, const std::string& error_text, std::string_view what,
                     std::string_view where) {
        if (outcome == ScriptOutcome::NoScript) {
            Add("There is no " + std::string(what), where);
        } else if (outcome == ScriptOutcome::ScriptError) {
            Add("The " + std::string(what) + " does not expand: " + ScriptErrorText(error_text), where);
        }
    }

    void CheckFtp() {
        SiteDefinition const& site = inputs_.site;
        if (FtpBaseUrl(site.FTP_SERVER).empty()) {
            Add("The FTP server " + Quoted(site.FTP_SERVER) + " is not a host name (host or host:port)",
                kFtpServer);
        }
        ExpandLine(site.LOGIN_NAME, "The FTP login name", kFtpLogin);
        // A password that does not expand goes out as written, as a secret may hold percent signs; only a
        // line break in it is a problem, and the password itself is never shown.
        Expanded const password = ExpandText(inputs_, site.LOGIN_PASSWORD, ExpansionMode::Run);
        if (HasLineBreak(password.text)) {
            Add("The FTP password holds a line break", kFtpPassword);
        }
        if (password.ok) {
            used_texts_.push_back(site.LOGIN_PASSWORD);
        }
        auto const path = ExpandLine(site.REMOTE_PATH, "The FTP remote path", kFtpRemotePath);
        auto const name = ExpandLine(site.FTP_FILENAME, "The added text file's name", kFtpFilename);
        used_texts_.push_back(site.script(ScriptKind::FTP_NEW));
        AddedTextFile const added = BuildAddedTextFile(inputs_);
        if (added.state == AddedTextFile::State::Failed && name) {
            Add("The added text file does not expand: " + ScriptErrorText(added.error_text), kFtpText);
        }
        if (name && name->empty() && !IsNoScript(site.script(ScriptKind::FTP_NEW))) {
            Warn("The FTP script is set but the text file has no name: no text file is sent", kFtpFilename);
        }
        if (!path || HasLineBreak(*path)) {
            return;
        }
        std::string const remote_path = BuildFtpLogon(inputs_).remote_path;
        UploadPlan const plan = PlanUpload(gwide_, site, input_.app, remote_path, added);
        // The path is a prefix of every remote name, as the sites' files were written for: without its
        // final "/" the file lands beside the folder, under a joined name, and the upload still succeeds.
        if (!remote_path.empty() && remote_path.back() != '/') {
            Warn("Remote path " + Quoted(remote_path) + " does not end in \"/\": the archive goes to " +
                     Quoted(plan.uploads.front().remote),
                 kFtpRemotePath);
        }
        // The remote path and the added text file's name are judged above; what is left is the
        // application's own file name.
        for (const FtpUpload& upload : plan.uploads) {
            if (!upload.ascii && HasLineBreak(upload.remote)) {
                Add("The uploaded file's name " + Quoted(upload.remote) + " holds a line break",
                    kAppFilename);
            }
        }
    }

    void CheckHttp(bool is_new) {
        SiteDefinition const& site = inputs_.site;
        auto const url = ExpandLine(is_new ? site.HTTP_NEW_SCRIPT_URL : site.HTTP_UPDATE_SCRIPT_URL,
                                    "The HTTP post URL", kHttpUrl);
        if (url && !IsWebAddress(TrimLeadingSpaces(*url))) {
            Add("The HTTP post URL " + Quoted(*url) + " is not a web address (http:// or https://)",
                kHttpUrl);
        }
        used_texts_.push_back(site.script(is_new ? ScriptKind::HTTP_NEW : ScriptKind::HTTP_UPDATE));
        HttpRequest const request = BuildHttpRequest(inputs_, is_new ? Submission::New : Submission::Update);
        CheckScript(request.outcome, request.error_text,
                    is_new ? "HTTP script for new submissions" : "HTTP script for updates",
                    is_new ? "Site Builder > HTTP Post: New Script"
                           : "Site Builder > HTTP Post: Update Script");
    }

    void CheckMail(bool is_new) {
        SiteDefinition const& site = inputs_.site;
        Submission const kind = is_new ? Submission::New : Submission::Update;
        MailText const mail = BuildSubmissionMail(inputs_, kind, false, input_.company.conmail);
        std::string_view const where_script =
            is_new ? "Site Builder > E-mail: New Script" : "Site Builder > E-mail: Update Script";
        CheckScript(mail.outcome, mail.error_text,
                    is_new ? "e-mail script for new submissions" : "e-mail script for updates", where_script);
        if (HasLineBreak(mail.to) || !IsMailAddress(mail.to)) {
            Add("The recipient " + Quoted(mail.to) + " is not an e-mail address", kMailTo);
        }
        std::string const& subject =
            is_new || site.EMAIL_SUBJECT_UPDATE.empty() ? site.EMAIL_SUBJECT : site.EMAIL_SUBJECT_UPDATE;
        if (!TrimLeadingSpaces(subject).empty()) {
            ExpandLine(TrimLeadingSpaces(subject), "The e-mail subject", kMailSubject, FinalLineEnd::Dropped);
        }
        used_texts_.push_back(site.script(is_new ? ScriptKind::EMAIL_NEW : ScriptKind::EMAIL_UPDATE));
        if (site.EMAIL_SEND_COPY && !IsMailAddress(input_.company.conmail)) {
            Add("The copy goes to the contact's address " + Quoted(input_.company.conmail) +
                    ", which is not an e-mail address",
                kContactMail);
        }
    }

    // Every variable the row's channels use must give a value: an empty one would reach the site as a gap.
    void CheckVariables() {
        std::set<std::string> seen;
        for (const std::string& text : used_texts_) {
            for (const std::string& name : VariablesIn(text)) {
                if (!seen.insert(name).second) {
                    continue;
                }
                Expanded const value = ExpandVariable(inputs_, name, ExpansionMode::Run);
                // An unknown name fails its script, which is reported already.
                if (value.ok && TrimLeadingSpaces(value.text).empty()) {
                    Add("%" + name + "% (" + std::string(DescriptionOf(name)) + ") is empty",
                        WhereToFill(name));
                }
            }
        }
    }

    void CheckMailSettings() {
        Settings const& s = input_.settings;
        if (!ParseMailServer(s.SMTP)) {
            Add("The SMTP server " + Quoted(s.SMTP) + " is not a host name (host or host:port)", kSmtp);
        }
        if (HasLineBreak(s.EMAIL) || !IsMailAddress(s.EMAIL)) {
            Add("The sender address " + Quoted(s.EMAIL) + " is not an e-mail address", kSender);
        }
        // An empty name is refused here, whereas the mail channel would send it as it is; the
        // break test spares the user a name folded into spaces.
        if (TrimLeadingSpaces(s.NAME).empty() || HasLineBreak(s.NAME)) {
            Add("The sender's name is empty or holds a line break", kSenderName);
        }
    }

    const TGWide& gwide_;
    const RunInput& input_;
    HttpClient& http_;
    const PreflightOptions& options_;
    SiteLibrary library_;    // for the sites' files alone
    ExpansionInputs inputs_; // the run's records, the row's site and categories
    PreflightReport report_;
    // Read by the engine's row callback as well as by CheckRow, so it must point at the row in
    // hand while texts are expanded.
    std::size_t row_ = 0;
    // Empty while the application and the mail settings are checked, which marks a problem as
    // belonging to no single site.
    std::string site_;
    std::optional<std::uint64_t> local_size_;
    // Templates as written, before expansion, since the variable names are gone afterwards.
    std::vector<std::string> used_texts_;
    bool mail_used_ = false;
};

} // namespace

// The total of "bytes 0-0/1234"; nothing when the server does not know it ("*") or wrote something else.
std::optional<std::uint64_t> RangeTotal(std::string_view content_range) {
    auto const slash = content_range.rfind('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view total = content_range.substr(slash + 1);
    // ParseBytes refuses blanks, so trailing ones are cut first. "bytes 0-0/1234 " leaves 1234,
    // while "*" is no digit and gives nothing.
    while (!total.empty() && (total.back() == ' ' || total.back() == '\t')) {
        total.remove_suffix(1);
    }
    return ParseBytes(total);
}

std::size_t PreflightReport::ErrorCount() const {
    return static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(),
                      [](const PreflightProblem& p) { return p.severity == PreflightSeverity::Error; }));
}

std::vector<std::string> PreflightReport::FailingSites() const {
    std::vector<std::string_view> named;
    named.reserve(problems.size());
    for (const PreflightProblem& problem : problems) {
        if (!problem.site.empty() && problem.severity == PreflightSeverity::Error) {
            named.emplace_back(problem.site);
        }
    }
    std::vector<std::string> sites;
    for (std::string_view site : FirstOfEach(named)) {
        sites.emplace_back(site);
    }
    return sites;
}

PreflightReport RunPreflight(const TGWide& gwide, const RunInput& input, HttpClient& http,
                             const PreflightOptions& options) {
    // The checker lives until the end of this statement, so the references it keeps need to be
    // valid only during the call.
    return Checker(gwide, input, http, options).Run();
}

} // namespace postrix
