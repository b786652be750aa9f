#include "gui/app/TMainFrm.h"
#include "QtText.h"
#include "gui/catalogue/PadFileCommands.h"

#include "ui_TMainFrm.h"

#include "core/app/Endpoints.h"
#include "core/app/Publisher.h"
#include "core/ports/Messages.h"
#include "core/workspace/WindowPlace.h"
#include "gui/app/Hints.h"
#include "gui/app/Resources.h"
#include "gui/app/TAboutBox.h"
#include "gui/catalogue/AppInfoPage.h"
#include "gui/catalogue/TCatalogueExportFrm.h"
#include "gui/reports/LogPrinter.h"
#include "gui/reports/TReportsListFrm.h"
#include "gui/scripts/TEngineCheckFrm.h"
#include "gui/scripts/TVarsForm.h"
#include "gui/sites/SiteBuilderPage.h"
#include "gui/sites/TDefaultScriptFrm.h"
#include "gui/sites/Tgeteng.h"
#include "gui/submit/RunController.h"
#include "gui/submit/SitesPage.h"
#include "gui/submit/SubmitPage.h"
#include "gui/workspace/TSettingsForm.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <utility>

namespace postrix::gui {
namespace {

constexpr int kClientWidth = 596;
constexpr int kClientHeight = 407;
constexpr int kStatusMessageMs = 5000;

// What the user does that can change a record, a row or a site: after each, the title looks at the marks.
bool MayEdit(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// One side of a window moved and cut to lie inside the available span [start, start + span).
std::pair<int, int> FitSpan(int pos, int length, int start, int span, int least) {
    length = std::max(least, std::min(length, span));
    pos = std::max(start, std::min(pos, start + span - length));
    return {pos, length};
}

// A stored window rectangle brought inside the screen's available area (a screen that was unplugged or a
// smaller resolution must not leave the window out of reach), never below the window's minimum size.
QRect FitIntoScreen(const QRect& rect, const QRect& available, const QSize& minimum) {
    auto const [x, width] =
        FitSpan(rect.x(), rect.width(), available.x(), available.width(), minimum.width());
    auto const [y, height] =
        FitSpan(rect.y(), rect.height(), available.y(), available.height(), minimum.height());
    return {x, y, width, height};
}

// A control the user types or selects text in, where Ctrl+A means "select all".
bool IsTextField(const QWidget& widget) {
    if (auto const* combo = qobject_cast<const QComboBox*>(&widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr;
}

} // namespace

TMainFrm::TMainFrm(Session::Options options, Prompts& prompts, SecretStore& secrets, Shell& shell,
                   QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TMainFrm>()), prompts_(prompts), secrets_(secrets),
      shell_(shell, prompts), shipped_data_(options.shipped_data), user_config_dir_(options.user_config_dir) {
    ui_->setupUi(this);
    InitResources();
    session_ = std::make_unique<Session>(std::move(options), prompts, secrets);
    page_ = new AppInfoPage(*session_, prompts, ui_->AppInfoSheet);
    ui_->AppInfoLayout->addWidget(page_);
    sites_page_ = new SitesPage(*session_, prompts, shell_, ui_->SitesSheet);
    ui_->SitesLayout->addWidget(sites_page_);
    // The Sites page shows the rows whenever the session rebuilds them and the totals whenever it counts.
    session_->hooks().rowsChanged = [this] {
        sites_page_->ShowRows();
        // Retry failed sites follows the application shown: its journal may hold failures of an earlier day.
        if (run_ != nullptr) {
            run_->RefreshRetryable();
        }
    };
    submit_page_ = new SubmitPage(ui_->SubmitSheet);
    ui_->SubmitLayout->addWidget(submit_page_);
    session_->hooks().countsChanged = [this] {
        sites_page_->ShowCounts();
        // The Submit page's counters and progress show the same total until a run takes them over.
        if (!session_->Posting) {
            submit_page_->SetProgressMaximum(session_->selection.counts().total);
            submit_page_->SetCounters(session_->selection.counts().total, 0);
        }
    };
    run_ = new RunController(*session_, prompts, shell_, *submit_page_, this,
                             RunController::WindowHooks{[this](bool running) { SetRunning(running); },
                                                        [this](std::size_t row) {
                                                            BringToFront(ui_->SitesSheet);
                                                            sites_page_->ShowRow(static_cast<int>(row));
                                                        },
                                                        [this] {
                                                            TSettingsForm dialog(session_->settingsStore(),
                                                                                 session_->settings, this,
                                                                                 msg::kMailSettingsNeeded);
                                                            return dialog.exec() == QDialog::Accepted;
                                                        },
                                                        [this] { page_->ShowRecords(); }});
    site_page_ = new SiteBuilderPage(*session_, prompts, ui_->SiteBuilderSheet);
    ui_->SiteBuilderLayout->addWidget(site_page_);
    vars_ = new TVarsForm(this);

    // "[*]" is where Qt shows the unsaved mark ("*") while the window is marked modified.
    setWindowTitle(ToQt(msg::kMainCaption) + QStringLiteral("[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/images/postrix.png")));
    SetUpStatusBar(); // before the window takes its size: the bar is part of it
    SetUpWindowShape();

    ui_->SitesSheet->setProperty("helpContext", kHelpSites);
    submit_page_->Log()->setProperty("helpContext", kHelpSubmitLog);
    submit_page_->FtpList()->setProperty("helpContext", kHelpSubmitLog);
    ui_->SiteBuilderSheet->setProperty("helpContext", kHelpSiteBuilder);

    ui_->PageControl1->tabBar()->setAttribute(Qt::WA_Hover); // tabs highlight under the mouse
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this, &TMainFrm::PageControl1Changing);
    connect(ui_->Mnu_Settings, &QAction::triggered, this, &TMainFrm::Mnu_SettingsClick);
    connect(ui_->Mnu_UpdateDataFiles, &QAction::triggered, this, &TMainFrm::Mnu_UpdateDataFilesClick);
    connect(ui_->Mnu_UndoDataUpdate, &QAction::triggered, this, &TMainFrm::Mnu_UndoDataUpdateClick);
    auto* pad = new PadFileCommands(*session_, prompts, this);
    connect(ui_->Mnu_ImportPad, &QAction::triggered, pad, &PadFileCommands::Import);
    connect(ui_->Mnu_ExportPad, &QAction::triggered, pad, &PadFileCommands::Export);
    connect(ui_->Mnu_ExportCatalogues, &QAction::triggered, this, &TMainFrm::Mnu_ExportCataloguesClick);
    connect(pad, &PadFileCommands::recordsChanged, this, [this] {
        page_->ShowRecords();
        BringToFront(ui_->AppInfoSheet);
        ShowUnsavedMarkSoon();
    });
    unsaved_mark_timer_.setSingleShot(true);
    unsaved_mark_timer_.setInterval(0);
    connect(&unsaved_mark_timer_, &QTimer::timeout, this, &TMainFrm::ShowUnsavedMark);
    // Undo is offered while an update's backup is there; the File menu looks each time it opens.
    connect(ui_->FileMenu, &QMenu::aboutToShow, this, &TMainFrm::ShowUndoDataUpdateState);
    ShowUndoDataUpdateState();
    connect(ui_->Mnu_DefaultFTPScript, &QAction::triggered, this, [this] { Mnu_DefaultScriptClick(0); });
    connect(ui_->Mnu_DefaultEMAILScript_NEW, &QAction::triggered, this,
            [this] { Mnu_DefaultScriptClick(1); });
    connect(ui_->Mnu_DefaultEMAILScript_Update, &QAction::triggered, this,
            [this] { Mnu_DefaultScriptClick(2); });
    connect(ui_->exitpd, &QAction::triggered, this, &QWidget::close);
    connect(submit_page_->ExitButton(), &QPushButton::clicked, this, &QWidget::close);
    connect(submit_page_, &SubmitPage::submitClicked, run_, &RunController::Submit);
    connect(submit_page_, &SubmitPage::skipClicked, run_, &RunController::Skip);
    connect(submit_page_, &SubmitPage::cancelClicked, run_, &RunController::Cancel);
    auto const view_reports = [this] {
        TReportsListFrm::ViewReports(session_->gwide().ReportsDir(), prompts_, shell_, this);
    };
    connect(ui_->Mnu_Reports, &QAction::triggered, this, view_reports);
    connect(submit_page_, &SubmitPage::viewReportsClicked, this, view_reports);
    connect(submit_page_, &SubmitPage::printClicked, this,
            [this] { PrintLog(*submit_page_->Log(), prompts_, this); });
    connect(ui_->Help1, &QAction::triggered, this, &TMainFrm::Help1Click);
    connect(ui_->About2, &QAction::triggered, this, &TMainFrm::About2Click);
    connect(site_page_, &SiteBuilderPage::variableListRequested, this, &TMainFrm::ShowVariables);
    connect(sites_page_, &SitesPage::siteBuilderRequested, this, &TMainFrm::ViewInSiteBuilder);
    connect(ui_->Mnu_PostrixHomePage, &QAction::triggered, this,
            [this] { shell_.OpenUrl(kProductHomePage); });
    connect(ui_->Mnu_QuillmarkHomePage, &QAction::triggered, this,
            [this] { shell_.OpenUrl(kPublisherHomePage); });

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &TMainFrm::HelpForFocus);

    // Ctrl+A opens the About box from the window's controls, but selects all in a text field.
    qApp->installEventFilter(this);
}

TMainFrm::~TMainFrm() {
    qApp->removeEventFilter(this);
    // The pages, and the run controller the Submit page holds, use the session and the shell, and they still
    // react while the window goes: QWidget's destructor closes a window that is still shown, and the field
    // with the focus then runs its checks on losing it. So the pages go first, while what they use is whole.
    delete takeCentralWidget();
}

void TMainFrm::SetUpWindowShape() {
    // Resizable and maximisable. The classic client size is the smallest the window gets, unless a page
    // needs more to show every control whole; a first start opens roomier than that (PlaceWindow).
    ui_->ClientArea->setMinimumSize(
        ui_->ClientArea->minimumSizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
    resize(minimumSizeHint());
    PlaceWindow();
}

void TMainFrm::PlaceWindow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    std::optional<WindowPlace> const saved = ReadWindowPlace(user_config_dir_);
    if (!saved) {
        if (screen != nullptr) {
            QRect const area = screen->availableGeometry();
            QSize const least = minimumSizeHint();
            WindowPlace const first = FirstWindowPlace({area.x(), area.y(), area.width(), area.height()},
                                                       least.width(), least.height());
            // The size is the client's; the place is the frame's, so that the title bar shows.
            resize(first.width, first.height);
            move(first.left, first.top);
        }
        return;
    }
    QRect const rect(saved->left, saved->top, saved->width, saved->height);
    if (QScreen* at = QGuiApplication::screenAt(rect.center())) {
        screen = at;
    }
    setGeometry(screen != nullptr ? FitIntoScreen(rect, screen->availableGeometry(), minimumSizeHint())
                                  : rect);
    if (saved->maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TMainFrm::SaveWindowPlace() const {
    bool const maximized = windowState().testFlag(Qt::WindowMaximized);
    // A maximised window keeps the place it returns to when the user restores it.
    QRect const normal = maximized ? normalGeometry() : geometry();
    try {
        WriteWindowPlace(user_config_dir_,
                         WindowPlace{normal.x(), normal.y(), normal.width(), normal.height(), maximized});
    } catch (const std::exception&) {
        // The window then opens at its first-start place next time: no reason to hold the user up.
    }
}

bool TMainFrm::LoadWorkspace() {
    return session_->LoadWorkspace();
}

void TMainFrm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (first_show_done_) {
        return;
    }
    first_show_done_ = true;
    session_->FirstShow();
    SetHintsShown(session_->settings.ShowHints);
    sites_page_->ShowGridLines(session_->settings.UseGridLines);
    page_->ShowRecords();
    // The window brings App Info to the front itself: the checks are for the user's choices.
    BringToFront(ui_->AppInfoSheet);
    page_->ShowCompanySheet();
    ShowUnsavedMark();
}

bool TMainFrm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && first_show_done_ && !first_activation_done_) {
        first_activation_done_ = true;
        session_->CountSitesToPost();
    }
    return QMainWindow::event(event);
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
    if (MayEdit(event->type())) {
        ShowUnsavedMarkSoon();
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier && widget &&
            widget->window() == this && IsTextField(*widget)) {
            // Accepting the override hands the key to the field, which selects its text; everywhere else the
            // menu's shortcut has it. A read-only text box would otherwise lose it to the About box.
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // The window's F1 does not reach a dialog it opened; a dialog with a help section of its own gets it
        // here.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* dialog = widget != nullptr ? widget->window() : nullptr;
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && dialog != nullptr &&
            dialog != this && dialog->parentWidget() != nullptr && dialog->parentWidget()->window() == this &&
            dialog->property("helpContext").isValid()) {
            ShowHelp(dialog->property("helpContext").toInt());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    if (session_->Posting) {
        // The run's rows and report are written as it goes; closing now would cut a transfer in half.
        prompts_.beep();
        event->ignore();
        return;
    }
    if (session_->RequestClose()) {
        SaveWindowPlace();
        event->accept();
    } else {
        event->ignore();
    }
}

void TMainFrm::Mnu_UpdateDataFilesClick() {
    std::string const url = UpdateArchiveUrl(ReadEndpoints(session_->gwide().RootDir()));
    Tgeteng dialog(session_->gwide(), session_->settings, url, prompts_, this);
    dialog.exec();
    if (dialog.Completed()) {
        RestartAfterDataUpdate();
    }
}

void TMainFrm::Mnu_UndoDataUpdateClick() {
    std::optional<std::string> const last = LastDataBackup(session_->gwide());
    if (!last || prompts_.ask(msg::UndoUpdateQuestion(*last), Buttons::YesNo) != Answer::Yes) {
        return;
    }
    try {
        UndoLastDataUpdate(session_->gwide());
    } catch (const std::exception& e) {
        prompts_.message(e.what());
        return;
    }
    RestartAfterDataUpdate();
}

void TMainFrm::ShowUndoDataUpdateState() {
    ui_->Mnu_UndoDataUpdate->setEnabled(LastDataBackup(session_->gwide()).has_value());
}

// The site library changed under the loaded session: only a fresh start shows it whole. The close asks
// nothing and writes no settings, but still stores the Simtel password into the (new) Simtel site files.
void TMainFrm::RestartAfterDataUpdate() {
    prompts_.beep();
    prompts_.message(msg::kMustRestart);
    session_->RestartPending = true;
    close();
}

void TMainFrm::PageControl1Changing(int index) {
    if (session_->Posting) {
        // The run owns the pages: put the Submit page back without a second change signal.
        QSignalBlocker const block(ui_->PageControl1);
        ui_->PageControl1->setCurrentIndex(current_page_);
        prompts_.beep();
        prompts_.message(msg::kNoTabSwitch);
        return;
    }
    current_page_ = index;
    if (first_show_done_) {
        CheckPageBroughtToFront(ui_->PageControl1->widget(index));
    }
}

void TMainFrm::CheckPageBroughtToFront(QWidget* page) {
    if (page == ui_->AppInfoSheet) {
        if (session_->catalogue.companyName().empty()) {
            AskForCompany();
        }
    } else if (page == ui_->SitesSheet) {
        if (session_->catalogue.companyName().empty()) {
            BringToFront(ui_->AppInfoSheet);
            AskForCompany();
        } else if (session_->catalogue.appName().empty()) {
            prompts_.beep();
            prompts_.message(msg::kNoApplication);
            BringToFront(ui_->AppInfoSheet);
        } else if (!session_->selection.empty()) {
            session_->CountSitesToPost();
            sites_page_->FocusGrid();
        }
    } else if (page == ui_->SubmitSheet) {
        session_->CountSitesToPost();
    } else if (page == ui_->SiteBuilderSheet) {
        site_page_->ActivatedByTab();
    }
}

void TMainFrm::AskForCompany() {
    prompts_.beep();
    prompts_.message(msg::kNoCompany);
    page_->ShowCompanySheet();
    page_->NewCompany();
}

void TMainFrm::BringToFront(QWidget* page) {
    // Without the change signal: a page the window brings forward runs no checks of its own (bringing
    // App Info forward from the Sites check would otherwise ask for the company a second time).
    QSignalBlocker const block(ui_->PageControl1);
    ui_->PageControl1->setCurrentWidget(page);
    current_page_ = ui_->PageControl1->currentIndex();
}

void TMainFrm::Mnu_ExportCataloguesClick() {
    if (session_->catalogue.appName().empty()) {
        prompts_.message(msg::kNoAppToExport);
        return;
    }
    TCatalogueExportFrm dialog(*session_, secrets_, this);
    dialog.exec();
}

void TMainFrm::Mnu_SettingsClick() {
    TSettingsForm dialog(session_->settingsStore(), session_->settings, this);
    dialog.exec();
}

void TMainFrm::Mnu_DefaultScriptClick(int kind) {
    TDefaultScriptFrm editor(session_->library, prompts_, kind, this);
    // The editor closes with Accepted only once its script was written.
    if (editor.exec() == QDialog::Accepted) {
        ShowStatus(ToQt(msg::kSavedDefaultScript[kind]));
    }
}

void TMainFrm::ShowHelp(int context) {
    std::filesystem::path help = HelpFile(session_->gwide().RootDir());
    std::error_code ec;
    if (!std::filesystem::exists(help, ec) && shipped_data_) {
        help = *shipped_data_ / "help" / "index.html";
    }
    if (!help_pages_) {
        help_pages_ = std::make_unique<QTemporaryDir>();
    }
    std::string address = HelpUrl(help, context);
    if (help_pages_->isValid()) {
        try {
            address = HelpAddress(help, context, help_pages_->path().toStdString());
        } catch (const std::exception&) {
            // Without its small page the help is still offered, in the form a browser started by hand keeps.
        }
    }
    shell_.OpenUrl(address);
}

void TMainFrm::Help1Click() {
    ShowHelp(0);
}

void TMainFrm::HelpForFocus() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (QVariant const context = w->property("helpContext"); context.isValid()) {
            ShowHelp(context.toInt());
            return;
        }
    }
    // Nothing focused carries a context: the page in front tells.
    QWidget* page = ui_->PageControl1->currentWidget();
    if (page == ui_->AppInfoSheet) {
        page = page_->CurrentSheet();
    }
    ShowHelp(page->property("helpContext").toInt());
}

void TMainFrm::About2Click() {
    bool checker = false;
    {
        TAboutBox box(shell_, this);
        box.ShowWorkspace(session_->gwide().RootDir());
        box.exec();
        checker = box.engineCheckerRequested();
    }
    if (checker) {
        TEngineCheckFrm dialog(session_->library, session_->Expansion(), prompts_, this);
        dialog.exec();
    }
}

void TMainFrm::ShowVariables() {
    vars_->ShowVariables();
}

void TMainFrm::ViewInSiteBuilder(const QString& site) {
    // Brought forward without the tab's own check, which would first load the library's first site.
    BringToFront(ui_->SiteBuilderSheet);
    site_page_->SelectSiteByName(site);
}

void TMainFrm::ShowErrorForm(const QString& title, const QString& message, const QString& instruction) {
    prompts_.showErrorForm(title.toStdString(), message.toStdString(), instruction.toStdString());
}

std::optional<QString> TMainFrm::PromptForName(const QString& caption) {
    auto name = prompts_.promptForName(caption.toStdString());
    if (!name) {
        return std::nullopt;
    }
    return ToQt(*name);
}

void TMainFrm::AddLogLine(const QString& text) {
    submit_page_->AddLogLine(text);
}

void TMainFrm::AddFtpLine(const QString& text) {
    submit_page_->AddFtpLine(text);
}

void TMainFrm::SetRunning(bool running) {
    ui_->FileMenu->menuAction()->setEnabled(!running);
    ui_->HelpMenu->menuAction()->setEnabled(!running);
}

void TMainFrm::SetUpStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    connect(page_, &AppInfoPage::statusMessage, this, &TMainFrm::ShowStatus);
    connect(sites_page_, &SitesPage::statusMessage, this, &TMainFrm::ShowStatus);
    connect(site_page_, &SiteBuilderPage::statusMessage, this, &TMainFrm::ShowStatus);
    WorkspaceLocation const workspace = session_->workspace();
    auto* label = new QLabel(ToQt(msg::WorkspaceBadge(ModeName(workspace.mode))), bar);
    label->setObjectName(QStringLiteral("WorkspaceLbl"));
    label->setToolTip(ToQt(DescribeWorkspace(workspace)));
    bar->addPermanentWidget(label);
}

void TMainFrm::ShowStatus(const QString& text) {
    statusBar()->showMessage(text, kStatusMessageMs);
    ShowUnsavedMark();
}

void TMainFrm::ShowUnsavedMark() {
    setWindowModified(session_->HasUnsavedChanges());
}

void TMainFrm::ShowUnsavedMarkSoon() {
    unsaved_mark_timer_.start();
}

void TMainFrm::WakeUp() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
        raise();
    }
    activateWindow();
}

} // namespace postrix::gui
