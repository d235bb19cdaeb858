// Plot value types, data set operations, the plotter with its cursor layer, and rulers.
#include "pageharness.h"

#include "mivo/widgets/plot/cursorlayer.h"
#include "mivo/widgets/plot/dataset.h"
#include "mivo/widgets/plot/graphplotter.h"
#include "mivo/widgets/plot/ruler.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Mivo::Widgets::Plot;
using PressconTest::PageHarness;

// Follows plot data from the value types up to the drawn page. Points put into a DataSet fix its
// extent and range, a GraphPlotter holding the set reports that range through rangeChanged, and
// rulers turn it into labels; the slots check one stage after another along this path. The class
// has no fields and a slot builds what it needs, so the slots can run alone or in a different
// order. Tests that place the cursor or use the mouse first size and show the plotter, because
// they work in pixels of its viewport.
class TestPlot : public QObject {
    Q_OBJECT

private slots:
    void valueTypes();
    void extentAndEmptiness();
    void setPointsAndRanges();
    void saveAndLoad();
    void plotterKeepsAndFindsSets();
    void rangeChangedFollowsReferenceSet();
    void cursorCallbackAndMoves();
    void editablePointsCanBeDragged();
    void rulersLabelRangesAndSurviveBadSteps();
};

void TestPlot::valueTypes()
{
    Range r;
    QVERIFY(r.empty());
    QCOMPARE(r.lo(), 1.0);
    QCOMPARE(r.hi(), -1.0);
    // The setter returns the bound it replaces: 1.0 comes back while 0.0 is stored.
    QCOMPARE(r.lo(0.0), 1.0);
    // The range is now 0..-1, still with lo above hi, yet no longer empty. Together with the 5..2
    // range below, this rules out a plain lo > hi test for emptiness.
    QVERIFY(!r.empty());
    QCOMPARE(r.hi(), -1.0);
    const Range swapped(5.0, 2.0);
    QVERIFY(!swapped.empty());
    QCOMPARE(swapped.lo(), 5.0);
    QCOMPARE(swapped.hi(), 2.0);

    Range2D box;
    QVERIFY(box.empty());
    // Setting one axis is enough for the box to count as filled, although y was not touched.
    box.setX(Range(0, 1));
    QVERIFY(!box.empty());
    Range x = box.x();
    x.hi(9.0);
    QCOMPARE(box.x().hi(), 1.0); // a copy

    Point p(3.0, 4.0);
    QCOMPARE(p.x(), 3.0);
    QCOMPARE(p.y(), 4.0);
    QCOMPARE(p.uw(), 1.0);
    Point w(3.0, 4.0);
    // Index 2 is the weight that uw() returns. The raw 3.0 is divided by it, so x() gives 3.0 /
    // 2.0 = 1.5, and a copy has to carry the weight along to give the same answer.
    w[2] = 2.0;
    const Point copy(w);
    QCOMPARE(copy.uw(), 2.0);
    QCOMPARE(copy.x(), 1.5);

    InterpolatorParameters t("t", 0.1);
    QCOMPARE(t.values().size(), size_t(1));
    t = InterpolatorParameters();
    QVERIFY(t.values().empty());
}

void TestPlot::extentAndEmptiness()
{
    DataSet set("s", Qt::red, DataSet::Polyline, InterpolatorParameters());
    QVERIFY(set.empty());
    set.setPoints(std::vector<double>{0, 10}, std::vector<double>{0, 100}, true);
    QVERIFY(!set.empty());
    const Range2D plain = set.extent();
    QCOMPARE(plain.x().lo(), 0.0);
    QCOMPARE(plain.x().hi(), 10.0);
    // The margin is a percentage of the span, added on both sides. x spans 10, so 10 percent adds
    // 1 and gives -1..11; y spans 100, so it adds 10 and gives -10..110.
    set.setMargin(10.0, true);
    const Range2D wide = set.extent();
    QCOMPARE(wide.x().lo(), -1.0);
    QCOMPARE(wide.x().hi(), 11.0);
    QCOMPARE(wide.y().lo(), -10.0);
    QCOMPARE(wide.y().hi(), 110.0);
    // Comparisons with NaN are false, so a guard such as margin > 0 would skip it and return the
    // plain 0..10. The extent has to become NaN instead.
    set.setMargin(std::numeric_limits<double>::quiet_NaN(), true);
    QVERIFY(std::isnan(set.extent().x().lo())); // NaN counts as a margin
    // Widening an empty box must leave it empty, or a plot without data would seem to have a real
    // extent.
    QCOMPARE(Range2D().Margin(0.5).empty(), true);
}

void TestPlot::setPointsAndRanges()
{
    DataSet set("s", Qt::red, DataSet::Steps, InterpolatorParameters());
    QSignalSpy changed(&set, &DataSet::changed);
    set.setPoints(std::vector<double>{1, 2, 3}, std::vector<double>{5, 6}, true);
    QCOMPARE(set.points().size(), size_t(2)); // the shorter list
    // Two points were stored, but one call gives one signal.
    QCOMPARE(changed.count(), 1);

    std::vector<double> xs{0, 4}, ys{-2, 8};
    set.setPoints(xs, ys, true);
    xs[0] = 99; // copied at the call
    QCOMPARE(set.points().front().x(), 0.0);
    set.setMargin(10.0, true);
    set.setAutoScale(true, true);
    // The fit includes the margin: x spans 4, 10 percent of that is 0.4, hence -0.4..4.4. QCOMPARE
    // allows the tiny rounding error of these doubles.
    QCOMPARE(set.xRange().lo(), -0.4);
    QCOMPARE(set.xRange().hi(), 4.4);
    set.setYRange(Range(-10, 50), true);
    QCOMPARE(set.yRange().hi(), 50.0);
    // Later points refit x only: y stays explicit.
    set.setPoints(std::vector<double>{0, 10}, std::vector<double>{0, 1}, true);
    // The new x span of 10 adds 1 on the right and gives 11. A refit of y would have ended at 1.1,
    // so the 50 below shows that setYRange stopped the fit for that axis.
    QCOMPARE(set.xRange().hi(), 11.0);
    QCOMPARE(set.yRange().hi(), 50.0);

    DataSet other("o", Qt::blue, DataSet::Polyline, InterpolatorParameters());
    // This set has no points, so the bounds checked next can come from nothing but the range
    // handed over here.
    other.setRange(set.range(), true);
    QCOMPARE(other.range().x().hi(), 11.0);
    QCOMPARE(other.range().y().lo(), -10.0);

    // An empty list is a valid argument: it clears the set instead of being ignored.
    set.setPoints(std::vector<Point>(), true);
    QVERIFY(set.points().empty());
    QVERIFY(set.empty());
}

void TestPlot::saveAndLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DataSet set("s", Qt::red, DataSet::Polyline, InterpolatorParameters());
    // The fractions 0.5 and 1.25 are exact in binary, so both the text and the values read back
    // can be compared without a tolerance.
    set.setPoints(std::vector<double>{0, 0.5, 1}, std::vector<double>{1.25, -3, 7}, true);
    const QString path = dir.filePath("trace.csv");
    QVERIFY(set.save(path.toStdString(), true, true, true, set.points().size(), -1.0));
    QFile f(path);
    // Opened without QIODevice::Text so that the raw bytes are compared. The format has no header
    // line and ends its last row with a line feed too.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("0,1.25\n0.5,-3\n1,7\n"));

    DataSet back("b", Qt::red, DataSet::Polyline, InterpolatorParameters());
    QVERIFY(back.load(path, true, true));
    QCOMPARE(back.points().size(), size_t(3));
    QCOMPARE(back.points()[1].x(), 0.5);
    QCOMPARE(back.points()[2].y(), 7.0);

    QFile bad(dir.filePath("bad.csv"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("x,y\n1,2\nthree,4\n");
    // Closing flushes the buffered text. Without it load() could meet an empty file and fail for a
    // different reason than the word in the last row.
    bad.close();
    QVERIFY(!back.load(bad.fileName(), true, true));
    // The three points of the earlier load are still there, so a failed load replaces nothing,
    // even though the row 1,2 could have been read.
    QCOMPARE(back.points().size(), size_t(3));
    QVERIFY(!back.load(dir.filePath("missing.csv"), true, true));
}

void TestPlot::plotterKeepsAndFindsSets()
{
    GraphPlotter plotter;
    auto a = plotter.createDataSet("dataset1", Qt::green, DataSet::Spline, InterpolatorParameters("t", 0.1));
    auto b = std::make_shared<DataSet>("nozzle", Qt::red, DataSet::Polyline, InterpolatorParameters());
    plotter.addDataSet(b);
    // Adding the same set again must not list it twice: the count stays at 2, dataset1 and nozzle.
    plotter.addDataSet(b);
    QCOMPARE(plotter.dataSets().size(), size_t(2));
    QCOMPARE(plotter.findDataSet("nozzle"), b);
    QVERIFY(!plotter.findDataSet("zone9"));
    plotter.removeDataSet("nozzle");
    QVERIFY(!plotter.findDataSet("nozzle"));
    plotter.removeDataSet(a);
    QVERIFY(plotter.dataSets().empty());
    QCOMPARE(plotter.createDataSet("x", Qt::white, 6)->kind(), DataSet::Steps);
    plotter.clear();
    QVERIFY(plotter.dataSets().empty());
    // Setting by name goes through Qt's property system. If the class did not declare
    // variableName, Qt would store a dynamic property instead and the getter below would not see
    // the text.
    plotter.setProperty("variableName", QStringLiteral("DataStore variable name"));
    QCOMPARE(plotter.variableName(), QStringLiteral("DataStore variable name"));
}

void TestPlot::rangeChangedFollowsReferenceSet()
{
    GraphPlotter plotter;
    // The spy must exist before the set gets its points, or the first signal would be missed.
    QSignalSpy spy(&plotter, &GraphPlotter::rangeChanged);
    auto set = plotter.createDataSet("t1", Qt::yellow, DataSet::Polyline);
    set->setPoints(std::vector<double>{0, 2000}, std::vector<double>{-5, 5}, true);
    QVERIFY(spy.count() >= 1);
    // The rectangle holds x, y, width and height, not corners: y from -5 to 5 becomes top -5 and
    // height 10.
    QCOMPARE(spy.last().at(0).toRectF(), QRectF(0, -5, 2000, 10));
    const int before = spy.count();
    set->redraw();
    QCOMPARE(spy.count(), before); // same range, no signal
    set->setXRange(Range(0, 1000), true);
    QCOMPARE(spy.last().at(0).toRectF(), QRectF(0, -5, 1000, 10));
}

void TestPlot::cursorCallbackAndMoves()
{
    GraphPlotter plotter;
    plotter.resize(212, 112); // plot area 200 x 100
    plotter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plotter));
    auto a = plotter.createDataSet("a", Qt::green, DataSet::Polyline);
    a->setPoints(std::vector<double>{0, 10}, std::vector<double>{0, 100}, true);
    auto b = plotter.createDataSet("b", Qt::red, DataSet::Steps);
    b->setPoints(std::vector<double>{0, 5, 10}, std::vector<double>{1, 2, 3}, true);
    auto layer = plotter.cursorLayer();
    QVERIFY(layer);

    int calls = 0;
    CursorLayer::Pairs seen;
    Point cursor;
    // The lambda holds references to locals that are destroyed before the plotter, which was
    // declared first. It is taken out again at the end of the test, so the plotter cannot call it
    // afterwards. The return value is the callback that was set before, here none.
    auto first = layer->setCallback([&](GraphPlotter&, Point p, CursorLayer::Pairs pairs) {
        ++calls;
        cursor = p;
        seen = pairs;
    });
    QVERIFY(!first);
    layer->placeAt(plotter.fromNormalized(QPointF(0.5, 0.5)));
    QCOMPARE(calls, 1);
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[0].first, a);
    QCOMPARE(seen[1].first, b);
    QVERIFY(std::fabs(cursor.x() - 5.0) < 1e-9);
    // The polyline is interpolated: halfway between 0 and 100 is 50, give or take rounding. The
    // step curve answers with the stored y of its point at x = 5, hence the exact 2.0.
    QVERIFY(std::fabs(seen[0].second.y() - 50.0) < 1e-9);
    QCOMPARE(seen[1].second.y(), 2.0);

    QVERIFY(layer->moveCursor(CursorLayer::Right));
    QVERIFY(cursor.x() > 5.0);
    QCOMPARE(calls, 2);

    // Tracking: left and right walk the points of the cursor data set.
    plotter.setCursorDataSet(b);
    plotter.setCursorTracking(true, true);
    layer->moveCursor(CursorLayer::Left);
    // The cursor stood a little to the right of 5. Depending on whether tracking first settles on
    // a point, one step left ends on 5 or on 0, and both are accepted.
    QVERIFY(std::fabs(cursor.x() - 0.0) < 1e-9 || std::fabs(cursor.x() - 5.0) < 1e-9);
    layer->moveCursor(CursorLayer::Right);
    // Two steps reach the last point from either start: 0 to 5 to 10, or 5 to 10 with the second
    // step staying there.
    layer->moveCursor(CursorLayer::Right);
    QVERIFY(std::fabs(cursor.x() - 10.0) < 1e-9);
    QCOMPARE(cursor.y(), 3.0);
    QVERIFY(!layer->moveCursor(CursorLayer::Right)); // at the end
    auto previous = layer->setCallback(nullptr);
    QVERIFY(previous);
    QVERIFY(!layer->moveCursor(7));
}

void TestPlot::editablePointsCanBeDragged()
{
    GraphPlotter plotter;
    plotter.resize(212, 112);
    plotter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plotter));
    auto set = plotter.createDataSet("dataset1", Qt::green, DataSet::Polyline);
    set->setPoints(std::vector<double>{0, 5, 10}, std::vector<double>{0, 50, 100}, true);
    // The same gesture is first tried on a locked set, where it must change nothing and send no
    // signal.
    set->setEditable(false, true);
    QSignalSpy edited(set.get(), &DataSet::pointsEdited);

    // Pixels are computed from the data, so the test does not depend on the borders. The first
    // gesture leaves the point alone, which keeps this position valid for the second one.
    const QPoint from = plotter.toViewport(*set, set->points()[1]).toPoint();
    const QPoint to = plotter.toViewport(*set, Point(5, 80)).toPoint();
    QTest::mousePress(plotter.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(plotter.viewport(), to);
    QTest::mouseRelease(plotter.viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(set->points()[1].y(), 50.0);

    set->setEditable(true, true);
    QTest::mousePress(plotter.viewport(), Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the left button as held. sendEvent delivers it at
    // once, before the release.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plotter.viewport(), &move);
    QTest::mouseRelease(plotter.viewport(), Qt::LeftButton, {}, to);
    QVERIFY(edited.count() >= 1);
    // The mouse works in whole pixels, and about 100 of them cover y from 0 to 100, so the drop
    // can miss 80 by about a unit.
    QVERIFY(std::fabs(set->points()[1].y() - 80.0) < 2.0);
    QCOMPARE(set->points().size(), size_t(3));
}

void TestPlot::rulersLabelRangesAndSurviveBadSteps()
{
    QWidget page;
    page.resize(700, 350);
    auto* plotter = new GraphPlotter(&page);
    plotter->setGeometry(43, 10, 651, 300);
    plotter->setProperty("bgColor", QColor(100, 100, 110));
    plotter->setProperty("cursorColor", QColor(235, 235, 235, 200));
    auto* vertical = new Ruler(&page);
    vertical->setGeometry(3, 10, 40, 300);
    auto* horizontal = new Ruler(&page);
    horizontal->setGeometry(43, 310, 651, 31);
    // The page owns the plotter as its child. The empty deleter lets the rulers take a shared
    // pointer without deleting it a second time.
    const std::shared_ptr<GraphPlotter> shared(plotter, [](GraphPlotter*) {});
    // Connected before the curves get their points, so that the signals sent while filling them
    // reach the rulers.
    connect(plotter, &GraphPlotter::rangeChanged, vertical, &Ruler::updateSceneRect);
    connect(plotter, &GraphPlotter::rangeChanged, horizontal, &Ruler::updateSceneRect);
    horizontal->attachPlotter(shared);
    horizontal->setPlacement(Ruler::Bottom, true);
    horizontal->setLabelsSetting(-5, true);
    vertical->attachPlotter(shared);
    vertical->setPlacement(Ruler::Left, true);

    plotter->setHMajorTics(10.0, true);
    plotter->setHMinorTics(4.0, true);
    plotter->setVMajorTics(10.0, true);
    plotter->setVMinorTics(4.0, true);
    auto trace = plotter->createDataSet("trace1", QColor(255, 220, 0), DataSet::Polyline);
    trace->setEditable(false, true);
    std::vector<double> xs, ys;
    for (int i = 0; i <= 200; ++i) {
        // 201 points run from x = 0 to 2000, the end that the horizontal ruler must report below.
        xs.push_back(i * 10.0);
        ys.push_back(40.0 * std::sin(i / 15.0));
    }
    trace->setPoints(xs, ys, true);
    auto steps = plotter->createDataSet("trace2", QColor(0, 200, 255), DataSet::Steps);
    steps->setPoints(std::vector<double>{0, 500, 1000, 1500, 2000}, std::vector<double>{-20, 10, 30, 0, 0}, true);
    // Its own points span only -20..30 in y. Taking over the range of the first curve draws both
    // on one scale, which the vertical ruler then labels.
    steps->setRange(trace->range(), true);
    vertical->attachDataSet(trace, true);
    QCOMPARE(horizontal->labelledRange().hi(), 2000.0);
    QCOMPARE(vertical->labelledRange().lo(), trace->yRange().lo());
    QCOMPARE(horizontal->labelText(1234.5), QStringLiteral("1234.5"));
    vertical->setLabelsSetting(1, true);
    // A setting of 1 fixes one decimal, so 2.0 keeps its zero. With -5, the 1234.5 above is shown
    // without padding.
    QCOMPARE(vertical->labelText(2.0), QStringLiteral("2.0"));

    // Steps of 0 or below draw no ticks and do no harm.
    horizontal->setMajorStep(0.0, true);
    horizontal->setMinorStep(-1.0, true);
    // grab() paints at once, before the page is shown. A tick loop that adds a step of 0 or -1
    // until it passes 2000 would hang here.
    horizontal->grab();
    horizontal->setMajorStep(400.0, true);
    horizontal->setMinorStep(80.0, true);
    vertical->setMajorStep(20.0, true);
    vertical->setMinorStep(4.0, true);
    plotter->cursorLayer()->placeAt(plotter->fromNormalized(QPointF(0.3, 0.6)));

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!PageHarness::saveScreen(&page, QStringLiteral("GraphPlotter")).isEmpty());
}

QTEST_MAIN(TestPlot)
#include "tst_plot.moc"
