// The Submit page: the run's buttons, its progress, counters, lamps, channel statuses and the two lists.
#pragma once

#include "core/submit/RunView.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace postrix::gui {

class Lamp;
class LedCounter;

class SubmitPage : public QWidget {
    Q_OBJECT

public:
    explicit SubmitPage(QWidget* parent = nullptr);

    // Running: Save/Submit, View Reports, Print Log and Exit greyed; Skip and Cancel usable. Leaving the
    // running state also sets both counters and the progress to 0. Print Log is usable only while the log
    // has lines.
    void SetRunning(bool running);
    // While a pre-flight check runs: Check and Save/Submit greyed.
    void SetChecking(bool checking);

    // What the run shows.
    void SetCurrentSite(const QString& name);
    void SetStatus(RunChannel channel, const QString& text);
    void SetLamp(RunChannel channel, bool lit, bool blinking);
    // The progress bar runs from 0 to the number of rows to post.
    void SetProgressMaximum(int total);
    void SetCounters(int to_post, int processed);
    void AddLogLine(const QString& text);
    void ClearFtpList();
    void AddFtpLine(const QString& text);
    void SetHttpBytes(quint64 bytes);
    void SetMailProgress(int percent);
    void ClearLists();
    // While sites are posted at once: the sites under way, in the order they started. The list shows with
    // the first and hides when the run ends; the site chosen in it stays chosen while it is under way.
    void SetSitesUnderWay(const QStringList& sites);
    // Retry failed sites is usable, outside a run, while the last run left rows that failed.
    void SetRetryable(bool retryable);
    // Post again: rows already posted with this version are posted anyway.
    bool PostAgain() const;

    QListWidget* Log() const { return log_; }
    QListWidget* FtpList() const { return ftplist_; }
    QListWidget* UnderWayList() const { return under_way_; }
    QPushButton* ExitButton() const { return exit_; }
    QPushButton* ViewReportButton() const { return view_report_; }
    QPushButton* PrintButton() const { return print_; }
    QPushButton* RetryFailedButton() const { return retry_; }

signals:
    void submitClicked();
    void checkClicked();
    void skipClicked();
    void cancelClicked();
    void viewReportsClicked();
    void printClicked();
    void retryFailedClicked();
    // The user chose a site among those under way (empty: none), for Skip and the statuses to follow.
    void siteChosen(const QString& site);

private:
    Lamp* LampOf(RunChannel channel) const;
    QLabel* StatusOf(RunChannel channel) const;
    void UpdatePrintButton();

    QPushButton* submit_;
    QPushButton* check_;
    QPushButton* skip_;
    QPushButton* cancel_;
    QPushButton* view_report_;
    QPushButton* print_;
    QPushButton* exit_;
    QPushButton* retry_;
    QCheckBox* post_again_;
    bool retryable_ = false;
    QProgressBar* post_status_;
    QLabel* current_site_;
    LedCounter* to_post_;
    LedCounter* processed_;
    Lamp* ftp_led_;
    Lamp* http_led_;
    Lamp* mail_led_;
    QLabel* http_status_;
    QLabel* http_bytes_;
    QLabel* mail_status_;
    QProgressBar* mail_progress_;
    QLabel* ftp_status_;
    QListWidget* ftplist_;
    QWidget* under_way_box_;
    QListWidget* under_way_;
    QListWidget* log_;
    bool running_ = false;
    bool checking_ = false;
};

} // namespace postrix::gui
