// Set-points change only by an operator's choice, with the whole main window against the
// controller stand-in as the panel runs: the operator's new mould-open position on the mould
// page moves the ejector's forward positions beyond it; the operator's mode choice on the
// heating screen converts the zone's set value, a mode from the controller does not; a recipe
// loaded through the recipes page changes only what it holds, once the operator agreed to
// what it lacks; the operator's maximum temperature clamps the set temperatures while the
// heater set-up page is hidden, one from the controller does not. The controller's value is
// checked before and after, and every write has its history line.
#include "mainwindowfixture.h"

#include "formthermoset.h"
#include "pageharness.h"
#include "recipes.h"
#include "setupthermo.h"
#include "thermoreg.h"
#include "tinputvalue.h"

#include "datastore.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

class TestSetpointWrites : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;

    // The window's own store (the harness loaded one of its own beside it).
    int store(const char* name) const { return w->dataStore->getValueAsInt(name); }
    void setController(const char* name, int raw)
    {
        QVERIFY(f.harness->setControllerInt(name, raw));
        QTRY_COMPARE(store(name), raw);
    }
    // The bound field of a variable on a page of the window.
    Mivo::Widgets::EditInteger* fieldOf(QWidget* page, const QString& variable) const
    {
        for (auto* edit : page->findChildren<Mivo::Widgets::EditInteger*>())
            if (edit->variableName() == variable)
                return edit;
        return nullptr;
    }
    // The operator touches the field (the refresh tick opens the keypad) and types.
    bool enterOnKeypad(QWidget* field, const QString& keys)
    {
        w->activateWindow();
        w->myClearFocus();
        w->showTime();
        field->setFocus();
        w->showTime();
        if (!w->keypad->isVisible())
            return false;
        return PageHarness::typeOnKeypad(w->keypad, keys) && w->keypad->notice().isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        f.signIn(QStringLiteral("anna"), 2);
    }

    void cleanupTestCase() { f.tearDown(); }

    void mouldOpenMovesTheEjectorPositions()
    {
        setController("PosEjFw", 28000);
        setController("PosSEjFw1", 20000);
        // The mould-open position well beyond them, as the controller reports it.
        w->dataStore->setValue("PosClOp", 40000);
        QTest::qWait(200);
        QVERIFY2(store("PosClOp") > 28000, qPrintable(QString::number(store("PosClOp"))));
        w->switchPage(0, 0, 0);
        QStackedWidget* top = w->findChild<QStackedWidget*>(QStringLiteral("stkwTop"));
        QWidget* mouldPage = top->widget(0);
        QCOMPARE(mouldPage->objectName(), QStringLiteral("MoldClosingProfile"));
        Mivo::Widgets::EditInteger* field = fieldOf(mouldPage, QStringLiteral("PosClOp"));
        QVERIFY(field && field->isVisible());

        QVERIFY(enterOnKeypad(field, QStringLiteral("250")));
        QCOMPARE(store("PosClOp"), 25000);
        QCOMPARE(store("PosEjFw"), 24999);
        QCOMPARE(store("PosSEjFw1"), 20000);
        QTRY_COMPARE(f.harness->controllerInt("PosEjFw"), 24999);
        QCOMPARE(f.harness->controllerInt("PosSEjFw1"), 20000);
        QVERIFY(PageHarness::writesAnswered(*w->dataStore));
        const QStringList guard = PageHarness::historyLinesOf(QStringLiteral("PosEjFw"));
        QCOMPARE(guard.size(), 1);
        QCOMPARE(guard.first().split('\t').mid(1),
                 (QStringList{"anna (derived)", "PosEjFw", "Ejector forward end position", "280.00", "249.99"}));
        QTRY_COMPARE(PageHarness::historyLinesOf(QStringLiteral("PosClOp")).size(), 1);

        // The same positions from the controller are the machine's own.
        setController("PosEjFw", 27000);
        QTest::qWait(200);
        QCOMPARE(f.harness->controllerInt("PosEjFw"), 27000);
        QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("PosEjFw")).size(), 1);
    }

    void heatingModeChosenOnThePanel()
    {
        auto* settings = w->findChild<formThermoSet*>();
        auto* overview = w->findChild<Thermoreg*>();
        QVERIFY(settings && overview);
        auto* zone1 = settings->findChild<Mivo::Widgets::ComboBox*>(QStringLiteral("mivoComboBox_7"));
        QCOMPARE(zone1->variableName(), QStringLiteral("RSMTEZ1"));
        setController("RSMTEZ1", 1);
        setController("RTSETZ1", 2000);

        // A mode from the controller: the unit follows, the set value stays.
        setController("RSMTEZ1", 3);
        QCOMPARE(overview->findChild<QLabel*>(QStringLiteral("lbUnit1"))->text(), QStringLiteral("%"));
        QTest::qWait(200);
        QCOMPARE(f.harness->controllerInt("RTSETZ1"), 2000);
        setController("RSMTEZ1", 1);
        QCOMPARE(f.harness->controllerInt("RTSETZ1"), 2000);

        // The operator's choice on the heating screen converts it.
        PageHarness::choose(zone1, 3);
        QCOMPARE(store("RSMTEZ1"), 3);
        QCOMPARE(store("RTSETZ1"), 200);
        QTRY_COMPARE(f.harness->controllerInt("RTSETZ1"), 200);
        QTRY_COMPARE(f.harness->controllerInt("RSMTEZ1"), 3);
        QVERIFY(PageHarness::writesAnswered(*w->dataStore));
        const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("RTSETZ1"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().split('\t').mid(4), (QStringList{"200.0", "20.0"}));
        // The mode choice itself is in the change log too, whether the box had the focus or not.
        const QStringList mode = PageHarness::historyLinesOf(QStringLiteral("RSMTEZ1"));
        QCOMPARE(mode.size(), 1);
        QCOMPARE(mode.first().split('\t').mid(1), (QStringList{"anna", "RSMTEZ1", "Control mode zone 1", "Auto", "Out %"}));

        // A second switch after the box lost the focus still converts (the focus tracking
        // leaves the page's own connections alone).
        w->myClearFocus();
        w->showTime();
        PageHarness::choose(zone1, 1);
        QTRY_COMPARE(f.harness->controllerInt("RTSETZ1"), 2000);
        PageHarness::choose(zone1, 3);
        QCOMPARE(store("RTSETZ1"), 200);
        QTRY_COMPARE(f.harness->controllerInt("RTSETZ1"), 200);
        QVERIFY(PageHarness::writesAnswered(*w->dataStore));
        QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("RTSETZ1")).size(), 3);
    }

    void recipeLoadChangesOnlyWhatItHolds()
    {
        setController("RSMTEZ2", 1);
        setController("RTSETZ2", 2200);
        setController("PosEjFw", 20000);
        QDir().mkpath(f.harness->filePath(QStringLiteral("recipes")));
        QFile recipe(f.harness->filePath(QStringLiteral("recipes/T1.MOULD")));
        QVERIFY(recipe.open(QIODevice::WriteOnly));
        recipe.write("# presscon recipe 2\ntype=MOULD\nPosEjFw=30000\nRSMTEZ2=3\nRTSETZ2=2000\n# end 3\n");
        recipe.close();
        const int before = PageHarness::historyLines().size();

        auto* recipes = static_cast<Recipes*>(w->recipesPage);
        recipes->findChild<QLineEdit*>(QStringLiteral("recipeName"))->setText(QStringLiteral("T1"));
        QCOMPARE(recipes->findChild<QComboBox*>(QStringLiteral("recipeType"))->currentText(), QStringLiteral("MOULD"));
        // A job's load takes no partial recipe.
        QVERIFY(!recipes->loadRecipeByName(QStringLiteral("T1")));
        QCOMPARE(f.harness->controllerInt("PosEjFw"), 20000);
        // The operator loads it, agreeing to what it lacks.
        f.boxes->clear();
        f.boxes->answer = QMessageBox::Yes;
        QVERIFY(QMetaObject::invokeMethod(recipes, "recipeLoading"));
        f.boxes->answer = QMessageBox::Ok;
        QVERIFY(f.boxes->boxes.size() >= 2);
        QVERIFY2(f.boxes->boxes.at(1).text.contains(QStringLiteral("values are missing")),
                 qPrintable(f.boxes->boxes.at(1).text));

        // A forward position beyond the mould-open position and a set value in percent mode
        // stay as the recipe has them, in the store and in the controller.
        QCOMPARE(store("PosEjFw"), 30000);
        QCOMPARE(store("RSMTEZ2"), 3);
        QCOMPARE(store("RTSETZ2"), 2000);
        QTRY_COMPARE(f.harness->controllerInt("PosEjFw"), 30000);
        QTRY_COMPARE(f.harness->controllerInt("RTSETZ2"), 2000);
        QTest::qWait(200);
        QCOMPARE(f.harness->controllerInt("PosEjFw"), 30000);
        QCOMPARE(f.harness->controllerInt("RTSETZ2"), 2000);
        QCOMPARE(w->findChild<Thermoreg*>()->findChild<QLabel*>(QStringLiteral("lbUnit2"))->text(), QStringLiteral("%"));
        // One line per value the recipe changed (and the mould's name), nothing derived.
        const QStringList lines = PageHarness::historyLines().mid(before);
        QStringList names;
        for (const QString& line : lines) {
            QCOMPARE(line.split('\t').value(1), QStringLiteral("anna (recipe)"));
            names << line.split('\t').value(2);
        }
        names.sort();
        QCOMPARE(names, (QStringList{"MoldIDCode", "PosEjFw", "RSMTEZ2", "RTSETZ2"}));
    }

    void maximumTemperatureClampsWithTheSetUpPageHidden()
    {
        auto* setup = w->findChild<SetupThermo*>();
        QVERIFY(setup);
        w->switchPage(4, 1, 9); // the heating screen
        QVERIFY(!setup->isVisible());
        setController("RSMTEZ3", 1);
        setController("RTSETZ3", 2200);
        setController("RTSETZ9", 2200);
        // A maximum from the controller is the machine's: nothing is clamped.
        setController("RMAXTEM", 2150);
        QTest::qWait(200);
        QCOMPARE(f.harness->controllerInt("RTSETZ3"), 2200);
        QCOMPARE(f.harness->controllerInt("RTSETZ9"), 2200);
        QVERIFY(PageHarness::historyLinesOf(QStringLiteral("RTSETZ9")).isEmpty());

        // The operator's maximum on the heating screen clamps the set temperatures above it.
        Mivo::Widgets::EditInteger* maxField = fieldOf(w->findChild<Thermoreg*>(), QStringLiteral("RMAXTEM"));
        QVERIFY(maxField && maxField->isVisible());
        QVERIFY(enterOnKeypad(maxField, QStringLiteral("210")));
        QCOMPARE(store("RMAXTEM"), 2100);
        QCOMPARE(store("RTSETZ3"), 2100);
        QCOMPARE(store("RTSETZ9"), 2100);
        QTRY_COMPARE(f.harness->controllerInt("RTSETZ3"), 2100);
        QTRY_COMPARE(f.harness->controllerInt("RTSETZ9"), 2100);
        QVERIFY(PageHarness::writesAnswered(*w->dataStore));
        const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("RTSETZ9"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().split('\t').mid(1),
                 (QStringList{"anna (derived)", "RTSETZ9", "Set temperature zone 9", "220.0", "210.0"}));
        QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("setpoints_heating")).isEmpty());
    }
};

QTEST_MAIN(TestSetpointWrites)
#include "tst_setpointwrites.moc"
