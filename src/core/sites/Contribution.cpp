#include "core/sites/Contribution.h"

#include "core/net/CurlMailClient.h"
#include "core/scripts/Variables.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/NameCompare.h"

#include <algorithm>
#include <array>
#include <optional>

namespace postrix {
namespace {

// The FTP log-on: the user's own account on the site, which the publisher has no use for.
constexpr std::array<std::string_view, 2> kLogOnKeys = {"LOGIN_NAME", "LOGIN_PASSWORD"};

// The contact name goes into the From header, which takes one line.
std::string OneLine(std::string text) {
    // Each character is replaced on its own, so a CR LF pair leaves two spaces and the length
    // stays the same.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

// The result is a view into the caller's text and lives no longer than that text. Text of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
    auto const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsVariableName(std::string_view name) {
    // The comparison is exact, so a name in other letter case is not a variable here.
    return std::any_of(kVariables.begin(), kVariables.end(),
                       [name](const VariableInfo& variable) { return variable.name == name; });
}

// A template names at least one of the program's variables between percent signs, paired left to right
// as the expansion pairs them. A typed password that merely holds percent signs is no template.
bool IsTemplate(std::string_view value) {
    std::size_t open = value.find('%');
    while (open != std::string_view::npos) {
        std::size_t const close = value.find('%', open + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        if (IsVariableName(value.substr(open + 1, close - open - 1))) {
            return true;
        }
        // The search resumes behind the closing sign, so that sign cannot open the next pair. In
        // "a%b%NAME%" the pair is "b", the last sign stays alone, and the value is no template
        // even if NAME is a variable.
        open = value.find('%', close + 1);
    }
    return false;
}

// The line with its log-on value blanked, or nothing when it is not a log-on line that needs it.
std::optional<std::string> BlankedLogOnLine(std::string_view line) {
    auto const equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view const key = Trimmed(line.substr(0, equals));
    if (std::none_of(kLogOnKeys.begin(), kLogOnKeys.end(),
                     [key](std::string_view log_on) { return SameNameNoCase(key, log_on); })) {
        return std::nullopt;
    }
    std::string_view const value = Trimmed(line.substr(equals + 1));
    if (value.empty() || IsTemplate(value)) {
        return std::nullopt;
    }
    return std::string(line.substr(0, equals + 1));
}

} // namespace

bool HasContributionContact(const CompanyRecord& company) {
    return !company.conname.empty() && company.conmail.find('@') != std::string::npos;
}

std::vector<std::filesystem::path> ContributionFiles(const TEngBuild& engine, std::string_view site) {
    // The order here is the order of the attachments. A candidate without a path is dropped below,
    // together with files that do not exist.
    std::vector<std::optional<std::filesystem::path>> candidates{
        engine.SettingsFile(site), engine.CategoryFile(site, 1), engine.CategoryFile(site, 2)};
    for (std::size_t kind = 0; kind < kScriptKinds; ++kind) {
        candidates.push_back(engine.ScriptFile(site, static_cast<ScriptKind>(kind)));
    }
    std::vector<std::filesystem::path> files;
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (candidate && std::filesystem::is_regular_file(*candidate, error)) {
            files.push_back(*candidate);
        }
    }
    return files;
}

std::string WithoutTypedLogOn(std::string_view settings_bytes) {
    // Byte-wise: the key and the percent signs are ASCII, so this holds for either code page, and line
    // endings stay as they were.
    std::string out;
    out.reserve(settings_bytes.size());
    std::size_t start = 0;
    while (start < settings_bytes.size()) {
        std::size_t end = settings_bytes.find('\n', start);
        end = end == std::string_view::npos ? settings_bytes.size() : end + 1;
        std::string_view line = settings_bytes.substr(start, end - start);
        std::string_view ending;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        ending = settings_bytes.substr(start + line.size(), end - start - line.size());
        if (std::optional<std::string> const blanked = BlankedLogOnLine(line)) {
            out += *blanked;
        } else {
            out += line;
        }
        out += ending;
        start = end;
    }
    return out;
}

std::string ContributionNotice(const TEngBuild& engine, std::string_view site) {
    std::optional<std::filesystem::path> const settings = engine.SettingsFile(site);
    std::string files;
    bool with_settings = false;
    for (const std::filesystem::path& file : ContributionFiles(engine, site)) {
        files += (files.empty() ? "" : ", ") + file.filename().string();
        with_settings = with_settings || file == settings;
    }
    std::string notice = std::string(kContributionNoticeLead) + files + '.';
    if (with_settings) {
        notice += ' ' + settings->filename().string() + std::string(kContributionNoticeLogOn);
    }
    return notice;
}

MailMessage BuildContribution(const TEngBuild& engine, std::string_view site, const CompanyRecord& company,
                              const Endpoints& endpoints) {
    std::string const title = std::string(kContributionSubjectLead) + std::string(site);
    MailMessage message;
    message.server = endpoints.ContributionServer;
    message.from_address = company.conmail;
    message.from_name = OneLine(company.conname);
    message.recipients = {endpoints.ContributionMailbox};
    message.to_name = std::string(kContributionRecipientName);
    message.subject = title;
    message.body = title + "\r\n";

    std::optional<std::filesystem::path> const settings = engine.SettingsFile(site);
    for (const std::filesystem::path& file : ContributionFiles(engine, site)) {
        MailFile attachment{file.filename().string(), file.string(), std::nullopt};
        if (file == settings) {
            std::optional<std::string> const bytes = ReadFileBytes(file);
            if (!bytes) {
                throw ReadError(file);
            }
            attachment.bytes = WithoutTypedLogOn(*bytes);
        }
        message.attachments.push_back(std::move(attachment));
    }
    return message;
}

std::string ContributionMessage(const ContributionResult& result) {
    switch (result.outcome) {
    case ContributionOutcome::NoContact:
        return std::string(kContributionNoContact);
    case ContributionOutcome::Sent:
        return std::string(kContributionSent);
    case ContributionOutcome::Failed:
        break;
    }
    std::string text(kContributionFailed);
    if (!result.server.empty()) {
        text += '\n' + std::string(kContributionServerLead) + result.server;
    }
    if (!result.reason.empty()) {
        text += '\n' + std::string(kContributionReasonLead) + result.reason;
    }
    return text;
}

ContributionResult Contribute(const TEngBuild& engine, std::string_view site, const CompanyRecord& company,
                              const Endpoints& endpoints, MailClient& client) {
    if (!HasContributionContact(company)) {
        return {ContributionOutcome::NoContact, {}, {}};
    }
    MailMessage message;
    try {
        message = BuildContribution(engine, site, company, endpoints);
    } catch (const ReadError& error) {
        return {ContributionOutcome::Failed, {}, error.what()};
    }
    MailResult const sent = client.Send(message);
    if (sent.ok) {
        return {ContributionOutcome::Sent, {}, {}};
    }
    // The server as the client reached it, port included; a setting it cannot parse is not repeated (the
    // client's reason says what is wrong with it).
    std::optional<MailServer> const server =
        ParseMailServer(message.server, DefaultMailPort(message.transport.security));
    return {ContributionOutcome::Failed, server ? server->host + ':' + std::to_string(server->port) : "",
            sent.error};
}

} // namespace postrix
