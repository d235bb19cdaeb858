// Curve plot widget: where the grid, a descending X scale and out-of-range points land in
// the painted pixels, empty ranges, the cleared-list repaint and ignored slot indices.
#include "tgraph.h"

#include <QImage>
#include <QtTest>

namespace {

// Widget pixel of a logical plot point (origin bottom-left of the plot area).
QPoint at(const TGraph& g, int x, int y)
{
    const QRect r = g.plotRect();
    return QPoint(r.x() + x, r.y() + r.height() - y);
}

bool hasColourNear(const QImage& img, QPoint p, QColor c, int radius = 2)
{
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint q = p + QPoint(dx, dy);
            if (img.rect().contains(q) && img.pixelColor(q) == c)
                return true;
        }
    return false;
}

} // namespace

class TestTGraph : public QObject {
    Q_OBJECT
private slots:
    void descendingScaleAndClamping()
    {
        QWidget parent;
        parent.resize(400, 300);
        // plot area: 301 wide, 200 high
        TGraph g(&parent, QRect(0, 0, 100 + 301 + 20, 250), 100);
        QCOMPARE(g.plotRect(), QRect(100, 10, 301, 200));
        g.setColors(Qt::black, Qt::black, Qt::white);
        g.setYDivisions(11);
        g.setXScale(80.0f, 20.0f, 1, 5, true);
        g.setCurve(0, 0.0f, 100.0f, 0, Qt::red, true);
        CurvePoints pts;
        pts.append(90.0f, 50.0f); // beyond 80: drawn on the left edge
        pts.append(10.0f, 50.0f); // beyond 20: drawn on the right edge
        g.setCurvePoints(0, &pts, true);
        const QImage img = g.grab().toImage();
        QVERIFY(hasColourNear(img, at(g, 2, 100), Qt::red));
        QVERIFY(hasColourNear(img, at(g, 299, 100), Qt::red));
        // Vertical grid at x = 75, 150, 225 (integer division of 301 by 4).
        QVERIFY(hasColourNear(img, at(g, 75, 130), Qt::white, 1));
        QVERIFY(!hasColourNear(img, at(g, 60, 130), Qt::white, 1));
    }

    void emptyRangesDrawNoCurve()
    {
        QWidget parent;
        TGraph g(&parent, QRect(0, 0, 300, 200), 40);
        g.setColors(Qt::black, Qt::black, Qt::white);
        g.setXScale(5.0f, 5.0f, 0, 2, false);
        g.setCurve(0, 0.0f, 10.0f, 0, Qt::green, false);
        g.setCurve(1, 3.0f, 3.0f, 0, Qt::red, false);
        CurvePoints a, b;
        a.append(0, 0); a.append(10, 10);
        b.append(0, 3); b.append(10, 3);
        g.setCurvePoints(0, &a, true);
        g.setCurvePoints(1, &b, true);
        QImage img = g.grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QVERIFY(img.pixelColor(x, y) != QColor(Qt::green) && img.pixelColor(x, y) != QColor(Qt::red));
        g.setXScale(0.0f, 10.0f, 0, 2, false);
        img = g.grab().toImage();
        QVERIFY(hasColourNear(img, at(g, g.plotRect().width() / 2, g.plotRect().height() / 2), Qt::green));
        g.setCurve(16, 0.0f, 1.0f, 0, Qt::blue, true);
        QVERIFY(!g.curveEnabled(16));
    }

    void clearedListRepaintsEverything()
    {
        QWidget parent;
        parent.resize(300, 200);
        TGraph g(&parent, QRect(0, 0, 300, 200), 40);
        g.setColors(Qt::black, Qt::black, Qt::white);
        g.setXScale(0.0f, 10.0f, 0, 2, false);
        g.setCurve(0, 0.0f, 10.0f, 0, Qt::green, false);
        g.setCurve(1, 0.0f, 10.0f, 0, Qt::red, false);
        CurvePoints a, b;
        g.setCurvePoints(0, &a, true);
        g.setCurvePoints(1, &b, true);
        a.clear();
        b.clear();
        for (int i = 0; i <= 10; ++i) {
            a.append(float(i), 2.0f);
            b.append(float(i), 8.0f);
        }
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The first paint after clearing resets the flags and asks for one more paint, which
        // shows both curves in full.
        QTRY_VERIFY(!a.isCleared() && !b.isCleared());
        QTRY_VERIFY(hasColourNear(g.grab().toImage(), at(g, 100, g.plotRect().height() / 5), Qt::green));
        QVERIFY(hasColourNear(g.grab().toImage(), at(g, 100, g.plotRect().height() * 4 / 5), Qt::red));
    }
};

QTEST_MAIN(TestTGraph)
#include "tst_tgraph.moc"
