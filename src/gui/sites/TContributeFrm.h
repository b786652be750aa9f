// TContributeFrm: mails the shown site's files to the publisher, so a site the user added can reach
// everyone with a later data-file update.
#pragma once

#include "core/app/Endpoints.h"
#include "core/app/Session.h"
#include "core/net/CurlMailClient.h"
#include "core/ports/Prompts.h"
#include "core/sites/Contribution.h"
#include "gui/app/BackgroundCall.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TContributeFrm;
}

namespace postrix::gui {

class OverrideCursor;

class TContributeFrm : public QDialog {
    Q_OBJECT

public:
    // Contributes the session's current site; the mail goes to the workspace's contribution endpoints.
    TContributeFrm(Session& session, Prompts& prompts, QWidget* parent = nullptr);
    ~TContributeFrm() override;

    // exec() ends as Accepted when the submission was sent.

    // While the mail is under way the dialog cannot be closed: nothing would be left to say how it ended.
    void reject() override;

private:
    void SubmitBtnClick();
    void Finished();

    const std::unique_ptr<Ui::TContributeFrm> ui_;
    Session& session_;
    Prompts& prompts_;
    const Endpoints endpoints_;
    const std::string site_;
    CurlMailClient client_;
    CompanyRecord company_; // the contact as it stood at Submit, read by the sending thread
    ContributionResult result_;
    std::unique_ptr<OverrideCursor> busy_;
    BackgroundCall sending_{*this}; // last: it waits for the sending thread before the members above go
};

} // namespace postrix::gui
