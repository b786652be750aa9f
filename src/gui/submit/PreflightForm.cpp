#include "gui/submit/PreflightForm.h"

#include "QtText.h"
#include "ui_PreflightForm.h"

#include "core/ports/Messages.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace postrix::gui {

void FillProblemTable(QTreeWidget& table, const PreflightReport& report) {
    for (const PreflightProblem& p : report.problems) {
        auto* item = new QTreeWidgetItem(&table);
        bool const warning = p.severity == PreflightSeverity::Warning;
        item->setText(0, p.site.empty() ? QObject::tr("(application)") : ToQt(p.site));
        // A warning says so in words, and with the warning sign, as its site still goes.
        item->setText(1, warning ? ToQt(std::string(msg::kWarningMark) + p.problem) : ToQt(p.problem));
        item->setIcon(1, table.style()->standardIcon(warning ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_MessageBoxCritical));
        item->setText(2, ToQt(p.where));
        // A long problem is cut in its column; the whole text is a hover away.
        item->setToolTip(1, item->text(1));
    }
    table.header()->setStretchLastSection(false);
    table.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table.header()->setSectionResizeMode(1, QHeaderView::Stretch);
    table.header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
}

QString PreflightSummary(const PreflightReport& report) {
    auto const sites = static_cast<int>(report.checked_sites.size());
    if (report.cancelled) {
        return QObject::tr("The check was stopped before it was complete.");
    }
    if (report.problems.empty()) {
        return QObject::tr("No problems found; %n site(s) checked.", nullptr, sites);
    }
    auto const warnings = static_cast<int>(report.WarningCount());
    return QObject::tr("%n problem(s) found", nullptr, static_cast<int>(report.ErrorCount())) +
           (warnings > 0 ? QObject::tr(", %n warning(s)", nullptr, warnings) : QString()) +
           QStringLiteral("; ") +
           QObject::tr("%1 of %n site(s) failing.", nullptr, sites)
               .arg(static_cast<int>(report.FailingSites().size()));
}

PreflightForm::PreflightForm(const PreflightReport& report, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PreflightForm>()) {
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui_->summary->setText(PreflightSummary(report));
    FillProblemTable(*ui_->problems, report);
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // "Close" has the focus when the dialog opens, so that Enter closes it; the table comes first in the
    // form, and a form cannot name a standard button in its tab order.
    ui_->buttons->button(QDialogButtonBox::Close)->setFocus();
    resize(760, report.problems.empty() ? 220 : 360);
}

PreflightForm::~PreflightForm() = default;

} // namespace postrix::gui
