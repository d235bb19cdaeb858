// The modification history's range search in the main window against the controller
// stand-in, in both start orders: turning the range on offers this year's weeks when the
// controller holds the database's defaults of an earlier year or no range at all, through the
// write gate (one history line per value), so that a search finds this year's changes; a range
// the operator chose stays, and a guest changes nothing. Nothing is written before the
// operator's tap.
#include "mainwindowfixture.h"

#include "formmodhistory.h"
#include "storewatch.h"

#include "datastore.h"
#include "variabledescr.h"

#include <QCheckBox>
#include <QDate>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kRange[4] = {"ModHistFromYear", "ModHistFromWeek", "ModHistToYear", "ModHistToWeek"};

QList<int> controllerRange(const PageHarness& h)
{
    QList<int> out;
    for (const char* name : kRange)
        out << h.controllerInt(name);
    return out;
}

int rangeLines()
{
    int n = 0;
    for (const char* name : kRange)
        n += PageHarness::historyLinesOf(QLatin1String(name)).size();
    return n;
}

} // namespace

class TestModHistoryRange : public QObject {
    Q_OBJECT

private slots:
    void tickOffersThisYear_data()
    {
        QTest::addColumn<bool>("linkAfterPages");
        QTest::addColumn<QList<int>>("held");   // the controller's range; empty: the database's
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("offered");
        QTest::newRow("database defaults, link up first") << false << QList<int>() << 3 << true;
        QTest::newRow("database defaults, link up after the pages") << true << QList<int>() << 3 << true;
        QTest::newRow("no range set") << false << QList<int>{0, 0, 0, 0} << 3 << true;
        QTest::newRow("the operator's range stays") << false << QList<int>{2024, 3, 2024, 9} << 3 << false;
        QTest::newRow("guest") << false << QList<int>() << 0 << false;
    }
    void tickOffersThisYear()
    {
        QFETCH(bool, linkAfterPages);
        QFETCH(QList<int>, held);
        QFETCH(int, level);
        QFETCH(bool, offered);
        const int year = QDate::currentDate().year();
        ShellTest::MainWindowFixture f;
        f.prepareController = [&](PageHarness& h) {
            for (int i = 0; i < held.size(); ++i)
                QVERIFY(h.setControllerInt(kRange[i], held[i]));
        };
        QVERIFY2(f.setUp(QString(), linkAfterPages), qPrintable(f.error));
        PageHarness& h = *f.harness;
        QList<int> before = held;
        if (before.isEmpty()) {
            for (const char* name : kRange)
                before << f.w->dataStore->getDescriptionCopy(name).defaultValue.asInt();
            QVERIFY2(before[2] < year, "the database's range is this year's already");
        }
        // The controller's values have been read (the gate writes none before).
        std::vector<std::string> names(std::begin(kRange), std::end(kRange));
        QVERIFY(PageHarness::waitUntil([&] { return StoreWatch::known(*f.w->dataStore, names); }, 10000));
        for (int i = 0; i < 4; ++i)
            QVERIFY2(h.waitForStoreInt(kRange[i], before[i], 10000), kRange[i]);

        // The engineer's history page.
        f.signIn(QStringLiteral("anna"), 3);
        PageHarness::click(f.w->findChild<QPushButton*>(QStringLiteral("comButton12")));
        PageHarness::click(f.w->findChild<QPushButton*>(QStringLiteral("comButton07")));
        formModHistory* page = f.w->modHistoryPage;
        QCOMPARE(f.w->findChild<QStackedWidget*>(QStringLiteral("stkwTop"))->currentWidget(),
                 static_cast<QWidget*>(page));
        if (level != 3)
            f.signIn(QStringLiteral("guest"), level);
        // Built, shown and reported: nothing written yet.
        f.cycle();
        QCOMPARE(controllerRange(h), before);
        QCOMPARE(rangeLines(), 0);

        auto* range = page->findChild<QCheckBox*>(QStringLiteral("mivoCheckBox"));
        auto* search = page->findChild<QPushButton*>(QStringLiteral("pbSearch"));
        PageHarness::click(range);
        const QList<int> expected = offered ? QList<int>{year, 1, year, 53} : before;
        QVERIFY(PageHarness::waitUntil([&] { return controllerRange(h) == expected; }, 5000));
        QTest::qWait(200); // a later write would show by now
        QCOMPARE(controllerRange(h), expected);
        if (!offered) {
            QCOMPARE(rangeLines(), 0);
            return;
        }
        for (int i = 0; i < 4; ++i) {
            // One line for each value that changed.
            const QStringList lines = PageHarness::historyLinesOf(QLatin1String(kRange[i]));
            QCOMPARE(lines.size(), expected[i] != before[i] ? 1 : 0);
            if (lines.isEmpty())
                continue;
            QCOMPARE(lines[0].section(QLatin1Char('\t'), 1, 1), QStringLiteral("anna (derived)"));
            QCOMPARE(lines[0].section(QLatin1Char('\t'), 5, 5), QString::number(expected[i]));
        }
        QTRY_COMPARE(page->findChild<QWidget*>(QStringLiteral("toYear"))->property("text").toString(),
                     QString::number(year));

        // The search finds this year's changes: the newest on top.
        QVERIFY(search->isEnabled());
        PageHarness::click(search);
        const QStringList rows = page->rows();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().section(QLatin1Char('\t'), 2, 2), QStringLiteral("ModHistToWeek"));
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formModHistory-thisyear")).isEmpty());
    }
};

QTEST_MAIN(TestModHistoryRange)
#include "tst_modhistoryrange.moc"
