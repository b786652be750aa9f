// The Settings dialog: the user's mail identity, proxy, transfer options and display options.
#pragma once

#include <QDialog>

#include <memory>
#include <string_view>

namespace Ui {
class TSettingsForm;
}

namespace postrix {
struct Settings;
class SettingsStore;
} // namespace postrix

namespace postrix::gui {

class TSettingsForm : public QDialog {
    Q_OBJECT

public:
    // Reads the stored values into settings at once, so that settings matches the files while the dialog
    // is open, whatever the user does with it. A `reason` is shown above the settings: why the dialog
    // opened without the user asking for it, which is the mail settings a run needs; the first of them
    // still empty then takes the focus.
    TSettingsForm(const postrix::SettingsStore& store, postrix::Settings& settings, QWidget* parent = nullptr,
                  std::string_view reason = {});
    ~TSettingsForm() override;

private:
    void FillControls();
    void CopyControlsToSettings();
    // The port field holds a port number; otherwise says so and puts the focus back there.
    bool PortAccepted();
    // An SMTP user name goes with STARTTLS or TLS only; otherwise says so and puts the focus on the choice.
    bool SecurityAccepted();
    // The gap between connections to one host counts only while sites are posted at once.
    void ParallelSitesSpinChange(int sites);
    void CaFileBtnClick();
    void OkBtnClick();

    const std::unique_ptr<Ui::TSettingsForm> ui_;
    const postrix::SettingsStore& store_;
    postrix::Settings& settings_;
};

} // namespace postrix::gui
