#include "gui/catalogue/AppInfoPage.h"

#include "QtText.h"
#include "ui_AppInfoPage.h"

#include "core/app/Publisher.h"
#include "core/catalogue/AppFields.h"
#include "core/partners/BHSAccount.h"
#include "core/ports/Messages.h"
#include "core/publish/CatalogueExport.h"
#include "core/workspace/FileErrors.h"
#include "gui/app/BusyCursor.h"
#include "gui/partners/TBHSFrm.h"
#include "gui/sites/MemoText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace postrix::gui {
namespace {

// A pick list shows the stored value even when it is none of the list's own entries ("Windows 2000" in a
// record written elsewhere): as an extra entry after them, so the user sees what a save keeps and a run
// sends.
void ShowPick(QComboBox* pick, const std::string& value, int entries) {
    QSignalBlocker const block(pick);
    while (pick->count() > entries) {
        pick->removeItem(pick->count() - 1);
    }
    QString const text = ToQt(value);
    int index = pick->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !text.isEmpty()) {
        pick->addItem(text);
        index = pick->count() - 1;
    }
    pick->setCurrentIndex(index);
}

void ShowList(QComboBox* pick, const std::vector<std::string>& names, const std::string& current) {
    QSignalBlocker const block(pick);
    QStringList items;
    for (auto const& name : names) {
        items << ToQt(name);
    }
    // Rebuilt only when the list changed: this runs from the list's own selection signal too.
    bool same = pick->count() == items.size();
    for (int i = 0; same && i < pick->count(); ++i) {
        same = pick->itemText(i) == items[i];
    }
    if (!same) {
        pick->clear();
        pick->addItems(items);
    }
    // No entry selected (empty text) when the current name is not listed, or there is none.
    pick->setCurrentIndex(pick->findText(ToQt(current), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Typed characters, judged one at a time as they arrive, so a refused key leaves the field (its text,
// selection and undo history) as it was. Editing keys and shortcuts (control characters, Ctrl or Alt
// held) are not characters typed into the field and pass: Ctrl+V must still paste, and a paste is
// filtered as a whole by the field's validator or cleaner.
class TypedKeyFilter : public QObject {
public:
    TypedKeyFilter(QWidget* field, KeyFilter filter, Prompts& prompts)
        : QObject(field), filter_(filter), prompts_(prompts) {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        auto const* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        QList<uint> const chars = key->text().toUcs4();
        if (chars.size() != 1 || !QChar::isPrint(static_cast<char32_t>(chars.front()))) {
            return false;
        }
        switch (FilterKey(filter_, static_cast<char32_t>(chars.front()))) {
        case KeyVerdict::Accept:
            return false;
        case KeyVerdict::DiscardWithBeep:
            prompts_.beep();
            return true;
        case KeyVerdict::Discard:
            return true;
        }
        return false;
    }

private:
    KeyFilter filter_;
    Prompts& prompts_;
};

// What reaches a line edit other than by typing (a paste, a drop, an input method) keeps only the
// characters typing would have kept, the cursor staying after the last one inserted. A field with a length
// limit takes what fits of an insertion; a longer stored value is shown whole and may shrink, never grow.
class FilteredText : public QValidator {
public:
    FilteredText(KeyFilter filter, int limit, Prompts& prompts, QObject* parent)
        : QValidator(parent), filter_(filter), limit_(limit), prompts_(prompts) {}

    // The text the page has just put into the field passes as it is, even from a record holding
    // characters the filter refuses or more than the limit, so the checks Qt repeats (leaving the field,
    // Return) neither change the field nor beep.
    void Shown(const QString& text) { shown_ = text; }

    State validate(QString& input, int& pos) const override {
        if (input == shown_) {
            return Acceptable;
        }
        bool beeped = false;
        QString before = input.left(pos);
        QString after = input.mid(pos);
        if (filter_ != KeyFilter::None) {
            before = ToQt(FilterText(filter_, FromQt(before), &beeped));
            after = ToQt(FilterText(filter_, FromQt(after), &beeped));
        }
        if (limit_ > 0) {
            // What was inserted ends at the cursor: the excess is cut from there.
            qsizetype const room = std::max<qsizetype>(limit_, shown_.size());
            qsizetype const excess = before.size() + after.size() - room;
            if (excess > 0) {
                before.chop(std::min(excess, before.size()));
                if (!before.isEmpty() && before.back().isHighSurrogate()) {
                    before.chop(1);
                }
            }
        }
        input = before + after;
        pos = static_cast<int>(before.size());
        shown_ = input;
        if (beeped) {
            prompts_.beep();
        }
        return Acceptable;
    }

private:
    KeyFilter filter_;
    int limit_;
    Prompts& prompts_;
    mutable QString shown_;
};

// The same for a memo: typed characters through TypedKeyFilter; inserted text is cleaned right after it
// arrives, in the same undo step, so Ctrl+Z takes back the paste as a whole. Only the inserted range is
// looked at: what a loaded record holds stays.
class FilteredMemo : public QObject {
public:
    FilteredMemo(QPlainTextEdit* memo, KeyFilter filter, Prompts& prompts)
        : QObject(memo), memo_(memo), filter_(filter), prompts_(prompts) {
        new TypedKeyFilter(memo, filter, prompts);
        connect(memo->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
            inserted_from_ = position;
            inserted_to_ = position + added;
        });
        connect(memo, &QPlainTextEdit::textChanged, this, &FilteredMemo::Clean);
    }

private:
    void Clean() {
        QTextDocument* const document = memo_->document();
        int const to = std::min(inserted_to_, document->characterCount() - 1);
        QTextCursor cursor(document);
        bool editing = false;
        bool beeped = false;
        // Backwards, so the positions still to look at do not move.
        for (int pos = to - 1; pos >= inserted_from_; --pos) {
            KeyVerdict const verdict = FilterKey(filter_, document->characterAt(pos).unicode());
            if (verdict == KeyVerdict::Accept) {
                continue;
            }
            if (!editing) {
                cursor.joinPreviousEditBlock();
                editing = true;
            }
            beeped = beeped || verdict == KeyVerdict::DiscardWithBeep;
            cursor.setPosition(pos);
            cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        inserted_to_ = inserted_from_;
        if (editing) {
            cursor.endEditBlock();
        }
        if (beeped) {
            prompts_.beep();
        }
    }

    QPlainTextEdit* memo_;
    KeyFilter filter_;
    Prompts& prompts_;
    int inserted_from_ = 0;
    int inserted_to_ = 0;
};

QString ChooseWithDialog(QWidget* parent, const AppInfoPage::FileRequest& request) {
    QString const folder = request.current.isEmpty() ? QString() : QFileInfo(request.current).absolutePath();
    QFileDialog dialog(parent, request.title, folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist yet may be typed (the archive is often built after its profile).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

} // namespace

AppInfoPage::AppInfoPage(Session& session, Prompts& prompts, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::AppInfoPage>()), session_(session), prompts_(prompts),
      choose_file_([this](const FileRequest& request) { return ChooseWithDialog(this, request); }) {
    ui_->setupUi(this);

    ui_->GeneralSheet->setProperty("helpContext", kHelpGeneral);
    ui_->LocationsSheet->setProperty("helpContext", kHelpLocations);
    ui_->DescriptionSheet->setProperty("helpContext", kHelpDescription);
    ui_->CompanySheet->setProperty("helpContext", kHelpCompanyInfo);
    ui_->CatalogueSheet->setProperty("helpContext", kHelpCatalogues);
    ReserveLongDateWidth();

    // The editors write the records' fields and then tell the catalogue (FieldChanged).
    // Each application field takes the rule the core's table gives its stored key.
    AppRecord& app = session_.catalogue.editableApp();
    for (auto [edit, field] : {std::pair{ui_->version, &AppRecord::version},
                               {ui_->month, &AppRecord::month},
                               {ui_->day, &AppRecord::day},
                               {ui_->year, &AppRecord::year},
                               {ui_->bytesize32, &AppRecord::bytesize32},
                               {ui_->instsize32, &AppRecord::instsize32},
                               {ui_->bytesize16, &AppRecord::bytesize16},
                               {ui_->instsize16, &AppRecord::instsize16},
                               {ui_->price, &AppRecord::price},
                               {ui_->eval, &AppRecord::eval},
                               {ui_->expiredate, &AppRecord::expiredate},
                               {ui_->expireafter, &AppRecord::expireafter},
                               {ui_->filename, &AppRecord::filename},
                               {ui_->char8name, &AppRecord::char8name},
                               {ui_->specreq, &AppRecord::specreq},
                               {ui_->appurl, &AppRecord::appurl},
                               {ui_->dl1_32, &AppRecord::dl1_32},
                               {ui_->dl2_32, &AppRecord::dl2_32},
                               {ui_->dl3_32, &AppRecord::dl3_32},
                               {ui_->dl4_32, &AppRecord::dl4_32},
                               {ui_->dl1_16, &AppRecord::dl1_16},
                               {ui_->dl2_16, &AppRecord::dl2_16},
                               {ui_->dl3_16, &AppRecord::dl3_16},
                               {ui_->dl4_16, &AppRecord::dl4_16},
                               {ui_->screenshot, &AppRecord::screenshot},
                               {ui_->URLGifEdit, &AppRecord::URLGifEdit},
                               {ui_->URLIcoEdit, &AppRecord::URLIcoEdit},
                               {ui_->PadUrlEdit, &AppRecord::padurl},
                               {ui_->localpath, &AppRecord::localpath},
                               {ui_->IcoFileEdit, &AppRecord::IcoFileEdit},
                               {ui_->GifFileEdit, &AppRecord::GifFileEdit},
                               {ui_->ScreenShotEdit, &AppRecord::ScreenShotEdit},
                               {ui_->OtherFileEdit, &AppRecord::OtherFileEdit},
                               {ui_->shortdesc, &AppRecord::shortdesc}}) {
        AppField const& rule = *FindAppField(field);
        BindEdit(edit, app.*field, Owner::App, rule.filter, rule.limit);
    }
    for (auto [pick, field] : {std::pair{ui_->platforms, &AppRecord::platforms},
                               {ui_->status, &AppRecord::status},
                               {ui_->installer, &AppRecord::installer},
                               {ui_->diststatus, &AppRecord::diststatus}}) {
        BindPick(pick, app.*field, FindAppField(field)->choices);
    }
    ShowLength(ui_->filename, ui_->filenameCountLbl, kFileNameLimit);
    ShowLength(ui_->shortdesc, ui_->shortdescCountLbl, kShortDescLimit);
    BindLines(ui_->longdesc, app.longdesc);
    BindLines(ui_->NotesToReviewer, app.NotesToReviewer);

    BindEdit(ui_->license, app.license, Owner::App);
    BindEdit(ui_->licenseurl, app.licenseurl, Owner::App, KeyFilter::NoSpaceKeyPress);
    BindEdit(ui_->packageid, app.packageid, Owner::App, KeyFilter::NoSpaceKeyPress);
    BindPick(ui_->installertype, app.installertype, kInstallerTypes);
    BindPick(ui_->arch, app.arch, kArchitectures);
    BindEdit(ui_->silentargs, app.silentargs, Owner::App);
    BindEdit(ui_->tags, app.tags, Owner::App);
    BindEdit(ui_->releasenotesurl, app.releasenotesurl, Owner::App, KeyFilter::NoSpaceKeyPress);
    // A digest shown is of the file named when it was read: another file (or application) clears it.
    fills_.emplace_back([this] {
        if (!digest_call_.Running() && digest_path_ != session_.catalogue.app().localpath) {
            digest_path_.clear();
            digest_.reset();
            ui_->sha256->clear();
            ui_->FileFactsLbl->clear();
        }
    });
    connect(ui_->ComputeBtn, &QPushButton::clicked, this, &AppInfoPage::ComputeDigest);
    connect(ui_->AppInfoPages, &QTabWidget::currentChanged, this, [this] {
        if (ui_->AppInfoPages->currentWidget() == ui_->CatalogueSheet &&
            digest_path_ != session_.catalogue.app().localpath) {
            ComputeDigest();
        }
    });

    CompanyRecord& company = session_.catalogue.editableCompany();
    BindEdit(ui_->conname, company.conname, Owner::Company);
    BindEdit(ui_->contitle, company.contitle, Owner::Company);
    BindEdit(ui_->conmail, company.conmail, Owner::Company);
    BindEdit(ui_->conphone, company.conphone, Owner::Company);
    BindEdit(ui_->confax, company.confax, Owner::Company);
    BindEdit(ui_->conaddr, company.conaddr, Owner::Company);
    BindEdit(ui_->concity, company.concity, Owner::Company);
    BindEdit(ui_->constate, company.constate, Owner::Company);
    BindEdit(ui_->conzip, company.conzip, Owner::Company);
    BindEdit(ui_->concountry, company.concountry, Owner::Company);
    BindEdit(ui_->pubpage, company.pubpage, Owner::Company, KeyFilter::NoSpaceKeyPress);
    BindEdit(ui_->pubmail, company.pubmail, Owner::Company, KeyFilter::NoSpaceKeyPress);

    for (QComboBox* pick : {ui_->AppName, ui_->platforms, ui_->status, ui_->installer, ui_->diststatus,
                            ui_->compname, ui_->installertype, ui_->arch}) {
        new TypedKeyFilter(pick, KeyFilter::NoKeyPress, prompts_);
    }
    connect(ui_->AppName, &QComboBox::activated, this, &AppInfoPage::AppNameChange);
    connect(ui_->compname, &QComboBox::activated, this, &AppInfoPage::compnameChange);

    // Leaving these fields runs their checks (eventFilter).
    for (QLineEdit* checked : {ui_->day, ui_->month, ui_->year, ui_->char8name}) {
        checked->installEventFilter(this);
    }

    for (QPushButton* button : {ui_->NewAppBtn1, ui_->NewAppBtn2, ui_->NewAppBtn3}) {
        connect(button, &QPushButton::clicked, this, &AppInfoPage::NewAppBtnClick);
    }
    for (QPushButton* button : {ui_->DelAppBtn1, ui_->DelAppBtn2, ui_->DelAppBtn3}) {
        connect(button, &QPushButton::clicked, this, &AppInfoPage::DelAppBtnClick);
    }
    for (QPushButton* button :
         {ui_->SaveAppBtn1, ui_->SaveAppBtn2, ui_->SaveAppBtn3, ui_->SaveAppBtn4, ui_->SaveAppBtn5}) {
        connect(button, &QPushButton::clicked, this, &AppInfoPage::SaveAppBtnClick);
    }
    connect(ui_->NewCompanyBtn, &QPushButton::clicked, this, &AppInfoPage::NewCompanyBtnClick);
    connect(ui_->DelCompanyBtn, &QPushButton::clicked, this, &AppInfoPage::DelCompanyBtnClick);
    connect(ui_->SaveCompanyBtn, &QPushButton::clicked, this, &AppInfoPage::SaveCompanyBtnClick);
    connect(ui_->BHSIDBtn, &QPushButton::clicked, this, &AppInfoPage::BHSIDBtnClick);

    // Windows and Qt name the filters differently ("Programs|*.ZIP;*.EXE"); the visible names stay.
    // "*" stands for every file, as "*.*" does on Windows (on other systems "*.*" needs a dot).
    connect(ui_->LocalPathbrowsebtn, &QToolButton::clicked, this, [this] {
        Browse(ui_->localpath, QStringLiteral("Select your program"),
               QStringLiteral("Programs (*.ZIP *.EXE *.zip *.exe)"), QStringLiteral("EXE"));
    });
    connect(ui_->IciFileBrowse, &QToolButton::clicked, this, [this] {
        Browse(ui_->IcoFileEdit, QStringLiteral("Select Icon File"), QStringLiteral("Icons (*.ICO *.ico)"),
               QStringLiteral("ICO"));
    });
    connect(ui_->GifFileBrowse, &QToolButton::clicked, this, [this] {
        Browse(ui_->GifFileEdit, QStringLiteral("Select Gif File"), QStringLiteral("Gifs (*.GIF *.gif)"),
               QStringLiteral("GIF"));
    });
    connect(ui_->ScreenShotBrowse, &QToolButton::clicked, this, [this] {
        Browse(ui_->ScreenShotEdit, QStringLiteral("Select File"), QStringLiteral("ScreenShots (*)"));
    });
    connect(ui_->OtherFileBrowse, &QToolButton::clicked, this, [this] {
        Browse(ui_->OtherFileEdit, QStringLiteral("Select File"), QStringLiteral("Files (*)"));
    });

    ShowRecords();
}

AppInfoPage::~AppInfoPage() = default;

void AppInfoPage::BindEdit(QLineEdit* edit, std::string& field, Owner owner, KeyFilter filter, int limit) {
    FilteredText* validator = nullptr;
    if (filter != KeyFilter::None) {
        new TypedKeyFilter(edit, filter, prompts_);
    }
    if (filter != KeyFilter::None || limit > 0) {
        validator = new FilteredText(filter, limit, prompts_, edit);
        edit->setValidator(validator);
    }
    fills_.emplace_back([edit, &field, validator] {
        QString const text = ToQt(field);
        if (validator != nullptr) {
            validator->Shown(text);
        }
        QSignalBlocker const block(edit);
        edit->setText(text);
        edit->setCursorPosition(0); // a long address shows its beginning
    });
    connect(edit, &QLineEdit::textChanged, this, [this, &field, owner](const QString& text) {
        std::string value = FromQt(text);
        if (value == field) {
            return; // a refused character, or a paste that left the text as it was
        }
        field = std::move(value);
        FieldChanged(owner);
    });
}

void AppInfoPage::BindPick(QComboBox* pick, std::string& field, std::span<const std::string_view> values) {
    for (std::string_view const value : values) {
        pick->addItem(ToQt(value));
    }
    int const entries = static_cast<int>(values.size());
    fills_.emplace_back([pick, &field, entries] { ShowPick(pick, field, entries); });
    connect(pick, &QComboBox::currentIndexChanged, this, [this, pick, &field] {
        std::string value = FromQt(pick->currentText());
        if (value == field) {
            return;
        }
        field = std::move(value);
        FieldChanged(Owner::App);
    });
}

void AppInfoPage::BindLines(QPlainTextEdit* memo, std::vector<std::string>& lines) {
    new FilteredMemo(memo, kDescriptionFilter, prompts_);
    fills_.emplace_back([memo, &lines] {
        QSignalBlocker const block(memo);
        memo->setPlainText(MemoText(lines));
    });
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, &lines] {
        std::vector<std::string> value = MemoLines(*memo);
        if (value == lines) {
            return;
        }
        lines = std::move(value);
        FieldChanged(Owner::App);
    });
}

void AppInfoPage::FieldChanged(Owner owner) {
    if (owner == Owner::Company) {
        session_.catalogue.CompanyInfoChanged();
        return;
    }
    session_.AppInfoChanged();
    // AppInfoChanged gives an old platform name its current form.
    ShowPick(ui_->platforms, session_.catalogue.app().platforms, static_cast<int>(kPlatforms.size()));
}

void AppInfoPage::ShowLength(QLineEdit* edit, QLabel* counter, int limit) {
    // As wide as the full count, so the field beside it keeps its place while the user types.
    counter->setMinimumWidth(counter->fontMetrics().horizontalAdvance(ToQt(msg::FieldLength(limit, limit))));
    // Counted as the limit counts, so a full field shows the limit itself.
    auto const show = [edit, counter, limit] {
        counter->setText(ToQt(msg::FieldLength(edit->text().size(), limit)));
    };
    // A load fills the field with its signals blocked: the fills run in order, this one after the field's.
    fills_.emplace_back(show);
    connect(edit, &QLineEdit::textChanged, counter, show);
    show();
}

void AppInfoPage::ReserveLongDateWidth() {
    // The written-out date appears and changes as the user types the release date; its place is kept for
    // the widest one, so nothing beside it moves.
    std::string const digits(kDateFieldLimit, '0');
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        QString const date = ToQt(LongDate(digits, std::to_string(month), digits));
        widest = std::max(widest, ui_->ldatel->fontMetrics().horizontalAdvance(date));
    }
    ui_->ldatel->setMinimumWidth(widest);
}

void AppInfoPage::ShowLongDate() {
    AppRecord const& app = session_.catalogue.app();
    ui_->ldatel->setText(ToQt(LongDate(app.day, app.month, app.year)));
}

void AppInfoPage::ShowRecords() {
    CatalogueState const& catalogue = session_.catalogue;
    ShowList(ui_->AppName, catalogue.appList(), catalogue.appName());
    ShowList(ui_->compname, catalogue.companyList(), catalogue.companyName());
    for (auto const& fill : fills_) {
        fill();
    }
    ShowLongDate();
}

void AppInfoPage::SetFileChooser(FileChooser chooser) {
    choose_file_ = std::move(chooser);
}

QWidget* AppInfoPage::CurrentSheet() const {
    return ui_->AppInfoPages->currentWidget();
}

void AppInfoPage::ShowCompanySheet() {
    ui_->AppInfoPages->setCurrentWidget(ui_->CompanySheet);
}

bool AppInfoPage::Run(Busy busy, const std::function<void()>& operation) {
    bool done = false;
    try {
        // The hourglass goes before a failure is reported.
        std::optional<BusyCursor> cursor;
        if (busy == Busy::Yes) {
            cursor.emplace();
        }
        operation();
        done = true;
    } catch (const WriteError& error) {
        prompts_.message(error.what());
    } catch (const ReadError& error) {
        prompts_.message(error.what());
    }
    ShowRecords();
    return done;
}

void AppInfoPage::AppNameChange(int index) {
    session_.selection.ClearChanged();
    std::string const name = FromQt(ui_->AppName->itemText(index));
    if (name == session_.catalogue.appName()) {
        return;
    }
    // On Cancel the pick list goes back to the current application as the page is shown again.
    Run(Busy::Yes, [this, &name] { session_.SwitchApp(name); });
}

void AppInfoPage::compnameChange(int index) {
    std::string const name = FromQt(ui_->compname->itemText(index));
    if (name == session_.catalogue.companyName()) {
        return;
    }
    Run(Busy::Yes, [this, &name] { session_.catalogue.ChooseCompany(name); });
}

void AppInfoPage::NewAppBtnClick() {
    Run(Busy::No, [this] { session_.NewApp(); });
}

void AppInfoPage::DelAppBtnClick() {
    Run(Busy::No, [this] { session_.DeleteApp(); });
}

void AppInfoPage::SaveAppBtnClick() {
    std::string const name = session_.catalogue.appName();
    if (Run(Busy::Yes, [this] { session_.SaveApp(); }) && !name.empty()) {
        emit statusMessage(ToQt(msg::Saved(name)));
    }
}

void AppInfoPage::NewCompany() {
    Run(Busy::No, [this] { session_.catalogue.NewCompany(); });
}

void AppInfoPage::NewCompanyBtnClick() {
    NewCompany();
}

void AppInfoPage::DelCompanyBtnClick() {
    Run(Busy::No, [this] { session_.catalogue.DeleteCompany(); });
}

void AppInfoPage::SaveCompanyBtnClick() {
    std::string const name = session_.catalogue.companyName();
    if (Run(Busy::Yes, [this] { session_.catalogue.SaveCompany(); }) && !name.empty()) {
        emit statusMessage(ToQt(msg::Saved(name)));
    }
}

void AppInfoPage::BHSIDBtnClick() {
    if (!bhs::WantsAccountDialog(session_.prompts(), session_.catalogue.companyName(),
                                 session_.catalogue.company())) {
        return;
    }
    TBHSFrm dialog(session_, prompts_, this);
    dialog.exec();
}

void AppInfoPage::ComputeDigest() {
    if (digest_call_.Running()) {
        return;
    }
    std::string const path = session_.catalogue.app().localpath;
    digest_path_ = path;
    digest_.reset();
    ui_->sha256->clear();
    if (path.empty()) {
        ui_->FileFactsLbl->setText(ToQt(msg::kDigestNoFile));
        return;
    }
    ui_->FileFactsLbl->setText(ToQt(msg::kDigestReading));
    ui_->ComputeBtn->setEnabled(false);
    digest_call_.Start([this, path] { digest_ = DigestFile(path); }, [this] { ShowDigest(); });
}

void AppInfoPage::ShowDigest() {
    ui_->ComputeBtn->setEnabled(true);
    if (digest_path_ != session_.catalogue.app().localpath) {
        // The field changed while the file was read: what was read is of a file no longer named.
        digest_path_.clear();
        digest_.reset();
        ui_->FileFactsLbl->clear();
        return;
    }
    if (!digest_) {
        ui_->FileFactsLbl->setText(ToQt(msg::DigestUnreadable(digest_path_)));
        return;
    }
    ui_->sha256->setText(ToQt(digest_->sha256));
    ui_->sha256->setCursorPosition(0);
    ui_->FileFactsLbl->setText(ToQt(msg::FileFacts(digest_->size, FileDateText(digest_->modified))));
}

void AppInfoPage::Browse(QLineEdit* field, const QString& title, const QString& filter,
                         const std::optional<QString>& default_suffix) {
    if (default_suffix) {
        default_suffix_ = *default_suffix;
    }
    QString const path = choose_file_(FileRequest{title, filter, default_suffix_, field->text()});
    if (!path.isEmpty()) {
        field->setText(QDir::toNativeSeparators(path));
    }
}

void AppInfoPage::char8nameExit() {
    QString const text = ui_->char8name->text();
    std::optional<std::string> const name = Char8NameExit(FromQt(text));
    if (!name) {
        prompts_.message(msg::kChar8NameRefused);
        ui_->char8name->clear();
        ui_->char8name->setFocus();
        return;
    }
    if (ToQt(*name) != text) {
        ui_->char8name->setText(ToQt(*name));
    }
}

bool AppInfoPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui_->char8name) {
            // Switching to another window or opening the context menu does not leave the field. The
            // check waits until the field has finished losing the focus, since it may give it back.
            Qt::FocusReason const reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                QTimer::singleShot(0, this, &AppInfoPage::char8nameExit);
            }
        } else {
            ShowLongDate();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace postrix::gui
