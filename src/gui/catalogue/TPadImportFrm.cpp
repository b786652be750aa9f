#include "gui/catalogue/TPadImportFrm.h"

#include "QtText.h"
#include "gui/catalogue/FitColumns.h"
#include "ui_TPadImportFrm.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace postrix::gui {
namespace {

QString NoteText(const PadImportLine& line) {
    switch (line.note) {
    case PadNote::Imported:
        return QObject::tr("Imported");
    case PadNote::Mapped:
        return QObject::tr("Mapped from \"%1\"").arg(ToQt(line.value));
    case PadNote::TooLong:
        return QObject::tr("Too long: %1 characters, the field takes %2 (kept whole, please shorten it)")
            .arg(QString::fromUtf8(line.result.c_str()).size())
            .arg(line.limit);
    case PadNote::NoPlace:
        break;
    }
    return QObject::tr("No place for it in Postrix");
}

} // namespace

QString TPadImportFrm::FieldLabel(const std::string& record_field) {
    static const std::map<std::string, QString, std::less<>> labels = {
        {"AppName", tr("Application Name")},
        {"CompanyName", tr("Company Name")},
        {"version", tr("Version")},
        {"day", tr("Release Day")},
        {"month", tr("Release Month")},
        {"year", tr("Release Year")},
        {"platforms", tr("Platform")},
        {"status", tr("Status")},
        {"price", tr("Price")},
        {"eval", tr("Evaluation Period")},
        {"expiredate", tr("Expiration Date")},
        {"expireafter", tr("Expires After")},
        {"installer", tr("Install/Uninstall")},
        {"bytesize32", tr("32 Bit File Size")},
        {"appurl", tr("Application Info URL")},
        {"screenshot", tr("URL Location of ScreenShot")},
        {"URLGifEdit", tr("URL Location of .GIF Icon")},
        {"URLIcoEdit", tr("URL Location of .ICO Icon")},
        {"padurl", tr("URL Location of PAD File")},
        {"dl1_32", tr("32 Bit Download URL #1")},
        {"dl2_32", tr("32 Bit Download URL #2")},
        {"dl3_32", tr("32 Bit Download URL #3")},
        {"dl4_32", tr("32 Bit Download URL #4")},
        {"shortdesc", tr("Short Description")},
        {"longdesc", tr("Long Description")},
        {"conname", tr("Contact Name")},
        {"conmail", tr("Contact E-Mail")},
        {"conphone", tr("Contact Phone")},
        {"confax", tr("Contact Fax")},
        {"conaddr", tr("Address")},
        {"concity", tr("City")},
        {"constate", tr("State")},
        {"conzip", tr("Zip")},
        {"concountry", tr("Country")},
        {"pubpage", tr("Company Web Page")},
        {"pubmail", tr("Company E-Mail")},
    };
    auto const found = labels.find(record_field);
    return found == labels.end() ? ToQt(record_field) : found->second;
}

TPadImportFrm::TPadImportFrm(const PadImportPlan& plan, const QString& file, Mode mode, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TPadImportFrm>()) {
    ui_->setupUi(this);

    PadRecords const& records = plan.import.records;
    QString const app = ToQt(records.appName);
    QString const company = ToQt(records.companyName);
    QString text;
    if (mode == Mode::ConfirmUpdate) {
        QStringList existing;
        if (plan.appExists) {
            existing << tr("the application \"%1\"").arg(app);
        }
        if (plan.companyExists) {
            existing << tr("the company \"%1\"").arg(company);
        }
        text = tr("Postrix already has %1. Update with the values of %2? Fields the PAD file does not fill "
                  "keep their values.")
                   .arg(existing.join(tr(" and ")), QFileInfo(file).fileName());
    } else {
        text = company.isEmpty()
                   ? tr("The application \"%1\" was imported from %2.").arg(app, QFileInfo(file).fileName())
                   : tr("The application \"%1\" and the company \"%2\" were imported from %3.")
                         .arg(app, company, QFileInfo(file).fileName());
    }
    if (!plan.version.empty()) {
        text += QLatin1Char(' ') + tr("PAD version %1.").arg(ToQt(plan.version));
    }
    ui_->HeadingLbl->setText(text);

    QListWidget* repairs = ui_->RepairsList;
    for (const std::string& repair : plan.repairs) {
        repairs->addItem(ToQt(repair));
    }
    repairs->setMaximumHeight(repairs->sizeHintForRow(0) * 4 + 2 * repairs->frameWidth());
    ui_->RepairsLbl->setVisible(!plan.repairs.empty());
    repairs->setVisible(!plan.repairs.empty());

    QTreeWidget* fields = ui_->SummaryList;
    for (const PadImportLine& line : plan.import.summary) {
        bool const placed = line.note != PadNote::NoPlace;
        QString const value = ToQt(placed ? line.result : line.value).simplified();
        auto* item = new QTreeWidgetItem(fields, {ToQt(line.padField),
                                                  placed ? FieldLabel(line.recordField) : QString(),
                                                  value.left(200), NoteText(line)});
        item->setToolTip(2, ToQt(placed ? line.result : line.value));
        if (line.note == PadNote::TooLong) {
            item->setForeground(3, palette().brush(QPalette::Link));
        }
    }
    for (const std::string& section : plan.unknownSections) {
        new QTreeWidgetItem(fields, {ToQt(section), QString(), QString(),
                                     tr("Section not part of the PAD format: not imported")});
    }
    FitColumns(fields, 2);

    // The buttons and their default depend on whether the import asks first.
    QDialogButtonBox* buttons = ui_->Buttons;
    if (mode == Mode::ConfirmUpdate) {
        auto* ok = buttons->addButton(tr("Update"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("OkBtn"));
        auto* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("CancelBtn"));
        cancel->setDefault(true);
    } else {
        auto* close = buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole);
        close->setObjectName(QStringLiteral("CloseBtn"));
        close->setDefault(true);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TPadImportFrm::~TPadImportFrm() = default;

} // namespace postrix::gui
