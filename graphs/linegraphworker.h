#pragma once
// Acquisition of the traces page's live traces. In a thread of its own the worker polls
// each trace channel every 100 ms over the trace protocol, turns a ring that received
// samples into the points of the channel's plot data set (time in ms, scaled value) and
// hands them to the GUI thread, which replaces the data set's points (after copying the
// replaced view into a past-trace set when a full trace overlaps) and emits the signals.
// The worker never touches a data set itself.
#include "scope_trace.h"
#include "scope_trace_nw.h"

#include <mivo/widgets/plot/dataset.h>
#include <mivo/widgets/plot/point.h>

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QThread;

using TracePoints = std::vector<Mivo::Widgets::Plot::Point>;
Q_DECLARE_METATYPE(TracePoints)

constexpr int kTraceChannels = 4;
constexpr int kTracePastSlots = 100;

// Values the traces page shares with the worker.
extern QString traceHost;                                   // set before a start
extern std::atomic<int> traceSampleTimes[kTraceChannels];   // ms per sample
extern std::atomic<double> traceScales[kTraceChannels];     // raw sample -> shown value
extern std::atomic<int> traceCounters[kTraceChannels];      // full traces per channel
extern bool traceResetSeen[kTraceChannels];                 // the last poll reported a reset

class LineGraphWorker : public QObject {
    Q_OBJECT
public:
    using DataSetPtr = std::shared_ptr<Mivo::Widgets::Plot::DataSet>;

    // pastSets: kTraceChannels x kTracePastSlots holders, past set s of channel c at
    // c * kTracePastSlots + s; the caller keeps the array alive while the worker exists.
    LineGraphWorker(int nChannels, const DataSetPtr* dataSets, DataSetPtr* pastSets, int overlap,
                    bool emitTrace);
    ~LineGraphWorker() override;

    bool setup();
    void cleanup();
    bool isRunning() const { return m_running; }
    // Drops the past-set array (its owner goes away); later overlaps fill nothing.
    void forgetPastSets() { m_pastSets = nullptr; }

    // The view of a ring: from the oldest sample, or from the trigger's slot.
    static TracePoints traceView(scope_trace_t* ring, double step, double scale);

public slots:
    void process();
    void stop();
    void changeEmitTrace(bool value);

signals:
    void finished();
    void overlapped(int channel, int num);
    void tracePlotted(Mivo::Widgets::Plot::DataSet* dataSet, int channel);
    void error(QString err);

private:
    void handOver(int channel, TracePoints points, int pastSlot, bool reset);
    void deliver(int channel, const TracePoints& points, int pastSlot, bool reset);

    int m_n_channels;
    std::atomic<int> m_overlap;
    std::atomic<bool> m_emitTrace;
    scope_trace_t m_trace[kTraceChannels];
    scope_nw_context_t m_ctxt[kTraceChannels];
    DataSetPtr m_dataSets[kTraceChannels];
    DataSetPtr* m_pastSets;
    std::atomic<bool> m_running;
    QObject* m_gui; // lives in the creating (GUI) thread; runs the hand-overs there
};

// Starts a worker in a new thread (stored in `thread`) and gives it back. The thread and
// the worker delete themselves when the worker has finished.
LineGraphWorker* startLineGraphWorker(QThread*& thread, int nChannels,
                                      const LineGraphWorker::DataSetPtr* dataSets,
                                      LineGraphWorker::DataSetPtr* pastSets, int overlap,
                                      bool emitTrace);
