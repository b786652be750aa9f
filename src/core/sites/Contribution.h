// Contributing a site: the site's definition files mailed to the publisher's submissions mailbox, so a
// site a user added can come back to everyone with a later data-file update.
#pragma once

#include "core/app/Endpoints.h"
#include "core/catalogue/CompanyRecord.h"
#include "core/net/MailClient.h"
#include "core/sites/EngineBuilder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

inline constexpr std::string_view kContributionRecipientName = "Postrix Engine Submissions";
inline constexpr std::string_view kContributionSubjectLead = "New Site Submission for: ";

inline constexpr std::string_view kContributionNoContact =
    "You do not have your company contact info filled in. Please do so now!";
inline constexpr std::string_view kContributionFailed = "ERROR -> Submission Could Not Be Sent!";
inline constexpr std::string_view kContributionSent = "Submission Sent. Thank You!";
inline constexpr std::string_view kContributionServerLead = "Mail server: ";
inline constexpr std::string_view kContributionReasonLead = "Reason: ";
inline constexpr std::string_view kContributionNoticeLead =
    "  The mail to Quillmark carries these files of the site: ";
inline constexpr std::string_view kContributionNoticeLogOn =
    " goes without the FTP log-on name and password typed into it; a log-on made of variables, such as "
    "%CONTEMAIL%, goes as it stands.";

// Whether the company names a contact to answer the contribution: a contact name, and an e-mail address
// with "@".
bool HasContributionContact(const CompanyRecord& company);

// The site's files that exist, in the order the mail carries them: the settings, the two category lists,
// then the scripts HTTP new/update, FTP new, e-mail new/update. None for a name that is not a file name.
std::vector<std::filesystem::path> ContributionFiles(const TEngBuild& engine, std::string_view site);

// A site's settings file as it may leave the machine: the FTP log-on name and password the user typed are
// blanked, those that are templates (they hold a %VARIABLE%) are kept. Everything else stays byte for byte.
std::string WithoutTypedLogOn(std::string_view settings_bytes);

// What the dialog tells the user before anything is sent: the files the mail carries, and that the
// settings file goes without the log-on the user typed.
std::string ContributionNotice(const TEngBuild& engine, std::string_view site);

// The contribution mail of the site from the company's contact to the endpoints' submissions mailbox.
// The settings file goes as the copy WithoutTypedLogOn makes. Throws ReadError when it cannot be read.
MailMessage BuildContribution(const TEngBuild& engine, std::string_view site, const CompanyRecord& company,
                              const Endpoints& endpoints);

enum class ContributionOutcome { NoContact, Sent, Failed };

struct ContributionResult {
    ContributionOutcome outcome = ContributionOutcome::Failed;
    // When it failed: the mail server tried, as "host:port" (empty when none was tried), and why it failed,
    // in the server's or the connection's words (or the file that could not be read).
    std::string server;
    std::string reason;

    bool operator==(const ContributionResult&) const = default;
};

// The message the user gets: for a failure, the headline, then the server tried and the reason, one a line.
std::string ContributionMessage(const ContributionResult& result);

// The whole submission: the contact check, then the mail sent through client. A settings file that cannot be
// read fails it like a refused mail. Blocks until the server has answered.
ContributionResult Contribute(const TEngBuild& engine, std::string_view site, const CompanyRecord& company,
                              const Endpoints& endpoints, MailClient& client);

} // namespace postrix
