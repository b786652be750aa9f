#include "gui/app/TSplashForm.h"
#include "gui/app/Resources.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

namespace postrix::gui {

namespace {

constexpr int kPictureWidth = 250;
constexpr int kPictureHeight = 164;
constexpr int kPictureTop = 4;
// The splash stays at least this long, even when the workspace loads faster.
constexpr int kMinimumShowMs = 300;

} // namespace

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TSplashForm"));
    // The pictures are compiled into the static GUI library, whose resource object the linker would
    // otherwise leave out; registering twice is harmless.
    InitResources();
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    // A frameless window needs an edge of its own against a light desktop; made first, it lies beneath.
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("SplashBorder"));
    border->setGeometry(rect());
    border->setFrameStyle(QFrame::Box | QFrame::Plain);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("SplashImage"));
    picture->setGeometry((kWidth - kPictureWidth) / 2, kPictureTop, kPictureWidth, kPictureHeight);
    picture->setAlignment(Qt::AlignCenter);
    QPixmap const image = Picture(QStringLiteral(":/images/splash.png"), devicePixelRatioF());
    picture->setPixmap(
        image.deviceIndependentSize().toSize() == QSize(kPictureWidth, kPictureHeight)
            ? image
            : image.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto* panel = new QLabel(tr("Loading workspace..."), this);
    panel->setObjectName(QStringLiteral("StatusPanel"));
    panel->setGeometry(0, kHeight - kPanelHeight, kWidth, kPanelHeight);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    QPalette panel_colours = panel->palette();
    panel_colours.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    panel->setPalette(panel_colours);
    QFont small = panel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    panel->setFont(small);

    if (QScreen const* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    timer_.setSingleShot(true);
    timer_.setInterval(kMinimumShowMs);
    connect(&timer_, &QTimer::timeout, this, [this] { timer_fired_ = true; });
    timer_.start();
}

void TSplashForm::waitForTimer() {
    if (timer_fired_) {
        return;
    }
    QEventLoop loop;
    connect(&timer_, &QTimer::timeout, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace postrix::gui
