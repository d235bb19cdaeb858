/*
 * Polls the trace channels in a worker thread and turns what arrives into points for the plot data
 * sets. process() connects the channels, receives into one ring per channel, converts a changed
 * ring with traceView() and posts the result with handOver(); deliver() then runs in the GUI
 * thread and writes the data sets. Step and scale are read from atomics at every conversion, so a
 * change shows with the next view. startLineGraphWorker() wires the thread so that the end of the
 * loop also ends the worker and its thread.
 */
#include "linegraphworker.h"

#include "traceassert.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

QString traceHost;
std::atomic<int> traceSampleTimes[kTraceChannels] = {{0}, {0}, {0}, {0}};
std::atomic<double> traceScales[kTraceChannels] = {{1.0}, {1.0}, {1.0}, {1.0}};
std::atomic<int> traceCounters[kTraceChannels] = {{0}, {0}, {0}, {0}};
bool traceResetSeen[kTraceChannels] = {false, false, false, false};

namespace {

const int kPointsRegistered = qRegisterMetaType<TracePoints>("TracePoints");

} // namespace

// Must run in the GUI thread: m_gui is created here and, having no parent, stays behind when the
// worker moves to its own thread. The channel count is clamped, so 0 becomes 1 and 9 becomes 4.
LineGraphWorker::LineGraphWorker(int nChannels, const DataSetPtr* dataSets, DataSetPtr* pastSets,
                                 int overlap, bool emitTrace)
    : QObject(nullptr)
    , m_n_channels(nChannels < 1 ? 1 : (nChannels > kTraceChannels ? kTraceChannels : nChannels))
    , m_overlap(overlap)
    , m_emitTrace(emitTrace)
    , m_pastSets(pastSets)
    , m_running(true)
    , m_gui(new QObject)
{
    Q_UNUSED(kPointsRegistered);
    // Unused channels are initialised too, because cleanup() and the destructor go over all of
    // them.
    for (int i = 0; i < kTraceChannels; ++i) {
        m_ctxt[i] = nullptr;
        scope_trace_init(&m_trace[i], i);
    }
    for (int i = 0; i < m_n_channels; ++i)
        m_dataSets[i] = dataSets ? dataSets[i] : DataSetPtr();
    std::cout << "LineGraphWorker m_overlap=" << overlap << std::endl;
}

// Deleting m_gui also drops the calls still queued for it, so no posted lambda can run with a dead
// worker.
LineGraphWorker::~LineGraphWorker()
{
    cleanup();
    for (int i = 0; i < kTraceChannels; ++i)
        TRACE_ASSERT(! m_ctxt[i]);
    delete m_gui;
}

// Stops at the first channel that fails; the ones before it stay connected and process() still
// polls them.
bool LineGraphWorker::setup()
{
    const QByteArray host = traceHost.toLocal8Bit();
    for (int channel = 0; channel < m_n_channels; ++channel) {
        char url[256];
        std::snprintf(url, sizeof(url), "tcp://%s:%d", host.constData(), SCOPE_NW_BASE_PORT + channel);
        scope_trace_init(&m_trace[channel], channel);
        TRACE_ASSERT(! m_ctxt[channel]);
        m_ctxt[channel] = scope_trace_consumer_setup(&m_trace[channel], url);
        if (!m_ctxt[channel])
            return false;
    }
    return true;
}

// Can be called again: a released context is set to null and skipped the next time.
void LineGraphWorker::cleanup()
{
    m_running = false;
    m_overlap = 0;
    for (int i = 0; i < kTraceChannels; ++i) {
        if (m_ctxt[i]) {
            scope_trace_consumer_cleanup(m_ctxt[i]);
            m_ctxt[i] = nullptr;
            scope_trace_cleanup(&m_trace[i]);
        }
    }
}

// Call it directly, not through a queued connection: process() occupies the worker thread's event
// loop until this flag is cleared.
void LineGraphWorker::stop()
{
    m_running = false;
}

void LineGraphWorker::changeEmitTrace(bool value)
{
    m_emitTrace = value;
}

TracePoints LineGraphWorker::traceView(scope_trace_t* ring, double step, double scale)
{
    TracePoints points;
    double x = 0.0;
    scope_iterator_t it;
    // A triggered capture shows its window: the samples from the window's start (the trigger
    // sample shifted by the amount) to the newest, each at its place in the window, so the
    // trigger sample stands `-amount` samples from the start whatever part of the window the
    // ring still holds. Before any sample of the window has arrived, and without a trigger,
    // the ring is shown from its oldest sample.
    long first = -1;
    if (ring->trigger != -1 && ring->p_trigger >= 0) {
        // With trigger 20 and amount -50 the window starts at -30. The oldest sample is 0, so x
        // begins at 30 steps and the trigger sample lands at 50 steps.
        long windowStart = ring->p_trigger;
        if (ring->trigger_amount >= -SCOPE_TRACE_LEN && ring->trigger_amount <= SCOPE_TRACE_LEN)
            windowStart += ring->trigger_amount;
        first = std::max(windowStart, scope_trace_p_head(ring));
        if (first < scope_trace_p_tail(ring))
            x = double(first - windowStart) * step;
        else
            first = -1;
    }
    if (first < 0)
        scope_trace_begin(&it, ring);
    else
        scope_trace_begin_at(&it, ring, scope_trace_normalize(ring, first));
    points.reserve(size_t(scope_trace_length(ring)));
    while (!scope_trace_end(&it)) {
        // The ring stores unsigned words, but the samples are signed: 65535 is read as -1.
        const int16_t v = int16_t(scope_trace_get(&it));
        const double y = v * scale;
        if (scale == 0.1)
            std::cout << "value:" << uint16_t(v) << " (" << x << ", " << y << ")" << std::endl;
        points.emplace_back(x, y);
        x += step;
        scope_trace_next(&it);
    }
    return points;
}

void LineGraphWorker::process()
{
    if (!setup()) {
        const QString text = QStringLiteral("trace channels could not be set up (host \"%1\")").arg(traceHost);
        qWarning().noquote() << text;
        emit error(text);
    }
    qDebug() << "n_channels:" << m_n_channels;
    while (m_running) {
        for (int c = 0; c < m_n_channels; ++c) {
            if (!m_ctxt[c])
                continue;
            bool reset = false;
            // Remembered before the poll, as receiving can change the trigger without adding a
            // sample.
            const long triggerBefore = m_trace[c].p_trigger;
            const int amountBefore = m_trace[c].trigger_amount;
            const int r = scope_trace_comsumer_rx(m_ctxt[c], reset);
            // A trigger that arrives after its window's samples (an amount of -2000) brings
            // no sample, but it moves the view onto the window.
            const bool triggerMoved = !reset && r >= 0
                && (m_trace[c].p_trigger != triggerBefore || m_trace[c].trigger_amount != amountBefore);
            // Only the first of several successive reset replies empties the plot.
            if (reset && !traceResetSeen[c]) {
                handOver(c, TracePoints(), -1, true);
                std::cout << "reset plot channel " << c << " cnt=" << traceCounters[c] << std::endl;
            } else if (r > 0 || triggerMoved) {
                TracePoints points = traceView(&m_trace[c], double(traceSampleTimes[c].load()), traceScales[c].load());
                int slot = -1;
                // True only for 1999 points, the most a ring can hold. With an overlap of 3,
                // counters 1, 2, 3, 4 give the slots 1, 2, 0, 1. The overlap must not exceed
                // kTracePastSlots, or the slot would reach into the next channel's past sets.
                if (points.size() > SCOPE_TRACE_LEN - 2) {
                    const int counter = ++traceCounters[c];
                    // Read once, since a change to 0 between the test and the modulo would divide
                    // by zero.
                    const int overlap = m_overlap;
                    if (overlap != 0)
                        slot = counter % overlap;
                }
                handOver(c, std::move(points), slot, false);
            }
            traceResetSeen[c] = reset;
        }
        // The pause starts after the round, so a period is 100 ms plus the time spent receiving.
        const auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        std::this_thread::sleep_until(wake);
    }
    // Pending hand-overs run in the GUI thread; deleting the worker there queues its
    // deletion behind them.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    emit finished();
}

// Queued calls run in posting order, so views reach the data set in the order they were polled.
void LineGraphWorker::handOver(int channel, TracePoints points, int pastSlot, bool reset)
{
    QMetaObject::invokeMethod(
        m_gui,
        [this, channel, pts = std::move(points), pastSlot, reset] { deliver(channel, pts, pastSlot, reset); },
        Qt::QueuedConnection);
}

void LineGraphWorker::deliver(int channel, const TracePoints& points, int pastSlot, bool reset)
{
    const DataSetPtr& set = m_dataSets[channel];
    // The past set gets the view being replaced, so this copy has to come before the new points
    // are set.
    if (pastSlot >= 0) {
        DataSetPtr past = m_pastSets ? m_pastSets[channel * kTracePastSlots + pastSlot] : DataSetPtr();
        if (past && set)
            past->setPoints(TracePoints(set->points()), true);
        emit overlapped(channel, pastSlot);
    }
    if (set)
        set->setPoints(points, true);
    if (!reset && m_emitTrace)
        emit tracePlotted(set.get(), channel);
}

LineGraphWorker* startLineGraphWorker(QThread*& thread, int nChannels,
                                      const LineGraphWorker::DataSetPtr* dataSets,
                                      LineGraphWorker::DataSetPtr* pastSets, int overlap, bool emitTrace)
{
    thread = new QThread;
    auto* worker = new LineGraphWorker(nChannels, dataSets, pastSets, overlap, emitTrace);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &LineGraphWorker::process);
    // The thread is told to quit from the worker's own thread, so that it ends even while
    // the GUI thread waits for it (a page destroyed during an acquisition).
    QObject::connect(worker, &LineGraphWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    // The worker has already moved to the GUI thread when finished() is emitted, so this deletion
    // is queued there.
    QObject::connect(worker, &LineGraphWorker::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return worker;
}
