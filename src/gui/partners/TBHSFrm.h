// TBHSFrm: finds the company's account in the BHS server's list, or gets a new one, and stores its number
// in the current company.
#pragma once

#include "core/app/Endpoints.h"
#include "core/app/Session.h"
#include "core/net/CurlHttpClient.h"
#include "core/partners/BHSAccount.h"
#include "core/ports/Prompts.h"
#include "gui/app/BackgroundCall.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>

class QTreeWidgetItem;

namespace Ui {
class TBHSFrm;
}

namespace postrix::gui {

class TBHSFrm : public QDialog {
    Q_OBJECT

public:
    TBHSFrm(Session& session, Prompts& prompts, QWidget* parent = nullptr);
    ~TBHSFrm() override;

    // Cancel, Escape and the close box abort a request under way.
    void reject() override;

private:
    void BrowseBtnClick();
    void BrowseFinished();
    void UseSelectedBtnClick();
    void GetNewAccountBtnClick();
    void AccountListDblClick(QTreeWidgetItem* item);
    void ShowList(bool busy);
    void Store(const std::string& number);

    const std::unique_ptr<Ui::TBHSFrm> ui_;
    Session& session_;
    Prompts& prompts_;
    const Endpoints endpoints_;
    CurlHttpClient client_;
    bhs::Reply reply_;
    std::atomic<bool> abort_{false};
    BackgroundCall request_{*this}; // last: it waits for the request before the members above go
};

} // namespace postrix::gui
