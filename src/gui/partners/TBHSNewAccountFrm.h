// TBHSNewAccountFrm: asks the BHS server for a new account with the company's details; its result is the
// new account number, empty when none was given.
#pragma once

#include "core/app/Endpoints.h"
#include "core/app/Session.h"
#include "core/net/CurlHttpClient.h"
#include "core/partners/BHSAccount.h"
#include "core/ports/Prompts.h"
#include "gui/app/BackgroundCall.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class QLineEdit;

namespace Ui {
class TBHSNewAccountFrm;
}

namespace postrix::gui {

class TBHSNewAccountFrm : public QDialog {
    Q_OBJECT

public:
    // The edits start with the session's current company.
    TBHSNewAccountFrm(Session& session, Prompts& prompts, QWidget* parent = nullptr);
    ~TBHSNewAccountFrm() override;

    // The number the server assigned; empty after Cancel, a failed request or a reply without one.
    const std::string& AccountNumber() const { return number_; }

    // Cancel, Escape and the close box abort a request under way.
    void reject() override;

private:
    void RequestAccountBtnClick();
    void Finished();
    bhs::AccountForm FormFromEdits() const;

    const std::unique_ptr<Ui::TBHSNewAccountFrm> ui_;
    Prompts& prompts_;
    const Endpoints endpoints_;
    std::array<QLineEdit*, bhs::kFieldCount> edits_{};
    CurlHttpClient client_;
    std::string body_;
    bhs::Reply reply_;
    std::string number_;
    std::atomic<bool> abort_{false};
    BackgroundCall request_{*this}; // last: it waits for the request before the members above go
};

} // namespace postrix::gui
