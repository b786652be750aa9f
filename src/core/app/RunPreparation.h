// What Save/Submit does before it sends anything: the Simtel password, the mail settings, the checks of the
// application, the save questions and the count of the rows with its checks and the verification. It ends
// with the snapshot the run works on, or with nothing after a stop (what was saved on the way stays saved).
#pragma once

#include "core/app/Session.h"
#include "core/submit/Preflight.h"
#include "core/submit/SubmissionRun.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace postrix {

// The verification's answer when the pre-flight check found problems.
enum class VerifyChoice { Start, StartWithoutFailing, Stop };

// The front end's part of the preparation; called on the user-interface thread.
class RunPreparationView {
public:
    virtual ~RunPreparationView() = default;
    // Empties the FTP list and the run log.
    virtual void ClearRunLists() = 0;
    // The Simtel password form, when a Simtel row is to be posted and no password is kept. The run goes on
    // when it is closed, with whatever password it left in the session.
    virtual void AskSimtelPassword() = 0;
    // The Settings dialog, opened while "SMTP", "EMAIL" or "NAME" is empty, saying why it opened
    // (msg::kMailSettingsNeeded). False when the user cancelled it: the run stops, and says so.
    virtual bool EditMailSettings() = 0;
    // The Sites page in front with the row selected and focused.
    virtual void ShowSitesRow(std::size_t row) = 0;
    // The verification dialog; true when the user chose "Start Submission".
    virtual bool VerifySubmission(std::string_view app_name, std::string_view company_name,
                                  const PostCounts& counts) = 0;
    // The pre-flight check of what is about to be posted, before the verification, while the setting
    // "PreflightCheck" is on. Nothing when this front end does not check or the user stopped the check.
    virtual std::optional<PreflightReport> CheckBeforeRun(const RunInput& snapshot) {
        static_cast<void>(snapshot);
        return std::nullopt;
    }
    // The verification with the problems the check found: all rows, all but the failing sites' rows (left
    // out of this run only), or no run.
    virtual VerifyChoice VerifyWithProblems(std::string_view app_name, std::string_view company_name,
                                            const PostCounts& counts, const PreflightReport& report) {
        static_cast<void>(report);
        return VerifySubmission(app_name, company_name, counts) ? VerifyChoice::Start : VerifyChoice::Stop;
    }
};

// What a run would work on, taken from the session as it stands: the application, its company, the rows
// and the settings.
RunInput SessionSnapshot(const Session& session);

// Runs the preparation in its order over the session; messages and questions go through the session's
// prompts. Nothing after a stop. The application's two descriptions come back wrapped to 72 columns, in
// the session as in the snapshot.
std::optional<RunInput> PrepareRun(Session& session, RunPreparationView& view);

} // namespace postrix
