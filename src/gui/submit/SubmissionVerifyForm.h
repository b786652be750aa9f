// TSubmissionVerifyFrm: what a run is about to send, with "Start Submission" and "Cancel ".
#pragma once

#include "submit/SiteSelection.h"

#include <QDialog>

namespace postrix::gui {

class TSubmissionVerifyFrm : public QDialog {
    Q_OBJECT

public:
    TSubmissionVerifyFrm(const QString& app, const QString& company, const PostCounts& counts,
                         QWidget* parent = nullptr);
};

} // namespace postrix::gui
