#include "gui/catalogue/TPadCheckFrm.h"

#include "QtText.h"
#include "gui/catalogue/FitColumns.h"
#include "ui_TPadCheckFrm.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

namespace postrix::gui {

TPadCheckFrm::TPadCheckFrm(const std::vector<PadViolation>& violations, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TPadCheckFrm>()) {
    ui_->setupUi(this);
    QString const count = violations.size() == 1 ? tr("One field would break")
                                                 : tr("%1 fields would break").arg(violations.size());
    ui_->HeadingLbl->setText(count + tr(" the PAD rules. Sites that check PAD files may refuse the file "
                                        "until they are fixed on the App Info page."));

    QTreeWidget* table = ui_->ViolationsList;
    for (const PadViolation& violation : violations) {
        auto* item = new QTreeWidgetItem(table, {ToQt(violation.field), ToQt(violation.rule),
                                                 ToQt(violation.value).simplified().left(200)});
        item->setToolTip(2, ToQt(violation.value));
    }
    FitColumns(table, 2);

    // Added here, not in the form, so that they carry the names the rest of the program finds them by.
    auto* anyway = ui_->Buttons->addButton(tr("Export Anyway"), QDialogButtonBox::AcceptRole);
    anyway->setObjectName(QStringLiteral("ExportAnywayBtn"));
    auto* cancel = ui_->Buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setDefault(true);
    connect(ui_->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TPadCheckFrm::~TPadCheckFrm() = default;

} // namespace postrix::gui
