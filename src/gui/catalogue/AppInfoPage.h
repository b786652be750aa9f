// AppInfoPage: the App Info page, whose five tabs show and edit the current application and company.
#pragma once

#include "core/app/Session.h"
#include "core/catalogue/EditRules.h"
#include "core/ports/Prompts.h"
#include "core/publish/Sha256.h"
#include "gui/app/BackgroundCall.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class AppInfoPage;
}

namespace postrix::gui {

class AppInfoPage : public QWidget {
    Q_OBJECT

public:
    // What a browse button asks the file dialog for.
    struct FileRequest {
        QString title;
        QString filter;         // "Programs (*.ZIP *.EXE *.zip *.exe)"
        QString default_suffix; // added to a typed name that has none
        QString current;        // the field's path, where the dialog starts
    };
    // The chosen file's full path, or an empty text when the user cancelled.
    using FileChooser = std::function<QString(const FileRequest&)>;

    AppInfoPage(Session& session, Prompts& prompts, QWidget* parent = nullptr);
    ~AppInfoPage() override;

    // Fills every control from the session: the pick lists, their selections and every field.
    void ShowRecords();

    // Replaces the file dialog of the browse buttons (tests answer it without a window).
    void SetFileChooser(FileChooser chooser);

    // The tab in front, and bringing the Company Information tab there.
    QWidget* CurrentSheet() const;
    void ShowCompanySheet();

    // Reads the application's local file on a thread of its own and shows its SHA-256, size and date on the
    // Catalogues tab; the window stays live however large the file is.
    void ComputeDigest();
    bool DigestRunning() const { return digest_call_.Running(); }

    // The session's NewCompany with its failures reported and the page showing the outcome; the
    // "New Company" button and the main window's missing-company check both run it.
    void NewCompany();

signals:
    // A save worked: the line the main window's status bar shows for a few seconds.
    void statusMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Owner { App, Company };

    void BindEdit(QLineEdit* edit, std::string& field, Owner owner, KeyFilter filter = KeyFilter::None,
                  int limit = 0);
    void BindPick(QComboBox* pick, std::string& field, std::span<const std::string_view> values);
    void BindLines(QPlainTextEdit* memo, std::vector<std::string>& lines);
    // Keeps `counter` showing the field's length against its limit, "12/16", as the user types and as
    // records load, so no one is surprised by what the limit keeps out.
    void ShowLength(QLineEdit* edit, QLabel* counter, int limit);
    void FieldChanged(Owner owner);
    void ReserveLongDateWidth();
    void ShowLongDate();

    // Runs one of the session's operations: failed writes are reported, the page shows the outcome. False
    // when it failed.
    enum class Busy { No, Yes };
    bool Run(Busy busy, const std::function<void()>& operation);

    void AppNameChange(int index);
    void compnameChange(int index);
    void char8nameExit();
    void NewAppBtnClick();
    void DelAppBtnClick();
    void SaveAppBtnClick();
    void NewCompanyBtnClick();
    void DelCompanyBtnClick();
    void SaveCompanyBtnClick();
    void BHSIDBtnClick();
    void ShowDigest();
    // Asks for a file and puts its path into field; a suffix given becomes the dialog's default one.
    void Browse(QLineEdit* field, const QString& title, const QString& filter,
                const std::optional<QString>& default_suffix = std::nullopt);

    const std::unique_ptr<Ui::AppInfoPage> ui_;
    Session& session_;
    Prompts& prompts_;
    FileChooser choose_file_;
    QString default_suffix_; // the dialog keeps the last one set, as the browse buttons rely on
    std::vector<std::function<void()>> fills_; // one per bound control: shows its field again
    std::string digest_path_;                  // the file the digest shown (or being read) is of
    std::optional<FileDigest> digest_;         // written by the reading thread, read once it has ended
    BackgroundCall digest_call_{*this};        // last: its end waits for a read still under way
};

} // namespace postrix::gui
