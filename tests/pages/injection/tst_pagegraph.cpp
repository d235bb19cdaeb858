// Profile graph page: the curves built from the set-points, the drawing gate and the data
// sets of each view, the cursor read-out, the holding write-back, the heater view and the
// cam table read from the injection drive (a Modbus TCP server on loopback; two drives on
// one link; a drive that does not answer a read made in the background), and its picture.
#include "pagegraph.h"

#include "../drives/drivemodbusserver.h"
#include "driveregisterlink.h"
#include "formkevraexp.h"
#include "pageharness.h"
#include "panelstate.h"
#include "processvalues.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/plot/graphplotter.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

using PressconTest::PageHarness;
using Mivo::Widgets::Plot::DataSet;
using Mivo::Widgets::Plot::GraphPlotter;
using Mivo::Widgets::Plot::Point;
using Vec = std::vector<double>;

// Qt Test stores data rows as QVariant, so addColumn<Vec> and QFETCH(Vec, ...) need the vector
// type registered here.
Q_DECLARE_METATYPE(Vec)

namespace {

// The graph page's variables; the drive link's host and port come from RActSpdInj.
// The holding set-points live in the controller, with the shipped limits.
const char* const kFixture = R"(connection drive host=127.0.0.1 port=@DRIVE_PORT@ unit=2
connection plc host=@PLC_HOST@ port=@PLC_PORT@
block 5 refresh=-1 count=-1
var Dummy int
var RActSpdInj int dec=1 remote=drive addr=100 block=5
var Before int
var TrqInjH{0..9} int dec=1 unit=MPa min=0 max=250.0 default=0 remote=plc addr=1000 descr="Holding pressure step {n}"
var TimTInjH{0..9} int unit=ms min=0 max=60000 default=0 remote=plc addr=1100 descr="Holding time {n}"
var After int
var NPTrqInjH int default=2
var CamTypInjH int default=0
var TSRmpInjH real default=25
var MaxHoldPrs int dec=1 default=150.0
var NPSpdClOp int default=0
var NPSpdClCl int default=0
var SpdClOp{0..9} int dec=1 default=0
var PosSClOp{0..8} int dec=2 default=0
var PosClOp int dec=2 default=300.00
var SpdClCl{0..9} int dec=1 default=0
var PosSClCl{0..8} int dec=2 default=0
var ClampMachineSpeed int dec=1 default=500.0
var NPSpdInjFl int default=0
var SpdInjFl{0..9} int dec=1 default=0
var TrqInjFl{0..9} int dec=1 default=0
var PosSInjFl{0..8} int dec=2 default=0
var PosInjH int dec=2 default=10.00
var InjMachineSpeed int dec=1 default=250.0
var NPSpdDos int default=0
var NPTrqDos int default=0
var SpdDos{0..9} int default=0
var PosSDos{0..8} int dec=2 default=0
var PosDos int dec=2 default=120.00
var BkPrDos{0..9} int dec=1 min=0 max=200.0 default=0
var PosBkPrDos{0..8} int dec=2 default=0
var SModSbk int default=0
var PosSbkAfD int dec=2 default=5.00
var DosMachineSpeed int default=350
)";

// Applies "name=value" pairs (raw values) to the store.
void applySettings(Mivo::DataStore& s, const QString& settings)
{
    // The list is cut at spaces, so a value can't contain one, and each token needs its '='
    // because kv[1] is read without a length check. Numbers are raw integers: PosClOp=30000 with
    // dec=2 is the position 300.00.
    for (const QString& pair : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split(QLatin1Char('='));
        s.setValue(kv[0].toStdString(), kv[1].toInt());
    }
}

// Equal length comes first, then an absolute tolerance per element. Set-points scaled by 0.1 or
// 0.01 are seldom exact in binary, so an exact vector comparison could fail on correct curves.
bool near(const Vec& a, const Vec& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9)
            return false;
    return true;
}

// Text for the failure messages of the curve tests. QString::number prints six significant digits,
// so two curves that differ by less can look alike in the message.
QString show(const Vec& v)
{
    QStringList out;
    for (double d : v)
        out << QString::number(d);
    return out.join(QLatin1Char(' '));
}

// A port on which nothing listens.
int closedPort()
{
    // Listening on port 0 lets the system pick a free port. The number has to be read before
    // close(), since a closed server reports port 0. A later connection to it on loopback is then
    // refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Each test runs against a fresh store, controller simulator, drive simulator and page, which init
// sets up and cleanup takes down. A test usually writes raw set-points, calls a builder directly
// or goes through draw(), and then looks at the page's vectors, its data sets or the values that
// came back to the store and the controller. PanelState and DriveRegisterLink::shared() outlive a
// page, so they are put back between tests. Cam reads finish in the event loop, which is why those
// tests poll isReadingCam() before checking results.
class TestPageGraph : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as around each plain test, so
    // rows can't influence one another through the store or the page.
    void init();
    void cleanup();
    void constructionBuildsEveryProfile();
    void builders_data();
    void builders();
    void fillingMaximaSignal();
    void drawingWaitsForLoadingAndVisibility();
    void viewsMakeTheirDataSets();
    void aNewPageDrawsAfterAnEarlierOne();
    void holdingKinds_data();
    void holdingKinds();
    void rangesOfTheViews();
    void redrawCurrentGraph();
    void cursorReadout();
    void writeBackHoldingPoints();
    void writeBackStaysInsideTheSeries();
    void writeBackChecksLikeTheKeypad_data();
    void writeBackChecksLikeTheKeypad();
    void heaterView();
    void camReadDrawsTheTable();
    void camReadStopsAtAFailedBlock();
    void camReadWithTheDriveDown();
    void camReadNamesItsDrive();
    void camReadInTheBackground();
    void picture();

private:
    void makePage(int drivePort);
    void draw(int mode);
    // The widgets are looked up by object name at each use and not cached, because several tests
    // replace the page while they run.
    GraphPlotter* plotter() const { return page->findChild<GraphPlotter*>("mivoGraphPlotter"); }
    QLabel* msg() const { return page->findChild<QLabel*>("labelMsg"); }
    QProgressBar* progress() const { return page->findChild<QProgressBar*>("pbGraph"); }

    // Members are destroyed in reverse order, so the harness with its page goes before the drive
    // server it may still be talking to; cleanup follows the same order explicitly.
    std::unique_ptr<ControllerSim::PlcSimServer> drive;
    std::unique_ptr<PageHarness> h;
    // A plain pointer that is not deleted here. The page is created and destroyed through the
    // harness, so the pointer is stale after h.reset() until makePage or cleanup sets it.
    PageGraph* page = nullptr;
};

void TestPageGraph::init()
{
    DriveRegisterLink::shared().disconnect();
    // disconnect() may return while the link's worker is still busy. The macro runs the event loop
    // until the link is idle, so a late answer from an earlier test can't reach the new page.
    QTRY_VERIFY(!DriveRegisterLink::shared().isConnected() && !DriveRegisterLink::shared().busy());
    // These statics are reset before the page exists because its constructor already builds the
    // curves. With the tick count at 0 the drawing gate is closed, and -1 means that no view has
    // been drawn.
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
    PanelState::camScale = 1.0f;
    // Port 0 asks for a free port, so the real number is known once start() has succeeded and is
    // passed on to the fixture from there.
    drive = std::make_unique<ControllerSim::PlcSimServer>("127.0.0.1", 0);
    std::string error;
    QVERIFY2(drive->start(&error), error.c_str());
    makePage(drive->port());
}

// Builds the store, the controller and the page for a given drive port. A failed check made during
// init keeps the test function from running. Tests that need another drive call this again after
// h.reset().
void TestPageGraph::makePage(int drivePort)
{
    QString text = QString::fromUtf8(kFixture);
    // Just the drive's port is filled in here. The controller's host and port marks stay in the
    // text, and the harness is created together with its own controller.
    text.replace(QLatin1String("@DRIVE_PORT@"), QString::number(drivePort));
    h = std::make_unique<PageHarness>(text, PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    // The controller's link (the drive's link is the cam read's affair).
    const auto plc = h->store()->getModbusConnection(h->store()->indexOf("TrqInjH0"), 0, false);
    QVERIFY(PageHarness::waitUntil([&] { return plc->online(); }));
    // The page is built once the store holds the controller's values (the gate writes none before).
    const auto s = h->store();
    // The wait covers the variables on the controller's connection and passes over the rest.
    // RActSpdInj belongs to the drive, so a closed or silent drive port doesn't hold up the setup.
    QVERIFY(PageHarness::waitUntil([&] {
        for (int i = 0; i < int(s->getNVariables()); ++i)
            if (s->getModbusConnection(i, 0, false) == plc && !s->hasControllerValue(i))
                return false;
        return true;
    }));
    page = h->build<PageGraph>();
}

// The link lets go of the drive first, then the page and store go, then the server. The user and
// access level are reset too, as the keypad test logs somebody in.
void TestPageGraph::cleanup()
{
    DriveRegisterLink::shared().disconnect();
    h.reset();
    drive.reset();
    page = nullptr;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

// Opens the drawing gate and runs one full pass, build plus draw, for the given view. 50 is the
// first tick count at which drawing is allowed. Modes 0, 1, 3 and 4 are holding, opening, filling
// and dosing; 5 has no profile.
void TestPageGraph::draw(int mode)
{
    PanelState::refreshTickCount = 50;
    page->mode = mode;
    page->buttonAddClicked();
}

void TestPageGraph::constructionBuildsEveryProfile()
{
    // Each builder sets the title, so "Dosing" with mode still 0 shows that the dosing build ran
    // last in the constructor.
    QCOMPARE(page->titleLabel->text(), QStringLiteral("Dosing"));
    QCOMPARE(page->mode, 0);
    QVERIFY(plotter()->dataSets().empty());
    // The slide bar is a zigzag between x 0.999 and 1.0 with y from -999.9 to 999.9. It looks like
    // a vertical line that reaches past the value range of any view here.
    QCOMPARE(page->slideBarX, (Vec{0.999, 1.0, 0.999, 1.0}));
    QCOMPARE(page->slideBarY, (Vec{-999.9, 999.9, -999.9, 999.9}));
    QCOMPARE(page->heaterTemperatures.size(), size_t(5));
    QCOMPARE(page->heaterSampleNumbers.size(), size_t(60));
    QCOMPARE(page->camTimes.size(), size_t(257));
    QVERIFY(!msg()->isVisible() && !progress()->isVisible());
    QVERIFY(!page->findChild<QCheckBox*>("cBZ2")->isVisible());
    // Holding default: two steps of 0 ms; the holding build ran before the others.
    QCOMPARE(page->holdingTime.size(), size_t(4));
    QCOMPARE(page->animationButton, page->findChild<QPushButton*>("pbAnimation"));
}

void TestPageGraph::builders_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("curve"); // 0 holding, 1 opening, 2 closing, 3 filling, 4 dosing, 5 backpressure, 6 filling pressure
    QTest::addColumn<Vec>("x");
    QTest::addColumn<Vec>("y");

    // Holding time runs backwards from 0 at the end, and the highest step comes first. Step 1
    // takes 200 ms from -300 to -100 at 30 raw = 3.0, and step 0 takes 100 ms from -100 to 0 at
    // 5.0. The first point is the start at zero pressure and the last one repeats step 0.
    const QString holding2 = "NPTrqInjH=2 TimTInjH0=100 TimTInjH1=200 TrqInjH0=50 TrqInjH1=30";
    QTest::newRow("holding, two steps") << holding2 << 0 << Vec{-300, -300, -100, 0} << Vec{0, 3, 5, 5};
    // With cam type 4 each pressure sits one point later: 3 moves from the second point to the
    // third and 5 to the last, while the first two points stay at zero.
    QTest::newRow("holding, steps start-aligned") << holding2 + " CamTypInjH=4" << 0 << Vec{-300, -300, -100, 0}
                                                  << Vec{0, 0, 3, 5};
    // Counts up to 10 are valid for holding, and 11 gives no steps. Two points at time 0 remain,
    // and the second still carries the pressure of TrqInjH0.
    QTest::newRow("holding, 11 wraps to none") << "NPTrqInjH=11 TrqInjH0=50" << 0 << Vec{0, 0} << Vec{0, 5};
    QTest::newRow("holding, none start-aligned") << "NPTrqInjH=0 TrqInjH0=50 CamTypInjH=4" << 0 << Vec{0, 0}
                                                 << Vec{0, 0};
    QTest::newRow("holding, negative count") << "NPTrqInjH=-3 TrqInjH0=50" << 0 << Vec{0, 0} << Vec{0, 5};
    // A count of N gives N+1 speeds, since the last stretch has its own. Opening positions are
    // negated, so 300.00 becomes -300, and the extra point at 0.1 brings the speed down to zero.
    QTest::newRow("opening, one step") << "NPSpdClOp=0 PosClOp=30000 SpdClOp9=800" << 1 << Vec{-300, 0, 0.1}
                                       << Vec{0, 80, 0};
    QTest::newRow("opening, 10 acts as 0") << "NPSpdClOp=10 PosClOp=30000 SpdClOp9=800" << 1 << Vec{-300, 0, 0.1}
                                           << Vec{0, 80, 0};
    // Opening takes its steps from the top index down: speeds 9, 8, 7 and positions 8, 7. The
    // positions are used as given and not sorted, so -50 comes before -200 in this row.
    QTest::newRow("opening, 12 acts as 2")
        << "NPSpdClOp=12 PosClOp=30000 PosSClOp8=5000 PosSClOp7=20000 SpdClOp9=100 SpdClOp8=200 SpdClOp7=300" << 1
        << Vec{-300, -50, -200, 0, 0.1} << Vec{0, 10, 20, 30, 0};
    QTest::newRow("closing, one step") << "NPSpdClCl=0 PosClOp=30000 SpdClCl9=700" << 2 << Vec{-300, 0} << Vec{0, 70};
    // Closing runs the other way, upwards to index 9. For a count of 2 it starts at index 7, so
    // positions 200 and 50 go with speeds 10, 20 and 30. There is no extra point at the end.
    QTest::newRow("closing, two steps")
        << "NPSpdClCl=2 PosClOp=30000 PosSClCl7=20000 PosSClCl8=5000 SpdClCl7=100 SpdClCl8=200 SpdClCl9=300" << 2
        << Vec{-300, -200, -50, 0} << Vec{0, 10, 20, 30};
    // The stroke runs from PosInjH = 10 to PosDos = 120, followed by three points at 120 + 10 =
    // 130 with speed 0.
    QTest::newRow("filling, one step") << "NPSpdInjFl=0 PosInjH=1000 PosDos=12000 SpdInjFl9=500 TrqInjFl9=800" << 3
                                       << Vec{10, 120, 130, 130, 130} << Vec{0, 50, 0, 0, 0};
    // In suck-back mode 2 the distance PosSbkAfD = 5.00 is added to the dosing position: 120 + 5 =
    // 125, and the closing points move to 135.
    QTest::newRow("filling, suck-back after dosing")
        << "NPSpdInjFl=0 PosInjH=1000 PosDos=12000 PosSbkAfD=500 SModSbk=2 SpdInjFl9=500" << 3
        << Vec{10, 125, 135, 135, 135} << Vec{0, 50, 0, 0, 0};
    QTest::newRow("filling, two steps")
        << "NPSpdInjFl=2 PosInjH=1000 PosSInjFl8=3000 PosSInjFl7=6000 PosDos=12000 SpdInjFl9=100 SpdInjFl8=200 SpdInjFl7=300"
        << 3 << Vec{10, 30, 60, 120, 130, 130, 130} << Vec{0, 10, 20, 30, 0, 0, 0};
    // Speed and pressure limit share one position list, so this row checks the same x values with
    // the TrqInjFl series as y.
    QTest::newRow("filling pressure limits")
        << "NPSpdInjFl=1 PosInjH=1000 PosSInjFl8=3000 PosDos=12000 TrqInjFl9=800 TrqInjFl8=900" << 6
        << Vec{10, 30, 120, 130, 130, 130} << Vec{0, 80, 90, 0, 0, 0};
    // SpdDos has no decimals in the fixture, so the raw 150 is drawn as 150. Position 120 appears
    // twice to let the speed drop to zero at the end of the stroke.
    QTest::newRow("dosing speed, unscaled") << "NPSpdDos=0 PosDos=12000 SpdDos9=150" << 4 << Vec{0, 120, 120}
                                            << Vec{0, 150, 0};
    QTest::newRow("dosing speed, two steps")
        << "NPSpdDos=2 PosDos=12000 PosSDos7=3000 PosSDos8=6000 SpdDos7=100 SpdDos8=110 SpdDos9=120" << 4
        << Vec{0, 30, 60, 120, 120} << Vec{0, 100, 110, 120, 0};
    // Backpressure has its own step count and its own positions. Three steps start at index 6, and
    // index 9 covers the rest of the stroke up to 120, although NPSpdDos is 0.
    QTest::newRow("backpressure, scaled, own count")
        << "NPSpdDos=0 NPTrqDos=3 PosDos=12000 PosBkPrDos6=1000 PosBkPrDos7=2000 PosBkPrDos8=3000 BkPrDos6=10 "
           "BkPrDos7=20 BkPrDos8=30 BkPrDos9=150"
        << 5 << Vec{0, 10, 20, 30, 120, 120} << Vec{0, 1, 2, 3, 15, 0};
}

void TestPageGraph::builders()
{
    QFETCH(QString, settings);
    QFETCH(int, curve);
    QFETCH(Vec, x);
    QFETCH(Vec, y);
    // The store is set first and the builder called afterwards, because the builders read the
    // set-points at the time of the call. Calling them directly avoids the drawing gate.
    applySettings(*h->store(), settings);
    const Vec* xs = nullptr;
    const Vec* ys = nullptr;
    switch (curve) {
    case 0:
        page->buildHoldingVector();
        xs = &page->holdingTime, ys = &page->holdingPressure;
        QCOMPARE(page->titleLabel->text(), QStringLiteral("Holding"));
        break;
    case 1:
        page->buildOpeningVector();
        xs = &page->openingPosition, ys = &page->openingSpeed;
        QCOMPARE(page->titleLabel->text(), QStringLiteral("Opening"));
        break;
    case 2:
        page->buildClosingVector();
        xs = &page->closingPosition, ys = &page->closingSpeed;
        QCOMPARE(page->titleLabel->text(), QStringLiteral("Closing"));
        break;
    case 3:
    case 6:
        page->buildFillingVector();
        xs = &page->fillingPosition, ys = curve == 3 ? &page->fillingSpeed : &page->fillingPressure;
        QCOMPARE(page->titleLabel->text(), QStringLiteral("Filling"));
        break;
    case 4:
    case 5:
        // The title is not compared for dosing, since the constructor has already left "Dosing"
        // there and the check would pass without this call.
        page->buildDosingVector();
        xs = curve == 4 ? &page->dosingPosition : &page->backPressurePosition;
        ys = curve == 4 ? &page->dosingSpeed : &page->backPressure;
        break;
    }
    QVERIFY2(near(*xs, x), qPrintable(show(*xs)));
    QVERIFY2(near(*ys, y), qPrintable(show(*ys)));
    // Both rows with two steps add up to 100 + 200 = 300 ms, however the pressures are aligned.
    if (curve == 0 && settings.startsWith(QLatin1String("NPTrqInjH=2")))
        QCOMPARE(page->holdingTotalTime, 300.0);
}

void TestPageGraph::fillingMaximaSignal()
{
    auto s = h->store();
    applySettings(*s, "NPSpdInjFl=1 SpdInjFl9=1200 SpdInjFl8=500 TrqInjFl9=800");
    // This first build takes over the new maxima before the spy is attached, so the next one can
    // show that repeating the same values emits nothing.
    page->buildFillingVector();
    QSignalSpy spy(page, &PageGraph::maxFillingValuesChanged);
    page->buildFillingVector();
    QCOMPARE(spy.count(), 0); // unchanged set-points
    // SpdInjFl8 now exceeds the raw 1200 of SpdInjFl9. The raw 1234 is 123.4 and arrives as the
    // integer 123; the pressure maximum stays at 800 x 0.1 = 80.
    s->setValue("SpdInjFl8", 1234);
    page->buildFillingVector();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 123);
    QCOMPARE(spy.at(0).at(1).toInt(), 80);
}

void TestPageGraph::drawingWaitsForLoadingAndVisibility()
{
    // Within the first 50 ticks: the build runs, nothing is drawn.
    page->mode = 3;
    page->buttonAddClicked();
    QCOMPARE(page->titleLabel->text(), QStringLiteral("Filling"));
    QVERIFY(plotter()->dataSets().empty());
    QCOMPARE(PanelState::graphBuiltMode, -1);

    // Hidden: the same.
    PanelState::refreshTickCount = 50;
    page->hide();
    page->mode = 4;
    page->buttonAddClicked();
    QCOMPARE(page->titleLabel->text(), QStringLiteral("Dosing"));
    QVERIFY(plotter()->dataSets().empty());
    QCOMPARE(PanelState::graphBuiltMode, -1);

    page->show();
    page->buttonAddClicked();
    QCOMPARE(PanelState::graphBuiltMode, 4);
    // A drawn profile has three curves and the slide bar.
    QCOMPARE(plotter()->dataSets().size(), size_t(4));
    // A second pass in the same mode keeps the data sets.
    const auto first = page->dataset1;
    page->buttonAddClicked();
    QCOMPARE(page->dataset1, first);
    QCOMPARE(plotter()->dataSets().size(), size_t(4));
    // repaintGraph makes them anew.
    page->repaintGraph();
    QVERIFY(page->dataset1 != first);
    QCOMPARE(PanelState::graphBuiltMode, 4);
}

void TestPageGraph::viewsMakeTheirDataSets()
{
    // Different counts tell the two dosing curves apart. Each has three points more than its
    // count, so 1 gives 4 speed points and 2 gives 5 backpressure points.
    applySettings(*h->store(), "NPSpdDos=1 NPTrqDos=2 PosDos=12000");
    draw(4);
    QCOMPARE(page->dataset1->name(), std::string("dataset1"));
    QCOMPARE(page->dataset1->colour(), QColor(255, 170, 127, 255));
    // The kind is cast to int for the comparison. 6 is the step curve and 2 the polyline, the same
    // numbers as in the holding kinds table.
    QCOMPARE(int(page->dataset1->kind()), 6);
    QCOMPARE(page->dataset2->colour(), QColor(Qt::cyan));
    QCOMPARE(int(page->dataset3->kind()), 2);
    QCOMPARE(page->slideBar->colour(), QColor(Qt::blue));
    for (const auto& set : {page->dataset1, page->dataset2, page->dataset3, page->slideBar})
        QVERIFY(!set->isEditable());
    QCOMPARE(page->dataset1->points().size(), size_t(4));
    QCOMPARE(page->dataset2->points().size(), size_t(5));

    // Only the holding curve may be dragged.
    draw(0);
    QVERIFY(page->dataset1->isEditable());
    QCOMPARE(page->titleLabel->text(), QStringLiteral("Holding"));

    // A mode without a profile makes empty data sets and draws nothing.
    draw(5);
    // The mode counts as built even without a profile, and the previous holding points must be
    // gone from the new sets.
    QCOMPARE(PanelState::graphBuiltMode, 5);
    QCOMPARE(int(page->dataset1->kind()), 6);
    QVERIFY(page->dataset1->points().empty());
}

// A page made after another page drew (a restarted main window in one process) makes its
// own data sets for the same view.
void TestPageGraph::aNewPageDrawsAfterAnEarlierOne()
{
    draw(2);
    QVERIFY(page->dataset1);
    // The static built mode still says 2 after the page is gone. A new page that trusted it would
    // take its view as drawn and keep null data sets, which the second draw(2) rules out.
    h->destroy(page);
    page = h->build<PageGraph>();
    QVERIFY(!page->dataset1);
    draw(2);
    QVERIFY(page->dataset1);
    QCOMPARE(PanelState::graphBuiltMode, 2);
}

void TestPageGraph::holdingKinds_data()
{
    QTest::addColumn<int>("camType");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("t");
    // Types 0 to 4 each have their own curve kind, and values outside that range, such as 7 or -1,
    // fall back to the polyline. The parameter t is 0.1 except for the ramp, which takes its 25.0
    // from TSRmpInjH.
    QTest::newRow("0 polyline") << 0 << 2 << 0.1;
    QTest::newRow("1 ramp with the ramp time") << 1 << 3 << 25.0;
    QTest::newRow("2 spline") << 2 << 1 << 0.1;
    QTest::newRow("3 rounded") << 3 << 5 << 0.1;
    QTest::newRow("4 steps") << 4 << 6 << 0.1;
    QTest::newRow("7 polyline") << 7 << 2 << 0.1;
    QTest::newRow("-1 polyline") << -1 << 2 << 0.1;
}

void TestPageGraph::holdingKinds()
{
    QFETCH(int, camType);
    QFETCH(int, kind);
    QFETCH(double, t);
    h->store()->setValue("CamTypInjH", camType);
    draw(0);
    QCOMPARE(int(page->dataset1->kind()), kind);
    // The -1.0 is returned when the parameter is missing, so a curve without t can't pass by
    // accident.
    QCOMPARE(page->dataset1->interpolatorParameters().get("t", -1.0), t);
}

void TestPageGraph::rangesOfTheViews()
{
    auto s = h->store();
    // The x axis ends 20 past the stroke. In suck-back mode 2 that is 120 + 5 + 20 = 145; in mode
    // 1 below the suck-back distance is left out and it ends at 140.
    applySettings(*s, "SModSbk=2 PosDos=12000 PosSbkAfD=500 NPSpdInjFl=0");
    draw(3);
    QCOMPARE(page->dataset1->xRange().lo(), 0.0);
    QCOMPARE(page->dataset1->xRange().hi(), 145.0);
    QCOMPARE(page->dataset1->yRange().hi(), 260.0); // InjMachineSpeed (raw 2500) x 0.1 + 10
    // Filling: the drawn x list is shifted in place for the graph-server reader.
    QVERIFY2(near(page->fillingPosition, Vec{0, 10, 125, 135, 120}), qPrintable(show(page->fillingPosition)));
    // The slide bar has to cover the same x range as the curve, or it would stand at the wrong
    // position on the plot.
    QCOMPARE(page->slideBar->range().x().hi(), page->dataset1->range().x().hi());

    s->setValue("SModSbk", 1);
    draw(3);
    QCOMPARE(page->dataset1->xRange().hi(), 140.0);

    // Dosing: the backpressure axis from the largest allowed value of BkPrDos9 (200.0).
    s->setValue("BkPrDos9", 100);
    draw(4);
    QCOMPARE(page->dataset2->yRange().hi(), 220.0);
    QCOMPARE(page->dataset2->yRange().lo(), -10.0);
    // The speed axis follows the machine limit and not the set-points: DosMachineSpeed is 350
    // without decimals, and the axis ends 20 higher. Holding and opening below do the same with
    // 150.0 and 500.0.
    QCOMPARE(page->dataset1->yRange().hi(), 370.0);

    // Holding and opening.
    draw(0);
    QCOMPARE(page->dataset1->yRange().hi(), 170.0);
    draw(1);
    QCOMPARE(page->dataset1->yRange().hi(), 520.0);
    // The opening build makes both lists equally long; after drawing, the position list has one
    // entry more.
    QCOMPARE(page->openingPosition.size(), page->openingSpeed.size() + 1);
}

void TestPageGraph::redrawCurrentGraph()
{
    applySettings(*h->store(), "NPTrqInjH=2 TimTInjH0=100 TimTInjH1=200 TrqInjH0=50 TrqInjH1=30");
    draw(0);
    // A value that no build would produce, as the first holding pressure is built as 0. The
    // replaced title serves the same purpose: a build would set it back to "Holding".
    page->holdingPressure[0] = 4.5;
    page->titleLabel->setText(QStringLiteral("kept"));
    page->redrawCurrentGraph(0);
    QCOMPARE(page->titleLabel->text(), QStringLiteral("kept")); // no build
    QCOMPARE(page->dataset1->points()[0].y(), 4.5);

    // Another built mode: a full pass that rebuilds the holding curve.
    draw(3);
    page->mode = 0;
    // The built mode is still 3 here, so the same call can't reuse the sets. It builds again, and
    // the altered first pressure returns to 0.
    page->redrawCurrentGraph(0);
    QCOMPARE(PanelState::graphBuiltMode, 0);
    QCOMPARE(page->titleLabel->text(), QStringLiteral("Holding"));
    QCOMPARE(page->dataset1->points()[0].y(), 0.0);
}

void TestPageGraph::cursorReadout()
{
    draw(0);
    Mivo::Widgets::Plot::CursorLayer::Pairs pairs;
    // Pair i lies at x = 12.345 + i and y = -3.26 x i, so label 1 shows -3.26 as -3.3 and label 3
    // shows 15.345 as 15.3, with one decimal.
    for (int i = 0; i < 5; ++i)
        pairs.emplace_back(page->dataset1, Point(12.345 + i, -3.26 * i));
    page->cursorReadout(*plotter(), Point(0, 0), pairs);
    QCOMPARE(page->cursorLabels[0].first->text(), QStringLiteral(" X:12.3"));
    QCOMPARE(page->cursorLabels[1].second->text(), QStringLiteral(" Y:-3.3"));
    QCOMPARE(page->cursorLabels[3].first->text(), QStringLiteral(" X:15.3"));
    // Two pairs leave pairs 3 and 4 alone.
    page->cursorLabels[2].first->setText(QStringLiteral("current X3 = "));
    pairs.resize(2);
    page->cursorReadout(*plotter(), Point(0, 0), pairs);
    QCOMPARE(page->cursorLabels[2].first->text(), QStringLiteral("current X3 = "));

    // The plotter reports the cursor through the installed callback.
    plotter()->cursorLayer()->placeAt(plotter()->plotRect().center());
    QVERIFY(page->cursorLabels[0].first->text().startsWith(QLatin1String(" X:")));
    QVERIFY(page->cursorLabels[0].first->text() != QStringLiteral(" X:12.3"));
}

void TestPageGraph::writeBackHoldingPoints()
{
    auto s = h->store();
    // Before is declared directly ahead of TrqInjH0, so a pressure written to index -1 would land
    // there. The unused step 2 gets marker values to show what the write-back touches.
    applySettings(*s, "NPTrqInjH=2 TimTInjH0=100 TimTInjH1=200 TrqInjH0=50 TrqInjH1=30 TimTInjH2=999 TrqInjH2=777 Before=4242");

    // Outside the holding view nothing is written.
    draw(3);
    s->setValue("TimTInjH0", 111);
    page->buttonRefreshClicked();
    QCOMPARE(s->getValueAsInt("TimTInjH0"), 111);

    s->setValue("TimTInjH0", 100);
    draw(0);
    s->setValue("TimTInjH0", 1); // the curve holds the drawn values
    page->buttonRefreshClicked();
    // The time of a step is the distance between two neighbouring points, counted from the end.
    // Step 0 is 0 - (-100) = 100, step 1 is -100 - (-300) = 200, and the two points at -300 give
    // step 2 a time of 0 in place of 999. Its pressure isn't written.
    QCOMPARE(s->getValueAsInt("TimTInjH2"), 0);
    QCOMPARE(s->getValueAsInt("TrqInjH1"), 30);
    QCOMPARE(s->getValueAsInt("TimTInjH1"), 200);
    QCOMPARE(s->getValueAsInt("TrqInjH0"), 50);
    QCOMPARE(s->getValueAsInt("TimTInjH0"), 100);
    QCOMPARE(s->getValueAsInt("TrqInjH2"), 777);
    QCOMPARE(s->getValueAsInt("Before"), 4242); // the last point's pressure has no step

    // The operator drags points: time differences and pressures round half to even.
    page->dataset1->movePoint(2, Point(-97.5, 12.34));
    page->buttonRefreshClicked();
    QCOMPARE(s->getValueAsInt("TimTInjH1"), 202); // -97.5 - (-300) = 202.5
    QCOMPARE(s->getValueAsInt("TimTInjH0"), 98);  //  0 - (-97.5) = 97.5
    QCOMPARE(s->getValueAsInt("TrqInjH0"), 123);
}

void TestPageGraph::writeBackStaysInsideTheSeries()
{
    // Ten steps give twelve points: the time of point 1 would be step 10 and is not written;
    // a curve of up to eleven points has no step for its last pressure.
    auto s = h->store();
    // After is declared directly behind TimTInjH9 and would catch a time written to index 10, as
    // Before catches a pressure written to index -1.
    QString settings = QStringLiteral("NPTrqInjH=10 Before=4242 After=4343");
    for (int j = 0; j < 10; ++j)
        settings += QStringLiteral(" TimTInjH%1=%2 TrqInjH%1=%3").arg(j).arg(10 * (j + 1)).arg(100 * (j + 1));
    applySettings(*s, settings);
    draw(0);
    QCOMPARE(page->dataset1->points().size(), size_t(12));
    page->buttonRefreshClicked();
    for (int j = 0; j < 10; ++j) {
        QCOMPARE(s->getValueAsInt("TimTInjH" + std::to_string(j)), 10 * (j + 1));
        QCOMPARE(s->getValueAsInt("TrqInjH" + std::to_string(j)), 100 * (j + 1));
    }
    QCOMPARE(s->getValueAsInt("After"), 4343);
    QCOMPARE(s->getValueAsInt("Before"), 4242);
    QCOMPARE(s->getValueAsInt("TrqInjH0"), 100);

    // Start-aligned steps write each pressure back to its own step.
    applySettings(*s, "NPTrqInjH=2 CamTypInjH=4 TimTInjH0=100 TimTInjH1=200 TrqInjH0=50 TrqInjH1=30");
    // Mode 0 is already built, so repaintGraph is used to get sets of the new cam type with fresh
    // points.
    page->repaintGraph();
    // Overwriting both pressures shows that the values come from the curve. In this alignment the
    // last point belongs to step 0 and the one before it to step 1, so here the last pressure does
    // have a step.
    s->setValue("TrqInjH0", 1);
    s->setValue("TrqInjH1", 1);
    page->buttonRefreshClicked();
    QCOMPARE(s->getValueAsInt("TrqInjH0"), 50);
    QCOMPARE(s->getValueAsInt("TrqInjH1"), 30);
    QCOMPARE(s->getValueAsInt("Before"), 4242);
}

void TestPageGraph::writeBackChecksLikeTheKeypad_data()
{
    QTest::addColumn<int>("point");   // moved point of the two-step curve
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("lockedBy"); // a variable whose edit level is 2, "" none
    QTest::addColumn<QString>("refused");  // the variable that stops the write-back (named by its description), "" none
    QTest::newRow("within the limits") << 2 << -150.0 << 12.3 << "" << "";
    // The undragged point is at x = -100 and y = 5.0, so this row keeps both times and changes
    // just the pressure, to -1 raw, one unit below the minimum. The next row reaches 2501 raw, one
    // unit above 250.0.
    QTest::newRow("a negative pressure") << 2 << -100.0 << -0.1 << "" << "TrqInjH0";
    QTest::newRow("a pressure above the maximum") << 2 << -100.0 << 250.1 << "" << "TrqInjH0";
    // Point 1 stays at -300, so step 1 would last -310 - (-300) = -10 ms.
    QTest::newRow("a negative time") << 2 << -310.0 << 5.0 << "" << "TimTInjH1";
    QTest::newRow("an edit level above the user's") << 2 << -150.0 << 5.0 << "TimTInjH0" << "TimTInjH0";
}

void TestPageGraph::writeBackChecksLikeTheKeypad()
{
    // "Refresh Points" is the operator's entry of every dragged value: the keypad's checks for
    // each, none written when one is refused, a history line for each value written.
    QFETCH(int, point);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, lockedBy);
    QFETCH(QString, refused);
    auto s = h->store();
    const QMap<QString, int> before{{"TimTInjH0", 100}, {"TimTInjH1", 200}, {"TimTInjH2", 0},
                                    {"TrqInjH0", 50}, {"TrqInjH1", 30}};
    applySettings(*s, "NPTrqInjH=2 TimTInjH0=100 TimTInjH1=200 TimTInjH2=0 TrqInjH0=50 TrqInjH1=30");
    // The setup values must have reached the controller before the drag. Otherwise their own
    // writes could still be under way and be counted as write-back requests.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QTRY_COMPARE(h->controllerInt(it.key().toStdString()), it.value());
    if (!lockedBy.isEmpty())
        s->getDescription(lockedBy.toStdString()).levels[3] = 2;
    // The store and PanelState each hold an access level, so both are set. The user name is what
    // the history lines are checked for.
    s->accessLevel(1);
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 1;
    draw(0);
    page->dataset1->movePoint(size_t(point), Point(x, y));
    // Counting starts after the setup has been written, so zero write requests below means that
    // the refused write-back sent nothing at all.
    h->controller()->resetStats();
    page->buttonRefreshClicked();

    if (!refused.isEmpty()) {
        auto* notice = page->findChild<QWidget*>(QStringLiteral("refusal"));
        QVERIFY(notice && notice->isVisible());
        const QString text = notice->findChild<QLabel*>()->text();
        // The refused value in the operator's words: its description.
        const std::string described = s->getDescription(refused.toStdString()).description;
        QVERIFY2(text.contains(described.empty() ? refused : QString::fromStdString(described)), qPrintable(text));
        if (QByteArray(QTest::currentDataTag()) == "a negative pressure")
            QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("PageGraph-refused")).isEmpty());
        // The absence of a write can't be polled for, so the test gives a stray one some time to
        // arrive before comparing the store and the controller.
        QTest::qWait(150);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // All values are compared, not just the refused one. In the "edit level" row the
            // refused TimTInjH0 is last in the write order, so the values before it must not have
            // gone out either.
            QVERIFY2(s->getValueAsInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
            QVERIFY2(h->controllerInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(h->controller()->stats().writeRequests, 0L);
        QVERIFY(PageHarness::historyLines().isEmpty());
    } else {
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("refusal")));
        // With point 2 at -150 both steps last 150 ms, and 12.3 is 123 raw. TimTInjH2 and TrqInjH1
        // keep their values.
        const QMap<QString, int> after{{"TimTInjH0", 150}, {"TimTInjH1", 150}, {"TimTInjH2", 0},
                                       {"TrqInjH0", 123}, {"TrqInjH1", 30}};
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(s->getValueAsInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
            QTRY_COMPARE(h->controllerInt(it.key().toStdString()), it.value());
        }
        // In the write-back's order, the unchanged values without a line.
        QVERIFY(PageHarness::writesAnswered(*h->store()));
        QStringList changes;
        for (const QString& line : PageHarness::historyLines()) {
            QCOMPARE(line.section('\t', 1, 1), QStringLiteral("anna"));
            // The fields are separated by tabs. After the user come the name, the description, the
            // old value and the new value, in display form: 5.0 and 12.3, not 50 and 123.
            changes << line.split('\t').mid(2).join(QLatin1Char(' '));
        }
        QCOMPARE(changes, (QStringList{"TimTInjH1 Holding time 1 200 150", "TrqInjH0 Holding pressure step 0 5.0 12.3",
                                       "TimTInjH0 Holding time 0 100 150"}));
    }
}

void TestPageGraph::heaterView()
{
    draw(0);
    auto* heaters = page->findChild<QPushButton*>("buttonHeaters");
    auto* z2 = page->findChild<QCheckBox*>("cBZ2");
    // Entering the heater view clears the profile's sets and marks no view as built, so the next
    // drawing pass makes the profile anew.
    PageHarness::click(heaters);
    QVERIFY(plotter()->dataSets().empty());
    QCOMPARE(PanelState::graphBuiltMode, -1);
    QVERIFY(z2->isVisible());

    // Sample numbers are the x values and temperatures the y values of a zone, so the test keeps
    // both lists the same length here and when it appends a sample below.
    page->heaterSampleNumbers = {0, 1, 2};
    page->heaterTemperatures[2] = {180.5, 181.0, 182.5};
    PageHarness::click(z2);
    QCOMPARE(plotter()->findDataSet("zone2"), page->zone2);
    QCOMPARE(page->zone2->colour(), QColor(Qt::cyan));
    QCOMPARE(page->zone2->points().size(), size_t(3));
    QCOMPARE(page->zone2->points()[2].y(), 182.5);
    QCOMPARE(plotter()->dataSets().size(), size_t(1));

    // A second press finds no profile: only the checked curves are updated.
    page->heaterTemperatures[2].push_back(183.0);
    page->heaterSampleNumbers.push_back(3);
    PageHarness::click(heaters);
    QCOMPARE(page->zone2->points().size(), size_t(4));

    PageHarness::click(z2);
    QVERIFY(!plotter()->findDataSet("zone2"));

    // The next drawing pass shows the profile again and hides the boxes.
    PageHarness::click(z2);
    // The tick count is still 50 from draw(0), so this pass draws the profile, even though a zone
    // box is checked at that moment.
    page->buttonAddClicked();
    QVERIFY(!plotter()->findDataSet("zone2"));
    QVERIFY(plotter()->findDataSet("dataset1"));
    QVERIFY(!z2->isVisible());
}

void TestPageGraph::camReadDrawsTheTable()
{
    // A row has three registers: the position in the cycle, curve A and curve B. The 257 rows make
    // 771 registers.
    std::vector<uint16_t> table(PageGraph::kCamRegisterCount);
    for (int k = 0; k < PageGraph::kCamRows; ++k) {
        // The steps of 255 reach 65025 in row 255, and the last row gets the full 16-bit value
        // 65535, which is drawn at the end of the holding time.
        table[size_t(3 * k)] = uint16_t(k == 256 ? 65535 : k * 255);
        table[size_t(3 * k + 1)] = uint16_t(4096 + k);
        table[size_t(3 * k + 2)] = uint16_t(8192);
    }
    // Register 769 is curve A of row 256. The drawn value repeats row 255, so 60000 must not show
    // up in camValuesA.
    table[768 + 1] = 60000; // the last row's own values are not drawn
    drive->addRegisters(PageGraph::kCamRegisterAddress, table);
    PanelState::camScale = 2.0f;
    applySettings(*h->store(), "NPTrqInjH=2 TimTInjH0=100 TimTInjH1=200");

    // Holding view: the cam curves go into the existing data sets.
    draw(0);
    const auto set2 = page->dataset2;
    drive->resetStats();
    PageHarness::click(page->findChild<QPushButton*>("buttonRead"));
    // The drive is read in the link's worker: the button waits, the label tells.
    QVERIFY(page->isReadingCam());
    QVERIFY(!page->findChild<QPushButton*>("buttonRead")->isEnabled());
    QTRY_VERIFY(!page->isReadingCam());
    // 771 registers in blocks of at most 120 need six full reads and one of 51. Modbus allows no
    // more than 125 registers in a read.
    QCOMPARE(drive->stats().readRequests, 7L);
    QCOMPARE(drive->stats().maxReadCount, 120);
    QCOMPARE(page->dataset2, set2);
    QCOMPARE(page->dataset2->points().size(), size_t(257));
    QCOMPARE(page->dataset2->points()[0].x(), 0.0);
    // The full scale 65535 is drawn at the total holding time of 100 + 200 = 300 ms.
    QCOMPARE(page->dataset2->points()[256].x(), 300.0);
    // 4096 raw stands for 1.0 before the cam scale of 2 is applied: row 10 gives 4106 x 2 / 4096,
    // and the constant 8192 of curve B gives 4.0.
    QCOMPARE(page->dataset2->points()[10].y(), (4096 + 10) * 2.0 / 4096);
    QCOMPARE(page->dataset3->points()[1].y(), 4.0);
    QCOMPARE(page->camValuesA[256], page->camValuesA[255]);
    QCOMPARE(page->camRegisters[770], uint16_t(8192));
    QVERIFY(!msg()->isVisible() && !progress()->isVisible());
    QVERIFY(page->findChild<QPushButton*>("buttonRead")->isEnabled());
    QVERIFY(DriveRegisterLink::shared().isConnected());

    // Another view: fresh cyan and yellow sets of kind 2, not editable; the link stays open.
    draw(3);
    const auto filling2 = page->dataset2;
    drive->resetStats();
    page->buttonReadClicked();
    QTRY_VERIFY(!page->isReadingCam());
    QVERIFY(DriveRegisterLink::shared().isConnected());
    QVERIFY(page->dataset2 != filling2);
    QCOMPARE(int(page->dataset2->kind()), 2);
    QCOMPARE(page->dataset2->colour(), QColor(Qt::cyan));
    QCOMPARE(page->dataset3->colour(), QColor(Qt::yellow));
    QVERIFY(!page->dataset3->isEditable());
    QCOMPARE(plotter()->dataSets().size(), size_t(4));
    QCOMPARE(PanelState::graphBuiltMode, 3);
}

void TestPageGraph::camReadStopsAtAFailedBlock()
{
    // The drive answers only the first three blocks.
    drive->setStrict(true);
    // 360 registers are three blocks of 120. In strict mode the fourth request is refused, and the
    // read ends there with 4 requests instead of 7.
    drive->addRegisters(PageGraph::kCamRegisterAddress, std::vector<uint16_t>(360, 77));
    draw(0);
    const Vec before = page->camTimes;
    drive->resetStats();
    page->buttonReadClicked();
    QTRY_VERIFY(!page->isReadingCam());
    QCOMPARE(drive->stats().readRequests, 4L);
    QCOMPARE(msg()->text(), QStringLiteral("Connection Error! Check IP Connection and serial line!"));
    QVERIFY(msg()->isVisible());
    QVERIFY(!progress()->isVisible());
    // Registers received before the failure stay in the buffer, but the curve vectors and the data
    // sets are not updated from an incomplete table.
    QCOMPARE(page->camRegisters[359], uint16_t(77));
    QCOMPARE(page->camTimes, before);
    QVERIFY(page->dataset2->points().empty());
    QVERIFY(page->findChild<QPushButton*>("buttonRead")->isEnabled());
    // The next drawing pass hides the message.
    page->buttonAddClicked();
    QVERIFY(!msg()->isVisible());
}

void TestPageGraph::camReadWithTheDriveDown()
{
    // Assigning a new harness would create it while the old one still exists, so the old page and
    // store are taken down first. The same holds for the other tests that call makePage.
    h.reset();
    makePage(closedPort());
    draw(0);
    page->buttonReadClicked();
    QTRY_VERIFY(!page->isReadingCam());
    QCOMPARE(msg()->text(), QStringLiteral("Connection Error! Check IP Connection and serial line!"));
    QVERIFY(!progress()->isVisible());
    QVERIFY(!DriveRegisterLink::shared().isConnected());
    QVERIFY(page->dataset2->points().empty());
    QVERIFY(page->findChild<QPushButton*>("buttonRead")->isEnabled());
}

// Two drives on one link: after the explorer has read drive 3, both cam reads still read
// the injection drive (unit 2).
void TestPageGraph::camReadNamesItsDrive()
{
    DriveModbusServer drives;
    QVERIFY(drives.start());
    for (int j = 0; j < PageGraph::kCamRegisterCount; ++j) {
        // Unit 2 has a rising first column and 4096 in the others, so register 3 is 100 and
        // register 768 is 100 x 256 = 25600. Unit 3 answers 7 throughout, which exposes a read
        // from the wrong drive at once.
        drives.setRegister(2, PageGraph::kCamRegisterAddress + j, uint16_t(j % 3 == 0 ? 100 * (j / 3) : 4096));
        drives.setRegister(3, PageGraph::kCamRegisterAddress + j, uint16_t(7));
    }
    h.reset();
    makePage(drives.port());
    auto* explorer = h->build<formKevraExp>(nullptr, 0);
    explorer->btnConnectReleased();
    QTRY_VERIFY(explorer->isConnected());
    explorer->findChild<QComboBox*>("cbDrives")->setCurrentIndex(3); // reads a window of drive 3
    QTRY_VERIFY(!explorer->isReading());
    // The last request went to unit 3, so a cam read that didn't name its unit would carry on with
    // the wrong drive.
    QCOMPARE(drives.requests().back().unit, 3);
    draw(0);

    drives.clearRequests();
    page->buttonReadClicked();
    QTRY_VERIFY(!page->isReadingCam());
    QCOMPARE(page->camRegisters[1], uint16_t(4096));
    QCOMPARE(page->camRegisters[3], uint16_t(100));
    QCOMPARE(page->dataset2->points().size(), size_t(257));
    int camReads = 0;
    for (const auto& r : drives.requests()) {
        // Requests below the cam table, such as the one for RActSpdInj at address 100, don't count
        // as cam reads.
        if (r.address >= PageGraph::kCamRegisterAddress) {
            ++camReads;
            QCOMPARE(r.unit, 2);
        }
    }
    QCOMPARE(camReads, 7);

    // The background read (end of injection) reads unit 2 as well.
    explorer->findChild<QComboBox*>("cbDrives")->setCurrentIndex(0);
    explorer->findChild<QComboBox*>("cbDrives")->setCurrentIndex(3);
    QTRY_VERIFY(!explorer->isReading());
    // The first read has filled the buffer with the expected values. Clearing it makes the checks
    // below depend on the background read.
    page->camRegisters.fill(0);
    drives.clearRequests();
    page->readCamInBackground();
    QTRY_VERIFY(!page->isReadingCam());
    QCOMPARE(page->camRegisters[1], uint16_t(4096));
    QCOMPARE(page->camRegisters[768], uint16_t(25600));
    for (const auto& r : drives.requests())
        QCOMPARE(r.unit, 2);
    QVERIFY(!msg()->isVisible());
    h->destroy(explorer);
}

// A drive that takes the connection but never answers: the background read leaves the GUI
// thread free (the page shows the wait, the event loop runs) and ends with the error.
void TestPageGraph::camReadInTheBackground()
{
    // The system accepts connections for a listening socket without any action by the program, so
    // the connect succeeds and the request then goes unanswered.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    h.reset();
    makePage(silent.serverPort());
    draw(0);
    page->readCamInBackground();
    QVERIFY(page->isReadingCam());
    QCOMPARE(msg()->text(), QStringLiteral("Waiting for connection at the Injection Drive....."));
    QVERIFY(msg()->isVisible());
    QVERIFY(!page->findChild<QPushButton*>("buttonRead")->isEnabled());
    page->readCamInBackground(); // one read at a time
    // The pending connection can only be seen if the event loop runs, and the page must still be
    // reading at that point. The long limit afterwards leaves room for the link's own time-outs.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 5000);
    QVERIFY(page->isReadingCam());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isReadingCam(), 20000);
    QCOMPARE(msg()->text(), QStringLiteral("Connection Error! Check IP Connection and serial line!"));
    QVERIFY(page->dataset2->points().empty());
    QVERIFY(page->findChild<QPushButton*>("buttonRead")->isEnabled());
    QVERIFY(!DriveRegisterLink::shared().isConnected()); // the shared link is left alone
}

void TestPageGraph::picture()
{
    applySettings(*h->store(), "NPSpdInjFl=3 PosInjH=1000 PosSInjFl8=3500 PosSInjFl7=6000 PosSInjFl6=9000 PosDos=12000 "
                       "SpdInjFl9=600 SpdInjFl8=1200 SpdInjFl7=1800 SpdInjFl6=900");
    draw(3);
    // Moves the slide bar to x = 75 as the same thin zigzag that the constructor makes at 1, so
    // that bar and cursor read-out agree in the picture.
    page->slideBarX = {74.999, 75.0, 74.999, 75.0};
    page->slideBar->setPoints(page->slideBarX, page->slideBarY, true);
    Mivo::Widgets::Plot::CursorLayer::Pairs pairs{{page->dataset1, Point(75.0, 120.0)}};
    page->cursorReadout(*plotter(), Point(75.0, 120.0), pairs);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("PageGraph")).isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The class has Q_OBJECT in a source
// file, so its generated moc code is included after it.
QTEST_MAIN(TestPageGraph)
#include "tst_pagegraph.moc"
