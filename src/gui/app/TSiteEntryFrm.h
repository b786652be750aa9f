// The one-line name prompt: the caller's caption as its title and above an empty edit, "Ok" and "Cancel".
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TSiteEntryFrm;
}

namespace postrix::gui {

class TSiteEntryFrm : public QDialog {
    Q_OBJECT

public:
    explicit TSiteEntryFrm(const QString& caption, QWidget* parent = nullptr);
    ~TSiteEntryFrm() override;

    // What the user typed, as typed.
    QString text() const;

private:
    const std::unique_ptr<Ui::TSiteEntryFrm> ui_;
};

} // namespace postrix::gui
