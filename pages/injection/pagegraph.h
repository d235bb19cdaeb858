#pragma once
// The one profile graph page: draws the profile being edited (0 holding, 1 mould opening,
// 2 mould closing, 3 filling, 4 dosing) from the set-points, reads the holding cam table
// from the injection drive, writes an edited holding curve back into the holding
// set-points and shows the heater temperatures recorded during heat-up.
//
// The profile pages and the main window drive it directly: they write `mode`, may run the
// mode's build slot and call buttonAddClicked(), which draws only from 5 s after loading
// on (PanelState::refreshTickCount above 49) and only while the page is visible.
#include <mivo/widgets/plot/cursorlayer.h>
#include <mivo/widgets/plot/dataset.h>
#include <mivo/widgets/plot/interpolatorparameters.h>
#include <mivo/widgets/plot/range.h>

#include <QFrame>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace Mivo {
class DataStore;
namespace Widgets { namespace Plot { class GraphPlotter; } }
}

namespace Ui {
class PageGraph;
}
class CamTableReader;

class toastwidget;

namespace PanelState {
// The mode whose data sets the graph page made last; -1 before the first drawing pass and
// after repaintGraph() or the heater view.
extern int graphBuiltMode;
// Refresh ticks since loading ended, held at 50 (the main window's refresh cycle).
extern int refreshTickCount;
// y factor of the cam curves: y = raw register x camScale / 4096.
extern float camScale;
}

class PageGraph : public QFrame {
    Q_OBJECT

public:
    using DataSetPtr = std::shared_ptr<Mivo::Widgets::Plot::DataSet>;

    explicit PageGraph(QWidget* parent = nullptr);
    ~PageGraph() override;

    // Hands the current mode's lists to the data sets again without building them, when the
    // data sets were made for `mode` and modeHint names that mode; otherwise a full
    // buttonAddClicked().
    void redrawCurrentGraph(int modeHint);
    // Cursor callback of the plotter: x and y of the first four pairs into cursorLabels.
    void cursorReadout(Mivo::Widgets::Plot::GraphPlotter& plotter, Mivo::Widgets::Plot::Point cursor,
                       Mivo::Widgets::Plot::CursorLayer::Pairs pairs);

    // The cam read at the end of an injection: the same read as "Read Cam" over a connection
    // of its own. Neither waits in the GUI thread; nothing starts while a read is under way.
    void readCamInBackground();
    bool isReadingCam() const;

    static constexpr int kCamRegisterAddress = 9092;
    static constexpr int kCamRegisterCount = 771;
    static constexpr int kCamRows = 257;

    DataSetPtr dataset1;
    DataSetPtr dataset2;
    DataSetPtr dataset3;
    Mivo::Widgets::Plot::InterpolatorParameters interpolatorParameters;
    std::shared_ptr<Mivo::DataStore> dataStore;
    double holdingTotalTime = 0.0;
    std::array<std::pair<QLabel*, QLabel*>, 4> cursorLabels{};
    int mode = 0;
    QPushButton* animationButton = nullptr;
    std::shared_ptr<Mivo::Widgets::Plot::DataSet> nozzle, zone1, zone2, zone3, zone4;
    DataSetPtr slideBar;
    std::vector<double> holdingPressure, holdingTime;
    std::vector<double> camTimes, camValuesA, camValuesB;
    std::vector<double> fillingPressure;
    std::vector<double> fillingPosition, fillingSpeed;
    std::vector<double> backPressurePosition, backPressure;
    std::vector<double> dosingPosition, dosingSpeed;
    std::vector<double> openingPosition, openingSpeed;
    std::vector<double> closingPosition, closingSpeed;
    std::vector<std::vector<double>> heaterTemperatures;
    std::vector<double> heaterSampleNumbers;
    std::vector<double> slideBarX, slideBarY;
    QLabel* titleLabel = nullptr;
    Ui::PageGraph* ui = nullptr;
    std::array<uint16_t, kCamRegisterCount> camRegisters{};
    Mivo::Widgets::Plot::Range* xRange = nullptr;
    Mivo::Widgets::Plot::Range* yRange = nullptr;
    Mivo::Widgets::Plot::Range* backPressureRange = nullptr;
    float maxFillingSpeed = 0.0f;
    float maxFillingForce = 0.0f;

signals:
    void maxFillingValuesChanged(int maxSpeed, int maxForce);

public slots:
    void buttonAddClicked();
    void buttonReadClicked();
    void buttonRefreshClicked();
    void buttonHeatersClicked();
    void repaintGraph();
    void buildHoldingVector();
    void buildOpeningVector();
    void buildClosingVector();
    void buildFillingVector();
    void buildDosingVector();

private:
    Mivo::Widgets::Plot::GraphPlotter* plotter() const;
    int intValue(const char* name) const;
    float floatValue(const std::string& name) const;
    double series(const char* prefix, int digit) const;
    int count(const char* name, int modulo) const;
    void makeDataSets();
    void camDataSet(DataSetPtr& member, const char* name, const QColor& colour);
    void camReadStarted();
    // Shows the outcome of a cam read: draws the table when all its registers arrived.
    void camReadDone(int total);

    CamTableReader* camReader = nullptr;
    bool manualCamRead = false; // "Read Cam" waits for the drive

    // Tells the operator why "Refresh Points" wrote nothing, for a few seconds over the plot.
    void showRefusal(const QString& why);

    toastwidget* refusal = nullptr;
};
