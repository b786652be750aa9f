/*
 * Builds the confirmation dialog shown ahead of a run, turning the application, company and post
 * counts into labels. When a report with problems is handed in, the constructor calls AddProblems
 * before it adds the button row, so the problem table sits between the counts and the buttons. The
 * answer travels through choice_: it stays at Stop unless a start button overwrites it, and the
 * caller reads it with Choice() after the dialog closes. The dialog itself posts nothing and
 * changes no site.
 */
#include "submit/SubmissionVerifyForm.h"

#include "submit/PreflightForm.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace postrix::gui {

TSubmissionVerifyFrm::TSubmissionVerifyFrm(const QString& app, const QString& company,
                                           const PostCounts& counts, QWidget* parent,
                                           const PreflightReport* report)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TSubmissionVerifyFrm"));
    setWindowTitle(tr("Submission Verification:"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* heading = new QLabel(tr("Submission Verification"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    // Scales the heading from the label's own font, so a 10 pt font gives 13 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    auto* line = new QLabel(
        tr("  Postrix will submit using the settings you have chosen on the \"Sites\" tab page."), this);
    line->setWordWrap(true);

    auto* who = new QFormLayout;
    // The text can be selected with the mouse, so a name or count can be copied out; the object
    // name lets a label be found through Qt.
    auto value = [this](const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    who->addRow(tr("Application:"), value(app, "AppName"));
    who->addRow(tr("Company:"), value(company, "CompanyName"));

    auto* stats_box = new QGroupBox(tr("Post Stats:"), this);
    auto* stats = new QFormLayout(stats_box);
    struct Count {
        QString caption;
        int value;
        const char* name;
    };
    // The rows appear in the order of this list, and a count of zero still gets its row.
    for (auto const& [caption, n, name] :
         {Count{tr("Total Sites:"), counts.total, "TotalSites"},
          Count{tr("New:"), counts.new_submissions, "NewCount"},
          Count{tr("Update:"), counts.updates, "UpdateCount"}, Count{tr("HTTP:"), counts.http, "HttpCount"},
          Count{tr("FTP:"), counts.ftp, "FtpCount"}, Count{tr("FTP w/Zips:"), counts.ftp_zipped, "ZipCount"},
          Count{tr("EMAIL:"), counts.email, "EmailCount"}}) {
        stats->addRow(caption, value(QString::number(n), name));
    }

    auto* start = new QPushButton(tr("Start Submission"), this);
    start->setObjectName(QStringLiteral("StartBtn"));
    start->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel "), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // The choice is stored before accept() closes the dialog, because the caller reads it from
    // then on. Cancel and Escape go through reject() and leave Stop in place.
    connect(start, &QPushButton::clicked, this, [this] {
        choice_ = VerifyChoice::Start;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    // The stretch takes index 0 and Start index 1; AddProblems relies on these positions.
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addLayout(who);
    layout->addWidget(stats_box);
    if (report != nullptr && !report->problems.empty()) {
        AddProblems(*layout, *buttons, *report);
    }
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void TSubmissionVerifyFrm::AddProblems(QLayout& layout, QHBoxLayout& buttons, const PreflightReport& report) {
    auto* box = new QGroupBox(tr("Pre-flight Check:"), this);
    auto* inside = new QVBoxLayout(box);
    auto* summary = new QLabel(PreflightSummary(report), box);
    summary->setObjectName(QStringLiteral("PreflightSummary"));
    summary->setWordWrap(true);
    inside->addWidget(summary);
    inside->addWidget(MakeProblemTable(report, box), 1);
    layout.addWidget(box);
    // A plain QLayout has no stretch factors, hence the cast. With the factor, the problem box
    // takes the extra height when the dialog grows.
    if (auto* box_layout = qobject_cast<QVBoxLayout*>(&layout)) {
        box_layout->setStretchFactor(box, 1);
    }

    // Only the sites with problems of their own can be left out; when that leaves nothing, there is no run.
    std::size_t const failing = report.FailingSites().size();
    // With 10 sites checked, 3 failing ones bring up the button, while 0 or 10 do not.
    if (failing > 0 && failing < report.checked_sites.size()) {
        auto* without = new QPushButton(tr("Start Without Failing Sites"), this);
        without->setObjectName(QStringLiteral("SkipFailingBtn"));
        without->setToolTip(tr("Posts to every site but those with problems. The failing sites stay marked "
                               "to post for a later run."));
        // Both start buttons accept the dialog, so its result code cannot tell them apart; only
        // Choice() does.
        connect(without, &QPushButton::clicked, this, [this] {
            choice_ = VerifyChoice::StartWithoutFailing;
            accept();
        });
        // Index 1 lies just after the stretch, which gives the order: this button, Start, Cancel.
        buttons.insertWidget(1, without);
    }
    resize(720, 520);
}

} // namespace postrix::gui
