// The Alt+letter keys of every window: no two controls that can be seen at the same time share a letter, and
// every label that offers a letter has a control to give the focus to.
#include "GuiTestSupport.h"

#include "core/app/Session.h"
#include "core/catalogue/PadCatalogue.h"
#include "core/submit/Preflight.h"
#include "core/submit/SiteSelection.h"
#include "gui/app/TAboutBox.h"
#include "gui/app/TErrorForm.h"
#include "gui/app/TSiteEntryFrm.h"
#include "gui/catalogue/TCatalogueExportFrm.h"
#include "gui/catalogue/TPadCheckFrm.h"
#include "gui/catalogue/TPadImportFrm.h"
#include "gui/partners/TBHSFrm.h"
#include "gui/partners/TBHSNewAccountFrm.h"
#include "gui/partners/Tsimtellpassfrm.h"
#include "gui/reports/TReportsListFrm.h"
#include "gui/scripts/TEngineCheckFrm.h"
#include "gui/scripts/TMassChangeFrm.h"
#include "gui/scripts/TScriptCheckFrm.h"
#include "gui/scripts/TVarsForm.h"
#include "gui/sites/TContributeFrm.h"
#include "gui/sites/TDefaultScriptFrm.h"
#include "gui/sites/TMatchUpFrm.h"
#include "gui/sites/Tgeteng.h"
#include "gui/submit/PreflightForm.h"
#include "gui/submit/TSubmissionVerifyFrm.h"
#include "gui/workspace/TSettingsForm.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace postrix;
using test::Child;

namespace {

// The key a caption offers with Alt, lower case; none for a caption without a single "&".
QChar Mnemonic(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (caption[i + 1] != QLatin1Char('&')) {
                return caption[i + 1].toLower();
            }
            ++i;
        }
    }
    return {};
}

// Where a widget can be seen: the page it sits on in every stack of pages (a tab widget's too) above it.
// Two widgets can be seen together unless some stack holds them on different pages.
using Place = std::map<const QStackedWidget*, int>;

Place PlaceOf(const QWidget& widget) {
    Place place;
    QWidget const* child = &widget;
    for (QWidget const* parent = widget.parentWidget(); parent != nullptr && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        if (auto const* stack = qobject_cast<const QStackedWidget*>(parent)) {
            place[stack] = stack->indexOf(const_cast<QWidget*>(child));
        }
    }
    return place;
}

bool SeenTogether(const Place& a, const Place& b) {
    for (auto const& [stack, page] : a) {
        auto const other = b.find(stack);
        if (other != b.end() && other->second != page) {
            return false;
        }
    }
    return true;
}

struct Key {
    QChar letter;
    QString owner; // what offers it, for the failure message
    Place place;
};

// Every Alt key offered in window (not in its own windows, which are walked on their own), and every label
// that offers one without a buddy.
std::vector<Key> KeysOf(QWidget& window, QStringList& labels_without_buddy) {
    std::vector<Key> keys;
    auto in_window = [&window](const QWidget& w) { return w.window() == &window; };
    for (QLabel const* label : window.findChildren<QLabel*>()) {
        if (!in_window(*label) || label->textFormat() == Qt::RichText) {
            continue;
        }
        QChar const letter = Mnemonic(label->text());
        if (letter.isNull()) {
            continue;
        }
        if (label->buddy() == nullptr) {
            labels_without_buddy << label->objectName();
        }
        keys.push_back({letter, "label " + label->objectName(), PlaceOf(*label)});
    }
    for (QAbstractButton const* button : window.findChildren<QAbstractButton*>()) {
        if (in_window(*button) && qobject_cast<const QTabBar*>(button->parentWidget()) == nullptr) {
            if (QChar const letter = Mnemonic(button->text()); !letter.isNull()) {
                keys.push_back({letter, "button " + button->objectName(), PlaceOf(*button)});
            }
        }
    }
    for (QGroupBox const* group : window.findChildren<QGroupBox*>()) {
        if (in_window(*group) && !Mnemonic(group->title()).isNull()) {
            keys.push_back({Mnemonic(group->title()), "group " + group->objectName(), PlaceOf(*group)});
        }
    }
    for (QTabWidget const* tabs : window.findChildren<QTabWidget*>()) {
        for (int i = 0; in_window(*tabs) && i < tabs->count(); ++i) {
            if (QChar const letter = Mnemonic(tabs->tabText(i)); !letter.isNull()) {
                keys.push_back({letter, "tab " + tabs->tabText(i), PlaceOf(*tabs)});
            }
        }
    }
    for (QMenuBar const* bar : window.findChildren<QMenuBar*>()) {
        for (QAction const* action : bar->actions()) {
            if (QChar const letter = Mnemonic(action->text()); !letter.isNull()) {
                keys.push_back({letter, "menu " + action->text(), {}});
            }
        }
    }
    return keys;
}

// The pairs of controls of window that offer the same key while both can be seen.
QStringList Clashes(const std::vector<Key>& keys) {
    QStringList clashes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            if (keys[i].letter == keys[j].letter && SeenTogether(keys[i].place, keys[j].place)) {
                clashes
                    << QStringLiteral("Alt+%1: %2 and %3").arg(keys[i].letter, keys[i].owner, keys[j].owner);
            }
        }
    }
    return clashes;
}

} // namespace

class TestMnemonics : public QObject {
    Q_OBJECT

private slots:
    void theCheckFindsAClashAndALabelWithoutBuddy() {
        // Two buttons on one page clash; the same letter on another page of a tab widget does not.
        QWidget window;
        auto* tabs = new QTabWidget(&window);
        auto* first = new QWidget;
        auto* second = new QWidget;
        tabs->addTab(first, QStringLiteral("&First"));
        tabs->addTab(second, QStringLiteral("&Second"));
        auto* save = new QPushButton(QStringLiteral("&Save"), first);
        auto* send = new QPushButton(QStringLiteral("Se&nd"), second);
        auto* label = new QLabel(QStringLiteral("&Name:"), first);
        save->setObjectName(QStringLiteral("save"));
        send->setObjectName(QStringLiteral("send"));
        label->setObjectName(QStringLiteral("name"));
        QStringList without_buddy;
        QStringList clashes = Clashes(KeysOf(window, without_buddy));
        QCOMPARE(clashes, (QStringList{"Alt+s: button save and tab &Second"}));
        QCOMPARE(without_buddy, QStringList{"name"}); // and its "n" is no clash with the other page's "Se&nd"
        without_buddy.clear();
        new QPushButton(QStringLiteral("&Apply && send"), first);
        auto* apply = first->findChildren<QPushButton*>().back();
        apply->setObjectName(QStringLiteral("apply"));
        auto* again = new QPushButton(QStringLiteral("&Again"), first);
        again->setObjectName(QStringLiteral("again"));
        clashes = Clashes(KeysOf(window, without_buddy));
        QVERIFY(clashes.contains(QStringLiteral("Alt+a: button apply and button again")));
    }

    void noWindowOffersAKeyTwice() {
        test::MainWindowFixture<> f;
        f.window = f.OpenWindow();
        Session& session = f.window->session();
        test::RecordingShell shell;
        PadImportPlan const pad_plan;
        PreflightReport const preflight;
        gui::TMatchUpFrm::Translations translations{};

        std::vector<std::unique_ptr<QWidget>> forms;
        forms.push_back(std::make_unique<gui::TAboutBox>(shell));
        forms.push_back(std::make_unique<gui::TErrorForm>("Title", "Message", ""));
        forms.push_back(std::make_unique<gui::TSiteEntryFrm>("New Site Name:"));
        forms.push_back(std::make_unique<gui::TPadCheckFrm>(std::vector<PadViolation>{}));
        forms.push_back(std::make_unique<gui::TCatalogueExportFrm>(session, f.secrets));
        forms.push_back(std::make_unique<gui::TPadImportFrm>(pad_plan, "tool.xml",
                                                             gui::TPadImportFrm::Mode::ConfirmUpdate));
        forms.push_back(std::make_unique<gui::TBHSFrm>(session, f.prompts));
        forms.push_back(std::make_unique<gui::TBHSNewAccountFrm>(session, f.prompts));
        forms.push_back(std::make_unique<gui::Tsimtellpassfrm>(session, f.prompts, nullptr));
        forms.push_back(
            std::make_unique<gui::TReportsListFrm>(session.gwide().ReportsDir(), f.prompts, f.shell));
        forms.push_back(
            std::make_unique<gui::TEngineCheckFrm>(session.library, session.Expansion(), f.prompts));
        forms.push_back(std::make_unique<gui::TMassChangeFrm>(session.library, f.prompts));
        forms.push_back(std::make_unique<gui::TScriptCheckFrm>("text"));
        forms.push_back(std::make_unique<gui::TContributeFrm>(session, f.prompts));
        forms.push_back(std::make_unique<gui::TDefaultScriptFrm>(session.library, f.prompts, 0));
        forms.push_back(std::make_unique<gui::TMatchUpFrm>(translations));
        forms.push_back(std::make_unique<gui::Tgeteng>(session.gwide(), session.settings,
                                                       "http://127.0.0.1:9/", f.prompts));
        forms.push_back(std::make_unique<gui::PreflightForm>(preflight));
        forms.push_back(std::make_unique<gui::TSubmissionVerifyFrm>("Tool", "Acme", PostCounts{}));
        forms.push_back(std::make_unique<gui::TSettingsForm>(session.settingsStore(), session.settings));

        std::vector<QWidget*> windows{f.window.get(), f.window->findChild<gui::TVarsForm*>()};
        for (auto const& form : forms) {
            windows.push_back(form.get());
        }
        for (QWidget* window : windows) {
            QVERIFY(window != nullptr);
            QStringList without_buddy;
            QStringList const clashes = Clashes(KeysOf(*window, without_buddy));
            QVERIFY2(clashes.isEmpty(), qPrintable(window->objectName() + ": " + clashes.join("; ")));
            QVERIFY2(without_buddy.isEmpty(),
                     qPrintable(window->objectName() + ": " + without_buddy.join(", ")));
            if (window != f.window.get()) {
                test::SavePicture(*window, "keys-" + window->objectName());
            }
        }
    }

    void altWithALabelsLetterFocusesItsField() {
        test::MainWindowFixture<> f;
        f.window = f.OpenWindow();
        f.ShowWindow();
        auto& version = Child<QLineEdit>(*f.window, "version");
        QLabel* const label = test::LabelOf(*f.window, version);
        QVERIFY(label != nullptr);
        QChar const letter = Mnemonic(label->text());
        QVERIFY(!letter.isNull());
        for (QWidget* w = version.parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                test::ShowTabOf(*tabs, version);
            }
        }
        QTest::keyClick(f.window.get(), letter.toLatin1(), Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), &version);
        test::SavePicture(*f.window, "keys-app-info-general");

        // The page tabs answer to their letters too.
        auto& pages = Child<QTabWidget>(*f.window, "PageControl1");
        int const builder = pages.indexOf(&Child<QWidget>(*f.window, "SiteBuilderSheet"));
        QChar const tab_letter = Mnemonic(pages.tabText(builder));
        QVERIFY(!tab_letter.isNull());
        QTest::keyClick(f.window.get(), tab_letter.toLatin1(), Qt::AltModifier);
        QTRY_COMPARE(pages.currentIndex(), builder);
        test::SavePicture(*f.window, "keys-site-builder");
        // The Sites and Submit pages want a company and an application in front of them.
        f.prompts.names = {std::string("Acme"), std::string("Tool")};
        f.window->session().catalogue.NewCompany();
        f.window->session().NewApp();
        for (int page = 1; page <= 2; ++page) {
            pages.setCurrentIndex(page);
            test::SavePicture(*f.window, "keys-page-" + QString::number(page));
        }
    }
};

QTEST_MAIN(TestMnemonics)
#include "test_mnemonics.moc"
