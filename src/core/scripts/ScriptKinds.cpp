#include "core/scripts/ScriptKinds.h"

#include "core/scripts/ScriptText.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

namespace postrix {
namespace {

// One-line texts fall back to what was written when they fail to expand; nothing is reported.
std::string ExpandOrAsWritten(TEngBuild& engine, const std::string& text) {
    std::string expanded = engine.ExpandText(text, ExpansionMode::Run);
    return engine.ExpansionError ? text : expanded;
}

bool IsBlankOrControl(char c) {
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

HttpRequest BuildHttpRequest(TEngBuild& engine, Submission kind) {
    SiteDefinition const& site = engine.site;
    HttpRequest request;
    bool const is_new = kind == Submission::New;
    request.url = ExpandOrAsWritten(engine, is_new ? site.HTTP_NEW_SCRIPT_URL : site.HTTP_UPDATE_SCRIPT_URL);
    request.post = site.HTTP_POST_TYPE != 2;

    std::string const script =
        TrimLeadingSpaces(site.script(is_new ? ScriptKind::HTTP_NEW : ScriptKind::HTTP_UPDATE));
    if (IsNoScript(script)) {
        request.outcome = ScriptOutcome::NoScript;
        return request;
    }
    // The script is written form-encoded already; its values are encoded as they go in, so that none can
    // end a field or start another, and then every space.
    std::string const expanded = engine.ExpandText(script, ExpansionMode::Run, ValueEncoding::Form);
    if (engine.ExpansionError) {
        request.outcome = ScriptOutcome::ScriptError;
        return request;
    }
    std::string const data = SpacesToPercent20(expanded);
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

MailText BuildSubmissionMail(TEngBuild& engine, Submission kind, bool copy, std::string_view contact_mail) {
    SiteDefinition const& site = engine.site;
    bool const is_new = kind == Submission::New;
    MailText mail;
    // Blanks around an address are no part of it; the copy's address is taken as the site's is.
    mail.to = copy ? TrimSpaces(contact_mail) : MailRecipient(site, is_new);
    std::string const subject = TrimLeadingSpaces(
        is_new || site.EMAIL_SUBJECT_UPDATE.empty() ? site.EMAIL_SUBJECT : site.EMAIL_SUBJECT_UPDATE);
    if (subject.empty()) {
        mail.subject = "Submission";
    } else {
        mail.subject = engine.ExpandText(subject, ExpansionMode::Run);
        // The mail still goes out; the subject as written stands in for the failed one.
        mail.subject_expanded = !engine.ExpansionError;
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
    mail.body = engine.ExpandText(script, ExpansionMode::Run);
    if (engine.ExpansionError) {
        mail.outcome = ScriptOutcome::ScriptError;
        mail.body.clear();
    }
    return mail;
}

FtpLogon BuildFtpLogon(TEngBuild& engine) {
    SiteDefinition const& site = engine.site;
    FtpLogon logon;
    logon.host = site.FTP_SERVER;
    logon.user = ExpandOrAsWritten(engine, site.LOGIN_NAME);
    logon.password = ExpandOrAsWritten(engine, site.LOGIN_PASSWORD);
    std::string path = site.REMOTE_PATH;
    if (!path.empty() && path.front() == '\\') {
        path.erase(0, 1);
    }
    logon.remote_path = ExpandOrAsWritten(engine, path);
    return logon;
}

AddedTextFile BuildAddedTextFile(TEngBuild& engine) {
    SiteDefinition const& site = engine.site;
    AddedTextFile file;
    std::string const& script = site.script(ScriptKind::FTP_NEW);
    if (IsNoScript(script)) {
        return file;
    }
    std::string const content = engine.ExpandText(script, ExpansionMode::Run);
    if (engine.ExpansionError) {
        file.state = AddedTextFile::State::Failed;
        return file;
    }
    std::string const name = engine.ExpandText(site.FTP_FILENAME, ExpansionMode::Run);
    if (engine.ExpansionError) {
        file.state = AddedTextFile::State::Failed;
        return file;
    }
    if (content.empty() || name.empty()) {
        return file;
    }
    file.state = AddedTextFile::State::Ready;
    file.name = name;
    file.content = JoinLines(SplitLines(content));
    return file;
}

} // namespace postrix
