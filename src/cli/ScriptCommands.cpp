// The script commands: what a run would send to one site, one template's expansion, and the Engine
// Checker's list, all over the application and company as the program loads them and without writing.
#include "CommandHelpers.h"
#include "Commands.h"
#include "ReadOnlySession.h"
#include "core/ports/Messages.h"

#include "core/app/Session.h"
#include "core/scripts/ScriptCheck.h"
#include "core/scripts/ScriptKinds.h"
#include "core/submit/MailChannel.h"
#include "core/submit/RunChecks.h"
#include "core/submit/SendPlan.h"
#include "core/submit/SiteSelection.h"
#include "core/workspace/CodePage.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "core/workspace/TextHelpers.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {
namespace {

// A text that may hold any bytes and line breaks, in the plain layout: "[heading] N bytes", the N bytes,
// then one line break, so that a reader can take it exactly and nothing in it can pass for a heading.
void PrintCountedBytes(std::ostream& out, std::string_view heading, std::string_view text) {
    out << '[' << heading << "] " << text.size() << " bytes\n" << text << '\n';
}

std::string_view OutcomeText(ScriptOutcome outcome) {
    switch (outcome) {
    case ScriptOutcome::Ready:
        return "ready";
    case ScriptOutcome::NoScript:
        return "no script";
    case ScriptOutcome::ScriptError:
        break;
    }
    return "script error";
}

std::string_view PackagingText(UploadPlan::Packaging packaging) {
    switch (packaging) {
    case UploadPlan::Packaging::Zip:
        return "zip";
    case UploadPlan::Packaging::Copy:
        return "copy";
    case UploadPlan::Packaging::AsIs:
        break;
    }
    return "as is";
}

std::string_view AddedStateText(AddedTextFile::State state) {
    switch (state) {
    case AddedTextFile::State::Ready:
        return "ready";
    case AddedTextFile::State::Failed:
        return "failed";
    case AddedTextFile::State::None:
        break;
    }
    return "none";
}

// One channel's preview, kept as JSON and printed from it in either layout, so the two cannot disagree.
// A channel a run passes over ("no URL", "no recipient") is shown with that outcome and nothing more.
Json FtpPreview(ReadOnlySession& ro) {
    Session& s = ro.session;
    ExpansionInputs const inputs = ro.Expansion();
    FtpLogon const logon = BuildFtpLogon(inputs);
    AddedTextFile const added = BuildAddedTextFile(inputs);
    UploadPlan const plan = PlanUpload(s.gwide(), inputs.site, s.catalogue.app(), logon.remote_path, added);

    Json ftp = {{"host", logon.host},
                {"user", logon.user},
                // The stored text tells a secret from a template; the expansion is what would be sent.
                {"password", IsPasswordTemplate(inputs.site.LOGIN_PASSWORD) || logon.password.empty()
                                 ? logon.password
                                 : std::string(kPasswordMask)},
                {"remotePath", logon.remote_path},
                {"packaging", PackagingText(plan.packaging)},
                {"staged", plan.staged},
                {"intoArchive", plan.to_archive}};
    Json& uploads = ftp["uploads"] = Json::array();
    for (const FtpUpload& upload : plan.uploads) {
        uploads.push_back({{"local", upload.local},
                           {"remote", upload.remote},
                           {"mode", upload.ascii ? "ascii" : "binary"}});
    }
    Json file = {{"state", AddedStateText(added.state)}, {"name", added.name}, {"content", added.content}};
    if (added.state == AddedTextFile::State::Failed) {
        file["errorText"] = added.error_text;
    }
    ftp["addedFile"] = std::move(file);
    return ftp;
}

Json HttpPreview(ReadOnlySession& ro, Submission kind) {
    ExpansionInputs const inputs = ro.Expansion();
    SiteDefinition const& site = inputs.site;
    std::string const& url_text =
        kind == Submission::New ? site.HTTP_NEW_SCRIPT_URL : site.HTTP_UPDATE_SCRIPT_URL;
    if (TrimLeadingSpaces(url_text).empty()) {
        return {{"outcome", "no URL"}};
    }
    HttpRequest const request = BuildHttpRequest(inputs, kind);
    Json http = {{"outcome", OutcomeText(request.outcome)}};
    if (request.outcome == ScriptOutcome::ScriptError) {
        http["errorText"] = request.error_text;
    }
    http["method"] = request.post ? "POST" : "GET";
    http["url"] = request.url;
    http["body"] = request.form_data;
    return http;
}

// The mail exactly as the channel composes it; a mail without a ready script is never sent, so it shows
// its recipient and subject alone.
Json OneMail(ReadOnlySession& ro, const Settings& settings, Submission kind, bool copy) {
    Session& s = ro.session;
    ExpansionInputs const inputs = ro.Expansion();
    MailText const mail = BuildSubmissionMail(inputs, kind, copy, s.catalogue.company().conmail);
    Json json = {{"outcome", OutcomeText(mail.outcome)}};
    if (mail.outcome == ScriptOutcome::ScriptError) {
        json["errorText"] = mail.error_text;
    }
    bool const ready = mail.outcome == ScriptOutcome::Ready;
    MailAttachments const files =
        ready ? PlanMailAttachments(s.gwide(), inputs.site, s.catalogue.app(), mail.body, copy)
              : MailAttachments{};
    MailMessage const message = ComposeMail(settings, mail, files, copy);
    json["from"] = message.from_address;
    json["fromName"] = message.from_name;
    json["to"] = message.recipients.front();
    json["subject"] = message.subject;
    json["subjectExpanded"] = mail.subject_expanded;
    json["body"] = ready ? message.body : std::string();
    Json& attachments = json["attachments"] = Json::array();
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        attachments.push_back({{"kind", files.files[i].kind},
                               {"name", message.attachments[i].name},
                               {"path", files.files[i].path}});
    }
    json["scriptFile"] = files.script_attached ? Json(files.script_file) : Json(nullptr);
    return json;
}

Json MailPreview(ReadOnlySession& ro, Submission kind) {
    SiteDefinition const& site = ro.session.siteBuilder.site();
    if (MailRecipient(site, kind == Submission::New).empty()) {
        return {{"outcome", "no recipient"}};
    }
    // The sender, as a run takes it from the settings.
    Settings const settings = ro.session.settingsStore().LoadSettings();
    Json mail = OneMail(ro, settings, kind, false);
    // The copy follows only a submission mail that went out.
    bool const copy = site.EMAIL_SEND_COPY && mail["outcome"] == "ready";
    mail["copy"] = copy ? OneMail(ro, settings, kind, true) : Json(nullptr);
    return mail;
}

void PrintTextFields(std::ostream& out, const Json& object, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        auto const it = object.find(std::string(key));
        if (it == object.end()) {
            continue;
        }
        std::string name;
        for (char c : key) {
            // camelCase keys become UPPER_CASE: "remotePath" -> "REMOTE_PATH".
            if (c >= 'A' && c <= 'Z') {
                name += '_';
            }
            name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        out << name << '='
            << (it->is_boolean() ? std::string(it->get<bool>() ? "1" : "0")
                                 : Printable(it->get<std::string>()))
            << '\n';
    }
}

void PrintFtp(std::ostream& out, const Json& ftp) {
    out << "[FTP]\n";
    PrintTextFields(out, ftp, {"host", "user", "password", "remotePath", "packaging", "staged"});
    PrintCountedLines(out, "INTO_ARCHIVE", ftp["intoArchive"].get<std::vector<std::string>>());
    std::vector<std::string> uploads;
    for (const Json& upload : ftp["uploads"]) {
        uploads.push_back(upload["mode"].get<std::string>() + '\t' + upload["local"].get<std::string>() +
                          '\t' + upload["remote"].get<std::string>());
    }
    PrintCountedLines(out, "UPLOADS", uploads);
    Json const& file = ftp["addedFile"];
    out << "ADDED_FILE=" << Printable(file["state"].get<std::string>()) << '\n';
    PrintTextFields(out, file, {"errorText"});
    out << "ADDED_NAME=" << Printable(file["name"].get<std::string>()) << '\n';
    PrintCountedBytes(out, "ADDED_CONTENT", file["content"].get<std::string>());
}

void PrintHttp(std::ostream& out, const Json& http) {
    out << "[HTTP]\n";
    PrintTextFields(out, http, {"outcome", "errorText", "method", "url"});
    if (http.contains("body")) {
        PrintCountedBytes(out, "BODY", http["body"].get<std::string>());
    }
}

void PrintMailFields(std::ostream& out, const Json& mail) {
    PrintTextFields(out, mail,
                    {"outcome", "errorText", "from", "fromName", "to", "subject", "subjectExpanded"});
    if (!mail.contains("body")) {
        return;
    }
    PrintCountedBytes(out, "BODY", mail["body"].get<std::string>());
    std::vector<std::string> files;
    for (const Json& file : mail["attachments"]) {
        files.push_back(file["kind"].get<std::string>() + '\t' + file["name"].get<std::string>() + '\t' +
                        file["path"].get<std::string>());
    }
    PrintCountedLines(out, "ATTACHMENTS", files);
    if (mail["scriptFile"].is_string()) {
        PrintCountedBytes(out, "SCRIPT_FILE", mail["scriptFile"].get<std::string>());
    }
}

void PrintMail(std::ostream& out, const Json& mail) {
    out << "[MAIL]\n";
    PrintMailFields(out, mail);
    if (mail.contains("copy") && mail["copy"].is_object()) {
        out << "[COPY]\n";
        PrintMailFields(out, mail["copy"]);
    }
}

ExpansionMode ModeOption(const Invocation& invocation) {
    std::string const mode = invocation.option("--mode").value_or("test");
    if (mode == "test") {
        return ExpansionMode::Test;
    }
    if (mode == "run") {
        return ExpansionMode::Run;
    }
    throw UsageError("--mode takes run or test, not '" + mode + "'");
}

// The template to expand: a typed text as it is, a file as a script file is read (lines ending CR LF).
std::string TemplateOption(const Invocation& invocation) {
    auto const text = invocation.option("--text");
    auto const file = invocation.option("--file");
    if (text.has_value() == file.has_value()) {
        throw UsageError("give exactly one of --text and --file");
    }
    if (text) {
        // Text that is not UTF-8 is read as the program reads old files, so the output stays UTF-8.
        return DecodeFileText(*text);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) {
        throw ReadError(*file);
    }
    return JoinLines(LoadLineList(*file));
}

// The run's check before it sends anything, made on this row as if it alone were marked to post: a
// category still "NOT SET!" stops the whole run. An incompatible row is passed over, so it stops nothing.
std::optional<std::string> RunStop(SiteSelection row, const AppRecord& app) {
    row.Post = PostMark::Marked;
    RowsCheck const check = CheckRowsForRun({row}, app.platforms, app.status);
    if (check.verdict == RowsCheck::Verdict::CategoryNotSet) {
        return check.message();
    }
    return std::nullopt;
}

} // namespace

int PreviewCommand(Invocation& invocation) {
    std::optional<Submission> const given_kind = GivenKind(invocation);
    ReadOnlySession ro(invocation.workspace());
    ro.Select(invocation);
    ro.WrapDescriptions();
    SiteDefinition const& site = ro.session.siteBuilder.site();
    SiteSelection row = ro.StoredRow();
    row.Category1 = ChosenLabel(invocation, "--cat1", ro.session.library, row, 1);
    row.Category2 = ChosenLabel(invocation, "--cat2", ro.session.library, row, 2);
    ro.UseCategories({row.Category1, row.Category2});
    Submission const kind = given_kind.value_or(SubmissionOf(row.Submit));
    std::optional<std::string> const stop = RunStop(row, ro.session.catalogue.app());

    Json preview = {{"app", ro.session.catalogue.appName()},
                    {"company", ro.session.catalogue.companyName()},
                    {"site", site.name},
                    {"submission", CellText(kind)},
                    {"category1", row.Category1},
                    {"category2", row.Category2},
                    {"stop", stop ? Json(*stop) : Json(nullptr)}};
    // The channels in the order a run takes them; a run that stops sends nothing.
    preview["ftp"] = site.USE_FTP_UPLOAD && !stop ? FtpPreview(ro) : Json(nullptr);
    preview["http"] = site.USE_HTTP_POST && !stop ? HttpPreview(ro, kind) : Json(nullptr);
    preview["mail"] = site.USE_EMAIL && !stop ? MailPreview(ro, kind) : Json(nullptr);

    std::ostream& out = invocation.out();
    if (invocation.json()) {
        PrintJson(out, preview);
        return kExitOk;
    }
    out << "[PREVIEW]\n";
    PrintTextFields(out, preview, {"app", "company", "site", "submission", "category1", "category2"});
    if (stop) {
        PrintTextFields(out, preview, {"stop"});
    }
    if (preview["ftp"].is_object()) {
        PrintFtp(out, preview["ftp"]);
    }
    if (preview["http"].is_object()) {
        PrintHttp(out, preview["http"]);
    }
    if (preview["mail"].is_object()) {
        PrintMail(out, preview["mail"]);
    }
    return kExitOk;
}

int ExpandCommand(Invocation& invocation) {
    ExpansionMode const mode = ModeOption(invocation);
    std::string const text = TemplateOption(invocation);
    ReadOnlySession ro(invocation.workspace());
    ro.Select(invocation);
    if (mode == ExpansionMode::Run) {
        ro.WrapDescriptions();
        ro.UseRow(invocation);
    }
    Expanded const expanded = ExpandText(ro.Expansion(), text, mode);
    if (!expanded.ok) {
        if (invocation.json()) {
            PrintJson(invocation.out(), Json{{"error", true}, {"errorText", expanded.error}});
        } else {
            invocation.err() << ScriptErrorText(expanded.error) << '\n';
        }
        return kExitExpansion;
    }
    if (invocation.json()) {
        PrintJson(invocation.out(), Json{{"error", false}, {"text", expanded.text}});
    } else {
        invocation.out() << expanded.text;
    }
    return kExitOk;
}

int CheckScriptsCommand(Invocation& invocation) {
    ReadOnlySession ro(invocation.workspace());
    // The application the main window shows first; each site's scripts are judged by its own categories.
    ro.session.FirstShow();
    auto const problems = CheckAllScripts(ro.session.library, ro.session.Expansion());

    if (invocation.json()) {
        Json array = Json::array();
        for (const ScriptProblem& problem : problems) {
            array.push_back(
                {{"site", problem.site}, {"errorText", problem.error_text}, {"file", problem.file.string()}});
        }
        PrintJson(invocation.out(), array);
        return kExitOk;
    }
    if (problems.empty()) {
        invocation.out() << msg::kNoScriptErrors << "\n";
    }
    for (const ScriptProblem& problem : problems) {
        invocation.out() << problem.ListEntry() << '\n';
    }
    return kExitOk;
}

} // namespace postrix
