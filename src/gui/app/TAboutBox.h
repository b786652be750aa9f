// The About box: the program, its version, the workspace in use, its publisher and web site, and the "&D"
// way to the engine checker.
#pragma once

#include <QDialog>

#include <filesystem>
#include <memory>

namespace Ui {
class TAboutBox;
}

namespace postrix {
class Shell;
}

namespace postrix::gui {

class TAboutBox : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutBox(postrix::Shell& shell, QWidget* parent = nullptr);
    ~TAboutBox() override;

    // True when the box was closed with "&D"; whoever showed the box opens the engine checker once it
    // is gone, so the two never stand on screen together.
    bool engineCheckerRequested() const { return engine_checker_requested_; }

    // The workspace folder in use: beside the program, in the user's data folder, or a chosen one.
    void ShowWorkspace(const std::filesystem::path& workspace);

  private:
    void QuillmarkWebBtnClick();
    void DBtnClick();

    const std::unique_ptr<Ui::TAboutBox> ui_;
    postrix::Shell& shell_;
    bool engine_checker_requested_ = false;
};

} // namespace postrix::gui
