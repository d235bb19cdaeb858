// Monitoring page: the machine picture by machine type (on a call and on every show), the
// production values under their captions (the order's production time in hours and minutes,
// the cycle time, the order's cycle count), and the page's picture.
#include "formmonitoring.h"

#include "pageharness.h"

#include "datastore.h"

#include <mivo/widgets/label.h>

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {
// Both cycle times have three decimals, so their raw values are milliseconds, while RvPrdT is a
// plain count of minutes. Machine type 3 is the default, so a new page starts with the Tavisk_100
// picture.
const char* const kFixture = "var Dummy int\n"
                             "var MIMachType int default=3\n"
                             "var RvPrdTCycT int dec=3 unit=sec default=0\n"
                             "var RvPrdCycT int dec=3 unit=sec default=0\n"
                             "var RvPrdPcsG int default=0\n"
                             "var RvPrdT int default=0\n"
                             "var RvPrdMCyCnt int default=0\n";
}

// Each test that needs a page builds its own harness from kFixture, so no values carry over
// between tests or rows.
class TestFormMonitoring : public QObject {
    Q_OBJECT

private slots:
    // Types 2 to 5 have a picture of their own. The rows 1 and 6 sit just outside that range, and
    // with 0 and -1 they must give the general picture.
    void pictureByMachineType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("picture");
        QTest::newRow("5") << 5 << ":/Tavisk_230.png";
        QTest::newRow("4") << 4 << ":/Tavisk_150.png";
        QTest::newRow("3") << 3 << ":/Tavisk_100.png";
        QTest::newRow("2") << 2 << ":/Tavisk_50.png";
        QTest::newRow("0") << 0 << ":/foto_pressa_trasp.png";
        QTest::newRow("1") << 1 << ":/foto_pressa_trasp.png";
        QTest::newRow("6") << 6 << ":/foto_pressa_trasp.png";
        QTest::newRow("-1") << -1 << ":/foto_pressa_trasp.png";
    }
    // The type is written before the call, because changeMachineImage() takes it from the store
    // and not from its arguments.
    void pictureByMachineType()
    {
        QFETCH(int, type);
        QFETCH(QString, picture);
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formMonitoring>();
        h.store()->setValue("MIMachType", type);
        page->changeMachineImage("170", "36");
        QCOMPARE(page->machinePicture(), picture);
        // The tonnage and screw texts play no part.
        page->changeMachineImage("300", "60");
        QCOMPARE(page->machinePicture(), picture);
    }

    // A visible page must follow the variable without any call. For a change made while it is
    // hidden, the picture is checked after the next show.
    void pictureFollowsTheMachineType()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formMonitoring>();
        QCOMPARE(page->machinePicture(), QString(":/Tavisk_100.png"));
        h.store()->setValue("MIMachType", 4);
        QCOMPARE(page->machinePicture(), QString(":/Tavisk_150.png"));
        page->hide();
        h.store()->setValue("MIMachType", 2);
        page->show();
        QCOMPARE(page->machinePicture(), QString(":/Tavisk_50.png"));
    }

    // The two cycle times differ, as do the cycle count (30) and the good pieces (28), so a label
    // bound to the wrong variable shows up.
    void valuesFollowTheStore()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formMonitoring>();
        // 30 cycles of which 28 good pieces, 18.1 s the previous one, 2 h 15 min into the order.
        h.store()->setValue("RvPrdCycT", 12345);
        h.store()->setValue("RvPrdTCycT", 18100);
        h.store()->setValue("RvPrdPcsG", 28);
        h.store()->setValue("RvPrdMCyCnt", 30);
        h.store()->setValue("RvPrdT", 135);
        // Waits for the label to show 12345 ms as 12.345. The check uses contains(), so other text
        // around the number, such as a unit, does no harm.
        QTRY_VERIFY(page->findChild<Mivo::Widgets::Label*>("mivoLabel")->text().contains("12.345"));
        QCOMPARE(page->findChild<QLabel*>("label_4")->text(), QString("Cycle Time"));
        QCOMPARE(page->findChild<QLabel*>("label_5")->text(), QString("Total Cycle Count"));
        QCOMPARE(page->findChild<Mivo::Widgets::Label*>("mivoLabel_3")->text(), QString("30"));
        QCOMPARE(page->findChild<QLabel*>("label_3")->text(), QString("Production Time"));
        QLabel* time = page->findChild<QLabel*>("productionTime");
        QVERIFY(time && time->isVisible());
        // 135 minutes are 2 * 60 + 15. The page shows them in its own label, and mivoLabel_2 must
        // stay hidden.
        QCOMPARE(time->text(), QString("2:15 h"));
        QCOMPARE(time->geometry(), QRect(125, 63, 71, 27));
        QVERIFY(!page->findChild<Mivo::Widgets::Label*>("mivoLabel_2")->isVisible());
        QVERIFY(!PageHarness::saveScreen(page, "formMonitoring").isEmpty());
        // 1505 minutes are 25 * 60 + 5: hours run on past 24 and do not turn into days.
        h.store()->setValue("RvPrdT", 1505);
        QCOMPARE(time->text(), QString("25:05 h"));
    }

    // Minutes are padded to two digits and hours are not limited: 6001 is 100 * 60 + 1. For -5 the
    // whole hours are 0, which cannot carry a sign, so the minus has to be written separately.
    void productionTimeText_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0:00 h";
        QTest::newRow("under an hour") << 59 << "0:59 h";
        QTest::newRow("an hour") << 60 << "1:00 h";
        QTest::newRow("a long order") << 6001 << "100:01 h";
        QTest::newRow("negative") << -5 << "-0:05 h";
    }
    // The function is static, so no harness or page is needed.
    void productionTimeText()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(formMonitoring::productionTimeText(minutes), text);
    }
};

// QTEST_MAIN creates the application object that the widgets need before any test builds a page.
QTEST_MAIN(TestFormMonitoring)
#include "tst_formmonitoring.moc"
