// A mouse wheel over a closed field changes nothing (it goes on to the page), with the whole main
// window against a controller holding a configured machine, the panel started before or after
// the controller: ten notches over the thermo set-up page's channel of H 8 (a bound choice
// list) and over the dosing page's resin list (whose choice writes the specific gravity) leave
// the store, the controller and the change history as they were.
#include "mainwindowfixture.h"

#include "setupthermo.h"

#include "datastore.h"
#include <mivo/widgets/combobox.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using PressconTest::PageHarness;

class TestWheelScroll : public QObject {
    Q_OBJECT

private slots:
    void wheelOverClosedFields_data()
    {
        QTest::addColumn<bool>("panelFirst");
        QTest::newRow("controller first") << false;
        QTest::newRow("panel first") << true;
    }

    void wheelOverClosedFields()
    {
        QFETCH(bool, panelFirst);
        ShellTest::MainWindowFixture f;
        // The machine's own channel of H 8 and its resin's specific gravity.
        f.prepareController = [](PageHarness& h) {
            h.setControllerInt("SAINP_Te8", 12);
            h.setControllerInt("RSpWeightGrav", 95);
        };
        QVERIFY2(f.setUp(QString(), panelFirst), qPrintable(f.error));
        formGeneral* w = f.w;
        // An engineer who may change both fields.
        f.signIn(QStringLiteral("tech"), 3);
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsInt("SAINP_Te8") == 12; }));
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsInt("RSpWeightGrav") == 95; }));
        const int linesBefore = PageHarness::historyLines().size();

        // The thermo set-up page from the engineer menu, on its linearization tab.
        w->showEngineerSideMenu();
        QTest::mouseClick(w->findChild<QPushButton*>("comButton11"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>("comButton23"), Qt::LeftButton);
        auto* setup = w->findChild<SetupThermo*>();
        QVERIFY(setup && setup->isVisible());
        setup->tabWidget->setCurrentIndex(3);
        QTest::qWait(100); // the tab settles (a page larger than its area gets its scroll area)
        Mivo::Widgets::ComboBox* channel = nullptr;
        for (auto* combo : setup->findChildren<Mivo::Widgets::ComboBox*>())
            if (combo->variableName() == QLatin1String("SAINP_Te8"))
                channel = combo;
        QVERIFY(channel && channel->isVisible());
        QCOMPARE(channel->currentText(), QStringLiteral("Input 12"));
        PageHarness::wheel(channel, 10);
        QCOMPARE(channel->currentText(), QStringLiteral("Input 12"));
        PageHarness::saveScreen(w, QStringLiteral("wheel_thermoSetup"));

        // The dosing page's resin list.
        w->showOperatorSideMenu();
        w->menuChoosedPage(QStringLiteral("menuDosing1"));
        auto* resin = w->findChild<QComboBox*>(QStringLiteral("comboBox"));
        QVERIFY(resin && resin->isVisible());
        const int shownResin = resin->currentIndex();
        PageHarness::wheel(resin, 10);
        PageHarness::wheel(resin, -3);
        QCOMPARE(resin->currentIndex(), shownResin);

        QTest::qWait(300);
        QCOMPARE(w->dataStore->getValueAsInt("SAINP_Te8"), 12);
        QCOMPARE(w->dataStore->getValueAsInt("RSpWeightGrav"), 95);
        QCOMPARE(f.harness->controllerInt("SAINP_Te8"), 12);
        QCOMPARE(f.harness->controllerInt("RSpWeightGrav"), 95);
        QCOMPARE(PageHarness::historyLines().size(), linesBefore);
        f.tearDown();
    }
};

QTEST_MAIN(TestWheelScroll)
#include "tst_wheelscroll.moc"
