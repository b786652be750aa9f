#include "core/app/RunPreparation.h"

#include "core/partners/SimtelPassword.h"
#include "core/ports/Messages.h"
#include "core/submit/RunChecks.h"
#include "core/workspace/FileErrors.h"

#include <algorithm>
#include <functional>

namespace postrix {
namespace {

constexpr std::size_t kWrapColumns = 72;

bool MailSettingsComplete(const Settings& s) {
    return !s.SMTP.empty() && !s.EMAIL.empty() && !s.NAME.empty();
}

bool SimtelRowToPost(const std::vector<SiteSelection>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const SiteSelection& row) { return IsMarked(row.Post) && IsSimtelSite(row.Site); });
}

// One save question; false when the user cancelled. A save that fails stops the run as well: what is
// posted must be what is stored.
bool OfferSave(Prompts& prompts, bool changed, std::string_view what, const std::function<void()>& save) {
    if (!changed) {
        return true;
    }
    Answer const answer = prompts.ask(msg::WouldYouLikeToSave(what), Buttons::YesNoCancel);
    if (answer == Answer::Yes) {
        try {
            save();
        } catch (const WriteError& e) {
            prompts.message(e.what());
            return false;
        }
    }
    return answer != Answer::Cancel;
}

// The verification, after the pre-flight check when the settings ask for it. A clean check changes nothing;
// otherwise the problems are shown and the failing sites may be left out of this run (`left_out`).
bool Verify(Session& session, RunPreparationView& view, std::vector<std::string>& left_out) {
    std::optional<PreflightReport> const report =
        session.settings.PreflightCheck ? view.CheckBeforeRun(SessionSnapshot(session)) : std::nullopt;
    if (!report || report->Clean()) {
        return view.VerifySubmission(session.catalogue.appName(), session.catalogue.app().company,
                                     session.selection.counts());
    }
    switch (view.VerifyWithProblems(session.catalogue.appName(), session.catalogue.app().company,
                                    session.selection.counts(), *report)) {
    case VerifyChoice::Stop:
        return false;
    case VerifyChoice::StartWithoutFailing:
        left_out = report->FailingSites();
        break;
    case VerifyChoice::Start:
        break;
    }
    if (!left_out.empty()) {
        // The counters show what this run posts; the rows themselves keep their marks.
        session.selection.CountLeavingOut(left_out);
    }
    return true;
}

} // namespace

RunInput SessionSnapshot(const Session& session) {
    RunInput input;
    input.app_name = session.catalogue.appName();
    input.app = session.catalogue.app();
    input.company_name = session.catalogue.app().company;
    input.company = session.catalogue.company();
    input.rows = session.selection.rows();
    input.settings = session.settings;
    input.simtel_password = session.SimtelPassword;
    return input;
}

std::optional<RunInput> PrepareRun(Session& session, RunPreparationView& view) {
    Prompts& prompts = session.prompts();
    try {
        StoreSimtelPassword(session.gwide(), session.SimtelPassword);
    } catch (const WriteError& e) {
        prompts.message(e.what());
        return std::nullopt;
    }
    if (session.SimtelPassword.empty() && SimtelRowToPost(session.selection.rows())) {
        view.AskSimtelPassword();
    }
    view.ClearRunLists();

    // The dialog comes back until the three are filled in or the user gives up: a loop the user cannot
    // leave would hold the window for good.
    while (!MailSettingsComplete(session.settings)) {
        if (!view.EditMailSettings()) {
            prompts.message(msg::kRunNoMailSettings);
            return std::nullopt;
        }
    }

    if (auto const stop = CheckApplicationForRun(session.catalogue.app(), session.catalogue.appName(),
                                                 session.catalogue.app().company)) {
        prompts.message(*stop);
        return std::nullopt;
    }

    if (!OfferSave(prompts, session.catalogue.appChanged(), session.catalogue.appName(),
                   [&] { session.catalogue.SaveAppRecord(); }) ||
        !OfferSave(prompts, session.catalogue.companyChanged(), msg::kChangedCompanyInfo,
                   [&] { session.catalogue.SaveCompany(); }) ||
        !OfferSave(prompts, session.siteBuilder.changed(), msg::kChangedEngineInfo,
                   [&] { session.siteBuilder.Save(); })) {
        return std::nullopt;
    }

    session.CountSitesToPost();
    RowsCheck const check = CheckRowsForRun(session.selection.rows(), session.catalogue.app().platforms,
                                            session.catalogue.app().status);
    if (check.verdict != RowsCheck::Verdict::Ready) {
        prompts.showErrorForm("", check.message());
        view.ShowSitesRow(check.row);
        return std::nullopt;
    }
    std::vector<std::string> left_out;
    if (!Verify(session, view, left_out)) {
        return std::nullopt;
    }

    session.catalogue.WrapDescriptions(kWrapColumns);
    RunInput input = SessionSnapshot(session);
    input.left_out = std::move(left_out);
    return input;
}

} // namespace postrix
