// Traces page: channel scales and units, an acquisition against four real trace producers
// on loopback (live points, overlap, stop), the automatic save limit, trace files written
// and loaded back through the file dialog, and the page's picture.
#include "formusergraphics.h"
#include "tracepeer.h"

#include "pageharness.h"
#include "pagescroller.h"
#include "processvalues.h"
#include "textfit.h"
#include "writegate.h"
#include "shippeddb.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "plcsimserver.h"

#include <mivo/widgets/plot/graphplotter.h>

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/plot/range.h>
#include <mivo/widgets/plot/ruler.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

using PressconTest::PageHarness;

namespace {

// The graph variables; the controller stand-in listens on the trace producers' address (the
// traces go to the controller's host).
QString fixture()
{
    return PressconTest::fragmentFixture({QStringLiteral("78-graphs.cfg")},
                                         QStringLiteral("var CamTypInjH int default=0\n"));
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

// A producer that answers from a script: each request with a new serial takes the next
// step (samples numbered on from the last step, a trigger, a reset); a repeated serial gets
// the same step again; with no step left the reply carries no sample.
class ScriptedProducer {
public:
    struct Step {
        int samples = 0;
        uint32_t trigger = 0xFFFFFFFFu;
        int32_t amount = 0;
        bool reset = false;
    };
    ScriptedProducer(const QString& host, int channel)
        : m_channel(channel)
        , m_peer(host, channel, [this](const scope_nw_req_t& req) { return answer(req); })
    {
    }
    bool isBound() const { return m_peer.isBound(); }
    void add(const Step& step)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(step);
    }
    // Samples start again from 0 after a reset step.

private:
    QByteArray answer(const scope_nw_req_t& req)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_answered || req.serial != m_serial) {
            m_answered = true;
            m_serial = req.serial;
            m_current = Step();
            m_values.clear();
            if (!m_steps.empty()) {
                m_current = m_steps.front();
                m_steps.pop_front();
                if (m_current.reset)
                    m_next = 0;
                for (int i = 0; i < m_current.samples; ++i)
                    m_values.push_back(uint16_t(m_next++));
            }
        }
        return TraceTest::reply(m_channel, req.serial, m_values, m_current.trigger, m_current.amount,
                                m_current.reset);
    }

    int m_channel;
    std::mutex m_mutex;
    std::deque<Step> m_steps;
    Step m_current;
    std::vector<uint16_t> m_values;
    bool m_answered = false;
    uint32_t m_serial = 0;
    int m_next = 0;
    TraceTest::Peer m_peer;
};

// The points (x, y) of a view that holds the samples first..last, sample k at
// x = (k - windowStart) * step, y = k.
bool viewIs(const std::vector<Mivo::Widgets::Plot::Point>& points, int first, int last, int windowStart, double step)
{
    if (int(points.size()) != last - first + 1)
        return false;
    for (int k = first; k <= last; ++k) {
        const auto& p = points[size_t(k - first)];
        if (p.x() != (k - windowStart) * step || p.y() != double(k))
            return false;
    }
    return true;
}

} // namespace

class TestFormUserGraphics : public QObject {
    Q_OBJECT
private slots:
    void scalesAndUnits_data()
    {
        QTest::addColumn<int>("unitSystem");
        QTest::addColumn<int>("source");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("unit");
        const double injectionSpeed = 3000.0 * 2000.0 / (3.0 * 16384 * 6000);
        QTest::newRow("injection speed") << 0 << 1 << injectionSpeed << "mm/s";
        QTest::newRow("dosing screw") << 0 << 6 << 3000.0 * 1.0 / (4.0 * 16384) << "rpm";
        QTest::newRow("pressure") << 0 << 4 << double(103.7f) / 4096 << "MPa";
        QTest::newRow("clamp torque") << 0 << 12 << 175.0 / 4096 << "Nm";
        QTest::newRow("screw turns") << 0 << 28 << 0.01 << "turn";
        QTest::newRow("position") << 0 << 30 << 0.1 << "mm";
        QTest::newRow("digital states") << 0 << 40 << 1.0 << "n°";
        // The numbers stay mm/s and MPa in the inch system: so do their labels.
        QTest::newRow("inch: injection speed") << 1 << 1 << injectionSpeed << "mm/s";
        QTest::newRow("inch: pressure") << 1 << 4 << double(103.7f) / 4096 << "MPa";
        // press_nom is in kg/cm2 in the unit system 2.
        QTest::newRow("kg/cm2: pressure") << 2 << 4 << double(103.7f) / 4096 << "Kg/cm2";
        QTest::newRow("kg/cm2: clamp speed") << 2 << 10 << 3150.0 * 4000.0 / (2.0 * 16384 * 6000) << "mm/s";
    }
    void scalesAndUnits()
    {
        QFETCH(int, unitSystem);
        QFETCH(int, source);
        PageHarness h(fixture(), PageHarness::WithController | PageHarness::KeepDisplayUnits, {}, TraceTest::freshLoopback());
        QVERIFY(h.waitOnline());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        PanelState::unitSystem = unitSystem;
        Mivo::DisplayUnitManager::setDefaultsForSystem(unitSystem);
        auto* page = h.build<formUserGraphics>();
        QVERIFY(QDir(h.filePath(QStringLiteral("graphs"))).exists());
        auto* combo = page->findChild<QComboBox*>(QStringLiteral("cbTrace1"));
        PageHarness::choose(combo, source);
        QFETCH(double, scale);
        QVERIFY2(std::fabs(traceScales[1].load() - scale) < 1e-9, qPrintable(QString::number(traceScales[1].load(), 'g', 12)));
        auto* unitLabel = page->findChild<QLabel*>(QStringLiteral("labelUnit2"));
        QTEST(unitLabel->text(), "unit");
        QVERIFY(unitLabel->fontMetrics().horizontalAdvance(unitLabel->text()) <= unitLabel->width());
        PanelState::unitSystem = 0;
        Mivo::DisplayUnitManager::setDefaultsForSystem(0);
    }

    // Shown in the main window's 696 x 900 page area: no sideways scrolling to the widgets the
    // form parks far right, and the ruler's unit "msec" whole at the area's right edge.
    void operatorAreaOnly()
    {
        PageHarness h(fixture(), PageHarness::WithController, {}, TraceTest::freshLoopback());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formUserGraphics>();
        page->resize(696, 900);
        QScrollArea* scroll = PageScroller::install(page);
        QVERIFY(scroll);
        QTest::qWait(50);
        QVERIFY2(scroll->horizontalScrollBar()->maximum() <= scroll->verticalScrollBar()->sizeHint().width(),
                 qPrintable(QString::number(scroll->horizontalScrollBar()->maximum())));
        auto* unit = page->findChild<QLabel*>(QStringLiteral("labemsec"));
        TextFit::fitAll(page);
        const int right = unit->mapTo(scroll->viewport(), QPoint(0, 0)).x()
            + unit->fontMetrics().horizontalAdvance(unit->text());
        QVERIFY2(right <= std::min(scroll->viewport()->width(), scroll->widget()->width()), qPrintable(QString::number(right)));
    }

    void acquisitionOverlapAndStop()
    {
        const QString host = TraceTest::freshLoopback();
        auto peers = producers(host);
        for (auto& p : peers)
            QVERIFY(p->isBound());
        PageHarness h(fixture(), PageHarness::WithController, {}, host);
        QVERIFY(h.waitOnline());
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

    // A triggered capture from real producers, through ring, worker and page: the view holds
    // the window of each amount, the pre-trigger samples before the trigger's place and the
    // post-trigger samples after it; a reset reply empties the view, and the next samples
    // show from the start again.
    void triggeredCaptures()
    {
        const QString host = TraceTest::freshLoopback();
        std::vector<std::unique_ptr<ScriptedProducer>> producers;
        for (int c = 0; c < kTraceChannels; ++c) {
            producers.push_back(std::make_unique<ScriptedProducer>(host, c));
            QVERIFY(producers.back()->isBound());
        }
        // Samples 0..1499 without trigger, then 1500..2499 and 2500..3499 with the trigger.
        const uint32_t triggers[kTraceChannels] = {1200, 1200, 2400, 1500};
        const int32_t amounts[kTraceChannels] = {0, -50, -2000, -2000};
        for (int c = 0; c < kTraceChannels; ++c) {
            producers[size_t(c)]->add({1500});
            producers[size_t(c)]->add({1000, triggers[c], amounts[c]});
            producers[size_t(c)]->add({1000, triggers[c], amounts[c]});
        }
        for (int& source : savedChannelSelection)
            source = 0; // raw values: scale 1
        PageHarness h(fixture(), PageHarness::WithController, {}, host);
        QVERIFY(h.waitOnline());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formUserGraphics>();
        PageHarness::click(page->findChild<QCheckBox*>(QStringLiteral("graphEnable")));
        QVERIFY(page->isAcquiring());
        double step[kTraceChannels];
        for (int c = 0; c < kTraceChannels; ++c) {
            step[c] = traceSampleTimes[c];
            QVERIFY(step[c] > 0);
        }

        // Amount 0: the window starts at the trigger (1200) and ends 2000 samples later; the
        // ring keeps its last 1999, the trigger stands at x = 0.
        QTRY_VERIFY_WITH_TIMEOUT(viewIs(page->traceSet(0)->points(), 1201, 3199, 1200, step[0]), 10000);
        // Amount -50: fifty samples before the trigger; the trigger sample at x = 50 steps.
        QTRY_VERIFY_WITH_TIMEOUT(viewIs(page->traceSet(1)->points(), 1151, 3149, 1150, step[1]), 10000);
        QCOMPARE(page->traceSet(1)->points()[49].x(), 50 * step[1]);
        QCOMPARE(page->traceSet(1)->points()[49].y(), 1200.0);
        // Amount -2000: the window ends just before the trigger (2400).
        QTRY_VERIFY_WITH_TIMEOUT(viewIs(page->traceSet(2)->points(), 401, 2399, 400, step[2]), 10000);
        // Amount -2000 with the trigger arriving after its window's samples (1500): no new
        // sample, yet the view moves onto the window.
        QTRY_VERIFY_WITH_TIMEOUT(viewIs(page->traceSet(3)->points(), 0, 1499, -500, step[3]), 10000);

        // A reset reply empties the view; the next samples show from the start.
        producers[3]->add({0, 0xFFFFFFFFu, 0, true});
        QTRY_VERIFY_WITH_TIMEOUT(page->traceSet(3)->points().empty(), 10000);
        producers[3]->add({100});
        QTRY_VERIFY_WITH_TIMEOUT(viewIs(page->traceSet(3)->points(), 0, 99, 0, step[3]), 10000);
        // The finished captures stay as they are.
        QVERIFY(viewIs(page->traceSet(0)->points(), 1201, 3199, 1200, step[0]));

        PageHarness::click(page->findChild<QCheckBox*>(QStringLiteral("graphEnable")));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
        const int initialSources[kTraceChannels] = {1, 2, 40, 5};
        std::copy(initialSources, initialSources + kTraceChannels, savedChannelSelection);
    }

    // Destroying the page while the worker polls (answering or silent producers) stops and
    // joins the worker's thread without the event loop; a watchdog ends a hang.
    void destroyedDuringAcquisition_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("answering producers") << true;
        QTest::newRow("silent producers") << false;
    }
    void destroyedDuringAcquisition()
    {
        QFETCH(bool, answering);
        const QString host = TraceTest::freshLoopback();
        std::vector<std::unique_ptr<TraceTest::Peer>> peers;
        if (answering) {
            peers = producers(host);
        } else {
            for (int c = 0; c < kTraceChannels; ++c)
                peers.push_back(std::make_unique<TraceTest::Peer>(host, c, [](const scope_nw_req_t&) { return QByteArray(); }));
        }
        for (auto& p : peers)
            QVERIFY(p->isBound());
        PageHarness h(fixture(), PageHarness::WithController, {}, host);
        QVERIFY(h.waitOnline());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formUserGraphics>();
        PageHarness::click(page->findChild<QCheckBox*>(QStringLiteral("graphEnable")));
        QVERIFY(page->isAcquiring());
        QPointer<QThread> thread = page->acquisitionThread();
        QVERIFY(thread);
        if (answering)
            QTRY_VERIFY_WITH_TIMEOUT(page->traceSet(0)->points().size() == 1999, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(peers[0]->requests() > 0, 10000);

        std::atomic<bool> destroyed{false};
        std::thread watchdog([&destroyed] {
            for (int i = 0; i < 600 && !destroyed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!destroyed) {
                std::fprintf(stderr, "destroying the traces page hangs\n");
                std::abort();
            }
        });
        h.destroy(page);
        destroyed = true;
        watchdog.join();
        QVERIFY(!thread || thread->isFinished());
        QTest::qWait(200);
        const int before = peers[0]->requests();
        QTest::qWait(300);
        QCOMPARE(peers[0]->requests(), before); // nothing polls any more
    }

    // The display: selecting a trace rebinds the parked limit fields and moves the rulers
    // and the trigger mark onto it; a limit changes its own trace and the ruler; auto scale
    // on and off; "Zoom Out" by each trace's box.
    void displayOfTheTraces()
    {
        PageHarness h(fixture(), PageHarness::WithController, {}, TraceTest::freshLoopback());
        QVERIFY(h.waitOnline());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        h.store()->setValue("SLGSmpTm2", 4);
        h.store()->setValue("SLGTrgPst2", 1500);
        h.store()->setValue("NGraphOverlap", 2);
        auto* page = h.build<formUserGraphics>();
        page->findChild<QCheckBox*>(QStringLiteral("graphOverlap"))->setChecked(true);
        auto* enable = page->findChild<QCheckBox*>(QStringLiteral("graphEnable"));
        PageHarness::click(enable); // no producer: the sets exist, nothing arrives
        QVERIFY(page->isAcquiring());
        auto* hRuler = page->findChild<Mivo::Widgets::Plot::Ruler*>(QStringLiteral("mivoHRuler"));
        auto* vRuler = page->findChild<Mivo::Widgets::Plot::Ruler*>(QStringLiteral("mivoRuler"));
        // Until a trace is selected the mark stands at about 1000.
        QCOMPARE(page->triggerXs().front(), 999.9);
        for (int c = 0; c < kTraceChannels; ++c)
            page->traceSet(c)->setPoints(std::vector<double>{0, 500, 1000}, std::vector<double>{-5, 5, 2}, true);

        // Trace selection.
        PageHarness::click(page->findChild<QRadioButton*>(QStringLiteral("zoom3")));
        for (const char* name : {"mivoEdMaxX", "mivoEdMaxY", "mivoEdMinX", "mivoEdMinY"}) {
            auto* field = page->findChild<Mivo::Widgets::EditInteger*>(QLatin1String(name));
            QCOMPARE(field->variableName(), QString(QLatin1String(name + 6)) + QStringLiteral("Trace3"));
        }
        QVERIFY(page->traceSet(2)->isSelected());
        QCOMPARE(vRuler->majorStep(), 40.0); // Y limits of trace 3: -100 .. 100
        QCOMPARE(vRuler->minorStep(), 8.0);
        QCOMPARE(hRuler->majorStep(), 200.0); // its points span 0 .. 1000
        const std::vector<double> mark = {2000.0, 2000.0, 2000.0 * 1.0001, 2000.0 * 1.0001, 2000.0 * 1.0002,
                                          2000.0 * 1.0002};
        QCOMPARE(page->triggerXs(), mark);
        QCOMPARE(page->triggerDataSet()->points().size(), size_t(6));
        QCOMPARE(page->triggerDataSet()->points()[0].x(), 2000.0);
        QCOMPARE(page->triggerDataSet()->points()[1].y(), 99999.9);

        // A limit of trace 2 changes trace 2 (and its overlap sets), whichever is selected.
        h.store()->setValue("MaxYTrace2", 50);
        QCOMPARE(page->traceSet(1)->yRange().hi(), 50.0);
        QCOMPARE(page->traceSet(1)->yRange().lo(), -100.0);
        QCOMPARE(page->pastSet(1, 1)->yRange().hi(), 50.0);
        QCOMPARE(page->traceSet(2)->yRange().hi(), 100.0);
        QCOMPARE(vRuler->majorStep(), 30.0);
        h.store()->setValue("MaxXTrace2", 3000);
        QCOMPARE(page->traceSet(1)->xRange().hi(), 3000.0);
        QCOMPARE(hRuler->majorStep(), 600.0);

        // Auto scale of trace 2: the set follows its points; unticked it takes the limits.
        auto* auto2 = page->findChild<QCheckBox*>(QStringLiteral("cbAutoScale2"));
        QVERIFY(auto2->isEnabled());
        PageHarness::click(auto2);
        QVERIFY(h.store()->getValueAsBool("AutoScale2Enable"));
        QVERIFY(page->traceSet(1)->autoScaleX() && page->traceSet(1)->autoScaleY());
        QVERIFY(page->pastSet(1, 0)->autoScaleY());
        QCOMPARE(page->traceSet(1)->yRange().hi(), 5.0);
        QCOMPARE(vRuler->majorStep(), 2.0);
        PageHarness::click(auto2);
        QVERIFY(!h.store()->getValueAsBool("AutoScale2Enable"));
        QCOMPARE(page->traceSet(1)->yRange().hi(), 50.0);
        QCOMPARE(page->traceSet(1)->xRange().hi(), 3000.0);
        QCOMPARE(page->pastSet(1, 1)->xRange().hi(), 3000.0);
        QCOMPARE(page->triggerDataSet()->xRange().hi(), 3000.0);

        // Zoom Out: trace 1 ticked keeps its range and only follows its points; trace 4
        // unticked goes back to its limits.
        auto* auto1 = page->findChild<QCheckBox*>(QStringLiteral("cbAutoScale1"));
        PageHarness::click(auto1);
        QVERIFY(auto1->isChecked());
        page->traceSet(3)->setYRange(Mivo::Widgets::Plot::Range(-1, 1), true);
        page->traceSet(0)->setAutoScale(false, true);
        const double major = vRuler->majorStep();
        PageHarness::click(page->findChild<QPushButton*>(QStringLiteral("pbZoomOut")));
        QVERIFY(page->traceSet(0)->autoScaleX() && page->traceSet(0)->autoScaleY());
        QVERIFY(!page->traceSet(3)->autoScaleY());
        QCOMPARE(page->traceSet(3)->yRange().lo(), -100.0);
        QCOMPARE(page->traceSet(3)->yRange().hi(), 100.0);
        QCOMPARE(page->traceSet(3)->xRange().hi(), 2000.0);
        QCOMPARE(page->pastSet(3, 1)->yRange().lo(), -100.0);
        QCOMPARE(vRuler->majorStep(), major); // the rulers stay
        QVERIFY(!h.saveScreen(page, QStringLiteral("formUserGraphics-display")).isEmpty());

        PageHarness::click(enable);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
    }

    // The page's NanumGothic 10 pt reaches every child, also under the children's own style
    // sheets; what the form sets (8 pt read-outs, the bold 12 pt title, bold switches) stays,
    // and the captions fit their widgets.
    void fontsReachTheChildren()
    {
        PageHarness h(fixture(), PageHarness::WithController, {}, TraceTest::freshLoopback());
        QVERIFY(h.waitOnline());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formUserGraphics>();
        auto font = [page](const char* name) { return page->findChild<QWidget*>(QLatin1String(name))->font(); };
        for (const char* name : {"graphEnable", "ckbTrack", "pbSetMinMax", "graphOverlap", "labelVal_2", "cbTrace1",
                                 "labelX1", "labelVal_9", "mivoEdMaxY_3"})
            QCOMPARE(QFontInfo(font(name)).family(), QStringLiteral("NanumGothic"));
        QCOMPARE(font("ckbTrack").pointSize(), 10);
        QCOMPARE(font("labelVal_2").pointSize(), 10);
        QVERIFY(font("graphEnable").bold());
        QCOMPARE(font("graphEnable").pointSize(), 10);
        QCOMPARE(font("labelX1").pointSize(), 8);
        QCOMPARE(font("labelVal_9").pointSize(), 12);
        QVERIFY(font("labelVal_9").bold());
        for (const char* name : {"graphEnable", "ckbTrack", "graphOverlap"}) {
            auto* box = page->findChild<QCheckBox*>(QLatin1String(name));
            QVERIFY2(box->sizeHint().width() <= box->width(), name);
        }
        for (const char* name : {"pbSetMinMax", "pbZoomOut", "pbSave", "pbLoad"}) {
            auto* b = page->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(), name);
        }
        QVERIFY(!h.saveScreen(page, QStringLiteral("formUserGraphics-idle")).isEmpty());
    }

    void savingLimitAndFiles()
    {
        const QString host = TraceTest::freshLoopback();
        PageHarness h(fixture(), PageHarness::WithController, {}, host);
        QVERIFY(h.waitOnline());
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

    // Trace files are written on an operator's tap: a guest's save writes none and a guest's
    // tick of the saving of every trace does not stay; both are refused with the gate's
    // message. An operator's tick stays.
    void savingNeedsAnOperator()
    {
        const QString host = TraceTest::freshLoopback();
        PageHarness h(fixture(), PageHarness::WithController, {}, host);
        QVERIFY(h.waitOnline());
        auto* page = h.build<formUserGraphics>();
        // An operator started the graph (no producer: the sets exist, nothing arrives); a
        // guest is at the panel now.
        PageHarness::click(page->findChild<QCheckBox*>(QStringLiteral("graphEnable")));
        QVERIFY(page->isAcquiring());
        for (int c = 0; c < kTraceChannels; ++c)
            page->traceSet(c)->setPoints(std::vector<double>{0, 4}, std::vector<double>{1, 2}, true);
        auto* saving = page->findChild<QCheckBox*>(QStringLiteral("graphSaving"));
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        h.store()->accessLevel(0);
        PageHarness::click(page->findChild<QPushButton*>(QStringLiteral("pbSave")));
        PageHarness::click(saving);
        QVERIFY(!saving->isChecked());
        QCOMPARE(refused.count(), 2);
        for (const QList<QVariant>& why : refused)
            QVERIFY2(why.first().toString().endsWith(QStringLiteral(": access level 1 needed!")),
                     qPrintable(why.first().toString()));
        QCOMPARE(QDir(h.filePath(QStringLiteral("graphs"))).entryList({QStringLiteral("*.csv")}, QDir::Files),
                 QStringList());
        h.store()->accessLevel(1);
        PageHarness::click(saving);
        QVERIFY(saving->isChecked());
        QCOMPARE(refused.count(), 2);
        page->findChild<QCheckBox*>(QStringLiteral("graphEnable"))->setChecked(false);
        page->endLineGraph();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
    }

    // A switch the gate refuses (a guest's touch on "Graph Plotting", on a channel's auto scale)
    // leaves the box as it was and starts nothing: no acquisition, no scale, no write.
    void refusedSwitchesChangeNothing()
    {
        PageHarness h(fixture(), PageHarness::WithController, {}, TraceTest::freshLoopback());
        QVERIFY(h.waitOnline());
        QVERIFY(h.setControllerInt("SLGCh0", 7));
        QVERIFY(h.waitForStoreInt("SLGCh0", 7));
        auto* page = h.build<formUserGraphics>();
        h.store()->accessLevel(0);
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        QSignalSpy written(WriteGate::notifier(), &WriteGateNotifier::written);
        auto* enable = page->findChild<QCheckBox*>(QStringLiteral("graphEnable"));
        auto* load = page->findChild<QPushButton*>(QStringLiteral("pbLoad"));
        const bool loadEnabled = load->isEnabled();
        QSignalSpy toggled(enable, &QCheckBox::toggled);
        PageHarness::click(enable);
        QVERIFY(!enable->isChecked());
        QCOMPARE(toggled.count(), 0);
        QVERIFY(!page->isAcquiring());
        QCOMPARE(load->isEnabled(), loadEnabled);
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.first().first().toString().endsWith(QStringLiteral(": access level 1 needed!")),
                 qPrintable(refused.first().first().toString()));

        // Plotting, as an operator started it; then a guest's auto scale.
        h.store()->accessLevel(1);
        PageHarness::click(enable);
        QVERIFY(page->isAcquiring());
        written.clear();
        h.store()->accessLevel(0);
        auto* autoScale = page->findChild<QCheckBox*>(QStringLiteral("cbAutoScale2"));
        QVERIFY(autoScale->isEnabled());
        page->traceSet(1)->setYRange(Mivo::Widgets::Plot::Range(-100, 100), true);
        PageHarness::click(autoScale);
        QVERIFY(!autoScale->isChecked());
        QVERIFY(!h.store()->getValueAsBool("AutoScale2Enable"));
        QCOMPARE(page->traceSet(1)->yRange().lo(), -100.0);
        QCOMPARE(refused.count(), 2);
        QCOMPARE(written.count(), 0);
        h.store()->accessLevel(1);
        enable->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
    }

    // Showing the page, and the controller's plotting switch, start and stop the acquisition
    // as the controller holds it; neither writes anything: the channels' sources stay the
    // controller's.
    void followingTheControllerWritesNothing()
    {
        PageHarness h(fixture(), PageHarness::WithController, {}, TraceTest::freshLoopback());
        QVERIFY(h.waitOnline());
        for (const auto& v : std::vector<std::pair<const char*, int>>{{"SLGCh0", 7}, {"SLGCh1", 3}, {"SLGCh2", 12},
                                                                       {"SLGCh3", 6}, {"GraphEnable", 1}})
            QVERIFY(h.setControllerInt(v.first, v.second) && h.waitForStoreInt(v.first, v.second));
        QSignalSpy written(WriteGate::notifier(), &WriteGateNotifier::written);
        const size_t requests = h.controller()->writeRequests().size();
        auto* page = h.build<formUserGraphics>();
        QTRY_VERIFY(page->isAcquiring());
        QVERIFY(h.setControllerInt("GraphEnable", 0));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isAcquiring(), 10000);
        QVERIFY(!page->findChild<QCheckBox*>(QStringLiteral("graphEnable"))->isChecked());
        QTest::qWait(300);
        QCOMPARE(written.count(), 0);
        QCOMPARE(h.controller()->writeRequests().size(), requests);
        QCOMPARE(h.controllerInt("SLGCh0"), 7);
    }

    void cursorReadoutRows()
    {
        PageHarness h(fixture(), PageHarness::WithController, {}, TraceTest::freshLoopback());
        QVERIFY(h.waitOnline());
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formUserGraphics>();
        Mivo::Widgets::Plot::CursorLayer::Pairs pairs;
        pairs.emplace_back(nullptr, Mivo::Widgets::Plot::Point(12.34, -5.55));
        pairs.emplace_back(nullptr, Mivo::Widgets::Plot::Point(2.0, 3.06));
        auto* plot = page->findChild<Mivo::Widgets::Plot::GraphPlotter*>(QStringLiteral("mivoGraphPlotter"));
        page->cursorReadout(*plot, Mivo::Widgets::Plot::Point(), pairs);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelX1"))->text(), QStringLiteral("12.3"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelY2"))->text(), QStringLiteral("3.1"));
        // A row without a cursor shows nothing, never a designer's sample number.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelX3"))->text(), QString());
    }
};

QTEST_MAIN(TestFormUserGraphics)
#include "tst_formusergraphics.moc"
