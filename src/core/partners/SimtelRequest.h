// The request for Simtel's upload instructions that the Simtel password form mails, and what the form does
// with what it is given: the Simtel rows it unmarks, the mail settings it keeps, the password it accepts.
#pragma once

#include "core/app/Endpoints.h"
#include "core/net/MailClient.h"
#include "core/submit/SiteSelection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

class SiteSelectionList;
class SettingsStore;
class TGWide;
struct Settings;

enum class SimtelPlatform { Win95, Win31, MsDos, WinNT };
enum class SimtelStatus { Shareware, Freeware, Demo, PublicDomain };

// The form's fields. Name, e-mail, mail server, home page and application name are one line each: a line
// break or NUL pasted into them counts as a blank, and blanks around them do not count.
struct SimtelRequest {
    std::string name;
    std::string email;
    std::string smtp;
    std::string homepage; // may stay empty
    std::string app_name;
    std::string description;
    bool uploaded_before = false; // the user needs updated upload instructions
    SimtelPlatform platform = SimtelPlatform::Win95;
    SimtelStatus status = SimtelStatus::Shareware;
    bool author = false;
};

// One line of text: every run of CR, LF and NUL becomes one blank; blanks at either end go.
std::string OneLine(std::string_view text);

// The request with its one-line fields made one line.
SimtelRequest Tidied(SimtelRequest request);

// Whether a character typed into the name field shows that a company name or initials are being typed.
bool IsNameWarningChar(char32_t c);

// What stops the request from going (a required field empty, the author box not ticked), or nothing.
std::optional<std::string_view> CheckSimtelRequest(const SimtelRequest& request);

// The description word-wrapped to 72 columns, lines ending CR LF, as it is mailed and shown afterwards.
std::string WrappedDescription(std::string_view description);

// The message text, each line ending CR LF.
std::string SimtelRequestBody(const SimtelRequest& request);

// The whole mail to the Simtel upload-information mailbox, through the given mail server.
MailMessage SimtelRequestMail(const SimtelRequest& request, const Endpoints& endpoints);

// Every row of a Simtel site marked to post is unmarked. True when a row changed.
bool UnmarkSimtelRows(std::vector<SiteSelection>& rows);

// Unmarks the list's Simtel rows; a change is a change of the selection to be saved.
void UnmarkSimtelRows(SiteSelectionList& selection);

// After the request went: the Simtel rows are unmarked, and the mail server, e-mail address and name go back
// into `settings`, saved to `store` as the Settings dialog saves them. Throws WriteError.
void SimtelRequestSent(SiteSelectionList& selection, Settings& settings, const SettingsStore& store,
                       const SimtelRequest& request);

// "Accept Password": an empty password unmarks the Simtel rows; any other becomes `simtel_password` (the one
// the program holds while it runs) and is stored into both Simtel sites' files at once. Throws WriteError.
void AcceptSimtelPassword(SiteSelectionList& selection, std::string& simtel_password, const TGWide& gwide,
                          std::string_view password);

} // namespace postrix
