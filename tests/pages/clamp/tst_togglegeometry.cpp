// Toggle kinematics: the two position conversions, the geometry record, the linkage's reach
// and the mould positions that may be sent, the snapshot read from another thread, and the
// registration with the data store.
#include "togglegeometry.h"
#include "toggletransforms.h"

#include "datastore.h"

#include <QtTest>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

namespace {

// Model 1 of the presets: angle, Z1max, Z2, Z3, Z4, Z6, Z7max, Z8, Z9 as the controller holds them.
ToggleGeometry presetOne()
{
    return ToggleGeometry::fromControllerValues(1384, 18150, 15300, 20907, 22500, 27800, 67454, 6800, 40000);
}

} // namespace

class TestToggleGeometry : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setToggleGeometry(ToggleGeometry::initial()); }

    void conversions_data();
    void conversions();
    void initialRecordIsConsistent();
    void presetOneRecord();
    void testLabelsValues();
    void roundTripCanBeOneHundredthOff();
    void writableReachEndsWhereTheLinkageFoldsBack_data();
    void writableReachEndsWhereTheLinkageFoldsBack();
    void nothingIsWrittenBeforeTheMachinesLinkage();
    void recomputingUnchangedValuesGivesSameRecord();
    void readersSeeWholeSnapshots();
    void registeredTransformsConvertAtTheLink();
};

void TestToggleGeometry::conversions_data()
{
    QTest::addColumn<bool>("preset1");
    QTest::addColumn<bool>("mouldToCrossHead");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");

    QTest::newRow("initial m->ch 0") << false << true << 0 << 14;
    QTest::newRow("initial m->ch 100") << false << true << 100 << 4632;
    QTest::newRow("initial m->ch 10000") << false << true << 10000 << 21940;
    QTest::newRow("initial m->ch 40000") << false << true << 40000 << 42877;
    QTest::newRow("initial ch->m 21940") << false << false << 21940 << 10000;
    QTest::newRow("initial ch->m 1000") << false << false << 1000 << 5;
    QTest::newRow("preset1 m->ch 10000") << true << true << 10000 << 21987;
    QTest::newRow("preset1 ch->m 21987") << true << false << 21987 << 10001;
}

void TestToggleGeometry::conversions()
{
    QFETCH(bool, preset1);
    QFETCH(bool, mouldToCrossHead);
    QFETCH(int, in);
    QFETCH(int, out);
    if (preset1)
        setToggleGeometry(presetOne());
    QCOMPARE(mouldToCrossHead ? moldToCrossHead(in) : crossHeadToMold(in), out);
}

void TestToggleGeometry::initialRecordIsConsistent()
{
    // The program-start record equals the one the update rules compute from its dimensions
    // (13.85° and Z1max 181.00 mm), up to the last bits.
    const ToggleGeometry start = toggleGeometry();
    const ToggleGeometry computed =
        ToggleGeometry::fromControllerValues(1385, 18100, 15300, 20907, 22500, 27800, 67454, 6800, 40000);
    QVERIFY(std::fabs(start.z5 - computed.z5) < 1e-12);
    QVERIFY(std::fabs(start.angleZ3Z5 - computed.angleZ3Z5) < 1e-12);
    QVERIFY(std::fabs(start.angleZ5Z6 - computed.angleZ5Z6) < 1e-12);
    QVERIFY(std::fabs(start.alpha - computed.alpha) < 1e-12);
    // Reach of the initial record: mould -0.02 .. 514.70 mm, cross-head -102.67 .. 464.67 mm.
    QCOMPARE(std::ceil(start.mouldMin * 100) / 100.0, -0.02);
    QCOMPARE(std::floor(start.mouldMax * 100) / 100.0, 514.70);
    QCOMPARE(std::ceil(start.crossHeadMin * 100) / 100.0, -102.67);
    QCOMPARE(std::floor(start.crossHeadMax * 100) / 100.0, 464.67);
}

void TestToggleGeometry::presetOneRecord()
{
    const ToggleGeometry g = presetOne();
    QCOMPARE(g.z1Max, 181.5);
    QCOMPARE(g.z7Max, 674.54);
    QVERIFY(std::fabs(g.alpha - 13.84 * M_PI / 180.0) < 1e-12);
    QCOMPARE(g.z2Sq, g.z2 * g.z2);
    // Reach: mould -0.01 .. 514.71 mm, cross-head -102.17 .. 465.17 mm (in whole hundredths).
    QCOMPARE(std::ceil(g.mouldMin * 100) / 100.0, -0.01);
    QCOMPARE(std::floor(g.mouldMax * 100) / 100.0, 514.71);
    QCOMPARE(std::ceil(g.crossHeadMin * 100) / 100.0, -102.17);
    QCOMPARE(std::floor(g.crossHeadMax * 100) / 100.0, 465.17);
}

void TestToggleGeometry::testLabelsValues()
{
    // What the toggle page's test labels show after preset 1: 10.00 mm of mould travel is
    // 103.363 mm of cross-head travel, 10.00 mm of cross-head travel 0.0466261 mm of mould.
    const ToggleGeometry g = presetOne();
    QCOMPARE(QString::number(g.mouldToCrossHead(1000 * 0.01), 'g', 6), QStringLiteral("103.363"));
    QCOMPARE(QString::number(g.crossHeadToMould(1000 * 0.01), 'g', 6), QStringLiteral("0.0466261"));
    QCOMPARE(QString::number(g.crossHeadToMould(100.0), 'g', 6), QStringLiteral("9.01999"));
}

void TestToggleGeometry::roundTripCanBeOneHundredthOff()
{
    setToggleGeometry(presetOne());
    const int ch = moldToCrossHead(10000);
    QCOMPARE(crossHeadToMold(ch), 10001);
    // Unrounded, the two directions are inverse while the cross-head still advances.
    const ToggleGeometry g = toggleGeometry();
    for (double m : {0.5, 10.0, 100.0, 250.0, 400.0, 450.0})
        QVERIFY2(std::fabs(g.crossHeadToMould(g.mouldToCrossHead(m)) - m) < 1e-6, qPrintable(QString::number(m)));
}

void TestToggleGeometry::writableReachEndsWhereTheLinkageFoldsBack_data()
{
    QTest::addColumn<bool>("preset1");
    QTest::newRow("initial record") << false;
    QTest::newRow("preset 1") << true;
}

void TestToggleGeometry::writableReachEndsWhereTheLinkageFoldsBack()
{
    QFETCH(bool, preset1);
    ToggleGeometry g = preset1 ? presetOne() : ToggleGeometry::initial();
    g.fromMachine = true;
    setToggleGeometry(g);
    // The cross-head moves out over the whole writable reach, one to one...
    QVERIFY2(g.mouldWritableMax > 474.0 && g.mouldWritableMax < 475.5, qPrintable(QString::number(g.mouldWritableMax)));
    QVERIFY(g.mouldWritableMin <= 0.0 && g.mouldWritableMin > -0.05);
    double previous = g.mouldToCrossHead(g.mouldWritableMin);
    for (double m = g.mouldWritableMin + 1.0; m < g.mouldWritableMax; m += 1.0) {
        const double c = g.mouldToCrossHead(m);
        QVERIFY2(c > previous, qPrintable(QString::number(m)));
        QVERIFY2(std::fabs(g.crossHeadToMould(c) - m) < 1e-6, qPrintable(QString::number(m)));
        previous = c;
    }
    // ...and folds back beyond it: 600 mm would send a cross-head position of a smaller
    // mould opening, which the next read would show as such.
    const double folded = g.mouldToCrossHead(500.0);
    QVERIFY(std::isfinite(folded));
    QVERIFY(std::fabs(g.crossHeadToMould(folded) - 500.0) > 1.0);
    // The write gate's check: within the reach a position may be sent, beyond it not.
    QString why;
    for (int mould : {0, 1000, 10000, 40000, int(g.mouldWritableMax * 100) - 1})
        QVERIFY2(toggleMouldPositionWritable(mould, &why), qPrintable(QString::number(mould) + why));
    for (int mould : {-5, int(g.mouldWritableMax * 100) + 2, 50000, 60000, INT_MAX, INT_MIN}) {
        QVERIFY2(!toggleMouldPositionWritable(mould, &why), qPrintable(QString::number(mould)));
        QVERIFY(why.contains(QStringLiteral("reach")));
    }
}

void TestToggleGeometry::nothingIsWrittenBeforeTheMachinesLinkage()
{
    // The built-in record stands in until the controller's geometry is read: no position can
    // be sent with it.
    QString why;
    QVERIFY(!toggleGeometry().fromMachine);
    QVERIFY(!toggleMouldPositionWritable(10000, &why));
    QVERIFY(why.contains(QStringLiteral("not been read")));
    // A record that describes no linkage sends nothing either.
    ToggleGeometry zero = ToggleGeometry::fromControllerValues(0, 0, 0, 0, 0, 0, 0, 0, 0);
    zero.fromMachine = true;
    QVERIFY(std::isnan(zero.angleZ3Z5));
    QVERIFY(!zero.hasMouldReach());
    QVERIFY(!zero.hasCrossHeadReach());
    setToggleGeometry(zero);
    for (int v : {INT_MIN, -5, 0, 1000, 21940, INT_MAX}) {
        QVERIFY(!toggleMouldPositionWritable(v, &why));
        QVERIFY(why.contains(QStringLiteral("no linkage")));
    }
}

void TestToggleGeometry::recomputingUnchangedValuesGivesSameRecord()
{
    const ToggleGeometry a = presetOne();
    const ToggleGeometry b = presetOne();
    QVERIFY(a.sameLinkage(b));
    QCOMPARE(a.mouldMin, b.mouldMin);
    QCOMPARE(a.crossHeadMax, b.crossHeadMax);
    QVERIFY(!a.sameLinkage(ToggleGeometry::initial()));
}

void TestToggleGeometry::readersSeeWholeSnapshots()
{
    // One thread converts while the other keeps replacing the record: every result is that
    // of one whole record, never of a mix of two.
    const ToggleGeometry one = presetOne();
    const ToggleGeometry start = ToggleGeometry::initial();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const int v = moldToCrossHead(10000);
            if (v != 21940 && v != 21987)
                bad.fetch_add(1);
            const ToggleGeometry g = toggleGeometry();
            if (!(g.sameLinkage(one) || g.sameLinkage(start)))
                bad.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i)
        setToggleGeometry(i % 2 ? one : start);
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    reader.join();
    QCOMPARE(bad.load(), 0);
}

void TestToggleGeometry::registeredTransformsConvertAtTheLink()
{
    // The store applies the first function to values from the controller and the second to
    // values going to it; the link itself is not started.
    auto store = Mivo::DataStore::fromText("connection plc host=127.0.0.1 port=502\n"
                                           "var Dummy int\n"
                                           "var PosClamp int dec=2 unit=mm remote=plc addr=100 transform=mold-cross-head\n"
                                           "var PosPlain int dec=2 unit=mm remote=plc addr=102 transform=no_conversion\n",
                                           "fixture.cfg");
    registerToggleTransforms(*store);
    QVERIFY(store->hasTransform("mold-cross-head"));
    QVERIFY(store->hasTransform("no_conversion"));
    const int clamp = store->indexOf("PosClamp");
    const int plain = store->indexOf("PosPlain");
    auto regs = [&](int index, int raw) {
        return Mivo::DataStore::encodeRegisters(store->getDescription(index), Mivo::VariableValue::fromInt(raw));
    };
    auto atController = [&](int index) {
        Mivo::VariableValue v(store->getDescription(index).kind);
        std::string bytes;
        if (!Mivo::DataStore::decodeRegisters(store->getDescription(index), store->controllerRegisters(index), v, bytes))
            return INT_MIN;
        return int(v.asInt());
    };

    // Cross-head 219.40 mm at the controller is a mould position of 100.00 mm on the panel.
    store->valueFromController(clamp, regs(clamp, 21940));
    QCOMPARE(store->getValueAsInt(clamp), 10000);
    // A mould position written on the panel reaches the controller as a cross-head position.
    store->setValue(clamp, 4000);
    QCOMPARE(atController(clamp), moldToCrossHead(4000));
    store->setValue(clamp, 10000);
    QCOMPARE(atController(clamp), 21940);
    // A new geometry converts from the next conversion on.
    setToggleGeometry(presetOne());
    QCOMPARE(atController(clamp), 21987);

    for (int v : {-123456, -1, 0, 7, 2147483647}) {
        store->valueFromController(plain, regs(plain, v));
        QCOMPARE(store->getValueAsInt(plain), v);
        store->setValue(plain, v);
        QCOMPARE(atController(plain), v);
    }
}

QTEST_GUILESS_MAIN(TestToggleGeometry)
#include "tst_togglegeometry.moc"
