#include "gui/catalogue/PadFileCommands.h"

#include "QtText.h"
#include "core/ports/Messages.h"
#include "core/workspace/AtomicFile.h"
#include "core/workspace/FileErrors.h"
#include "gui/app/BusyCursor.h"
#include "gui/catalogue/TPadCheckFrm.h"
#include "gui/catalogue/TPadImportFrm.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace postrix::gui {
namespace {

constexpr auto kImportTitle = "Import PAD File";
constexpr auto kExportTitle = "Export PAD File";
constexpr auto kFilter311 = "PAD 3.11 file (*.xml)";
constexpr auto kFilter40 = "PAD 4.0 file (*.xml)";

} // namespace

PadRecords ShownRecords(const CatalogueState& catalogue) {
    PadRecords records;
    records.appName = catalogue.appName();
    records.app = catalogue.app();
    records.app.company = catalogue.companyName();
    records.companyName = catalogue.companyName();
    records.company = catalogue.company();
    return records;
}

PadFileCommands::PadFileCommands(Session& session, Prompts& prompts, QWidget* window)
    : QObject(window), session_(session), prompts_(prompts), window_(window) {
    setObjectName(QStringLiteral("PadFileCommands"));
    open_ = [this] {
        return QFileDialog::getOpenFileName(window_, tr(kImportTitle), QDir::homePath(),
                                            tr("PAD files (*.xml *.pad);;All files (*)"));
    };
    save_ = [this](const QString& suggested, QString& version) {
        QString selected = tr(kFilter311);
        QString path =
            QFileDialog::getSaveFileName(window_, tr(kExportTitle), suggested,
                                         tr(kFilter311) + QStringLiteral(";;") + tr(kFilter40), &selected);
        version = selected == tr(kFilter40) ? ToQt(kPadVersion40) : ToQt(kPadVersion311);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
            path += QStringLiteral(".xml");
        }
        return path;
    };
}

void PadFileCommands::SetChoosers(OpenChooser open, SaveChooser save) {
    open_ = std::move(open);
    save_ = std::move(save);
}

bool PadFileCommands::Import() {
    QString const file = open_();
    if (file.isEmpty()) {
        return false;
    }
    // The import loads the application it fills: unsaved edits of the one shown are offered first.
    if (session_.catalogue.HasUnsavedAppEdits()) {
        switch (prompts_.ask(msg::WouldYouLikeToSave(session_.catalogue.appName()), Buttons::YesNoCancel)) {
        case Answer::Cancel:
            return false;
        case Answer::Yes:
            try {
                session_.SaveApp();
            } catch (const WriteError& error) {
                prompts_.message(error.what());
                return false;
            }
            break;
        default:
            break;
        }
    }
    // The import shows the company of the file, and may write over the one shown.
    try {
        if (!session_.catalogue.OfferToSaveCompany()) {
            return false;
        }
    } catch (const WriteError& error) {
        prompts_.message(error.what());
        return false;
    }
    auto const bytes = ReadFileBytes(file.toStdString());
    if (!bytes) {
        prompts_.showErrorForm(kImportTitle, "Unable to read " + FromQt(file));
        return false;
    }

    std::string name;
    PadPlanResult result;
    while (true) {
        {
            BusyCursor const busy;
            result = PlanPadImport(session_.gwide(), *bytes, name, session_.catalogue.appList(),
                                   session_.catalogue.companyList());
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
    if (!result.plan) {
        prompts_.showErrorForm(kImportTitle, FromQt(QFileInfo(file).fileName()) + ": " + result.error);
        return false;
    }
    PadImportPlan const& plan = *result.plan;
    if (plan.updatesExisting() &&
        TPadImportFrm(plan, file, TPadImportFrm::Mode::ConfirmUpdate, window_).exec() != QDialog::Accepted) {
        return false;
    }
    try {
        session_.catalogue.ApplyPadImport(plan);
        session_.LoadApp(plan.import.records.appName);
    } catch (const WriteError& error) {
        prompts_.message(error.what());
        return false;
    }
    emit recordsChanged();
    if (!plan.updatesExisting()) {
        TPadImportFrm(plan, file, TPadImportFrm::Mode::Done, window_).exec();
    }
    return true;
}

bool PadFileCommands::Export() {
    CatalogueState const& catalogue = session_.catalogue;
    if (catalogue.appName().empty()) {
        prompts_.message(msg::kNoAppToExport);
        return false;
    }
    PadRecords const records = ShownRecords(catalogue);

    QString version;
    QString const suggested = QDir::home().filePath(ToQt(records.appName) + QStringLiteral(".xml"));
    QString const file = save_(suggested, version);
    if (file.isEmpty()) {
        return false;
    }
    std::string const pad_version = FromQt(version);
    std::vector<PadViolation> const violations = CheckPad(records, pad_version);
    if (!violations.empty() && TPadCheckFrm(violations, window_).exec() != QDialog::Accepted) {
        return false;
    }
    try {
        WriteFileAtomically(file.toStdString(), RecordsToPad(records, pad_version));
    } catch (const WriteError& error) {
        prompts_.message(error.what());
        return false;
    }
    prompts_.message("The PAD file was written to " + FromQt(QDir::toNativeSeparators(file)) + ".");
    return true;
}

} // namespace postrix::gui
