// Traces page: channel scales and units, an acquisition against four real trace producers
// on loopback (live points, overlap, stop), the automatic save limit, trace files written
// and loaded back through the file dialog, and the page's picture.
#include "formusergraphics.h"
#include "tracepeer.h"

#include "pageharness.h"
#include "shippeddb.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/plot/graphplotter.h>

#include <mivo/widgets/combobox.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using PressconTest::PageHarness;

namespace {

QString fixture(const QString& host)
{
    QString text = PressconTest::fragmentFixture({QStringLiteral("78-graphs.cfg")},
                                                 QStringLiteral("var CamTypInjH int default=0\n"));
    text.replace(QLatin1String("@PLC_HOST@"), host);
    text.replace(QLatin1String("@PLC_PORT@"), QLatin1String("1502"));
    return text;
}

// Answers every request with a full ring's worth of samples (a ramp), so each poll completes a trace.
std::vector<std::unique_ptr<TraceTest::Peer>> producers(const QString& host)
{
    std::vector<std::unique_ptr<TraceTest::Peer>> peers;
    for (int c = 0; c < kTraceChannels; ++c) {
        peers.push_back(std::make_unique<TraceTest::Peer>(host, c, [c](const scope_nw_req_t& req) {
            std::vector<uint16_t> samples(2000);
            for (int i = 0; i < 2000; ++i)
                samples[size_t(i)] = uint16_t((i % 200) * (c + 1));
            return TraceTest::reply(c, req.serial, samples);
        }));
    }
    return peers;
}

} // namespace

class TestFormUserGraphics : public QObject {
    Q_OBJECT
private slots:
    void scalesAndUnits_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("unit");
        QTest::newRow("injection speed") << 1 << 3000.0 * 2000.0 / (3.0 * 16384 * 6000) << "mm/s";
        QTest::newRow("dosing screw") << 6 << 3000.0 * 1.0 / (4.0 * 16384) << "rpm";
        QTest::newRow("pressure") << 4 << double(103.7f) / 4096 << "MPa";
        QTest::newRow("clamp torque") << 12 << 175.0 / 4096 << "Nm";
        QTest::newRow("screw turns") << 28 << 0.01 << "turn";
        QTest::newRow("position") << 30 << 0.1 << "mm";
        QTest::newRow("digital states") << 40 << 1.0 << "n°";
    }
    void scalesAndUnits()
    {
        QFETCH(int, source);
        PageHarness h(fixture(TraceTest::freshLoopback()), PageHarness::KeepDisplayUnits);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        Mivo::DisplayUnitManager::SetDefaultDisplayUnit(5, "mm/s");
        Mivo::DisplayUnitManager::SetDefaultDisplayUnit(7, "MPa");
        auto* page = h.build<formUserGraphics>();
        QVERIFY(QDir(h.filePath(QStringLiteral("graphs"))).exists());
        auto* combo = page->findChild<QComboBox*>(QStringLiteral("cbTrace1"));
        PageHarness::choose(combo, source);
        QFETCH(double, scale);
        QVERIFY2(std::fabs(traceScales[1].load() - scale) < 1e-9, qPrintable(QString::number(traceScales[1].load(), 'g', 12)));
        QTEST(page->findChild<QLabel*>(QStringLiteral("labelUnit2"))->text(), "unit");
    }

    void acquisitionOverlapAndStop()
    {
        const QString host = TraceTest::freshLoopback();
        auto peers = producers(host);
        for (auto& p : peers)
            QVERIFY(p->isBound());
        PageHarness h(fixture(host));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        h.store()->setValue("NGraphOverlap", 3);
        auto* page = h.build<formUserGraphics>();
        auto* overlap = page->findChild<QCheckBox*>(QStringLiteral("graphOverlap"));
        overlap->setChecked(true);
        auto* enable = page->findChild<QCheckBox*>(QStringLiteral("graphEnable"));
        PageHarness::click(enable);
        QVERIFY(page->isAcquiring());
        QCOMPARE(page->overlapSetCount(), 3);
        QVERIFY(page->pastSet(2, 2) && page->pastSet(2, 2)->name() == "dsTracePast202");
        QVERIFY(h.store()->getValueAsBool("GraphEnable"));
        // Every poll completes a trace: the live sets fill, replaced views rotate into the past sets.
        QTRY_COMPARE_WITH_TIMEOUT(int(page->traceSet(1)->points().size()), 1999, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(traceCounters[1] >= 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page->pastSet(1, 1)->points().size() == 1999, 10000);
        const auto& pts = page->traceSet(1)->points();
        QCOMPARE(pts[1].x() - pts[0].x(), double(traceSampleTimes[1]));
        QTRY_VERIFY(page->findChild<QLabel*>(QStringLiteral("labelOverlsp"))->text() != QStringLiteral("0"));
        QVERIFY(!h.saveScreen(page, QStringLiteral("formUserGraphics")).isEmpty());

        PageHarness::click(enable);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
        QCOMPARE(h.store()->getValueAsInt("SLGCh2"), 40);
        QCOMPARE(h.store()->getValueAsInt("SLGCh3"), 5);
        QVERIFY(!h.store()->getValueAsBool("GraphEnable"));
        QCOMPARE(savedChannelSelection[1], 2);
    }

    void savingLimitAndFiles()
    {
        const QString host = TraceTest::freshLoopback();
        PageHarness h(fixture(host));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        h.store()->setValue("NGraphSaving", 1);
        h.store()->setValue("NGraphOverlap", 2);
        auto* page = h.build<formUserGraphics>();
        page->plotGraph(); // no producer: the sets exist, nothing arrives
        QVERIFY(page->isAcquiring());
        std::vector<double> x = {0, 4, 8};
        std::vector<double> y = {1.5, -2, 3};
        for (int c = 0; c < kTraceChannels; ++c)
            page->traceSet(c)->setPoints(x, y, true);
        auto* saving = page->findChild<QCheckBox*>(QStringLiteral("graphSaving"));
        auto* count = page->findChild<QLabel*>(QStringLiteral("labelGraphSaving"));
        saving->setChecked(true);
        page->saveNewTrace(page->traceSet(0).get(), 0);
        QCOMPARE(count->text(), QStringLiteral("1"));
        page->saveNewTrace(page->traceSet(0).get(), 0);
        QVERIFY(!saving->isChecked()); // limit 1 passed: the second save disarms
        QCOMPARE(count->text(), QStringLiteral("0"));
        QDir graphs(h.filePath(QStringLiteral("graphs")));
        const QStringList files = graphs.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        QVERIFY2(files.size() >= 1, qPrintable(files.join(',')));
        // <date>-<source text>-<count>.csv; the source text starts with its number.
        QVERIFY2(files.first().contains(QStringLiteral("-1_Injection_actual_speed-")), qPrintable(files.first()));

        // Load: the file goes into trace 1 and sets its source from the name.
        page->traceSet(0)->setPoints(std::vector<double>{}, std::vector<double>{}, true);
        auto* combo = page->findChild<QComboBox*>(QStringLiteral("cbTrace0"));
        combo->setCurrentIndex(0);
        const QString path = graphs.filePath(files.first());
        page->traceFileChooser = [path] { return QStringList{path}; };
        page->loadTraces();
        QCOMPARE(int(page->traceSet(0)->points().size()), 3);
        QCOMPARE(page->traceSet(0)->points()[1].y(), -2.0);
        QCOMPARE(combo->currentIndex(), 1);
        page->findChild<QCheckBox*>(QStringLiteral("graphEnable"))->setChecked(false);
        page->endLineGraph();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
    }

    void cursorReadoutRows()
    {
        PageHarness h(fixture(TraceTest::freshLoopback()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formUserGraphics>();
        Mivo::Widgets::Plot::CursorLayer::Pairs pairs;
        pairs.emplace_back(nullptr, Mivo::Widgets::Plot::Point(12.34, -5.55));
        pairs.emplace_back(nullptr, Mivo::Widgets::Plot::Point(2.0, 3.06));
        auto* plot = page->findChild<Mivo::Widgets::Plot::GraphPlotter*>(QStringLiteral("mivoGraphPlotter"));
        page->cursorReadout(*plot, Mivo::Widgets::Plot::Point(), pairs);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelX1"))->text(), QStringLiteral("12.3"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelY2"))->text(), QStringLiteral("3.1"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelX3"))->text(), QStringLiteral("1234"));
    }
};

QTEST_MAIN(TestFormUserGraphics)
#include "tst_formusergraphics.moc"
