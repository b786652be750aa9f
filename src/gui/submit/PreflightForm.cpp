/*
 * Shows what a pre-flight check found: a one-line summary above a flat three-column table, in a
 * dialog with a Close button. PreflightForm builds both from the report through PreflightSummary
 * and MakeProblemTable, and the text is copied into the widgets, so the report need not outlive
 * the constructor.
 */
#include "submit/PreflightForm.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace postrix::gui {
namespace {

QString FromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QTreeWidget* MakeProblemTable(const PreflightReport& report, QWidget* parent) {
    auto* table = new QTreeWidget(parent);
    table->setObjectName(QStringLiteral("problems"));
    table->setColumnCount(3);
    table->setHeaderLabels({QObject::tr("Site"), QObject::tr("Problem"), QObject::tr("Where to fix")});
    table->setRootIsDecorated(false);
    // The view measures one row and uses that height for the rest, which fits because word wrap is
    // turned off below.
    table->setUniformRowHeights(true);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    for (const PreflightProblem& p : report.problems) {
        auto* item = new QTreeWidgetItem(table);
        item->setText(0, p.site.empty() ? QObject::tr("(application)") : FromUtf8(p.site));
        item->setText(1, FromUtf8(p.problem));
        item->setText(2, FromUtf8(p.where));
        // A long problem is cut in its column; the whole text is a hover away.
        item->setToolTip(1, item->text(1));
    }
    // The last column would otherwise take the spare width; here it goes to the problem text,
    // while the columns on both sides stay as wide as their contents.
    table->header()->setStretchLastSection(false);
    table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table->setMinimumHeight(120);
    return table;
}

// A stopped check is tested first, since its empty problem list would not mean that the sites are
// fine. Five sites checked, with three problems on two of them, read "3 problem(s) found; 2 of 5
// site(s) failing."
QString PreflightSummary(const PreflightReport& report) {
    auto const sites = static_cast<int>(report.checked_sites.size());
    if (report.cancelled) {
        return QObject::tr("The check was stopped before it was complete.");
    }
    if (report.problems.empty()) {
        return QObject::tr("No problems found; %n site(s) checked.", nullptr, sites);
    }
    return QObject::tr("%n problem(s) found; ", nullptr, static_cast<int>(report.problems.size())) +
           QObject::tr("%1 of %n site(s) failing.", nullptr, sites)
               .arg(static_cast<int>(report.FailingSites().size()));
}

PreflightForm::PreflightForm(const PreflightReport& report, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PreflightForm"));
    setWindowTitle(tr("Pre-flight Check"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* summary = new QLabel(PreflightSummary(report), this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it through rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(MakeProblemTable(report, this), 1);
    layout->addWidget(buttons);
    resize(760, report.problems.empty() ? 220 : 360);
}

} // namespace postrix::gui
