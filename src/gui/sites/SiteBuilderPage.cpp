#include "gui/sites/SiteBuilderPage.h"

#include "QtText.h"
#include "ui_SiteBuilderPage.h"

#include "core/ports/Messages.h"
#include "core/submit/SendPlan.h"
#include "core/workspace/FileErrors.h"
#include "core/workspace/LineFile.h"
#include "gui/app/BusyCursor.h"
#include "gui/scripts/TScriptCheckFrm.h"
#include "gui/sites/MemoText.h"
#include "gui/sites/TContributeFrm.h"
#include "gui/sites/TMatchUpFrm.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <filesystem>

namespace postrix::gui {
namespace {

// Rebuilds the list in the order of names, so a row number is also an index into that vector;
// EB_SiteNameComboChange depends on this. The match is case-sensitive: a current name of "abc"
// does not select an entry "ABC".
void ShowList(QComboBox* pick, const std::vector<std::string>& names, const std::string& current) {
    QSignalBlocker const block(pick);
    pick->clear();
    for (auto const& name : names) {
        pick->addItem(ToQt(name));
    }
    // No entry selected (empty text) when the current name is not listed, or there is none.
    pick->setCurrentIndex(pick->findText(ToQt(current), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Selects the button of the group's choice; a choice that has no button (an old file naming none) leaves
// every button unchecked, which an exclusive group refuses until it is told otherwise.
void ShowChoice(QButtonGroup* group, int choice) {
    // For a group with ids 1 and 2, a stored 0 finds no button and takes the unchecking path
    // below. The field keeps its 0 until the user clicks a button.
    QSignalBlocker const block(group);
    if (QAbstractButton* button = group->button(choice)) {
        button->setChecked(true);
        return;
    }
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) {
        button->setChecked(false);
    }
    group->setExclusive(true);
}

// True for a key press that would enter a visible character, space included. Shift is allowed,
// while Ctrl, Alt and Meta combinations are not typing. Arrow keys carry no text and Backspace
// carries a control character, so neither counts.
bool IsTyping(const QKeyEvent& key) {
    return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !key.text().isEmpty() && key.text().front().isPrint();
}

} // namespace

SiteBuilderPage::SiteBuilderPage(Session& session, Prompts& prompts, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SiteBuilderPage>()), session_(session), prompts_(prompts) {
    ui_->setupUi(this);

    // The two lists behind the library stay out of sight; they hold the names of each list file.
    ui_->EB_UserSiteNameCombo->hide();
    ui_->EB_QuillmarkSiteNameCombo->hide();
    // Shown only for a site the user has just created (a new site is the one worth offering).
    ui_->ContributeBtn->hide();

    SiteDefinition& site = session_.siteBuilder.site();
    BindEdit(ui_->EB_SitesWebUrlEdit, site.SITES_WEB_URL);
    BindCheck(ui_->EB_UseCatagory1, site.USE_CAT1, &SiteBuilderPage::EB_ReactFromCheckBox);
    BindCheck(ui_->EB_UseCatagory2, site.USE_CAT2, &SiteBuilderPage::EB_ReactFromCheckBox);
    BindLines(ui_->EB_CatagoriesMemo1, site.Categories1);
    BindLines(ui_->EB_CatagoriesMemo2, site.Categories2);
    BindChoice({{ui_->EB_TypeFreeRadio, 1}, {ui_->EB_TypeShareRadio, 2}}, site.SITE_TYPE);
    BindChoice({{ui_->EB_32BitOnly, 1}, {ui_->EB_16BitOnly, 2}, {ui_->EB_3216Bit, 3}}, site.SITE_SYSTEM);

    BindCheck(ui_->EB_UseHTTPPostChk, site.USE_HTTP_POST, &SiteBuilderPage::EB_ReactFromCheckBox);
    BindChoice({{ui_->EB_PostType_POST, 1}, {ui_->EB_PostType_GET, 2}}, site.HTTP_POST_TYPE);
    BindEdit(ui_->EB_HTTP_NewScriptURLEdit, site.HTTP_NEW_SCRIPT_URL);
    BindEdit(ui_->EB_HTTP_UpdateScriptURLEdit, site.HTTP_UPDATE_SCRIPT_URL);
    BindScript(ui_->EB_NewSubmissionMemo, ScriptKind::HTTP_NEW);
    BindScript(ui_->EB_UpdateSubmissionMemo, ScriptKind::HTTP_UPDATE);

    BindCheck(ui_->EB_UseFTPUploadChk, site.USE_FTP_UPLOAD, &SiteBuilderPage::EB_ReactFromCheckBox);
    BindCheck(ui_->EB_UseZipFileChk, site.USE_ZIP_FILE, &SiteBuilderPage::EB_UseZipFileChkClick);
    BindCheck(ui_->EB_Use8x3FileName, site.USE_8X3_FILENAME, &SiteBuilderPage::EngineInfoChanged);
    BindCheck(ui_->EB_FtpTlsChk, site.FTP_TLS, &SiteBuilderPage::EngineInfoChanged);
    BindEdit(ui_->EB_FTPServerEdit, site.FTP_SERVER);
    BindEdit(ui_->EB_RemotePathEdit, site.REMOTE_PATH);
    BindEdit(ui_->EB_LoginNameEdit, site.LOGIN_NAME);
    BindEdit(ui_->EB_LoginPasswordEdit, site.LOGIN_PASSWORD);
    BindPlacement();
    BindEdit(ui_->EB_FileName, site.FTP_FILENAME);
    BindScript(ui_->EB_FileScriptMemo, ScriptKind::FTP_NEW);

    BindCheck(ui_->EB_UseEmail, site.USE_EMAIL, &SiteBuilderPage::EB_ReactFromCheckBox);
    BindEdit(ui_->EB_EmailToEdit, site.EMAIL_TONAME);
    BindEdit(ui_->EB_EmailSubjectEdit, site.EMAIL_SUBJECT);
    BindEdit(ui_->EB_EmailToEdit_Update, site.EMAIL_TONAME_UPDATE);
    BindEdit(ui_->EB_EmailSubjectEdit_Update, site.EMAIL_SUBJECT_UPDATE);
    BindScript(ui_->EB_Email_NewSubmissionScriptMemo, ScriptKind::EMAIL_NEW);
    BindScript(ui_->EB_Email_UpdateSubmissionScriptMemo, ScriptKind::EMAIL_UPDATE);
    for (auto [check, field] : {std::pair{ui_->EB_AttachIco, &site.EMAIL_ATTACH_ICO},
                                std::pair{ui_->EB_AttachGif, &site.EMAIL_ATTACH_GIF},
                                std::pair{ui_->EB_AttachScreenShot, &site.EMAIL_ATTACH_SCREEN},
                                std::pair{ui_->EB_AttachOther, &site.EMAIL_ATTACH_OTHER},
                                std::pair{ui_->EB_AttachAppToEmail, &site.EMAIL_ATTACH_APPLICATION},
                                std::pair{ui_->EB_SendEmailCopy, &site.EMAIL_SEND_COPY},
                                std::pair{ui_->EB_AttachScript, &site.EMAIL_ATTACH_SCRIPT}}) {
        BindCheck(check, *field, &SiteBuilderPage::EB_ReactFromCheckBox);
    }

    BindChoice({{ui_->EB_BytesRadio, 1}, {ui_->EB_KBytesRadio, 2}, {ui_->EB_MBytesRadio, 3}},
               site.BYTE_FORMAT);

    // The site list is picked from, never typed into; the HTTP scripts are typed as one line, so Enter is
    // not theirs either (eventFilter).
    ui_->EB_SiteNameCombo->installEventFilter(this);
    ui_->EB_NewSubmissionMemo->installEventFilter(this);
    ui_->EB_UpdateSubmissionMemo->installEventFilter(this);
    connect(ui_->EB_SiteNameCombo, &QComboBox::activated, this, &SiteBuilderPage::EB_SiteNameComboChange);

    // The script and category memos show their text as stored. The controls that take variables keep the
    // usual edit menu and add the variable list to it.
    for (QPlainTextEdit* memo : script_memos_) {
        ShowAsStoredLines(*memo);
        OfferEditMenu(*memo, ui_->Mnu_Script);
    }
    for (QPlainTextEdit* memo : {ui_->EB_CatagoriesMemo1, ui_->EB_CatagoriesMemo2}) {
        ShowAsStoredLines(*memo);
    }
    for (QLineEdit* edit : {ui_->EB_HTTP_NewScriptURLEdit, ui_->EB_HTTP_UpdateScriptURLEdit,
                            ui_->EB_RemotePathEdit, ui_->EB_LoginNameEdit, ui_->EB_LoginPasswordEdit,
                            ui_->EB_FileName, ui_->EB_EmailSubjectEdit, ui_->EB_EmailSubjectEdit_Update}) {
        OfferEditMenu(*edit, ui_->Mnu_Script);
    }
    ui_->ByteFormatGroup->addAction(ui_->Mnu_Contribute);
    connect(ui_->Mnu_Script, &QAction::triggered, this, &SiteBuilderPage::Mnu_ScriptClick);
    connect(ui_->Mnu_Contribute, &QAction::triggered, this, &SiteBuilderPage::Mnu_ContributeClick);

    connect(ui_->EB_AddNewSiteBtn, &QPushButton::clicked, this, &SiteBuilderPage::EB_AddNewSiteBtnClick);
    connect(ui_->EB_UpdateSiteBtn, &QPushButton::clicked, this, &SiteBuilderPage::EB_UpdateSiteBtnClick);
    connect(ui_->EB_DeleteSiteBtn, &QPushButton::clicked, this, &SiteBuilderPage::EB_DeleteSiteBtnClick);
    connect(ui_->ContributeBtn, &QPushButton::clicked, this, &SiteBuilderPage::ContributeBtnClick);
    connect(ui_->EB_MatchUpFields, &QPushButton::clicked, this, &SiteBuilderPage::EB_MatchUpFieldsClick);
    connect(ui_->Eb_FTPScriptDefaultBtn, &QPushButton::clicked, this,
            [this] { Eb_ScriptDefaultBtnClick(0, ui_->EB_FileScriptMemo); });
    connect(ui_->Eb_MailNewScriptDefaultBtn, &QPushButton::clicked, this,
            [this] { Eb_ScriptDefaultBtnClick(1, ui_->EB_Email_NewSubmissionScriptMemo); });
    connect(ui_->Eb_MailUpdateScriptDefaultBtn, &QPushButton::clicked, this,
            [this] { Eb_ScriptDefaultBtnClick(2, ui_->EB_Email_UpdateSubmissionScriptMemo); });
    for (auto [test, kind] : {std::pair{ui_->EB_HTTPNew_ScriptCheck, ScriptKind::HTTP_NEW},
                              std::pair{ui_->EB_HTTPUpdate_ScriptCheck, ScriptKind::HTTP_UPDATE},
                              std::pair{ui_->EB_FTPScriptCheck, ScriptKind::FTP_NEW},
                              std::pair{ui_->EB_EMailNew_ScriptCheck, ScriptKind::EMAIL_NEW},
                              std::pair{ui_->EB_EMailUpdate_ScriptCheck, ScriptKind::EMAIL_UPDATE}}) {
        connect(test, &QPushButton::clicked, this, [this, kind] { ScriptCheckClick(kind); });
    }

    ShowSite();
}

// Defined where the Ui type is complete, as the unique_ptr's deleter requires.
SiteBuilderPage::~SiteBuilderPage() = default;

// The fill blocks signals because textChanged also fires for text set by code. Without the
// blocker, merely showing a site would write the field back and report an edit.
void SiteBuilderPage::BindEdit(QLineEdit* edit, std::string& field) {
    fills_.emplace_back([edit, &field] {
        QSignalBlocker const block(edit);
        edit->setText(ToQt(field));
        edit->setCursorPosition(0); // a long address shows its start
    });
    connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString& text) {
        field = text.toStdString();
        EngineInfoChanged();
    });
}

// Listens to clicked, which setChecked does not emit, so only the user triggers the reaction. The
// field is written before the reaction runs, because EB_UseZipFileChkClick reads the new value
// from the site.
void SiteBuilderPage::BindCheck(QCheckBox* check, bool& field, Reaction reaction) {
    fills_.emplace_back([check, &field] {
        QSignalBlocker const block(check);
        check->setChecked(field);
    });
    connect(check, &QCheckBox::clicked, this, [this, &field, reaction](bool checked) {
        field = checked;
        (this->*reaction)();
    });
}

// Puts the buttons into an exclusive group whose ids are the field's values, so clicking the
// button paired with 2 stores 2. The page owns the group as its parent, and the list of pairs is
// needed only during this call.
void SiteBuilderPage::BindChoice(std::initializer_list<std::pair<QAbstractButton*, int>> buttons,
                                 int& field) {
    auto* group = new QButtonGroup(this);
    for (auto const& [button, choice] : buttons) {
        group->addButton(button, choice);
    }
    fills_.emplace_back([group, &field] { ShowChoice(group, field); });
    connect(group, &QButtonGroup::idClicked, this, [this, &field](int choice) {
        field = choice;
        EngineInfoChanged();
    });
}

void SiteBuilderPage::BindPlacement() {
    placement_ = new QButtonGroup(this);
    placement_->addButton(ui_->EB_AddFileToUploadChk, static_cast<int>(Placement::AddToUpload));
    placement_->addButton(ui_->EB_IncludeInZipChk, static_cast<int>(Placement::IncludeInZip));
    placement_->addButton(ui_->EB_AddedTextBoth, static_cast<int>(Placement::Both));
    fills_.emplace_back(
        [this] { ShowChoice(placement_, static_cast<int>(session_.siteBuilder.site().placement)); });
    connect(placement_, &QButtonGroup::idClicked, this, [this](int id) {
        auto const clicked = static_cast<Placement>(id);
        if (clicked == Placement::AddToUpload) {
            session_.siteBuilder.site().placement = clicked;
            EngineInfoChanged();
        } else {
            EB_IncludeInZipChkClick(clicked);
        }
    });
}

// Keeps the vector equal to the memo's lines after each change. The lines "Games", "" and "Tools"
// are shown as three rows and come back as three entries, while an emptied memo gives an empty
// vector.
void SiteBuilderPage::BindLines(QPlainTextEdit* memo, std::vector<std::string>& lines) {
    fills_.emplace_back([memo, &lines] {
        QSignalBlocker const block(memo);
        memo->setPlainText(MemoText(lines));
    });
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, &lines] {
        lines = MemoLines(*memo);
        EngineInfoChanged();
    });
}

void SiteBuilderPage::BindScript(QPlainTextEdit* memo, ScriptKind kind) {
    script_memos_.at(static_cast<std::size_t>(kind)) = memo;
    // The site holds a script as text with CR LF after every line; the memo shows its lines.
    fills_.emplace_back([this, memo, kind] {
        QSignalBlocker const block(memo);
        memo->setPlainText(MemoText(SplitLines(session_.siteBuilder.site().script(kind))));
    });
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, kind] {
        session_.siteBuilder.site().script(kind) = JoinLines(MemoLines(*memo));
        EngineInfoChanged();
    });
}

void SiteBuilderPage::ShowSite() {
    SiteLibrary const& lists = session_.siteBuilder.lists();
    ShowList(ui_->EB_SiteNameCombo, lists.SiteList(), session_.siteBuilder.site().name);
    ShowList(ui_->EB_UserSiteNameCombo, lists.UserSiteList(), session_.siteBuilder.site().name);
    ShowList(ui_->EB_QuillmarkSiteNameCombo, lists.MakerSiteList(), session_.siteBuilder.site().name);
    for (auto const& fill : fills_) {
        fill();
    }
    ApplyEnablingRules();
    ShowRemoteName();
}

void SiteBuilderPage::ActivatedByTab() {
    if (session_.siteBuilder.site().name.empty() && !session_.siteBuilder.lists().SiteList().empty()) {
        EB_SiteNameComboChange(0);
        return;
    }
    ShowSite();
}

void SiteBuilderPage::SelectSiteByName(const QString& name) {
    auto const& sites = session_.siteBuilder.lists().SiteList();
    auto const found = std::find(sites.begin(), sites.end(), name.toStdString());
    if (found != sites.end()) {
        EB_SiteNameComboChange(static_cast<int>(found - sites.begin()));
    }
}

void SiteBuilderPage::ApplyEnablingRules() {
    ui_->EB_CatagoriesMemo1->setEnabled(ui_->EB_UseCatagory1->isChecked());
    ui_->EB_CatagoriesMemo2->setEnabled(ui_->EB_UseCatagory2->isChecked());

    // The post URLs and the method stay open: a site may be prepared before it takes posts.
    bool const http = ui_->EB_UseHTTPPostChk->isChecked();
    ui_->EB_NewSubmissionMemo->setEnabled(http);
    ui_->EB_UpdateSubmissionMemo->setEnabled(http);

    bool const ftp = ui_->EB_UseFTPUploadChk->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui_->EB_UseZipFileChk, ui_->EB_Use8x3FileName, ui_->EB_FtpTlsChk, ui_->EB_FTPServerEdit,
             ui_->EB_LoginNameEdit, ui_->EB_RemotePathEdit, ui_->EB_LoginPasswordEdit,
             ui_->EB_AddFileToUploadChk, ui_->EB_IncludeInZipChk, ui_->EB_AddedTextBoth, ui_->EB_FileName,
             ui_->EB_FileScriptMemo, ui_->EB_RemoteNameLbl}) {
        control->setEnabled(ftp);
    }

    bool const mail = ui_->EB_UseEmail->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui_->EB_EmailToEdit, ui_->EB_EmailToEdit_Update, ui_->EB_EmailSubjectEdit,
             ui_->EB_EmailSubjectEdit_Update, ui_->EB_Email_NewSubmissionScriptMemo,
             ui_->EB_Email_UpdateSubmissionScriptMemo, ui_->EB_AttachIco, ui_->EB_AttachGif,
             ui_->EB_AttachScreenShot, ui_->EB_AttachOther, ui_->EB_AttachAppToEmail, ui_->EB_SendEmailCopy,
             ui_->EB_AttachScript}) {
        control->setEnabled(mail);
    }
}

bool SiteBuilderPage::Run(const std::function<void()>& operation) {
    bool done = false;
    try {
        operation();
        done = true;
    } catch (const std::exception& error) {
        // A failed write (WriteError) above all; nothing may unwind through Qt's event loop.
        prompts_.message(error.what());
    }
    ShowSite();
    return done;
}

bool SiteBuilderPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto const* key = static_cast<QKeyEvent*>(event);
        // Returning true stops the key before the combo sees it, so a letter cannot jump to
        // another entry. Arrow keys are not typing and still move through the list.
        if (watched == ui_->EB_SiteNameCombo && IsTyping(*key)) {
            return true;
        }
        // EB_NewSubmissionMemoKeyPress
        if ((watched == ui_->EB_NewSubmissionMemo || watched == ui_->EB_UpdateSubmissionMemo) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SiteBuilderPage::EngineInfoChanged() {
    session_.siteBuilder.Edited();
    ShowRemoteName();
}

void SiteBuilderPage::ShowRemoteName() {
    // Worked out as the upload works it out, with the current application's records.
    ui_->EB_RemoteNameLbl->setText(
        ToQt(msg::UploadedAs(ArchiveRemoteName(session_.gwide(), session_.Expansion()))));
}

void SiteBuilderPage::EB_SiteNameComboChange(int index) {
    auto const& sites = session_.siteBuilder.lists().SiteList();
    if (index < 0 || static_cast<std::size_t>(index) >= sites.size()) {
        return;
    }
    BusyCursor const busy;
    ui_->ContributeBtn->hide();
    session_.siteBuilder.Select(sites[static_cast<std::size_t>(index)]);
    ShowSite();
}

void SiteBuilderPage::EB_AddNewSiteBtnClick() {
    bool added = false;
    Run([this, &added] { added = session_.siteBuilder.New(); });
    if (added) {
        ui_->ContributeBtn->show();
    }
}

void SiteBuilderPage::EB_UpdateSiteBtnClick() {
    BusyCursor const busy;
    std::string const name = session_.siteBuilder.site().name;
    if (Run([this] { session_.siteBuilder.Save(); }) && !name.empty()) {
        emit statusMessage(ToQt(msg::SavedSite(name)));
    }
}

void SiteBuilderPage::EB_DeleteSiteBtnClick() {
    std::string const shown = session_.siteBuilder.site().name;
    Run([this] { session_.siteBuilder.Delete(); });
    // A deletion shows another site (or none), just as selecting one does.
    if (session_.siteBuilder.site().name != shown) {
        ui_->ContributeBtn->hide();
    }
}

// Used where a box may govern other controls: all the rules are recomputed rather than just those
// of the clicked box. Boxes with nothing depending on them can go straight to EngineInfoChanged.
void SiteBuilderPage::EB_ReactFromCheckBox() {
    ApplyEnablingRules();
    EngineInfoChanged();
}

void SiteBuilderPage::EB_UseZipFileChkClick() {
    session_.siteBuilder.ZipChoiceChanged();
    if (!session_.siteBuilder.site().USE_ZIP_FILE) {
        ShowChoice(placement_, static_cast<int>(Placement::AddToUpload));
    }
}

void SiteBuilderPage::EB_IncludeInZipChkClick(Placement clicked) {
    ShowChoice(placement_, static_cast<int>(session_.siteBuilder.PlaceAddedText(clicked)));
}

void SiteBuilderPage::Eb_ScriptDefaultBtnClick(int kind, QPlainTextEdit* memo) {
    if (prompts_.ask(msg::kSureDefaultScript, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    std::filesystem::path const file = session_.library.DefaultScriptFile(kind);
    // Emptied first: a default that cannot be read leaves no script rather than the old one.
    memo->clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        prompts_.showErrorForm(msg::kFileNotFoundTitle, msg::CannotOpenFile(file.string()));
        return;
    }
    try {
        memo->setPlainText(MemoText(LoadLineList(file)));
    } catch (const ReadError& error) {
        prompts_.showErrorForm(msg::kFileNotReadableTitle, error.what());
    }
}

void SiteBuilderPage::EB_MatchUpFieldsClick() {
    TMatchUpFrm dialog(session_.siteBuilder.site().translations, this);
    dialog.exec();
}

void SiteBuilderPage::ScriptCheckClick(ScriptKind kind) {
    // The editor's text as it stands, so a script can be tried before it is saved.
    QPlainTextEdit const* memo = script_memos_.at(static_cast<std::size_t>(kind));
    TestScript(session_.Expansion(), JoinLines(MemoLines(*memo)), this);
}

void SiteBuilderPage::Mnu_ScriptClick() {
    emit variableListRequested();
}

void SiteBuilderPage::Mnu_ContributeClick() {
    Contribute();
}

void SiteBuilderPage::ContributeBtnClick() {
    Contribute();
}

void SiteBuilderPage::Contribute() {
    if (session_.siteBuilder.changed()) {
        // What goes out is what is on disk: unsaved edits are saved first, as Save Site does. A save that
        // failed has said so; the old files are not sent in place of what the user sees.
        EB_UpdateSiteBtnClick();
        if (session_.siteBuilder.changed()) {
            return;
        }
    }
    TContributeFrm dialog(session_, prompts_, this);
    if (dialog.exec() == QDialog::Accepted) {
        ui_->ContributeBtn->hide();
    }
}

} // namespace postrix::gui
