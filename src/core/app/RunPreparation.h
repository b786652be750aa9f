// What Save/Submit does before it sends anything: the Simtel password, the mail settings, the checks of the
// application, the save questions and the count of the rows with its checks and the verification. It ends
// with the snapshot the run works on, or with nothing after a stop (what was saved on the way stays saved).
#pragma once

#include "app/Session.h"
#include "submit/SubmissionRun.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace postrix {

// The front end's part of the preparation; called on the user-interface thread.
class RunPreparationView {
public:
    virtual ~RunPreparationView() = default;
    // Empties the FTP list and the run log.
    virtual void ClearRunLists() = 0;
    // The Simtel password form, when a Simtel row is to be posted and no password is kept. The run goes on
    // when it is closed, with whatever password it left in the session.
    virtual void AskSimtelPassword() = 0;
    // The Settings dialog, opened while "SMTP", "EMAIL" or "NAME" is empty. False when the user cancelled
    // it: the run stops.
    virtual bool EditMailSettings() = 0;
    // The Sites page in front with the row selected and focused.
    virtual void ShowSitesRow(std::size_t row) = 0;
    // The verification dialog; true when the user chose "Start Submission".
    virtual bool VerifySubmission(std::string_view app_name, std::string_view company_name,
                                  const PostCounts& counts) = 0;
};

// Runs the preparation in its order over the session; messages and questions go through the session's
// prompts. Nothing after a stop. The application's two descriptions come back wrapped to 72 columns, in
// the session as in the snapshot.
std::optional<RunInput> PrepareRun(Session& session, RunPreparationView& view);

} // namespace postrix
