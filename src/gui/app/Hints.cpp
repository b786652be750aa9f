#include "app/Hints.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QToolTip>

namespace postrix::gui {

namespace {

// Sits on the application and swallows every tool-tip request while hints are off, so no widget has
// to know about the setting.
class HintFilter : public QObject {
  public:
    using QObject::QObject;

    bool shown = true;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!shown && event->type() == QEvent::ToolTip) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

HintFilter& Filter() {
    // Owned by the application; a test that makes a new QApplication gets a new filter.
    static QPointer<HintFilter> filter;
    if (filter.isNull()) {
        filter = new HintFilter(qApp);
        qApp->installEventFilter(filter);
    }
    return *filter;
}

} // namespace

void SetHintsShown(bool shown) {
    Filter().shown = shown;
    if (!shown) {
        QToolTip::hideText();
    }
}

bool HintsShown() {
    return Filter().shown;
}

} // namespace postrix::gui
