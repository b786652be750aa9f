#include "catalogue/PadForms.h"

#include "QtText.h"
#include "app/BusyCursor.h"
#include "app/Messages.h"
#include "ui_TPadCheckFrm.h"
#include "ui_TPadImportFrm.h"
#include "workspace/AtomicFile.h"
#include "workspace/FileErrors.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

namespace postrix::gui {
namespace {

// These stay plain literals so that they can go to tr() for Qt widgets and unchanged to the
// prompts, which take ordinary strings.
constexpr auto kImportTitle = "Import PAD File";
constexpr auto kExportTitle = "Export PAD File";
constexpr auto kFilter311 = "PAD 3.11 file (*.xml)";
constexpr auto kFilter40 = "PAD 4.0 file (*.xml)";

// NoPlace leaves the switch and gets the last text, which also ends the function for a value
// outside the enumerators.
QString NoteText(const PadImportLine& line) {
    switch (line.note) {
    case PadNote::Imported:
        return QObject::tr("Imported");
    case PadNote::Mapped:
        return QObject::tr("Mapped from \"%1\"").arg(ToQt(line.value));
    case PadNote::TooLong:
        // The length is taken after decoding, in UTF-16 units rather than bytes: "Café" is 5 bytes
        // of UTF-8 but counts as 4.
        return QObject::tr("Too long: %1 characters, the field takes %2 (kept whole, please shorten it)")
            .arg(QString::fromUtf8(line.result.c_str()).size())
            .arg(line.limit);
    case PadNote::NoPlace:
        break;
    }
    return QObject::tr("No place for it in Postrix");
}

// Every column as wide as its texts up to a third of the table, but the one holding the values, which takes
// what is left. Long texts are elided in the middle; every cell's whole text is in its tooltip.
void FitColumns(QTreeWidget* table, int value_column) {
    table->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = table->header();
    // With the last section stretching as well, the last column would compete with the value
    // column for the spare width.
    header->setStretchLastSection(false);
    // Reads the dialog's width, so the dialog must be resized before this runs: at 1040 the cap is
    // 346 pixels. Below a width of 600 the floor of 200 applies.
    int const cap = std::max(200, table->parentWidget()->width() / 3);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (column == value_column) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        // Measures the rows present now, so the table must be filled first. Interactive mode then
        // lets the user drag the column wider than the cap.
        table->resizeColumnToContents(column);
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        table->setColumnWidth(column, std::min(table->columnWidth(column), cap));
    }
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = table->topLevelItem(row);
        for (int column = 0; column < table->columnCount(); ++column) {
            // A tooltip set earlier is kept: the value cells hold shortened text, and their
            // tooltips already carry the whole value.
            if (item->toolTip(column).isEmpty()) {
                item->setToolTip(column, item->text(column));
            }
        }
    }
}

} // namespace

// Looks the field up by its exact, case-sensitive record name; a name without an entry is returned
// as it is, so a new field still shows something. The table is built on the first call, which also
// fixes the language of its labels from then on.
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

// Keeps references to the session and the prompts, so both must outlive this object, which the
// window owns as its QObject parent. The default choosers capture this, which holds because they
// are stored in the object itself.
PadFileCommands::PadFileCommands(Session& session, Prompts& prompts, QWidget* window)
    : QObject(window), session_(session), prompts_(prompts), window_(window) {
    setObjectName(QStringLiteral("PadFileCommands"));
    open_ = [this] {
        return QFileDialog::getOpenFileName(window_, tr(kImportTitle), QDir::homePath(),
                                            tr("PAD files (*.xml *.pad);;All files (*)"));
    };
    save_ = [this](const QString& suggested, QString& version) {
        // Goes in as the filter selected at first and comes back as the one the user left
        // selected, so 3.11 is the default version.
        QString selected = tr(kFilter311);
        QString path =
            QFileDialog::getSaveFileName(window_, tr(kExportTitle), suggested,
                                         tr(kFilter311) + QStringLiteral(";;") + tr(kFilter40), &selected);
        // Compares with the same translated text the dialog was given. The two filters must
        // therefore stay different in every translation, or the version could not be told;
        // anything but the 4.0 filter means 3.11.
        version = selected == tr(kFilter40) ? ToQt(kPadVersion40) : ToQt(kPadVersion311);
        // A typed "tool" becomes "tool.xml", while a path that has a suffix stays unchanged. The
        // empty path of a cancelled dialog must stay empty, since Export recognizes Cancel by it.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
            path += QStringLiteral(".xml");
        }
        return path;
    };
}

// Replaces both choosers at once. Neither may be an empty function, because Import and Export call
// them without a check and an empty std::function throws.
void PadFileCommands::SetChoosers(OpenChooser open, SaveChooser save) {
    open_ = std::move(open);
    save_ = std::move(save);
}

// Works in a fixed order: choose, settle unsaved edits, read, plan, confirm, apply, load,
// announce. The plan is made in full before an imported record is written, so backing out of the
// name prompt or the confirmation leaves the catalogue without any of the file's values.
bool PadFileCommands::Import() {
    QString const file = open_();
    if (file.isEmpty()) {
        return false;
    }
    // The import loads the application it fills: unsaved edits of the one shown are offered first.
    if (session_.HasUnsavedAppEdits()) {
        switch (prompts_.ask(msg::WouldYouLikeToSave(session_.currentApp), Buttons::YesNoCancel)) {
        case Answer::Cancel:
            return false;
        case Answer::Yes:
            try {
                session_.SaveApp();
            } catch (const WriteError& error) {
                // Going on after a failed save would load another application over edits that were
                // not stored.
                prompts_.message(error.what());
                return false;
            }
            break;
        default:
            break;
        }
    }
    // Read once, ahead of the loop, so every planning attempt works on the same bytes.
    auto const bytes = ReadFileBytes(file.toStdString());
    if (!bytes) {
        prompts_.showErrorForm(kImportTitle, "Unable to read " + FromQt(file));
        return false;
    }

    std::string name;
    PadPlanResult result;
    // The first attempt runs with an empty name. If the result asks for one, the user types it,
    // say "Tool", and the same bytes are planned again with it; a name that still gives no plan
    // brings the new error and another prompt. Cancel or an empty name ends the import.
    while (true) {
        {
            // The inner block ends the busy cursor's life before a prompt can open.
            BusyCursor const busy;
            result = PlanPadImport(session_.gwide(), *bytes, name, session_.appList, session_.companyList);
        }
        if (result.plan || !result.needsName) {
            break;
        }
        prompts_.showErrorForm(kImportTitle, result.error);
        auto typed = prompts_.promptForName("Application Name for the PAD File");
        if (!typed || typed->empty()) {
            return false;
        }
        name = *typed;
    }
    // Reached without a plan only when a name would not help, so the error is final.
    if (!result.plan) {
        prompts_.showErrorForm(kImportTitle, FromQt(QFileInfo(file).fileName()) + ": " + result.error);
        return false;
    }
    // Refers into result, which must stay alive and unchanged until the last dialog closes.
    PadImportPlan const& plan = *result.plan;
    // An import that creates new records skips the question; its summary follows once they are
    // written.
    if (plan.updatesExisting() &&
        TPadImportFrm(plan, file, TPadImportFrm::Mode::ConfirmUpdate, window_).exec() != QDialog::Accepted) {
        return false;
    }
    try {
        ApplyPadImport(session_.gwide(), plan, session_.appList, session_.companyList);
        // Follows the apply step because it loads by name an application that may not have existed
        // until then.
        session_.LoadApp(plan.import.records.appName);
    } catch (const WriteError& error) {
        prompts_.message(error.what());
        return false;
    }
    // Emitted before the summary opens, since exec() blocks here and the page behind it would
    // otherwise show the old records meanwhile.
    emit recordsChanged();
    // An update has already shown this table in its confirmation. The plan still describes the
    // state before the import, so the test gives the same answer as it did above.
    if (!plan.updatesExisting()) {
        TPadImportFrm(plan, file, TPadImportFrm::Mode::Done, window_).exec();
    }
    return true;
}

// Takes the records from the session in memory, so edits not yet saved are exported too, and
// neither saves nor changes them.
bool PadFileCommands::Export() {
    if (session_.currentApp.empty()) {
        prompts_.message("There is no application to export.");
        return false;
    }
    PadRecords records;
    records.appName = session_.currentApp;
    records.app = session_.app;
    // Set in the copy only, so that the application names the very company whose record is
    // exported beside it.
    records.app.company = session_.currentCompany;
    records.companyName = session_.currentCompany;
    records.company = session_.company;

    // Filled in by the chooser; a replacement chooser has to set it as well. The check and the
    // writer both use this one value, so the rules tested are those of the version written.
    QString version;
    QString const suggested = QDir::home().filePath(ToQt(records.appName) + QStringLiteral(".xml"));
    QString const file = save_(suggested, version);
    if (file.isEmpty()) {
        return false;
    }
    std::string const pad_version = FromQt(version);
    std::vector<PadViolation> const violations = CheckPad(records, pad_version);
    // With no violations the dialog is never built and the export goes straight on.
    if (!violations.empty() && TPadCheckFrm(violations, window_).exec() != QDialog::Accepted) {
        return false;
    }
    try {
        // The whole PAD text is built before the write begins, as it is an argument of the call.
        WriteFileAtomically(file.toStdString(), RecordsToPad(records, pad_version));
    } catch (const WriteError& error) {
        prompts_.message(error.what());
        return false;
    }
    // Qt paths use "/" on every platform; the conversion is for the message alone, so Windows
    // users see backslashes.
    prompts_.message("The PAD file was written to " + FromQt(QDir::toNativeSeparators(file)) + ".");
    return true;
}

} // namespace postrix::gui
