#include "gui/submit/SubmitPage.h"

#include "gui/submit/RunWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace postrix::gui {
namespace {

// Auto-default is switched off because, inside a dialog, Qt would otherwise let Enter press such a
// button while it has the focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

// Hands back the widget with its concrete type, so one expression can create it, name it and
// assign it to a typed member.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Caption(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

} // namespace

SubmitPage::SubmitPage(QWidget* parent) : QWidget(parent) {
    submit_ = Button(this, "submitBtn", tr("Sa&ve/Submit"),
                     tr("Saves the current app and submits it to all sites marked to post."));
    check_ = Button(this, "checkBtn", tr("&Check"),
                    tr("Checks what a submission would send to every site marked to post, without sending "
                       "anything: scripts, fields, addresses and the application's download locations."));
    skip_ =
        Button(this, "skip", tr("S&kip"),
               tr("Instructs Postrix to stop posting to this site and go to the next one.  This may take a "
                  "while depending on Postrix's current state."));
    cancel_ = Button(this, "cancel", tr("Ca&ncel"),
                     tr("Instructs Postrix to Cancel this entire submission run.  This can take some time "
                        "depending on Postrix's current state."));
    view_report_ = Button(this, "ViewReport", tr("View &Reports"), tr("Shows the reports of earlier runs."));
    print_ = Button(this, "print", tr("&Print Log"), tr("Prints the run log."));
    exit_ = Button(this, "exitb", tr("&Exit"), tr("Click here to close Postrix."));
    skip_->setEnabled(false);
    cancel_->setEnabled(false);
    retry_ = Button(this, "retryFailedBtn", tr("Re&try failed sites"),
                    tr("Posts again to the sites whose last post of this version failed, and lists those "
                       "whose post may have arrived for you to check by hand."));
    retry_->setEnabled(false);
    post_again_ = Named(new QCheckBox(tr("Post again"), this), "postAgainChk");
    post_again_->setToolTip(tr("Also posts to sites that already have this version, or may have it, instead "
                               "of passing them over."));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {submit_, check_, skip_, cancel_, view_report_, print_, exit_}) {
        buttons->addWidget(b);
    }
    buttons->addSpacing(12);
    buttons->addWidget(retry_);
    buttons->addWidget(post_again_);
    buttons->addStretch();

    post_status_ = Named(new QProgressBar(this), "PostStatus");
    post_status_->setRange(0, 1);
    post_status_->setValue(0);
    post_status_->setTextVisible(false);
    current_site_ = Named(new QLabel(this), "currentsite");
    to_post_ = Named(new LedCounter(this), "SitesToPostdgt");
    processed_ = Named(new LedCounter(this), "SitesProcesseddgt");
    ftp_led_ = Named(new Lamp(this), "ftpled");
    http_led_ = Named(new Lamp(this), "httpled");
    mail_led_ = Named(new Lamp(this), "mailled");
    http_status_ = Named(new QLabel(tr("Idle"), this), "httpstatus");
    http_bytes_ = Named(new QLabel(QStringLiteral("000"), this), "httpbytes");
    mail_status_ = Named(new QLabel(tr("Idle"), this), "mailstatus");
    mail_progress_ = Named(new QProgressBar(this), "ProgressBar1");
    mail_progress_->setRange(0, 100);
    mail_progress_->setValue(0);
    ftp_status_ = Named(new QLabel(tr("Idle"), this), "ftpstatus");
    ftplist_ = Named(new QListWidget(this), "ftplist");
    log_ = Named(new QListWidget(this), "log");
    log_->setUniformItemSizes(true);
    ftplist_->setUniformItemSizes(true);
    for (QLabel* status : {http_status_, mail_status_, ftp_status_, current_site_}) {
        // A long site name or status must not widen the page.
        status->setMinimumWidth(40);
        status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;
    grid->addWidget(Caption(this, tr("Total Progress:")), row, 0);
    grid->addWidget(post_status_, row++, 1, 1, 5);
    grid->addWidget(Caption(this, tr("Current:")), row, 0);
    grid->addWidget(current_site_, row++, 1, 1, 5);

    auto* counters = new QHBoxLayout;
    counters->addWidget(Caption(this, tr("Total To Post:")));
    counters->addWidget(to_post_);
    counters->addSpacing(12);
    counters->addWidget(Caption(this, tr("Total Processed:")));
    counters->addWidget(processed_);
    counters->addStretch();
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(Caption(this, tr("FTP:")));
    lamps->addWidget(ftp_led_);
    lamps->addSpacing(8);
    lamps->addWidget(Caption(this, tr("HTTP:")));
    lamps->addWidget(http_led_);
    lamps->addSpacing(8);
    lamps->addWidget(Caption(this, tr("EMAIL:")));
    lamps->addWidget(mail_led_);
    counters->addLayout(lamps);
    grid->addLayout(counters, row++, 0, 1, 6);

    grid->addWidget(Caption(this, tr("HTTP Status:")), row, 0);
    grid->addWidget(http_status_, row, 1, 1, 3);
    grid->addWidget(Caption(this, tr("HTTP Bytes:")), row, 4);
    grid->addWidget(http_bytes_, row++, 5);
    grid->addWidget(Caption(this, tr("Mail Status:")), row, 0);
    grid->addWidget(mail_status_, row, 1, 1, 3);
    grid->addWidget(mail_progress_, row++, 4, 1, 2);
    grid->addWidget(Caption(this, tr("FTP Status:")), row, 0);
    grid->addWidget(ftp_status_, row++, 1, 1, 5);
    under_way_box_ = new QWidget(this);
    under_way_ = Named(new QListWidget(under_way_box_), "underWayList");
    under_way_->setToolTip(tr("The sites being posted at this moment. Choose one to follow it here; Skip "
                              "then stops posting to that site."));
    under_way_->setUniformItemSizes(true);
    auto* under_way_layout = new QVBoxLayout(under_way_box_);
    under_way_layout->setContentsMargins(0, 0, 0, 0);
    under_way_layout->setSpacing(2);
    under_way_layout->addWidget(Caption(under_way_box_, tr("Sites under way:")));
    under_way_layout->addWidget(under_way_);
    under_way_box_->setMaximumWidth(200);
    under_way_box_->hide();
    auto* lists = new QHBoxLayout;
    lists->addWidget(under_way_box_);
    lists->addWidget(ftplist_, 1);
    grid->addLayout(lists, row++, 0, 1, 6);
    grid->addWidget(Caption(this, tr("Log:")), row++, 0);
    grid->addWidget(log_, row++, 0, 1, 6);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row - 3, 1);
    grid->setRowStretch(row - 1, 2);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addLayout(grid, 1);

    connect(submit_, &QPushButton::clicked, this, &SubmitPage::submitClicked);
    connect(check_, &QPushButton::clicked, this, &SubmitPage::checkClicked);
    connect(skip_, &QPushButton::clicked, this, &SubmitPage::skipClicked);
    connect(cancel_, &QPushButton::clicked, this, &SubmitPage::cancelClicked);
    connect(view_report_, &QPushButton::clicked, this, &SubmitPage::viewReportsClicked);
    connect(print_, &QPushButton::clicked, this, &SubmitPage::printClicked);
    connect(retry_, &QPushButton::clicked, this, &SubmitPage::retryFailedClicked);
    // Only the user's choices are told: the list's own updates block its signals.
    connect(under_way_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { emit siteChosen(item != nullptr ? item->text() : QString()); });
    // Whoever fills or clears the log, Print Log follows it. The button is the receiver: the page's
    // children go in creation order, and the log's model still signals while it is taken down.
    QAbstractItemModel const* lines = log_->model();
    auto const follow = [this] { UpdatePrintButton(); };
    connect(lines, &QAbstractItemModel::rowsInserted, print_, follow);
    connect(lines, &QAbstractItemModel::rowsRemoved, print_, follow);
    connect(lines, &QAbstractItemModel::modelReset, print_, follow);
    UpdatePrintButton();
}

// Reads running_ and the log's current length, so it must be called after either has changed.
void SubmitPage::UpdatePrintButton() {
    print_->setEnabled(!running_ && log_->count() > 0);
}

// Switches the page between idle and running. Submit, View Reports and Exit are for the idle page,
// Skip and Cancel for the running one; Check and Retry also need their own flags to allow them.
void SubmitPage::SetRunning(bool running) {
    for (QPushButton* b : {submit_, view_report_, exit_}) {
        b->setEnabled(!running);
    }
    check_->setEnabled(!running && !checking_);
    skip_->setEnabled(running);
    cancel_->setEnabled(running);
    // Has to be stored before UpdatePrintButton() below, which reads it; otherwise Print Log would
    // follow the previous state.
    running_ = running;
    retry_->setEnabled(retryable_ && !running);
    post_again_->setEnabled(!running);
    UpdatePrintButton();
    if (!running) {
        under_way_->clear();
        under_way_box_->hide();
        to_post_->SetValue(0);
        processed_->SetValue(0);
        post_status_->setValue(0);
    }
}

// Replaces the list of sites being posted while keeping the user's choice, matched by its text. If
// the chosen site is no longer in the list, nothing stays selected. An empty list does not hide
// the box, so the layout does not jump between two sites of the same run; SetRunning(false) hides
// it.
void SubmitPage::SetSitesUnderWay(const QStringList& sites) {
    QListWidgetItem const* current = under_way_->currentItem();
    // The text is copied first, because clear() below deletes the item that current points to.
    QString const chosen = current != nullptr ? current->text() : QString();
    // Without the blocker, clearing and reselecting would emit siteChosen as if the user had
    // picked a site.
    QSignalBlocker const quiet(under_way_);
    under_way_->clear();
    under_way_->addItems(sites);
    if (auto const found = under_way_->findItems(chosen, Qt::MatchExactly);
        !chosen.isEmpty() && !found.isEmpty()) {
        under_way_->setCurrentItem(found.front());
    } else {
        under_way_->setCurrentRow(-1);
    }
    if (!sites.isEmpty()) {
        under_way_box_->show();
    }
}

// The flag is kept even during a run, when the button stays disabled; SetRunning(false) then
// applies it.
void SubmitPage::SetRetryable(bool retryable) {
    retryable_ = retryable;
    retry_->setEnabled(retryable_ && !running_);
}

// The tick survives a run: SetRunning only disables and enables the box.
bool SubmitPage::PostAgain() const {
    return post_again_->isChecked();
}

// A check under way blocks both a second check and a submission. Ending it enables them again only
// if no run is active.
void SubmitPage::SetChecking(bool checking) {
    checking_ = checking;
    check_->setEnabled(!checking && !running_);
    submit_->setEnabled(!checking && !running_);
}

// Mail leaves the switch through break, so the return after it serves that channel and also gives
// the function a result on every path. StatusOf is built the same way, and a new channel needs a
// case in both.
Lamp* SubmitPage::LampOf(RunChannel channel) const {
    switch (channel) {
    case RunChannel::Ftp:
        return ftp_led_;
    case RunChannel::Http:
        return http_led_;
    case RunChannel::Mail:
        break;
    }
    return mail_led_;
}

QLabel* SubmitPage::StatusOf(RunChannel channel) const {
    switch (channel) {
    case RunChannel::Ftp:
        return ftp_status_;
    case RunChannel::Http:
        return http_status_;
    case RunChannel::Mail:
        break;
    }
    return mail_status_;
}

void SubmitPage::SetCurrentSite(const QString& name) {
    current_site_->setText(name);
}

void SubmitPage::SetStatus(RunChannel channel, const QString& text) {
    StatusOf(channel)->setText(text);
}

void SubmitPage::SetLamp(RunChannel channel, bool lit, bool blinking) {
    LampOf(channel)->Set(lit, blinking);
}

// Call this before SetCounters, which caps the bar at the maximum set here. A total of 0 becomes
// 1, so the bar stays empty instead of turning into a busy indicator.
void SubmitPage::SetProgressMaximum(int total) {
    post_status_->setRange(0, std::max(1, total));
    post_status_->setValue(0);
}

void SubmitPage::SetCounters(int to_post, int processed) {
    to_post_->SetValue(to_post);
    processed_->SetValue(processed);
    // QProgressBar ignores a value above its maximum, so the count is capped: with a maximum of 5,
    // processed 7 fills the bar, where passing 7 would leave it at its old position. The counter
    // beside it still shows 7.
    post_status_->setValue(std::min(processed, post_status_->maximum()));
}

// Scrolls to the new line every time, so the latest entry is in view even if the user had scrolled
// up.
void SubmitPage::AddLogLine(const QString& text) {
    log_->addItem(text);
    log_->scrollToBottom();
}

void SubmitPage::ClearFtpList() {
    ftplist_->clear();
}

void SubmitPage::AddFtpLine(const QString& text) {
    ftplist_->addItem(text);
    ftplist_->scrollToBottom();
}

void SubmitPage::SetHttpBytes(quint64 bytes) {
    // Pads with zeros to at least three digits, matching the initial 000: 7 shows as 007, while
    // 12345 is shown in full.
    http_bytes_->setText(QStringLiteral("%1").arg(bytes, 3, 10, QLatin1Char('0')));
}

void SubmitPage::SetMailProgress(int percent) {
    // An out-of-range value would be ignored by the bar, so 120 is shown as 100 and -5 as 0.
    mail_progress_->setValue(std::clamp(percent, 0, 100));
}

// Emptying the log also disables Print Log through the model's reset signal.
void SubmitPage::ClearLists() {
    ftplist_->clear();
    log_->clear();
}

} // namespace postrix::gui
