// The e-mail channel of a run: the loaded site's mail script filled in, with the attachments the site asks
// for, sent through the user's SMTP server; its status, log and report lines.
#pragma once

#include "core/net/MailClient.h"
#include "core/scripts/Expansion.h"
#include "core/scripts/ScriptKinds.h"
#include "core/submit/ChannelOutput.h"
#include "core/submit/SendPlan.h"
#include "core/workspace/GlobalWide.h"
#include "core/workspace/Settings.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace postrix {

// The three lines every submission mail (not a copy) ends with, after four empty lines.
inline constexpr std::array<std::string_view, 3> kMailSignature{
    "This submission was sent automatically by Postrix, a product of Quillmark.",
    "Learn more about Postrix at https://www.quillmark.com/postrix/",
    "Run a download site? Quillmark's companion tool for shareware sites: https://www.quillmark.com/"};
// The value of the "X-Postrix" header every mail carries.
inline constexpr std::string_view kMailProductTag = "Quillmark Postrix submission";

// The transport the settings give mail to the user's SMTP server ("SMTPSECURITY", "SMTPUSER", the SMTP
// password, "CAFILE"). Returns why it cannot be used (a security mode the program does not know), or empty.
std::string SmtpTransportFrom(const Settings& settings, MailTransport& transport);

// The mail of a ready script as the channel hands it to the SMTP client: the sender of the settings, the one
// recipient, the subject on one line and cut to length, the body with its closing lines (none when the
// script travels as a file), `files` under the names the recipient sees. Every header value is the text the
// recipient reads; the client only encodes it for the wire. The preview shows this same mail, so the two
// cannot part. No transport and no callbacks yet.
MailMessage ComposeMail(const Settings& settings, const MailText& mail, const MailAttachments& files,
                        bool copy);

class MailChannel {
public:
    // The sender and server come from the settings "SMTP", "EMAIL" and "NAME", the transport from
    // SmtpTransportFrom. Skip or Cancel set while a mail is under way abort it.
    MailChannel(const ExpansionInputs& inputs, const TGWide& gwide, MailClient& client,
                const Settings& settings, const std::atomic<bool>& skip, const std::atomic<bool>& cancel,
                ChannelOutput output);

    // Mails the row's kind of submission to the loaded site, or with `copy` its copy to the company's
    // contact. True when the server accepted the mail. `row` is the run's current row, whose categories
    // `inputs` hold already.
    bool SendSubmissionMail(bool is_new, std::size_t row, bool copy);
    // After a false SendSubmissionMail: the mail went out whole but the server's final answer never came.
    bool Uncertain() const { return uncertain_; }

private:
    // Sends the composed message and reports the conversation; false when the mail did not go out.
    bool Send(MailMessage& message, bool copy, const std::string& who);
    void OnStage(MailStage stage);
    void OnProgress(std::uint64_t sent, std::uint64_t total);

    const ExpansionInputs& inputs_;
    const TGWide& gwide_;
    MailClient& client_;
    const Settings& settings_;
    const std::atomic<bool>& skip_;
    const std::atomic<bool>& cancel_;
    ChannelOutput out_;
    // Set when the server reported an error or refused the recipient during the current mail.
    bool MailErrorFlag = false;
    int percent_ = 0;
    bool uncertain_ = false;
};

} // namespace postrix
