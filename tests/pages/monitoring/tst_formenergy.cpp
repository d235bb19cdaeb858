// Energy page on the shipped fragment: the per-cycle computation driven by the cycle counter
// (hourly values, shares, totals, the five-cycle ring, the order and machine totals, the
// values per gram), cycle time 0, a new order, the external meter switch, cases without a
// sound quotient (no cavities, no throughput), the hidden auxiliary line and a picture.
#include "formenergy.h"

#include "energyvalues.h"
#include "pageharness.h"
#include "shippeddb.h"

#include "datastore.h"
#include "storenotifier.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/label.h>

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

QString fixture()
{
    // The controller stand-in holds the values the test writes (the page's own figures go
    // through the write gate, which writes nothing while the link is down).
    return PressconTest::fragmentFixture({QStringLiteral("76-alarms.cfg")}, QStringLiteral(R"(
var RvPrdTCycT int dec=3
var EnGavazzi bool
var KWhGaPrdCo int dec=1
var MSOpClPrt bool
var MSEj_Enb bool
var MSEj_Osc bool
var MSEj_StFrn bool
var MSEj_PrtFw bool
var MSEj_OpnT bool
var MSEj_OpnP bool
var MSTableCP1 bool
var SEnbExtr bool
var STDNghAlr int dec=2
var ETDNghAlr int dec=2
)"));
}

const int kSlots[] = {0, 12, 13, 14, 15, 17};
const char* const kLastVars[] = {"RActHtZPoW0", "RActClClPoW", "RActClOpPoW", "RActInjPoW", "RActDosPoW", "RActEjPoW"};

} // namespace

class TestFormEnergy : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        PanelState::resetEnergyValues();
        h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
        QVERIFY(h->waitOnline());
        QVERIFY2(h->isReady(), qPrintable(h->error()));
        page = h->build<formEnergy>();
        store = h->store().get();
    }
    void cleanup()
    {
        h.reset();
        page = nullptr;
    }

    void beforeTheFirstCycle()
    {
        for (int slot : kSlots) {
            QCOMPARE(text(QString("labelKWh%1").arg(slot)), QString("0.000"));
            QCOMPARE(bar(QString("progressBar%1").arg(slot))->value(), 0);
        }
        for (const char* name : {"labelCurrTot", "labelPrevTot", "labelKWhTot", "labelKWhTotAvg"})
            QCOMPARE(text(name), QString("0.000"));
        for (const char* name : {"label_52", "labelKWh18", "label_66"})
            QVERIFY(page->findChild<QWidget*>(name)->isHidden());
        // Every bound widget finds its variable.
        for (QWidget* w : page->findChildren<QWidget*>())
            if (auto* b = dynamic_cast<Mivo::Widgets::BoundWidget*>(w))
                QVERIFY2(b->isBound(), qPrintable(w->objectName()));
    }

    void oneCycle()
    {
        store->setValue("RvPrdMCyCnt", 9); // the counter's first value: where the count starts
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 20000, 120, 250.0, 2);
        store->setValue("RPvCClClPoW", 1500);
        store->setValue("OrderKWhCons", 1.5f);
        store->setValue("TotalKWhCons", 100.0f);
        store->setValue("RvPrdMCyCnt", 10);

        const QStringList hourly = {"180.0", "360.0", "540.0", "0.0", "0.0", "720.0"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(text(QString("labelKWh%1").arg(kSlots[i])), hourly[i]);
            QCOMPARE(bar(QString("progressBar%1").arg(kSlots[i]))->maximum(), 10000);
        }
        QCOMPARE(bar("progressBar17")->value(), 4000);
        QCOMPARE(text("labelKWhTot"), QString("1800.0"));
        QCOMPARE(text("labelCurrTot"), QString("10.000"));
        QCOMPARE(text("labelPrevTot"), QString("1.500"));
        QCOMPARE(bar("progressBarTot")->value(), 10000);
        QCOMPARE(text("labelKWhTotAvg"), QString("360.000"));
        QCOMPARE(store->getValueAsFloat("OrderKWhCons"), 1.51f);
        QCOMPARE(PanelState::energyOrderTotal, 1.51f);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 100.01f);
        QCOMPARE(store->getValueAsInt("RActCntPoKWh"), 1);
        // 120 pieces/h of 250.0 g shots from 2 cavities: 15 kg/h.
        QCOMPARE(page->throughput(), 15.0f);
        QCOMPARE(store->getValueAsInt("weight4hour"), 15000);
        // 1510 Wh over 15 kg/h and 10 cycles.
        QCOMPARE(store->getValueAsInt("KWhGaWattG"), 10);
        QCOMPARE(store->getValueAsInt("watt4gOrd"), 10066);
        QCOMPARE(store->getValueAsInt("KWhGaMed5C"), 360000);
        QCOMPARE(PanelState::energyPerGram, 0.024f);
        QCOMPARE(store->getValueAsInt("watt4g"), 24);
        QVERIFY(!PageHarness::saveScreen(page, "formEnergy").isEmpty());
    }

    // The counter's first value after the start, or after the link was lost, is where the
    // count starts, not a cycle; a step of one (also the first) or a new order is a cycle.
    void firstValueIsNotACycle()
    {
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 20000, 120, 250.0, 2);
        store->setValue("OrderKWhCons", 1.5f);
        store->setValue("TotalKWhCons", 100.0f);
        store->setValue("RvPrdMCyCnt", 12345);
        QCOMPARE(store->getValueAsFloat("OrderKWhCons"), 1.5f);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 100.0f);
        QCOMPARE(text("labelKWhTot"), QString("0.000"));
        QCOMPARE(PanelState::energyRingPosition, 0);
        store->setValue("RvPrdMCyCnt", 12346);
        QCOMPARE(store->getValueAsFloat("OrderKWhCons"), 1.51f);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 100.01f);
        QCOMPARE(text("labelKWhTot"), QString("1800.0"));

        // The link lost and back: the jump to the controller's value is no cycle.
        emit store->notifier()->onlineChanged(false);
        store->setValue("RvPrdMCyCnt", 12400);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 100.01f);
        store->setValue("RvPrdMCyCnt", 12401);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 100.02f);
        QCOMPARE(PanelState::energyRingPosition, 2);
    }

    void firstStepOfOneIsACycle()
    {
        // The controller's counter was 0 at the start (no change to see): 0 -> 1 is a cycle.
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 20000, 120, 250.0, 2);
        store->setValue("TotalKWhCons", 100.0f);
        store->setValue("RvPrdMCyCnt", 1);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 100.01f);
    }

    void ringCoversTheLastFiveCycles()
    {
        // Cycle k (1..6) has the hourly total 360 * k (last value 100 * k per slot, t = 6 s).
        for (int k = 1; k <= 6; ++k) {
            setCycle({100 * k, 100 * k, 100 * k, 100 * k, 100 * k, 100 * k}, 6000, 0, 0, 1);
            store->setValue("RvPrdMCyCnt", k);
            QCOMPARE(text("labelKWhTot"), QString::number(360.0 * k, 'f', 1));
        }
        // (2 + 3 + 4 + 5 + 6) * 360 / 5
        QCOMPARE(text("labelKWhTotAvg"), QString("1440.000"));
        QCOMPARE(PanelState::energyRingPosition, 1);
    }

    void noCycleTime()
    {
        store->setValue("RvPrdMCyCnt", 2);
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 0, 120, 250.0, 2);
        store->setValue("RvPrdMCyCnt", 3);
        for (int slot : kSlots)
            QCOMPARE(text(QString("labelKWh%1").arg(slot)), QString("0.0"));
        QCOMPARE(text("labelKWhTot"), QString("0.0"));
        QCOMPARE(text("labelKWhTotAvg"), QString("0.000"));
        // Bars and totals still follow the cycle.
        QCOMPARE(bar("progressBar13")->maximum(), 10000);
        QCOMPARE(bar("progressBar13")->value(), 3000);
        QCOMPARE(store->getValueAsFloat("TotalKWhCons"), 0.01f);
    }

    void newOrder()
    {
        store->setValue("RvPrdMCyCnt", 4);
        store->setValue("OrderKWhCons", 10.0f);
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 20000, 120, 250.0, 2);
        store->setValue("RvPrdMCyCnt", 5);
        const int perGram = store->getValueAsInt("KWhGaWattG");
        QCOMPARE(perGram, 133); // 10010 Wh / 15 kg/h / 5 cycles
        store->setValue("RvPrdMCyCnt", 0);
        QCOMPARE(store->getValueAsFloat("OrderKWhCons"), 0.0f);
        QCOMPARE(store->getValueAsInt("watt4gOrd"), 0);
        // The total before the reset stays in the process-wide value and the whole-kWh variable.
        QVERIFY(qAbs(PanelState::energyOrderTotal - 10.02f) < 1e-4f);
        QCOMPARE(store->getValueAsInt("RActCntPoKWh"), 10);
        QCOMPARE(store->getValueAsInt("KWhGaWattG"), perGram);
    }

    void withoutQuotient_data()
    {
        QTest::addColumn<int>("piecesPerHour");
        QTest::addColumn<double>("shotWeight");
        QTest::addColumn<int>("cavities");
        QTest::newRow("no cavities") << 120 << 250.0 << 0;
        QTest::newRow("no production speed") << 0 << 250.0 << 2;
        QTest::newRow("no shot weight") << 120 << 0.0 << 2;
    }
    void withoutQuotient()
    {
        QFETCH(int, piecesPerHour);
        QFETCH(double, shotWeight);
        QFETCH(int, cavities);
        store->setValue("RvPrdMCyCnt", 3);
        store->setValue("watt4g", 77);
        store->setValue("KWhGaWattG", 88);
        store->setValue("watt4gOrd", 99);
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 20000, piecesPerHour, shotWeight, cavities);
        store->setValue("RvPrdMCyCnt", 4);
        QCOMPARE(page->throughput(), 0.0f);
        QCOMPARE(store->getValueAsInt("weight4hour"), 0);
        // Nothing to divide by: the values per gram keep what they had.
        QCOMPARE(store->getValueAsInt("watt4g"), 77);
        QCOMPARE(store->getValueAsInt("KWhGaWattG"), 88);
        QCOMPARE(store->getValueAsInt("watt4gOrd"), 99);
        QCOMPARE(PanelState::energyPerGram, 0.0f);
        QCOMPARE(text("labelKWhTot"), QString("1800.0"));
    }

    void spareRowsAndAllZero()
    {
        store->setValue("RActHtZPoW3", 555);
        store->setValue("RPvCHtZPoW3", 444);
        setCycle({0, 0, 0, 0, 0, 0}, 20000, 0, 0, 1);
        store->setValue("RvPrdMCyCnt", 1);
        QCOMPARE(text("labelKWh3"), QString("0.000"));
        QCOMPARE(bar("progressBar3")->value(), 0);
        QCOMPARE(bar("progressBar3")->maximum(), 100);
        QCOMPARE(text("labelCurr3"), QString("555"));
        QCOMPARE(text("labelPrev3"), QString("444"));
        QCOMPARE(bar("progressBarTot")->maximum(), 0);
        QCOMPARE(bar("progressBar0")->maximum(), 0);
    }

    void externalMeter()
    {
        auto* check = page->findChild<Mivo::Widgets::CheckBox*>("cbGavazzi");
        auto* frame = page->findChild<QFrame*>("frameMainGav");
        QVERIFY(page->meterBlock());
        QCOMPARE(page->meterBlock()->refresh(), -1);
        QVERIFY(frame->isHidden());

        store->setValue("EnGavazzi", true);
        QVERIFY(check->isChecked());
        QVERIFY(frame->isVisible()); // at once
        QCOMPARE(page->meterBlock()->refresh(), -1); // the block follows at the next show
        page->hide();
        QCOMPARE(page->meterBlock()->refresh(), -1);
        page->show();
        QCOMPARE(page->meterBlock()->refresh(), 10);
        QVERIFY(!PageHarness::saveScreen(page, "formEnergy-meter").isEmpty());

        // With the meter the five-cycle value is the meter's.
        store->setValue("KWhGaMed5C", 4242);
        setCycle({1000, 2000, 3000, 0, 0, 4000}, 20000, 120, 250.0, 2);
        store->setValue("RvPrdMCyCnt", 1);
        QCOMPARE(store->getValueAsInt("KWhGaMed5C"), 4242);
        QCOMPARE(store->getValueAsInt("watt4g"), 24);

        PageHarness::click(check);
        QVERIFY(frame->isHidden());
        page->hide();
        page->show();
        QCOMPARE(page->meterBlock()->refresh(), -1);
    }

private:
    QString text(const QString& name) const { return page->findChild<QLabel*>(name)->text(); }
    QProgressBar* bar(const QString& name) const { return page->findChild<QProgressBar*>(name); }
    // Sets the cycle's phase values (slots 0, 12, 13, 14, 15, 17), cycle time (ms) and the
    // production figures the throughput is made of.
    void setCycle(const QList<int>& last, int cycleMs, int piecesPerHour, double shotWeight, int cavities)
    {
        for (int i = 0; i < 6; ++i)
            store->setValue(kLastVars[i], last[i]);
        store->setValue("RvPrdTCycT", cycleMs);
        store->setValue("RvPrdHr", piecesPerHour);
        store->setValue("SWghSht", static_cast<int>(shotWeight * 10));
        store->setValue("RSMldCav", cavities);
    }

    std::unique_ptr<PageHarness> h;
    formEnergy* page = nullptr;
    Mivo::DataStore* store = nullptr;
};

QTEST_MAIN(TestFormEnergy)
#include "tst_formenergy.moc"
