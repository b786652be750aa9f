#include "core/scripts/ScriptKinds.h"

#include "core/scripts/ScriptText.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

namespace postrix {
namespace {

// One-line texts fall back to what was written when they fail to expand; nothing is reported.
std::string ExpandOrAsWritten(const ExpansionInputs& inputs, const std::string& text) {
    return ExpandText(inputs, text, ExpansionMode::Run).text;
}

bool IsBlankOrControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative, and without the cast accented letters
    // would count as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string TrimBlanksAndControls(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

HttpRequest BuildHttpRequest(const ExpansionInputs& inputs, Submission kind) {
    SiteDefinition const& site = inputs.site;
    HttpRequest request;
    bool const is_new = kind == Submission::New;
    request.url = ExpandOrAsWritten(inputs, is_new ? site.HTTP_NEW_SCRIPT_URL : site.HTTP_UPDATE_SCRIPT_URL);
    request.post = site.HTTP_POST_TYPE != 2;

    std::string const script =
        TrimLeadingSpaces(site.script(is_new ? ScriptKind::HTTP_NEW : ScriptKind::HTTP_UPDATE));
    if (IsNoScript(script)) {
        request.outcome = ScriptOutcome::NoScript;
        return request;
    }
    // The script is written form-encoded already; its values are encoded as they go in, so that none can
    // end a field or start another, and then every space.
    Expanded const expanded = ExpandText(inputs, script, ExpansionMode::Run, ValueEncoding::Form);
    if (!expanded.ok) {
        request.outcome = ScriptOutcome::ScriptError;
        request.error_text = expanded.error;
        return request;
    }
    std::string const data = SpacesToPercent20(expanded.text);
    request.encoded = data;
    if (request.post) {
        // Every line of the body ends with CR LF, a one-line script included.
        request.form_data = JoinLines(SplitLines(data));
    } else {
        // The whole request line is one line: breaks from the URL's values go the way of the script's.
        request.url = TrimBlanksAndControls(LineBreaksToPercent20(request.url + data));
    }
    return request;
}

MailText BuildSubmissionMail(const ExpansionInputs& inputs, Submission kind, bool copy,
                             std::string_view contact_mail) {
    SiteDefinition const& site = inputs.site;
    bool const is_new = kind == Submission::New;
    MailText mail;
    // Blanks around an address are no part of it; the copy's address is taken as the site's is.
    mail.to = copy ? TrimSpaces(contact_mail) : MailRecipient(site, is_new);
    std::string const subject = TrimLeadingSpaces(
        is_new || site.EMAIL_SUBJECT_UPDATE.empty() ? site.EMAIL_SUBJECT : site.EMAIL_SUBJECT_UPDATE);
    if (subject.empty()) {
        mail.subject = "Submission";
    } else {
        Expanded expanded = ExpandText(inputs, subject, ExpansionMode::Run);
        mail.subject = std::move(expanded.text);
        // The mail still goes out; the subject as written stands in for the failed one.
        mail.subject_expanded = expanded.ok;
    }
    if (copy) {
        mail.subject += " (" + site.name + ")";
    }

    std::string const script =
        TrimLeadingSpaces(site.script(is_new ? ScriptKind::EMAIL_NEW : ScriptKind::EMAIL_UPDATE));
    if (IsNoScript(script)) {
        mail.outcome = ScriptOutcome::NoScript;
        return mail;
    }
    Expanded body = ExpandText(inputs, script, ExpansionMode::Run);
    if (!body.ok) {
        mail.outcome = ScriptOutcome::ScriptError;
        mail.error_text = std::move(body.error);
        return mail;
    }
    mail.body = std::move(body.text);
    return mail;
}

FtpLogon BuildFtpLogon(const ExpansionInputs& inputs) {
    SiteDefinition const& site = inputs.site;
    FtpLogon logon;
    logon.host = site.FTP_SERVER;
    logon.user = ExpandOrAsWritten(inputs, site.LOGIN_NAME);
    logon.password = ExpandOrAsWritten(inputs, site.LOGIN_PASSWORD);
    std::string path = site.REMOTE_PATH;
    if (!path.empty() && path.front() == '\\') {
        path.erase(0, 1);
    }
    logon.remote_path = ExpandOrAsWritten(inputs, path);
    return logon;
}

AddedTextFile BuildAddedTextFile(const ExpansionInputs& inputs) {
    SiteDefinition const& site = inputs.site;
    AddedTextFile file;
    std::string const& script = site.script(ScriptKind::FTP_NEW);
    if (IsNoScript(script)) {
        return file;
    }
    Expanded const content_expanded = ExpandText(inputs, script, ExpansionMode::Run);
    if (!content_expanded.ok) {
        file.state = AddedTextFile::State::Failed;
        file.error_text = content_expanded.error;
        return file;
    }
    Expanded const name_expanded = ExpandText(inputs, site.FTP_FILENAME, ExpansionMode::Run);
    if (!name_expanded.ok) {
        file.state = AddedTextFile::State::Failed;
        file.error_text = name_expanded.error;
        return file;
    }
    std::string const& content = content_expanded.text;
    std::string const& name = name_expanded.text;
    if (content.empty() || name.empty()) {
        return file;
    }
    file.state = AddedTextFile::State::Ready;
    file.name = name;
    file.content = JoinLines(SplitLines(content));
    return file;
}

} // namespace postrix
