// The Submit page's instruments: a three-digit LED counter and a signal lamp.
#pragma once

#include <QColor>
#include <QLCDNumber>
#include <QTimer>
#include <QWidget>

namespace postrix::gui {

// Shows 0 to 200 in aqua segments; blank at zero.
class LedCounter : public QLCDNumber {
    Q_OBJECT

public:
    explicit LedCounter(QWidget* parent = nullptr);
    void SetValue(int value);
    int Value() const { return value_; }

private:
    int value_ = 0;
};

// A round lamp, lit or dark, that may blink every 500 ms while lit.
class Lamp : public QWidget {
    Q_OBJECT

public:
    static inline const QColor kLit{0, 221, 221};
    static inline const QColor kDark{0, 43, 43};

    explicit Lamp(QWidget* parent = nullptr);
    void Set(bool lit, bool blinking);
    bool IsLit() const { return lit_; }
    bool IsBlinking() const { return timer_.isActive(); }
    // The colour drawn now (a blinking lamp alternates).
    QColor Shown() const { return lit_ && !blink_off_ ? kLit : kDark; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    bool lit_ = false;
    bool blink_off_ = false;
};

} // namespace postrix::gui
