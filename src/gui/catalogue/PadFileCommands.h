// File > Import PAD File... and Export PAD File...: the file choice, then the import summary (which also
// asks before existing records are updated) or the list of fields that break the PAD rules before an export.
#pragma once

#include "core/app/Session.h"
#include "core/catalogue/PadCatalogue.h"
#include "core/ports/Prompts.h"

#include <QObject>
#include <QString>

#include <functional>

namespace postrix::gui {

// The application shown, with its company, as the exports take it: unsaved edits included.
PadRecords ShownRecords(const CatalogueState& catalogue);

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
