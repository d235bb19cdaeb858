// The engineer delay-timer page on the shipped variables and the controller stand-in: the
// page and its two sheets, numbering and empty rows, every set and actual cell against the
// controller, the refresh setting, the first sheet's translated number style; and pictures.
#include "engineeralldelaytimer.h"

#include "contexttranslator.h"
#include "overviewfixture.h"
#include "pageharness.h"

#include <mivo/widgets/defaultstore.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QCoreApplication>
#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {
// Compared with styleSheet() character for character, and also used as the translation source in
// translatedNumberStyle, so the leading tab and the line break with its four spaces have to stay
// as they are.
const QString kSetStyle = QStringLiteral("\tbackground-color: rgb(249, 251, 252, a);\n    color: rgb(60, 60, 60);");
const QString kActStyle = QStringLiteral("\tbackground-color: rgb(242, 243, 243, a);\n    color: rgb(0, 105, 165);");
}

// Checks one page, built once in initTestCase and kept in page, through all the tests; Qt Test
// runs the slots in the order they are declared here. The layout tests find cells by position, so
// the grid is part of what is tested: rows are 30 pixels apart and the two columns start at x 10
// and 345. The tests that need a page built under other conditions, rows and
// translatedNumberStyle, build a second one and remove it again.
class TestEngineerAllDelayTimer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageSettings();
    void sheets_data();
    void sheets();
    void rows_data();
    void rows();
    void refreshSetting();
    void valuesFollowTheController();
    void translatedNumberStyle();
    void pictures();

private:
    // QLabel is a QFrame too, so this depends on the sheet's own frame being the first match.
    // pageSettings pins that by checking the object names of both results.
    QWidget* frame(int tab) const { return page->widget(tab)->findChild<QFrame*>(); }
    std::unique_ptr<PageHarness> h;
    engineerAllDelayTimer* page = nullptr;
};

void TestEngineerAllDelayTimer::initTestCase()
{
    // The page is built last, after the store has its controller link online. A failed check here
    // returns early, and Qt Test then skips the test functions, so they can use h and page
    // unchecked.
    h = std::make_unique<PageHarness>(EngineerOverview::shippedWithController(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<engineerAllDelayTimer>();
}

void TestEngineerAllDelayTimer::cleanupTestCase()
{
    h.reset();
}

void TestEngineerAllDelayTimer::pageSettings()
{
    QCOMPARE(page->objectName(), QStringLiteral("engineerAllDelayTimer"));
    QCOMPARE(page->windowTitle(), QStringLiteral("TabWidget"));
    QCOMPARE(page->count(), 2);
    QCOMPARE(page->widget(0)->objectName(), QStringLiteral("delaytime1"));
    QCOMPARE(page->widget(1)->objectName(), QStringLiteral("delaytime2"));
    // The page opens on its second sheet.
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(page->tabText(0), QStringLiteral("     Delay Time1     "));
    QCOMPARE(page->tabText(1), QStringLiteral("     Delay Time2     "));
    // The 71 set fields match the filled rows listed in sheets_data: 54 - 2 on the first sheet
    // plus 19 (55 to 73) on the second. With the 69 value labels they make 140, the binding count
    // the database test expects for this form.
    QCOMPARE(page->findChildren<Mivo::Widgets::EditInteger*>().size(), 71);
    QCOMPARE(page->findChildren<Mivo::Widgets::Label*>().size(), 69);
    QCOMPARE(frame(0)->objectName(), QStringLiteral("KorvelinFrame1_2"));
    QCOMPARE(frame(1)->objectName(), QStringLiteral("KorvelinFrame1_4"));
}

void TestEngineerAllDelayTimer::sheets_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<int>>("empty");
    QList<int> second;
    for (int r = 74; r <= 108; ++r)
        second << r;
    QTest::newRow("first") << 0 << QList<int>{22, 54};
    QTest::newRow("second") << 1 << second;
}

void TestEngineerAllDelayTimer::sheets()
{
    // Numbers 1..54 / 55..108 down the two columns, each with the set-cell style; an empty
    // row has its number and nothing else.
    QFETCH(int, tab);
    QFETCH(QList<int>, empty);
    QWidget* f = frame(tab);
    for (int half = 0; half < 2; ++half) {
        const int x = half ? 345 : 10;
        const QList<QLabel*> numbers = EngineerOverview::labelsAt(f, x);
        QCOMPARE(numbers.size(), 27);
        for (int k = 1; k <= 27; ++k) {
            // The last cell of the second sheet, for example, has tab 1, half 1 and k 27, giving
            // 54 + 27 + 27 = 108.
            const int row = 54 * tab + 27 * half + k;
            QLabel* number = numbers[k - 1];
            QCOMPARE(number->text(), QString::number(row));
            QCOMPARE(number->geometry(), QRect(x, 30 * k, 27, 27));
            QCOMPARE(number->styleSheet(), kSetStyle);
            int others = 0;
            // The window is x 11 to 339 for the left column and 346 to 674 for the right. The
            // strict lower bound leaves out the number label itself, and the upper one stops short
            // of the other column's numbers.
            for (QWidget* w : EngineerOverview::widgetsAtY(f, 30 * k))
                others += (w->x() > x && w->x() < x + 330) ? 1 : 0;
            if (empty.contains(row))
                QCOMPARE(others, 0);
            else
                QVERIFY2(others >= 2, qPrintable(QString::number(row)));
        }
    }
    QStringList headers;
    for (QLabel* l : f->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->y() == 3)
            headers << QStringLiteral("%1:%2").arg(l->x()).arg(l->text());
    // The sort is by text, not by position, which is why 373 comes before 40 and 420 before 88.
    headers.sort();
    QCOMPARE(headers, (QStringList{"373:Set", "40:Set", "420:Act", "88:Act"}));
}

void TestEngineerAllDelayTimer::rows_data()
{
    // An empty actual stands for a row without a value label, as in 26 and 27. Set and actual
    // names are both spelled out because one does not always follow from the other: row 23 pairs
    // ETUScr with ETOCyc.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("setVariable");
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("actual");
    QTest::newRow("3") << 3 << "Injection Unit Backward Delay" << "STDInjUBw" << "0.00" << "ETDInjUBw";
    QTest::newRow("4") << 4 << "Injection Unit Backward Time" << "STInjUBw" << "1.00" << "ETInjUBw";
    QTest::newRow("8") << 8 << "CorePull 1 FORWARD" << "RSDlyCor1Fw" << "0.00" << "ETDlyCor1Fw";
    QTest::newRow("23") << 23 << "Elapsed time unscrewing" << "ETUScr" << "0.00" << "ETOCyc";
    QTest::newRow("24") << 24 << "Delay Suck-Back Before Dosing" << "STDSbkBfD" << "0.10" << "ETDSbkBfD";
    QTest::newRow("26") << 26 << "Enable Holding Injection" << "TimEnInjH" << "400" << "";
    QTest::newRow("27") << 27 << "Auto Change Temp. Stand-By Mode[min]" << "RTAChTeStdBy" << "30" << "";
    QTest::newRow("38") << 38 << "CorePull 3 FORWARD Delay OFF" << "RSTDOffCor3Fw" << "0.02" << "ETDOffCor3Fw";
    QTest::newRow("53") << 53 << "Valve Gate 12" << "STDlyVGat12" << "59.99" << "ETDlyVGat12";
    QTest::newRow("69") << 69 << "TO Grease Lubr. Low Level" << "RSTOGrLbr" << "999.00" << "ETOGrLbr";
    QTest::newRow("70") << 70 << "TO Grease Lubr. Inj. Low Level" << "RSTOGrLbr_Inj" << "0.00" << "ETOGrLbr_Inj";
    QTest::newRow("73") << 73 << "Delay Dosing Purge" << "STDDosPrg" << "2.00" << "ETDDosPrg";
}

void TestEngineerAllDelayTimer::rows()
{
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QString, setVariable);
    QFETCH(QString, design);
    QFETCH(QString, actual);
    const int tab = row > 54 ? 1 : 0;
    // Turns the row number back into a grid place. Row 69 gives k = 68 % 27 + 1 = 15, so y 450,
    // and 68 / 27 = 2 is even, so the left column; row 53 gives k 26 and 52 / 27 = 1, the right
    // column.
    const int k = (row - 1) % 27 + 1;
    const bool right = ((row - 1) / 27) % 2 == 1;
    Mivo::Widgets::EditInteger* set = nullptr;
    Mivo::Widgets::Label* act = nullptr;
    QLabel* cap = nullptr;
    for (QWidget* w : EngineerOverview::widgetsAtY(frame(tab), 30 * k)) {
        if ((w->x() >= 345) != right)
            continue;
        // The value label is also a QLabel, so it must be tried before the plain QLabel case. The
        // width of 200 tells the caption from the 27 pixel wide number label.
        if (auto* e = qobject_cast<Mivo::Widgets::EditInteger*>(w))
            set = e;
        else if (auto* l = qobject_cast<Mivo::Widgets::Label*>(w))
            act = l;
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->width() == 200)
            cap = l;
    }
    QVERIFY(set && cap);
    QCOMPARE(cap->text(), caption);
    QCOMPARE(set->variableName(), setVariable);
    QCOMPARE(act ? act->variableName() : QString(), actual);
    if (act) {
        QCOMPARE(act->styleSheet(), kActStyle);
        QCOMPARE(act->alignment(), Qt::AlignCenter);
    }

    // The design text is in place before the binding: a page built without a store link
    // shows it, and building writes nothing to the controller.
    const int before = h->controllerInt(setVariable.toStdString());
    // The default store has to be cleared before the constructor runs and is put back straight
    // after it. Restoring it ahead of the comparison matters because a failing QCOMPARE returns at
    // once, and later tests would otherwise build without a store.
    Mivo::Widgets::clearDefaultDataStore();
    auto* bare = new engineerAllDelayTimer;
    Mivo::Widgets::setDefaultDataStore(h->store());
    QCOMPARE(bare->findChild<QLineEdit*>(set->objectName())->text(), design);
    delete bare;
    QCOMPARE(h->controllerInt(setVariable.toStdString()), before);
}

void TestEngineerAllDelayTimer::refreshSetting()
{
    QStringList refreshed;
    for (auto* l : page->findChildren<Mivo::Widgets::Label*>())
        if (l->refresh() == 1)
            refreshed << l->variableName();
    // Sorted so that the order of the child widgets does not matter. The comparison is case
    // sensitive, which puts ETDOffVGat12 before ETDlyVGat12.
    refreshed.sort();
    QCOMPARE(refreshed, (QStringList{"ETDDosPrg", "ETDInjPrg", "ETDOffVGat12", "ETDlyVGat12", "ETOFDrCls",
                                     "ETOFDrOpn", "ETOGrLbr", "ETOGrLbr_Inj", "ETStrAPrg"}));
}

void TestEngineerAllDelayTimer::valuesFollowTheController()
{
    // This overwrites controller values: the first variable by name gets 101 and then 104 by
    // entry, the next 108 and 111. Tests after it cannot count on the initial values.
    const QStringList failures = EngineerOverview::checkBoundValues(*h, page);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TestEngineerAllDelayTimer::translatedNumberStyle()
{
    ContextTranslator tr;
    // The key is the whole style text, looked up in the page's context like any caption.
    tr.add("engineerAllDelayTimer", kSetStyle, "color: rgb(9, 9, 9);");
    tr.add("engineerAllDelayTimer", "Act", "Att");
    tr.add("engineerAllDelayTimer", "     Delay Time2     ", "Ritardi 2");
    QCoreApplication::installTranslator(&tr);
    auto* p = h->build<engineerAllDelayTimer>();
    // The translator is in place just while the page is built, so the checks below see texts
    // fetched during building. It is also a local object and must be removed before it goes out of
    // scope.
    QCoreApplication::removeTranslator(&tr);
    QCOMPARE(p->tabText(1), QStringLiteral("Ritardi 2"));
    QCOMPARE(p->tabText(0), QStringLiteral("     Delay Time1     "));
    for (int tab = 0; tab < 2; ++tab) {
        QWidget* f = p->widget(tab)->findChild<QFrame*>();
        // Both sheets use the same source style, yet the translated one is expected on the first
        // sheet's numbers alone.
        for (int x : {10, 345})
            for (QLabel* l : EngineerOverview::labelsAt(f, x))
                QCOMPARE(l->styleSheet(), tab == 0 ? QStringLiteral("color: rgb(9, 9, 9);") : kSetStyle);
    }
    // Captions and headers keep the sheet set while building.
    QCOMPARE(p->findChild<QLabel*>("label0_12")->styleSheet(), kSetStyle);
    QCOMPARE(p->findChild<QLabel*>("label0_2")->styleSheet(), kSetStyle);
    QCOMPARE(p->findChild<QLabel*>("label0_3")->text(), QStringLiteral("Att"));
    QCOMPARE(p->findChild<QLabel*>("label0_10")->text(), QStringLiteral("Att"));
    h->destroy(p);
}

void TestEngineerAllDelayTimer::pictures()
{
    for (int tab = 0; tab < 2; ++tab) {
        page->setCurrentIndex(tab);
        // Runs the event loop for a moment so the newly chosen sheet can be laid out and painted
        // before it is saved.
        QTest::qWait(50);
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("engineerAllDelayTimer_%1").arg(tab + 1)).isEmpty());
    }
}

QTEST_MAIN(TestEngineerAllDelayTimer)
#include "tst_engineeralldelaytimer.moc"
