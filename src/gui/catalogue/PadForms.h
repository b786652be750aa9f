// File > Import PAD File... and Export PAD File...: the file choice, the import summary (which also asks
// before existing records are updated) and the list of fields that break the PAD rules before an export.
#pragma once

#include "app/Prompts.h"
#include "app/Session.h"
#include "catalogue/PadCatalogue.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TPadCheckFrm;
class TPadImportFrm;
} // namespace Ui

namespace postrix::gui {

// The import's summary: what the file filled, mapped, could not fit or had no place for, and what was
// mended in it. Before an update it asks ("Update" / "Cancel"); after a new import it only shows ("Close").
class TPadImportFrm : public QDialog {
    Q_OBJECT

public:
    enum class Mode { ConfirmUpdate, Done };
    TPadImportFrm(const PadImportPlan& plan, const QString& file, Mode mode, QWidget* parent = nullptr);
    ~TPadImportFrm() override;

    // The user-facing name of a record field ("shortdesc" -> "Short Description").
    static QString FieldLabel(const std::string& record_field);

private:
    const std::unique_ptr<Ui::TPadImportFrm> ui_;
};

// The fields an export would write against the PAD rules: "Export Anyway" writes the file regardless.
class TPadCheckFrm : public QDialog {
    Q_OBJECT

public:
    TPadCheckFrm(const std::vector<PadViolation>& violations, QWidget* parent = nullptr);
    ~TPadCheckFrm() override;

private:
    const std::unique_ptr<Ui::TPadCheckFrm> ui_;
};

// The two File menu commands over the session. The file choices go through replaceable choosers so that
// a test can answer them.
class PadFileCommands : public QObject {
    Q_OBJECT

public:
    // The chosen file's path, or empty for Cancel. `version` (export only) receives the PAD version.
    using OpenChooser = std::function<QString()>;
    using SaveChooser = std::function<QString(const QString& suggested, QString& version)>;

    PadFileCommands(Session& session, Prompts& prompts, QWidget* window);
    void SetChoosers(OpenChooser open, SaveChooser save);

    // Imports a PAD file into the catalogue and shows it; true when records were written.
    bool Import();
    // Exports the application shown (with its company) as a PAD file; true when a file was written.
    bool Export();

signals:
    // Records changed under the App Info page: it shows the session again.
    void recordsChanged();

private:
    Session& session_;
    Prompts& prompts_;
    QWidget* window_;
    OpenChooser open_;
    SaveChooser save_;
};

} // namespace postrix::gui
