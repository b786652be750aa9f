#include "core/submit/MailChannel.h"

#include "core/ports/Messages.h"
#include "core/scripts/ScriptKinds.h"
#include "core/submit/SendPlan.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

namespace postrix {
namespace {

// What the old mail component took for a subject.
constexpr std::size_t kMaxSubjectChars = 255;
// The name is the same for each site, so the file in FilesDir is shared by successive mails and
// has to be removed or rewritten before it is used again.
constexpr std::string_view kScriptAttachment = "pxwascript.tmp";

// Multi-line values (%APPLONGDESC%, ...) can reach a one-line header; there they become spaces.
std::string FoldLineBreaks(std::string text) {
    // Each character is replaced one for one, so the length stays the same: "a\r\nb" becomes "a",
    // two spaces, "b".
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

// A reader drops the blanks that open a header's value, so they are dropped here, before the cut. A value
// of one line from a line file (%APPLONGDESC% of a one-line description) ends with its line end, which the
// subject does not keep; a second line is folded onto the first.
std::string SubjectLine(const std::string& subject) {
    std::string folded = FoldLineBreaks(std::string(WithoutFinalLineEnd(subject)));
    folded.erase(0, std::min(folded.find_first_not_of(" \t"), folded.size()));
    return std::string(Utf8Prefix(folded, kMaxSubjectChars));
}

// An address or server holding a line break would add SMTP commands; such a mail is not sent at all.
std::optional<std::string> BrokenField(const MailMessage& message) {
    // The field values are references into the message, so nothing is copied. front() needs at
    // least one recipient; SendSubmissionMail puts in exactly one, even if its text is empty.
    struct Field {
        const char* name;
        const std::string& value;
    };
    for (const Field& field :
         {Field{"The SMTP server", message.server}, Field{"The sender address", message.from_address},
          Field{"The recipient address", message.recipients.front()}}) {
        // The length 3 must be given: a view made from the literal alone would end at the NUL and
        // leave it out of the search.
        if (field.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return std::string(field.name) + " contains a line break";
        }
    }
    return std::nullopt;
}

// A body of two lines grows to nine: its own two, four empty ones and the three of the signature.
std::string WithSignature(const std::string& body) {
    std::vector<std::string> lines = SplitLines(body);
    lines.insert(lines.end(), 4, std::string());
    lines.insert(lines.end(), kMailSignature.begin(), kMailSignature.end());
    return JoinLines(lines);
}

// The attachment gets only the last part of the path, so the recipient does not see the user's
// folders.
std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

MailMessage ComposeMail(const Settings& settings, const MailText& mail, const MailAttachments& files,
                        bool copy) {
    MailMessage message;
    message.server = settings.SMTP;
    message.from_address = settings.EMAIL;
    message.from_name = FoldLineBreaks(settings.NAME);
    message.recipients = {mail.to};
    message.subject = SubjectLine(mail.subject);
    message.headers = {{"X-Mailer", std::string(msg::kMainCaption)},
                       {"X-Postrix", std::string(kMailProductTag)}};
    if (!files.script_attached) {
        message.body = copy ? JoinLines(SplitLines(mail.body)) : WithSignature(mail.body);
    }
    for (const MailAttachment& file : files.files) {
        message.attachments.push_back({FileName(file.path), file.path, std::nullopt});
    }
    return message;
}

// The mode is parsed before `transport` is touched, so an unknown one leaves it unchanged. The bad
// value is folded because it is quoted inside a single log line.
std::string SmtpTransportFrom(const Settings& settings, MailTransport& transport) {
    std::optional<MailSecurity> const security = ParseMailSecurity(settings.SMTPSECURITY);
    if (!security) {
        return "Unknown SMTP security \"" + FoldLineBreaks(settings.SMTPSECURITY) +
               "\": none, starttls or tls expected";
    }
    transport.security = *security;
    transport.user = settings.SMTPUSER;
    transport.password = settings.SMTPPASSWORD;
    transport.ca_file = settings.CAFILE;
    return {};
}

MailChannel::MailChannel(const ExpansionInputs& inputs, const TGWide& gwide, MailClient& client,
                         const Settings& settings, const std::atomic<bool>& skip,
                         const std::atomic<bool>& cancel, ChannelOutput output)
    : inputs_(inputs), gwide_(gwide), client_(client), settings_(settings), skip_(skip), cancel_(cancel),
      out_(std::move(output)) {}

bool MailChannel::SendSubmissionMail(bool is_new, std::size_t, bool copy) {
    std::string const site = inputs_.site.name;
    std::string const contact = copy ? TrimSpaces(inputs_.company.conmail) : std::string();
    out_.Status("Preparing Email");
    out_.Status("Preparing to mail to: " + site);

    MailText const mail =
        BuildSubmissionMail(inputs_, is_new ? Submission::New : Submission::Update, copy, contact);
    out_.Status(copy ? "Preparing Mail Copy To: " + contact : std::string("Preparing Mail"));
    if (mail.outcome == ScriptOutcome::NoScript) {
        out_.Log("No Engine Script For EMAIL Post For: " + site);
        out_.Log("Unable to post EMAIL to: " + site);
        out_.Log(site + " EMail ERROR!!!");
        return false;
    }
    if (mail.outcome == ScriptOutcome::ScriptError) {
        out_.Log("Unable to post Email to: " + site);
        out_.Page("SCRIPT ERROR FOR " + site);
        return false;
    }

    std::string const who = copy ? contact : site;
    MailTransport transport;
    if (std::string const unusable = SmtpTransportFrom(settings_, transport); !unusable.empty()) {
        out_.Log(unusable);
        out_.Page(unusable);
        out_.Status("Mail Send Error");
        out_.Log(who + " EMail ERROR!!!");
        return false;
    }
    MailMessage message;
    try {
        std::filesystem::path const script_file = gwide_.FilesDir() / kScriptAttachment;
        if (inputs_.site.EMAIL_ATTACH_SCRIPT) {
            // A file left by an earlier site must not go out with this one.
            std::filesystem::remove(script_file);
        }
        MailAttachments const plan = PlanMailAttachments(gwide_, inputs_.site, inputs_.app, mail.body, copy);
        if (plan.script_attached) {
            // The site reads the script's 0xBA separators as single bytes: the file keeps the code page.
            WriteFileAtomically(script_file, EncodeFileText(plan.script_file));
        }
        message = ComposeMail(settings_, mail, plan, copy);
    } catch (const std::exception& error) {
        out_.Log(error.what());
        out_.Log(who + " EMail ERROR!!!");
        return false;
    }
    message.transport = std::move(transport);
    out_.Status(copy ? "Sending Mail Copy..." : "Sending Mail...");
    if (skip_.load() || cancel_.load()) {
        return false;
    }
    return Send(message, copy, who);
}

bool MailChannel::Send(MailMessage& message, bool copy, const std::string& who) {
    // Cleared for each mail, since the channel may send a mail and then its copy; an old refusal
    // would turn the second one into a failure.
    MailErrorFlag = false;
    // Checked before the client is called, so a broken address never reaches the server.
    if (std::optional<std::string> const broken = BrokenField(message)) {
        out_.Log(*broken);
        out_.Page(*broken);
        out_.Status("Mail Send Error");
        out_.Log(who + " EMail ERROR!!!");
        return false;
    }
    percent_ = 0;
    message.should_abort = [this] { return skip_.load() || cancel_.load(); };
    message.on_stage = [this](MailStage stage) { OnStage(stage); };
    message.on_progress = [this](std::uint64_t sent, std::uint64_t total) { OnProgress(sent, total); };

    MailResult const result = client_.Send(message);
    // Cancel is tested first, so that a mail the user stopped is not logged as an SMTP error. It
    // leaves MailErrorFlag unset.
    if (result.canceled) {
        out_.Page("MailSend Operation Canceled!");
        out_.Status("Operation has been canceled");
    } else if (!result.ok && !result.rejected_recipient.empty()) {
        out_.Page("ERROR -> Address Rejected By Server");
        out_.Log("ERROR -> Address Rejected By Server");
        MailErrorFlag = true;
    } else if (!result.ok) {
        out_.Page("ERROR -> " + result.error);
        out_.Status(result.error);
        out_.Log("SMTP Error");
        MailErrorFlag = true;
    }
    // The closing lines appear only if a connection existed; after a failed connect there is
    // nothing to close.
    if (result.connected) {
        out_.Page("Closing Connection");
        out_.Status("Closing connection");
        out_.Page("Connection Closed");
        out_.Status("Connection closed");
        out_.Percent(0);
    }

    // Independent of the branches above: a canceled mail can be uncertain as well, and then both
    // are reported.
    if (result.uncertain) {
        uncertain_ = true;
        out_.Page(msg::MailUncertain(who));
        out_.Log(msg::MailUncertain(who));
    }
    if (MailErrorFlag) {
        out_.Status("Mail Send Error");
        out_.Log(who + " EMail ERROR!!!");
        return false;
    }
    // Both error branches set the flag, so a result that is not ok gets here only after a cancel.
    // It returns false with no error line.
    if (!result.ok) {
        return false;
    }
    out_.Status(copy ? "Mail Copy Sent" : "Mail Sent");
    out_.Log(copy ? who + " E-Mailed Copy." : who + " E-Mailed Information.");
    return true;
}

void MailChannel::OnStage(MailStage stage) {
    switch (stage) {
    case MailStage::Opening:
        out_.Page("Opening SMTP Connection");
        out_.Status("Opening connection");
        break;
    case MailStage::Preparing:
        out_.Page("Preparing Message");
        out_.Status("Preparing message");
        break;
    case MailStage::Sending:
        out_.Page("Sending Message");
        out_.Status("Sending message");
        break;
    case MailStage::Sent:
        out_.Page("Mail Sent");
        out_.Percent(0);
        break;
    }
}

// A total of zero gives no percentage and would divide by zero.
void MailChannel::OnProgress(std::uint64_t sent, std::uint64_t total) {
    if (total == 0) {
        return;
    }
    // 512 of 2048 bytes give 51200 / 2048 = 25. The cap holds the figure at 100 should more be
    // sent than the total says, as 2100 of 2048 would give 102.
    int const percent = static_cast<int>(std::min<std::uint64_t>(100, sent * 100 / total));
    // Only a changed figure is passed on, so many small steps within one percent cause a single
    // update. Zero is not reported at the start, because percent_ begins there.
    if (percent != percent_) {
        percent_ = percent;
        out_.Percent(percent);
    }
}

} // namespace postrix
