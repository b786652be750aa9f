#include "gui/app/Hints.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPointer>
#include <QStringList>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace postrix::gui {

namespace {

QString WrapParagraph(const QString& paragraph) {
    QStringList lines;
    QString line;
    for (QString const& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > kHintLineLength) {
            lines << line;
            line.clear();
        }
        line += line.isEmpty() ? word : QLatin1Char(' ') + word;
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

// Sits on the application: swallows every tool-tip request while hints are off, and shows a widget's
// long plain hint wrapped, so no widget has to know about the setting or the width.
class HintFilter : public QObject {
public:
    using QObject::QObject;

    bool shown = true;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) {
            return QObject::eventFilter(watched, event);
        }
        if (!shown) {
            return true;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->toolTip().isEmpty()) {
            return false;
        }
        QString const wrapped = WrapHint(widget->toolTip());
        if (wrapped == widget->toolTip()) {
            return false;
        }
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), wrapped, widget, {},
                           widget->toolTipDuration());
        return true;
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

QString WrapHint(const QString& hint) {
    if (Qt::mightBeRichText(hint)) {
        return hint;
    }
    QStringList paragraphs = hint.split(QLatin1Char('\n'));
    for (QString& paragraph : paragraphs) {
        if (paragraph.size() > kHintLineLength) {
            paragraph = WrapParagraph(paragraph);
        }
    }
    return paragraphs.join(QLatin1Char('\n'));
}

} // namespace postrix::gui
