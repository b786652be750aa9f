#include "GuiTestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace postrix::test {

// ---- Controls, modal dialogs and the shell (dialog tests) ----

void MissingChild(const QObject& parent, const char* type_name, const QString& name) {
    qFatal("%s '%s' has no %s named '%s'", parent.metaObject()->className(), qPrintable(parent.objectName()),
           type_name, qPrintable(name));
}

void TypeText(QWidget& widget, const QString& text) {
    for (QChar const c : text) {
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void WhenModalShown(const QMetaObject& type, std::function<void(QWidget&)> act, int timeout_ms) {
    auto* poll = new QTimer(qApp);
    auto const started = std::make_shared<QElapsedTimer>();
    started->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, &type, act = std::move(act), timeout_ms] {
        QWidget* const modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && modal->metaObject()->inherits(&type)) {
            poll->deleteLater();
            poll->stop();
            act(*modal);
        } else if (started->elapsed() > timeout_ms) {
            std::fprintf(stderr, "no modal %s appeared within %d ms\n", type.className(), timeout_ms);
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

} // namespace postrix::test
