#include "core/partners/SimtelRequest.h"

#include "core/partners/SimtelMessages.h"
#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/submit/SiteSelectionList.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/Settings.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>

namespace postrix {
namespace {

constexpr std::size_t kWrapColumns = 72;

// MsDos and WinNT give an empty view, which SimtelRequestBody takes as a sign to leave the
// platform line out.
std::string_view PlatformLine(SimtelPlatform platform) {
    switch (platform) {
    case SimtelPlatform::Win95:
        return "Platform: Win95/98";
    case SimtelPlatform::Win31:
        return "Platform: Win3.x";
    default:
        return {};
    }
}

std::string_view StatusLine(SimtelStatus status) {
    switch (status) {
    case SimtelStatus::Freeware:
        return "Status: Freeware";
    case SimtelStatus::Demo:
        return "Status: Demo";
    case SimtelStatus::PublicDomain:
        return "Status: Public Domain";
    default:
        return "Status: Shareware";
    }
}

} // namespace

// in_break remembers whether the last character was a break, so a run adds one blank: "a\r\n\r\nb"
// becomes "a b". Breaks at either end turn into blanks that the trim takes off.
std::string OneLine(std::string_view text) {
    std::string line;
    bool in_break = false;
    for (char c : text) {
        bool const is_break = c == '\r' || c == '\n' || c == '\0';
        if (is_break && !in_break) {
            line += ' ';
        } else if (!is_break) {
            line += c;
        }
        in_break = is_break;
    }
    return TrimSpaces(line);
}

// The description is not in the list, since it may span lines and is wrapped when the body is
// made.
SimtelRequest Tidied(SimtelRequest request) {
    for (std::string* field :
         {&request.name, &request.email, &request.smtp, &request.homepage, &request.app_name}) {
        *field = OneLine(*field);
    }
    return request;
}

bool IsNameWarningChar(char32_t c) {
    return c == U'.' || c == U'(';
}

std::optional<std::string_view> CheckSimtelRequest(const SimtelRequest& request) {
    SimtelRequest const r = Tidied(request);
    // The description is flattened just for this test, so one made of line breaks alone counts as
    // empty.
    if (r.name.empty() || r.email.empty() || r.smtp.empty() || OneLine(r.description).empty() ||
        r.app_name.empty()) {
        return msg::kSimtelFieldsEmpty;
    }
    if (!r.author) {
        return msg::kSimtelNotAuthor;
    }
    return std::nullopt;
}

std::string WrappedDescription(std::string_view description) {
    return WrapText(description, kWrapColumns);
}

std::string SimtelRequestBody(const SimtelRequest& request) {
    SimtelRequest const r = Tidied(request);
    std::vector<std::string> lines;
    if (r.uploaded_before) {
        lines.insert(lines.end(), {"Note: This user requires updated upload instructions.", ""});
    }
    lines.push_back("Application Name: " + r.app_name);
    if (std::string_view const platform = PlatformLine(r.platform); !platform.empty()) {
        lines.emplace_back(platform);
    }
    lines.emplace_back();
    // The wrapped text is split again so that JoinLines ends the description's lines like the rest
    // of the body.
    for (std::string& line : SplitLines(WrappedDescription(r.description))) {
        lines.push_back(std::move(line));
    }
    lines.emplace_back();
    lines.emplace_back(StatusLine(r.status));
    lines.insert(lines.end(),
                 {"", "Request for upload instructions by:", r.name, r.email, "HomePage: " + r.homepage, "",
                  "This Postrix user has indicated that he/she is",
                  "the author or the author's authorized agent.", "", "",
                  "==", "Request processed through Postrix"});
    return JoinLines(lines);
}

MailMessage SimtelRequestMail(const SimtelRequest& request, const Endpoints& endpoints) {
    SimtelRequest const r = Tidied(request);
    MailMessage mail;
    mail.server = r.smtp;
    mail.from_address = r.email;
    mail.from_name = r.name;
    mail.recipients = {endpoints.SimtelInfoMailbox};
    mail.subject = "Simtel Upload Request - " + r.app_name;
    mail.headers = {{"Reply-To", r.email}, {"X-Mailer", std::string(msg::kMainCaption)}};
    mail.body = SimtelRequestBody(r);
    return mail;
}

bool UnmarkSimtelRows(std::vector<SiteSelection>& rows) {
    bool changed = false;
    for (SiteSelection& row : rows) {
        if (IsMarked(row.Post) && IsSimtelSite(row.Site)) {
            row.Post = PostMark::PassedOver;
            changed = true;
        }
    }
    return changed;
}

void UnmarkSimtelRows(SiteSelectionList& selection) {
    selection.UnmarkWhere([](const SiteSelection& row) { return IsSimtelSite(row.Site); });
}

void SimtelRequestSent(SiteSelectionList& selection, Settings& settings, const SettingsStore& store,
                       const SimtelRequest& request) {
    UnmarkSimtelRows(selection);
    SimtelRequest const r = Tidied(request);
    settings.SMTP = r.smtp;
    settings.EMAIL = r.email;
    settings.NAME = r.name;
    store.SaveSettings(settings);
}

void AcceptSimtelPassword(SiteSelectionList& selection, std::string& simtel_password, const TGWide& gwide,
                          std::string_view password) {
    if (password.empty()) {
        UnmarkSimtelRows(selection);
        return;
    }
    simtel_password = password;
    StoreSimtelPassword(gwide, password);
}

} // namespace postrix
