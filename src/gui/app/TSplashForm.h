// The splash window shown while the workspace loads: the program's picture and a line of status text.
#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace postrix::gui {

class TSplashForm : public QWidget {
    Q_OBJECT

  public:
    // The window's fixed client size.
    static constexpr int kWidth = 261;
    static constexpr int kHeight = 188;
    static constexpr int kPanelHeight = 17;

    // Starts the timer at once, so loading time counts towards the splash's minimum time on screen.
    explicit TSplashForm(QWidget* parent = nullptr);

    bool timerFired() const { return timer_fired_; }
    // Handles events until the timer has fired at least once; returns at once if it already has.
    void waitForTimer();

  private:
    QTimer timer_;
    bool timer_fired_ = false;
};

} // namespace postrix::gui
