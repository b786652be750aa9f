// The About box: its looks, the publisher's web page, and the "&D" way to the engine checker.
#include "GuiTestSupport.h"

#include "core/app/Publisher.h"
#include "gui/app/TAboutBox.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace postrix::gui;
using postrix::test::Child;
using postrix::test::RecordingShell;

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void SaysWhatItIsWithoutASystemMenu();
    void ShowsTheWorkspaceInUse();
    void QuillmarkWebOpensThePublisherAndStaysOpen();
    void ClosingButtons_data();
    void ClosingButtons();
};

void TestAboutBox::SaysWhatItIsWithoutASystemMenu() {
    RecordingShell shell;
    TAboutBox box(shell);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QCOMPARE(box.windowTitle(), QString("About Postrix"));
    QVERIFY(!box.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(box.minimumSize(), box.maximumSize());

    QStringList texts;
    for (QLabel const* label : box.findChildren<QLabel*>()) {
        texts << label->text();
    }
    QString const all = texts.join('\n');
    QVERIFY2(all.contains("Postrix") && all.contains("2.24") && all.contains("Quillmark"), qPrintable(all));
    QVERIFY(!Child<QLabel>(box, "ProgramIcon").pixmap().isNull());

    auto& web = Child<QPushButton>(box, "QuillmarkWebBtn");
    auto& cancel = Child<QPushButton>(box, "CancelBtn");
    auto& d = Child<QPushButton>(box, "DBtn");
    QCOMPARE(postrix::test::Shown(web.text()), QString("Quillmark Web"));
    QVERIFY(web.isDefault());
    QCOMPARE(cancel.text(), QString("Cancel"));
    QCOMPARE(d.text(), QString("&D"));
    // "&D" is a small button out in the right margin, past the other buttons.
    QVERIFY(d.width() <= 24);
    QVERIFY(d.geometry().left() > cancel.geometry().right());
}

void TestAboutBox::ShowsTheWorkspaceInUse() {
    RecordingShell shell;
    TAboutBox box(shell);
    auto& path = Child<QLabel>(box, "WorkspacePath");
    QCOMPARE(Child<QLabel>(box, "Version").text(), QString("Version 2.24"));

    box.ShowWorkspace("/home/ann/.local/share/Postrix");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(path.text(), QString("/home/ann/.local/share/Postrix"));
    QCOMPARE(path.toolTip(), path.text());
    postrix::test::SavePicture(box, QStringLiteral("pkg-about"));

    // A path too long for the box keeps its start and its end, the box keeps its size, and the whole path
    // is in the tip.
    QSize const size = box.size();
    QString const deep = "/media/ann/USB STICK/" + QString("nested/").repeated(30) + "Postrix";
    box.ShowWorkspace(deep.toStdString());
    QVERIFY(path.text().startsWith("/media/ann") && path.text().endsWith("Postrix"));
    QVERIFY(path.text().size() < deep.size());
    QCOMPARE(path.toolTip(), deep);
    QVERIFY(path.fontMetrics().horizontalAdvance(path.text()) <= path.width());
    QCOMPARE(box.size(), size);
}

void TestAboutBox::QuillmarkWebOpensThePublisherAndStaysOpen() {
    RecordingShell shell;
    TAboutBox box(shell);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QTest::mouseClick(&Child<QPushButton>(box, "QuillmarkWebBtn"), Qt::LeftButton);

    // Comparing with a one-element list also proves that a single click opens the page once.
    QCOMPARE(shell.opened, std::vector<std::string>{std::string(postrix::kPublisherHomePage)});
    QVERIFY(box.isVisible());
    QVERIFY(!box.engineCheckerRequested());
}

void TestAboutBox::ClosingButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("checker");
    QTest::newRow("cancel") << "CancelBtn" << false;
    // Both buttons close the box; only this one leaves the request for the checker behind.
    QTest::newRow("d") << "DBtn" << true;
}

void TestAboutBox::ClosingButtons() {
    QFETCH(QString, button);
    QFETCH(bool, checker);
    RecordingShell shell;
    TAboutBox box(shell);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QTest::mouseClick(&Child<QPushButton>(box, button), Qt::LeftButton);

    QVERIFY(!box.isVisible());
    QCOMPARE(box.engineCheckerRequested(), checker);
    QVERIFY(shell.opened.empty());
}

QTEST_MAIN(TestAboutBox)
#include "test_about_box.moc"
