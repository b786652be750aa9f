#include "gui/submit/RunWidgets.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace postrix::gui {

constexpr int kMaxCount = 200;
constexpr int kBlinkMs = 500;

LedCounter::LedCounter(QWidget* parent) : QLCDNumber(3, parent) {
    setSegmentStyle(QLCDNumber::Flat);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0, 255, 255));
    p.setColor(QPalette::Light, QColor(0, 255, 255));
    p.setColor(QPalette::Dark, QColor(0, 120, 120));
    setPalette(p);
    setMinimumSize(48, 24);
    SetValue(0);
}

void LedCounter::SetValue(int value) {
    // Value() returns the clamped number: 250 is kept and shown as 200, and -3 is kept as 0, which
    // shows blank.
    value_ = std::clamp(value, 0, kMaxCount);
    if (value_ == 0) {
        display(QString());
    } else {
        display(value_);
    }
}

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    timer_.setInterval(kBlinkMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        blink_off_ = !blink_off_;
        update();
    });
}

void Lamp::Set(bool lit, bool blinking) {
    lit_ = lit;
    // A lamp that starts to blink begins with its lit half.
    blink_off_ = false;
    // A dark lamp never blinks.
    if (lit && blinking) {
        // Starting a running timer begins its interval again, so calls every 300 ms would keep it
        // from ever reaching 500 ms.
        if (!timer_.isActive()) {
            timer_.start();
        }
    } else {
        timer_.stop();
    }
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Shown());
    // The inset leaves room for the outline inside the widget's 16 by 16 pixels.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

} // namespace postrix::gui
