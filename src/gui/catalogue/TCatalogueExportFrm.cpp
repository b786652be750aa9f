#include "gui/catalogue/TCatalogueExportFrm.h"

#include "QtText.h"
#include "core/net/CurlHttpClient.h"
#include "core/ports/Messages.h"
#include "core/publish/CatalogueExport.h"
#include "core/publish/FeedPush.h"
#include "core/publish/GitCommit.h"
#include "core/workspace/FileErrors.h"
#include "gui/catalogue/FitColumns.h"
#include "gui/catalogue/PadFileCommands.h"
#include "ui_TCatalogueExportFrm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace postrix::gui {

TCatalogueExportFrm::TCatalogueExportFrm(Session& session, SecretStore& secrets, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TCatalogueExportFrm>()), session_(session), secrets_(secrets),
      choose_folder_([this](const QString& current) {
          return QFileDialog::getExistingDirectory(this, tr("Output Folder"), current);
      }) {
    ui_->setupUi(this);
    setWindowTitle(tr("Export for Catalogues: %1").arg(ToQt(session_.catalogue.appName())));

    // Added here, not in the form, so that they carry the names the rest of the program finds them by.
    export_ = ui_->Buttons->addButton(tr("E&xport"), QDialogButtonBox::ActionRole);
    export_->setObjectName(QStringLiteral("ExportBtn"));
    export_->setDefault(true);
    anyway_ = ui_->Buttons->addButton(tr("Export &Anyway"), QDialogButtonBox::ActionRole);
    anyway_->setObjectName(QStringLiteral("ExportAnywayBtn"));
    anyway_->hide();
    cancel_ = ui_->Buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("CancelBtn"));
    connect(export_, &QPushButton::clicked, this, &TCatalogueExportFrm::Export);
    connect(anyway_, &QPushButton::clicked, this, &TCatalogueExportFrm::ExportAnyway);
    connect(ui_->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(ui_->OutputBrowseBtn, &QPushButton::clicked, this, [this] {
        QString const folder = choose_folder_(ui_->OutputEdit->text());
        if (!folder.isEmpty()) {
            ui_->OutputEdit->setText(QDir::toNativeSeparators(folder));
        }
    });
    // What was checked is of the options then: a change asks for a new check before anything is written.
    for (QCheckBox* box : {ui_->WingetBox, ui_->ChocolateyBox, ui_->ScoopBox, ui_->CommitBox, ui_->PushBox}) {
        connect(box, &QCheckBox::toggled, this, &TCatalogueExportFrm::OptionsChanged);
    }
    connect(ui_->OutputEdit, &QLineEdit::textChanged, this, &TCatalogueExportFrm::OptionsChanged);
    connect(ui_->PushUrlEdit, &QLineEdit::textChanged, this, &TCatalogueExportFrm::OptionsChanged);
    ui_->FindingsList->hide();
    OptionsChanged();
}

TCatalogueExportFrm::~TCatalogueExportFrm() = default;

void TCatalogueExportFrm::SetFolderChooser(FolderChooser chooser) {
    choose_folder_ = std::move(chooser);
}

void TCatalogueExportFrm::OptionsChanged() {
    if (call_.Running()) {
        return;
    }
    anyway_->hide();
    ui_->PushUrlEdit->setEnabled(ui_->PushBox->isChecked());
    ShowApiKeyState();
}

void TCatalogueExportFrm::ShowApiKeyState() {
    bool const pushing = ui_->PushBox->isChecked() && ui_->ChocolateyBox->isChecked();
    ui_->ApiKeyLbl->setVisible(pushing);
    if (pushing) {
        // Whether there is a key, never the key itself.
        ui_->ApiKeyLbl->setText(
            ToQt(ChocolateyApiKey(secrets_).has_value() ? msg::kFeedApiKeyFound : msg::kNoFeedApiKey));
    }
}

void TCatalogueExportFrm::SetWorking(bool working, const QString& status) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_->CataloguesBox, ui_->OutputEdit, ui_->OutputBrowseBtn,
                                         ui_->CommitBox, ui_->PushBox, ui_->PushUrlEdit, export_, anyway_}) {
        control->setEnabled(!working);
    }
    if (!working) {
        ui_->PushUrlEdit->setEnabled(ui_->PushBox->isChecked());
    }
    ui_->StatusLbl->setText(status);
}

std::optional<TCatalogueExportFrm::Request> TCatalogueExportFrm::ReadRequest() {
    Request request;
    for (auto [box, catalogue] :
         {std::pair{ui_->WingetBox, Catalogue::Winget}, std::pair{ui_->ChocolateyBox, Catalogue::Chocolatey},
          std::pair{ui_->ScoopBox, Catalogue::Scoop}}) {
        if (box->isChecked()) {
            request.catalogues.push_back(catalogue);
        }
    }
    auto refuse = [this](std::string_view why) {
        ui_->StatusLbl->setText(ToQt(why));
        return std::nullopt;
    };
    if (request.catalogues.empty()) {
        return refuse(msg::kNoCatalogueChosen);
    }
    QString const folder = ui_->OutputEdit->text().trimmed();
    if (folder.isEmpty()) {
        return refuse(msg::kNoOutputFolder);
    }
    request.folder = FromQt(QDir::fromNativeSeparators(folder));
    bool const clone_catalogue = ui_->WingetBox->isChecked() || ui_->ScoopBox->isChecked();
    request.commit = ui_->CommitBox->isChecked() && clone_catalogue;
    if (request.commit && !IsGitWorkTree(request.folder)) {
        return refuse(msg::NotAGitClone(FromQt(folder)));
    }
    api_key_.reset();
    if (ui_->PushBox->isChecked() && ui_->ChocolateyBox->isChecked()) {
        QString const feed = ui_->PushUrlEdit->text().trimmed();
        if (feed.isEmpty()) {
            return refuse(msg::kNoFeedUrl);
        }
        api_key_ = ChocolateyApiKey(secrets_);
        if (!api_key_) {
            return refuse(msg::kNoFeedApiKey);
        }
        request.feed = FromQt(feed);
    }
    return request;
}

void TCatalogueExportFrm::Export() {
    std::optional<Request> request = ReadRequest();
    if (!request || call_.Running()) {
        return;
    }
    request_ = std::move(*request);
    records_ = ShownRecords(session_.catalogue);
    findings_.clear();
    ui_->FindingsList->clear();
    ui_->FindingsList->hide();
    ui_->ResultText->clear();
    SetWorking(true, ToQt(msg::kCatalogueChecking));
    // Reading the local file for its SHA-256 may take long: the window stays live meanwhile.
    call_.Start(
        [this] {
            input_ = ReadPublishInput(records_);
            for (Catalogue const catalogue : request_.catalogues) {
                findings_.push_back({catalogue, CheckCatalogue(catalogue, input_)});
            }
        },
        [this] { ShowFindings(); });
}

void TCatalogueExportFrm::ShowFindings() {
    std::size_t count = 0;
    QTreeWidget* table = ui_->FindingsList;
    for (const Findings& found : findings_) {
        for (const CatalogueFinding& finding : found.found) {
            auto* item = new QTreeWidgetItem(
                table, {ToQt(CatalogueName(found.catalogue)), ToQt(finding.field), ToQt(finding.problem)});
            item->setToolTip(2, ToQt(finding.Text()));
            ++count;
        }
    }
    if (count == 0) {
        SetWorking(false, ToQt(msg::kCatalogueCheckPassed));
        Write();
        return;
    }
    table->show();
    FitColumns(table, 2);
    SetWorking(false, ToQt(msg::CatalogueFindings(count)));
    ui_->ResultText->setPlainText(ToQt(msg::kCatalogueNothingWritten));
    anyway_->show();
    cancel_->setDefault(true);
}

void TCatalogueExportFrm::ExportAnyway() {
    if (call_.Running() || findings_.empty()) {
        return;
    }
    anyway_->hide();
    Write();
}

void TCatalogueExportFrm::Write() {
    result_.clear();
    failed_ = false;
    SetWorking(true, {});
    // The commit runs git and the push waits for the feed: both off this thread.
    call_.Start(
        [this] {
            auto fail = [this](std::string reason) {
                result_.push_back(std::move(reason));
                failed_ = true;
            };
            for (Catalogue const catalogue : request_.catalogues) {
                bool const in_clone = request_.commit && catalogue != Catalogue::Chocolatey;
                std::vector<ManifestFile> files;
                try {
                    files = CatalogueFiles(catalogue, input_);
                    for (ManifestFile& file : files) {
                        file.path = in_clone ? InClone(catalogue, file.path) : file.path;
                    }
                    WriteCatalogueFiles(request_.folder, files);
                } catch (const WriteError& error) {
                    return fail(error.WithReason());
                } catch (const std::runtime_error& error) {
                    return fail(error.what());
                }
                std::vector<std::filesystem::path> written;
                for (const ManifestFile& file : files) {
                    written.push_back(file.path);
                    result_.push_back(msg::CatalogueWrote((request_.folder / file.path).string()));
                }
                if (in_clone) {
                    GitResult const committed =
                        CommitFiles(request_.folder, written, CommitMessage(catalogue, records_, files));
                    if (!committed.ok) {
                        return fail(committed.message);
                    }
                    result_.push_back(msg::CatalogueCommitted(request_.folder.string()));
                }
                if (catalogue == Catalogue::Chocolatey && request_.feed) {
                    ManifestFile const& package = files.back();
                    CurlHttpClient http;
                    PushResult const pushed = PushNupkg(http, *request_.feed, *api_key_,
                                                        package.path.filename().string(), package.bytes);
                    if (!pushed.ok) {
                        return fail(pushed.message);
                    }
                    result_.push_back(pushed.message);
                }
            }
            if (input_.file) {
                result_.push_back("SHA-256: " + input_.file->sha256 + " (" +
                                  std::to_string(input_.file->size) + " bytes)");
            }
        },
        [this] { ShowResult(); });
}

void TCatalogueExportFrm::ShowResult() {
    QStringList lines;
    for (const std::string& line : result_) {
        lines << ToQt(line);
    }
    ui_->ResultText->setPlainText(lines.join(QLatin1Char('\n')));
    SetWorking(false, failed_ ? ToQt(result_.back()) : QString());
    anyway_->hide();
    cancel_->setText(tr("Close"));
    cancel_->setDefault(true);
}

} // namespace postrix::gui
