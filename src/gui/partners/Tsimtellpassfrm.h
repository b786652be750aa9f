// The Simtel password form: mails the request for Simtel's upload instructions and takes the upload password
// once Simtel has sent it. Closing it without a password takes the Simtel sites out of the run.
#pragma once

#include "core/net/MailClient.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class Tsimtellpassfrm;
}

class QCheckBox;

namespace postrix {
class Prompts;
class Session;
struct SimtelRequest;
} // namespace postrix

namespace postrix::gui {

class Tsimtellpassfrm : public QDialog {
    Q_OBJECT

public:
    // Starting heights without and with the password section.
    static constexpr int kShortHeight = 415;
    static constexpr int kTallHeight = 531;

    // Where the request's mail transport comes from; libcurl's when empty.
    using MailClientFactory = std::function<std::unique_ptr<postrix::MailClient>()>;

    Tsimtellpassfrm(postrix::Session& session, postrix::Prompts& prompts, MailClientFactory mail_client,
                    QWidget* parent = nullptr);
    ~Tsimtellpassfrm() override;

    // Any way of closing but "Accept Password" and a sent request: without a password the Simtel rows are
    // unmarked. Refused while the request is being sent.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okboxClick();
    void Edit1Edited(const QString& text);
    // The boxes of one group act as radio buttons: the clicked one ticked, the others cleared.
    void Pick(QCheckBox* picked, const std::vector<QCheckBox*>& group);
    void PlatformClick(QCheckBox* picked);
    void Button1Click();
    void Button2Click();
    postrix::SimtelRequest Request() const;
    // The request on a helper thread, the window repainting meanwhile; the result once it is done.
    postrix::MailResult Send(const postrix::MailMessage& mail);
    void FitHeight();

    const std::unique_ptr<Ui::Tsimtellpassfrm> ui_;
    postrix::Session& session_;
    postrix::Prompts& prompts_;
    MailClientFactory mail_client_;
    std::vector<QCheckBox*> uploaded_, platforms_, statuses_;
    int name_warnings_ = 0; // how many "." and "(" the name field held after the last edit
    bool sending_ = false;
};

} // namespace postrix::gui
