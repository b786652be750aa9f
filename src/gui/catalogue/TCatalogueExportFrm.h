// File > Export for Catalogues...: the application shown, checked against the rules of the chosen package
// catalogues (winget, Chocolatey, Scoop) and, when the user goes on, written as their files, committed in a
// local clone and pushed to a feed, with what happened shown in the dialog.
#pragma once

#include "core/app/Session.h"
#include "core/ports/SecretStore.h"
#include "core/publish/Catalogues.h"
#include "gui/app/BackgroundCall.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace Ui {
class TCatalogueExportFrm;
}

namespace postrix::gui {

class TCatalogueExportFrm : public QDialog {
    Q_OBJECT

public:
    // The folder chosen, or an empty text for Cancel; `current` is the field's folder.
    using FolderChooser = std::function<QString(const QString& current)>;

    TCatalogueExportFrm(Session& session, SecretStore& secrets, QWidget* parent = nullptr);
    ~TCatalogueExportFrm() override;

    // Replaces the folder dialog of the browse button (tests answer it without a window).
    void SetFolderChooser(FolderChooser chooser);

    // True while the records are read and checked, or the files written and pushed.
    bool Working() const { return call_.Running(); }

private:
    struct Findings {
        Catalogue catalogue;
        std::vector<CatalogueFinding> found;
    };
    // What the options ask for, read from the controls as the user starts.
    struct Request {
        std::vector<Catalogue> catalogues;
        std::filesystem::path folder;
        bool commit = false;
        std::optional<std::string> feed; // the address to push the package to
    };

    std::optional<Request> ReadRequest();
    void Export();
    void ExportAnyway();
    void ShowFindings();
    void Write();
    void ShowResult();
    void OptionsChanged();
    void ShowApiKeyState();
    void SetWorking(bool working, const QString& status);

    const std::unique_ptr<Ui::TCatalogueExportFrm> ui_;
    Session& session_;
    SecretStore& secrets_;
    FolderChooser choose_folder_;
    QPushButton* export_ = nullptr;
    QPushButton* anyway_ = nullptr;
    QPushButton* cancel_ = nullptr;

    // Filled by the background work, read once it has ended.
    Request request_;
    std::optional<std::string> api_key_; // read on this thread, used by the push alone
    PadRecords records_;
    PublishInput input_;
    std::vector<Findings> findings_;
    std::vector<std::string> result_;
    bool failed_ = false;
    BackgroundCall call_{*this}; // last: its end waits for work still under way
};

} // namespace postrix::gui
