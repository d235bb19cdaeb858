// Monitoring page: the machine picture by machine type (on a call and on every show), the
// bound production values, and the page's picture.
#include "formmonitoring.h"

#include "pageharness.h"

#include "datastore.h"

#include <mivo/widgets/label.h>

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {
const char* const kFixture = "var Dummy int\n"
                             "var MIMachType int default=3\n"
                             "var RvPrdTCycT int dec=3 unit=sec default=0\n"
                             "var RvPrdCycT int dec=3 unit=sec default=0\n"
                             "var RvPrdPcsG int default=0\n";
}

class TestFormMonitoring : public QObject {
    Q_OBJECT

private slots:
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

    void valuesFollowTheStore()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formMonitoring>();
        h.store()->setValue("RvPrdCycT", 12345);
        h.store()->setValue("RvPrdPcsG", 4711);
        QTRY_VERIFY(page->findChild<Mivo::Widgets::Label*>("mivoLabel")->text().contains("12.345"));
        QTRY_VERIFY(page->findChild<Mivo::Widgets::Label*>("mivoLabel_3")->text().contains("4711"));
        QCOMPARE(page->findChild<QLabel*>("label_4")->text(), QString("Cycle Time"));
        QVERIFY(!PageHarness::saveScreen(page, "formMonitoring").isEmpty());
    }
};

QTEST_MAIN(TestFormMonitoring)
#include "tst_formmonitoring.moc"
