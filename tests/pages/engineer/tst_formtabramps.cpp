// The ramps page on the shipped variables and the controller stand-in: the five tabs, the
// mould-closing columns that follow the closing speed point count each time the page is
// shown, the disabled and read-only fields, the twice-bound variables, every field and unit
// label against the controller; and a picture of each tab.
#include "formtabramps.h"

#include "overviewfixture.h"
#include "pageharness.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/unitlabel.h>

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

class TestFormTabRamps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageSettings();
    void closingColumns_data();
    void closingColumns();
    void pointCountWaitsForTheNextShow();
    void inputOnlyWhereOffered();
    void twiceBound_data();
    void twiceBound();
    void valuesFollowTheController();
    void unitLabels();
    void pictures();

private:
    // Logs the name before handing back null, so that a renamed object can be told from the log
    // even where the caller uses the result at once. The search is recursive and also matches by
    // type: a Ramp field is found as QLineEdit or as plain QWidget.
    template <class T>
    T* find(const char* name) const
    {
        T* w = page->findChild<T*>(QLatin1String(name));
        if (!w)
            qWarning("missing %s", name);
        return w;
    }
    // Brings the page to a freshly shown state with the given point count already in the store.
    void showWithClosingPoints(int value);
    std::unique_ptr<PageHarness> h;
    // Built through h and used by every test; not valid after cleanupTestCase resets h.
    formTabRamps* page = nullptr;
};

void TestFormTabRamps::initTestCase()
{
    // The order matters: the harness must be ready before it can be online, and the page is built
    // only once the connection stands.
    h = std::make_unique<PageHarness>(EngineerOverview::shippedWithController(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<formTabRamps>();
}

void TestFormTabRamps::cleanupTestCase()
{
    h.reset();
}

void TestFormTabRamps::pageSettings()
{
    QCOMPARE(page->objectName(), QStringLiteral("formTabRamps"));
    QCOMPARE(page->windowTitle(), QStringLiteral("TabWidget"));
    QCOMPARE(page->count(), 5);
    QCOMPARE(page->currentIndex(), 0);
    const QStringList names{"MOLD", "EJECTOR", "INJECTION", "DOSING", "tab"};
    const QStringList titles{"           MOLD          ", "           EJECTOR          ",
                             "          INJECTION          ", "          DOSING          ", "    INJECTION UNIT    "};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page->widget(i)->objectName(), names[i]);
        QCOMPARE(page->tabText(i), titles[i]);
    }
    // inputOnlyWhereOffered counts down from the same 194, so a field added to the page changes
    // both tests.
    QCOMPARE(page->findChildren<Mivo::Widgets::EditInteger*>().size(), 194);
    QCOMPARE(page->findChildren<Mivo::Widgets::UnitLabel*>().size(), 25);
    QCOMPARE(page->findChildren<Mivo::Widgets::ComboBox*>().size(), 18);
}

// The page takes over the count when it is shown. It is therefore hidden first, and shown again
// only after the store holds the new value; showing it earlier would lay out the columns for the
// old count.
void TestFormTabRamps::showWithClosingPoints(int value)
{
    page->hide();
    QVERIFY(h->setControllerInt("NPSpdClCl", value));
    QVERIFY(h->waitForStoreInt("NPSpdClCl", value));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

void TestFormTabRamps::closingColumns_data()
{
    // NPSpdClCl's choices are 2, 3 and 4 (combo indexes 0, 1, 2); 9 matches none (index -1).
    QTest::addColumn<int>("value");
    // Expected index of the SpdClPNum combo, which follows the same variable.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("headers"); // x 10, 70, 130, 190; "-" hidden
    // Rows run in this order on one page, so each starts from the columns of the previous one.
    // "index 1 again" follows four visible columns and must hide the first again; "no entry"
    // follows three and must bring the fourth back, with the same headers as index 2.
    QTest::newRow("index 0") << 2 << 0 << QStringList{"-", "-", "Iniziale", "1"};
    QTest::newRow("index 1") << 3 << 1 << QStringList{"-", "Iniziale", "1", "2"};
    QTest::newRow("index 2") << 4 << 2 << QStringList{"Iniziale", "1", "2", "3"};
    QTest::newRow("index 1 again") << 3 << 1 << QStringList{"-", "Iniziale", "1", "2"};
    QTest::newRow("no entry") << 9 << -1 << QStringList{"Iniziale", "1", "2", "3"};
}

void TestFormTabRamps::closingColumns()
{
    QFETCH(int, value);
    QFETCH(int, index);
    QFETCH(QStringList, headers);
    showWithClosingPoints(value);
    QCOMPARE(find<QComboBox>("SpdClPNum")->currentIndex(), index);
    // The two arrays run in parallel, left to right, while the Ramp numbers fall. For value 3 the
    // headers are "-", "Iniziale", "1", "2": labelMoldClose0 and Ramp4 are hidden, and "Iniziale"
    // stands over Ramp3.
    const char* labels[] = {"labelMoldClose0", "labelMoldClose1", "labelMoldClose2", "labelMoldClose3"};
    const char* fields[] = {"Ramp4", "Ramp3", "Ramp2", "Ramp1"};
    for (int i = 0; i < 4; ++i) {
        auto* label = find<QLabel>(labels[i]);
        auto* field = find<QLineEdit>(fields[i]);
        // The text of a hidden label is left unchecked, as nobody sees it.
        const bool shown = headers[i] != QLatin1String("-");
        QCOMPARE(label->isVisible(), shown);
        QCOMPARE(field->isVisible(), shown);
        if (shown)
            QCOMPARE(label->text(), headers[i]);
    }
    // The last two closing columns never change.
    QCOMPARE(find<QLabel>("label_9")->text(), QStringLiteral("Salvast."));
    QCOMPARE(find<QLabel>("label_11")->text(), QStringLiteral("Blocco"));
    QVERIFY(find<QWidget>("Ramp0")->isVisible() && find<QWidget>("RampFinalCl")->isVisible());
}

void TestFormTabRamps::pointCountWaitsForTheNextShow()
{
    // Four points make Ramp4 visible, so that its later hiding can be noticed.
    showWithClosingPoints(4);
    // A new count chosen on the profile panel's own combo while the page is shown.
    auto* profileCombo = find<QComboBox>("SpdClPNum_2");
    QVERIFY(profileCombo->isEnabled());
    // Entry 0 stands for two points. The choice goes to the controller and comes back to the
    // disabled combo, yet the columns must not move while the page is open.
    PageHarness::choose(profileCombo, 0);
    QTRY_COMPARE(h->controllerInt("NPSpdClCl"), 2);
    QTRY_COMPARE(find<QComboBox>("SpdClPNum")->currentIndex(), 0);
    QVERIFY(find<QWidget>("Ramp4")->isVisible());
    // Changing tabs hides and shows only the tab's content, not the page itself, so it must not
    // update the columns either.
    page->setCurrentIndex(1);
    page->setCurrentIndex(0);
    QVERIFY(find<QWidget>("Ramp4")->isVisible());
    page->hide();
    page->show();
    // With two points the third column becomes the first one in use, which is why labelMoldClose2
    // now reads "Iniziale".
    QVERIFY(!find<QWidget>("Ramp4")->isVisible());
    QCOMPARE(find<QLabel>("labelMoldClose2")->text(), QStringLiteral("Iniziale"));
    // Leaves all four columns visible for the tests that follow.
    showWithClosingPoints(4);
}

void TestFormTabRamps::inputOnlyWhereOffered()
{
    for (const char* name : {"Ramp9", "SpdClPNum", "SpdOpPNum", "SpdEjFWPNum", "SpdEjFWPNum_2", "SpdEjBWPNum",
                             "SpdEjBWPNum2", "SpdInjFPNum", "SpdDosPNum"})
        QVERIFY2(!find<QWidget>(name)->isEnabled(), name);
    for (const char* name : {"PosF2_3", "PosEnd_3", "PosF2_5", "PosF2_4", "PosEnd_6"})
        QVERIFY2(find<QLineEdit>(name)->isReadOnly(), name);
    int enabled = 0;
    for (auto* e : page->findChildren<Mivo::Widgets::EditInteger*>())
        enabled += e->isEnabled() && !e->isReadOnly();
    // 188 fields take input: 194 less the disabled Ramp9 and the five read-only ones above. Any
    // further field closed to input fails here without having to be named.
    QCOMPARE(enabled, 194 - 1 - 5);
    QCOMPARE(find<QWidget>("TrqClPNum")->focusPolicy(), Qt::NoFocus);
    // The page's one behaviour reads the disabled combo and nothing else changes elsewhere.
    QVERIFY(find<QWidget>("SpdClPNum_2")->isEnabled());
}

// Each row names two fields that must be bound to one variable. In the last row the second field,
// PosEnd_6, is read-only and can change only by following the first.
void TestFormTabRamps::twiceBound_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("variable");
    QTest::newRow("mould closing end position") << "PosS5_4" << "PosF0" << "PosClCl";
    QTest::newRow("mould opening end position") << "PosS5_3" << "PosF0_2" << "PosClOp";
    QTest::newRow("suck-back deceleration") << "RampDosFinal" << "Ramp10_13" << "SpdRmpSbkEnd";
    QTest::newRow("partial backward end") << "PosSBw0_2" << "PosF0_5" << "PosEjPBw";
    QTest::newRow("partial forward end") << "PosEnd_2" << "PosEnd_6" << "PosEjPFw";
}

void TestFormTabRamps::twiceBound()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, variable);
    auto* a = page->findChild<Mivo::Widgets::EditInteger*>(first);
    auto* b = page->findChild<Mivo::Widgets::EditInteger*>(second);
    QVERIFY(a && b);
    QCOMPARE(a->variableName(), variable);
    QCOMPARE(b->variableName(), variable);
    // Only the first field is written. The second must get the value through the shared variable,
    // and comparing texts also proves that both format it alike.
    a->setIntegerValue(4321);
    QTRY_COMPARE(h->controllerInt(variable.toStdString()), 4321);
    QTRY_COMPARE(b->text(), a->text());
    // Two empty texts would be equal as well, so the comparison alone is not enough.
    QVERIFY(!b->text().isEmpty());
}

void TestFormTabRamps::valuesFollowTheController()
{
    // The helper gathers its failures in a list, so one run reports all of them, one to a line.
    const QStringList failures = EngineerOverview::checkBoundValues(*h, page);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TestFormTabRamps::unitLabels()
{
    // Each unit label names a declared variable and shows that variable's unit.
    for (auto* u : page->findChildren<Mivo::Widgets::UnitLabel*>()) {
        QVERIFY2(h->store()->hasVariable(u->variableName().toStdString()), qPrintable(u->objectName()));
        QVERIFY2(!u->text().isEmpty(), qPrintable(u->objectName()));
    }
    QCOMPARE(find<QLabel>("mivoUnitLabel_33")->text(), find<QLabel>("mivoUnitLabel_23")->text());
    QCOMPARE(find<Mivo::Widgets::UnitLabel>("mivoUnitLabel_38")->variableName(), QStringLiteral("SpdRmpInjFPrg"));
    // The ejector profile panel shows no mould unit cut by its edge or under a choice box.
    for (const char* copy : {"mivoUnitLabel_35", "mivoUnitLabel_36", "mivoUnitLabel_37"})
        QVERIFY2(find<QLabel>(copy)->isHidden(), copy);
}

void TestFormTabRamps::pictures()
{
    for (int tab = 0; tab < 5; ++tab) {
        page->setCurrentIndex(tab);
        // Lets the event loop run so that the newly chosen tab is laid out and painted before the
        // picture is taken.
        QTest::qWait(50);
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabRamps_%1").arg(tab + 1)).isEmpty());
    }
    page->setCurrentIndex(0);
}

QTEST_MAIN(TestFormTabRamps)
#include "tst_formtabramps.moc"
