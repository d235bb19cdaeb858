#pragma once
#include <QStringList>

#include <functional>
// Traces page: an oscilloscope of up to four controller channels. "Graph Plotting" starts
// and stops the acquisition worker; full traces overlap into past-trace sets, can be saved
// automatically or by hand as files in "./graphs" and loaded back; each channel is scaled
// into its unit, and the selected trace gives the rulers, the trigger marker and the cursor.
#include "linegraphworker.h"

#include <mivo/widgets/plot/cursorlayer.h>
#include <mivo/widgets/plot/dataset.h>
#include <mivo/widgets/plot/point.h>

#include <QFrame>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Mivo {
class DataStore;
namespace Widgets {
namespace Plot {
class GraphPlotter;
}
}
}
namespace Ui {
class formUserGraphics;
}
class QComboBox;
class QLabel;
class QRadioButton;
class QThread;

// Channel sources to restore when plotting is switched on.
extern int savedChannelSelection[kTraceChannels];

class formUserGraphics : public QFrame {
    Q_OBJECT
public:
    // The register test's read ends by this time.
    static constexpr int kRegisterTestDeadlineMs = 2000;
    // Chooses the trace files to load; the file dialog when empty (tests put their own).
    std::function<QStringList()> traceFileChooser;
    using DataSetPtr = std::shared_ptr<Mivo::Widgets::Plot::DataSet>;

    explicit formUserGraphics(QWidget* parent = nullptr);
    ~formUserGraphics() override;

    // Read-outs for the main window and tests.
    bool isAcquiring() const { return worker != nullptr; }
    QThread* acquisitionThread() const { return workerThread; }
    int overlapSetCount() const { return overlapCount; }
    int savedTraceCount() const { return savedCount; }
    DataSetPtr traceSet(int channel) const;
    DataSetPtr pastSet(int channel, int slot) const;
    DataSetPtr triggerDataSet() const { return triggerSet; }
    const std::vector<double>& triggerXs() const { return triggerX; }

    // Shows the cursor's points of the first four sets in the read-out labels.
    void cursorReadout(Mivo::Widgets::Plot::GraphPlotter& plotter, Mivo::Widgets::Plot::Point cursor,
                       Mivo::Widgets::Plot::CursorLayer::Pairs pairs);

public slots:
    void plotGraph();
    void traceSelected(bool checked);
    void minMaxChanged(int value);
    void autoScaleChanged();
    void endLineGraph();
    void zoomOutClicked();
    void overlapCounter(int channel, int slot);
    void myCursorTracking(bool checked);
    void repaintTrace(int index);
    void saveTraces();
    void saveNewTrace(Mivo::Widgets::Plot::DataSet* set, int channel);
    void loadTraces();
    void modbusReadTest();
    void onLineGraphStop();
    void sampleTimeChanged(int value);
    void cursorLeft();
    void cursorRight();
    void cursorUp();
    void cursorDown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList chooseTraceFiles();
    // The variable a switch of the page stands for ("" for none).
    std::string switchVariable(const QAbstractButton* box) const;
    // The scale factor and unit label of a channel's chosen source.
    void applyTraceScale(int channel, QComboBox* combo);
    // The enable and auto-scale boxes as the store holds them.
    void applyTraceOptions();
    bool rescalePending = false;
    std::shared_ptr<Mivo::Widgets::Plot::GraphPlotter> plotter() const;
    DataSetPtr setOf(Mivo::Widgets::Plot::DataSet* set) const;
    float limit(int which) const; // limitVariables[which] as floating point
    void setRulerSteps(bool vertical, double span);
    void parkedFieldsVisible(bool shown);

    QLabel* cursorLabels[8] = {};
    QComboBox* traceCombos[kTraceChannels] = {};
    QRadioButton* traceButtons[kTraceChannels] = {};
    QLabel* unitLabels[kTraceChannels] = {};
    DataSetPtr traceSets[kTraceChannels];
    DataSetPtr pastSets[kTraceChannels * kTracePastSlots]; // [channel * 100 + slot]
    DataSetPtr triggerSet;
    std::vector<double> triggerX;
    std::vector<double> triggerY;
    Ui::formUserGraphics* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    uint16_t registerBuffer[2000] = {};
    QPointer<QThread> workerThread;
    LineGraphWorker* worker = nullptr;
    QPointer<LineGraphWorker> workerGuard;
    int limitVariables[16] = {};
    double minY[kTraceChannels] = {};
    double maxY[kTraceChannels] = {};
    int postTriggerVariables[kTraceChannels] = {};
    int sampleTimeVariables[kTraceChannels] = {};
    int overlapCount = 1;
    int saveLimit = 0;
    int savedCount = 0;
};
