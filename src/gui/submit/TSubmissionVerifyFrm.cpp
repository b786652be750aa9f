#include "gui/submit/TSubmissionVerifyFrm.h"

#include "gui/submit/PreflightForm.h"
#include "ui_TSubmissionVerifyFrm.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace postrix::gui {

TSubmissionVerifyFrm::TSubmissionVerifyFrm(const QString& app, const QString& company,
                                           const PostCounts& counts, QWidget* parent,
                                           const PreflightReport* report)
    : QDialog(parent), ui_(std::make_unique<Ui::TSubmissionVerifyFrm>()) {
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The heading stands out by a third over whatever font the desktop gives, which a form cannot say.
    QFont heading = ui_->HeadingLbl->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    ui_->HeadingLbl->setFont(heading);

    ui_->AppName->setText(app);
    ui_->CompanyName->setText(company);
    for (auto const& [label, n] :
         {std::pair{ui_->TotalSites, counts.total}, std::pair{ui_->NewCount, counts.new_submissions},
          std::pair{ui_->UpdateCount, counts.updates}, std::pair{ui_->HttpCount, counts.http},
          std::pair{ui_->FtpCount, counts.ftp}, std::pair{ui_->ZipCount, counts.ftp_zipped},
          std::pair{ui_->EmailCount, counts.email}}) {
        label->setText(QString::number(n));
    }

    connect(ui_->StartBtn, &QPushButton::clicked, this, [this] {
        choice_ = VerifyChoice::Start;
        accept();
    });
    connect(ui_->SkipFailingBtn, &QPushButton::clicked, this, [this] {
        choice_ = VerifyChoice::StartWithoutFailing;
        accept();
    });
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ShowProblems(report != nullptr ? *report : PreflightReport{});
}

TSubmissionVerifyFrm::~TSubmissionVerifyFrm() = default;

void TSubmissionVerifyFrm::ShowProblems(const PreflightReport& report) {
    // Only the sites with problems of their own can be left out; when that leaves nothing, there is no run.
    std::size_t const failing = report.FailingSites().size();
    bool const can_skip = failing > 0 && failing < report.checked_sites.size();
    // Without problems the dialog has no check part at all, not a hidden one: it is as it always was.
    if (report.problems.empty()) {
        delete ui_->PreflightBox;
        ui_->PreflightBox = nullptr;
        ui_->PreflightSummary = nullptr;
        ui_->problems = nullptr;
    } else {
        ui_->PreflightSummary->setText(PreflightSummary(report));
        FillProblemTable(*ui_->problems, report);
        resize(720, 520);
    }
    if (report.problems.empty() || !can_skip) {
        delete ui_->SkipFailingBtn;
        ui_->SkipFailingBtn = nullptr;
    }
}

} // namespace postrix::gui
