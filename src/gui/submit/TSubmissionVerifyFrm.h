// TSubmissionVerifyFrm: what a run is about to send, with "Start Submission" and "Cancel "; after a
// pre-flight check that found problems, also the problems and a start without the failing sites.
#pragma once

#include "core/app/RunPreparation.h"
#include "core/submit/Preflight.h"
#include "core/submit/SiteSelection.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSubmissionVerifyFrm;
}

namespace postrix::gui {

class TSubmissionVerifyFrm : public QDialog {
    Q_OBJECT

public:
    // `report`: the check's problems, shown under the counts; none: the dialog as it always was.
    TSubmissionVerifyFrm(const QString& app, const QString& company, const PostCounts& counts,
                         QWidget* parent = nullptr, const PreflightReport* report = nullptr);
    ~TSubmissionVerifyFrm() override;

    // What the user chose once the dialog has closed.
    VerifyChoice Choice() const { return choice_; }

private:
    void ShowProblems(const PreflightReport& report);

    const std::unique_ptr<Ui::TSubmissionVerifyFrm> ui_;
    VerifyChoice choice_ = VerifyChoice::Stop;
};

} // namespace postrix::gui
