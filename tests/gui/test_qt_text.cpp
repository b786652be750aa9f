// The core's UTF-8 text and Qt's QString, both ways: accents, signs beyond the first 65536, and views that
// do not end in a NUL.
#include "QtText.h"

#include <QtTest>

#include <string>
#include <string_view>

using postrix::FromQt;
using postrix::ToQt;

class TestQtText : public QObject {
    Q_OBJECT

private slots:
    void ConvertsUtf8BothWays_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("Postrix 2.24") << QStringLiteral("Postrix 2.24");
        QTest::newRow("empty") << QByteArray() << QString();
        // Read as Latin-1, these two bytes would be the two signs "Ã©".
        QTest::newRow("accent") << QByteArray("Caf\xc3\xa9") << QString::fromUtf16(u"Caf\u00e9");
        QTest::newRow("euro and check")
            << QByteArray("\xe2\x82\xac 5 \xe2\x9c\x93") << QString::fromUtf16(u"\u20ac 5 \u2713");
        QTest::newRow("beyond 16 bits")
            << QByteArray("\xf0\x9f\x93\xa6 box") << QString::fromUtf16(u"\U0001F4E6 box");
    }

    void ConvertsUtf8BothWays() {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, text);
        std::string const bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        QCOMPARE(ToQt(bytes), text);
        QCOMPARE(QByteArray::fromStdString(FromQt(text)), utf8);
    }

    void AViewEndsWhereItsSizeSays() {
        std::string const line = "Name=Caf\xc3\xa9;Version=2";
        std::string_view const value = std::string_view(line).substr(5, 5);
        QCOMPARE(ToQt(value), QString::fromUtf16(u"Caf\u00e9"));
        // A NUL inside the view is text like any other, not its end.
        QCOMPARE(ToQt(std::string_view("a\0b", 3)).size(), 3);
        QCOMPARE(FromQt(QString::fromUtf16(u"a\0b", 3)).size(), std::size_t{3});
    }
};

QTEST_APPLESS_MAIN(TestQtText)
#include "test_qt_text.moc"
