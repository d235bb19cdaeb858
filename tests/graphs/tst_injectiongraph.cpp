// Injection graph page and the graph-server client: the curves filled from the client's
// calls under the four switches, a switch emptying its curves, the pressure unit label, and
// records from a real TCP peer on loopback (assembled from pieces, scaled, discarded when
// unusable, two in one burst); the page's picture.
#include "tformgraphini.h"
#include "tgraph.h"
#include "tgraphconn.h"

#include "pageharness.h"
#include "processvalues.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>

using PressconTest::PageHarness;

namespace {

const char* const kFixture = R"(var Dummy int
var MaxPrsSInj int dec=1 default=150.0
var InjMachineSpeed int dec=1 default=250.0
var PosInjH int dec=2 default=12.00
var EnGraphCurPrs bool default=1
var EnGraphCurSpd bool default=1
var EnGraphSetPrs bool default=1
var EnGraphSetSpd bool default=1
)";

struct Sample {
    int time, pos, speed, prs, setSpeed, setPrs;
};

QByteArray record(int count, int hold, const std::vector<Sample>& samples)
{
    QByteArray r(TGraphConn::kRecordSize, '\0');
    auto put = [&r](int offset, int32_t v) {
        for (int b = 0; b < 4; ++b)
            r[offset + b] = char((uint32_t(v) >> (8 * b)) & 0xFF);
    };
    put(0, count);
    put(4, hold);
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const int o = 8 + 24 * int(i);
        put(o, s.time);
        put(o + 4, s.pos);
        put(o + 8, s.speed);
        put(o + 12, s.prs);
        put(o + 16, s.setSpeed);
        put(o + 20, s.setPrs);
    }
    return r;
}

// pos 32768 raw = 10 mm, pressure 32768 raw = press_nom, set pressure 4096 raw = press_nom.
const std::vector<Sample> kShot = {
    {0, 32768, -1234, 32768, 1000, 4096},
    {10, 65536, 2000, 16384, 1000, -2048},
    {20, 98304, 500, 32768, 500, 4096},
    {35, 98304, 100, 8192, 0, 2048},
};

} // namespace

class TestInjectionGraph : public QObject {
    Q_OBJECT
private slots:
    void init() { PanelState::unitSystem = 0; }

    void curvesFollowSwitches()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<TFormGraphIni>();
        page->graphClear(35.0f, 12.4f, 0.0f);
        QCOMPARE(page->fillingGraph()->xMin(), 35.0f);
        QCOMPARE(page->fillingGraph()->xMax(), 12.4f);
        QCOMPARE(page->holdingGraph()->xMax(), 0.0f);

        page->addPoint(0.1f, 20.0f, 30.0f, 40.0f, 50.0f, -12.5f);
        page->addPointHolding(0.5f, 21.0f, 31.0f, 41.0f, 51.0f, -12.5f);
        QCOMPARE(page->curve(0, 3).at(0).y, 12.5f);   // filling set pressure: magnitude
        QCOMPARE(page->curve(1, 2).at(0).y, -12.5f);  // holding set pressure: signed
        QCOMPARE(int(page->curve(0, 1).size()), 2);    // holding pressure goes on against position
        QCOMPARE(page->curve(0, 1).at(1).x, 21.0f);
        QCOMPARE(page->curve(1, 0).at(0).x, 0.5f);

        // The switch follows its variable: switched off, its curves empty and stay empty.
        h.store()->setValue("EnGraphCurSpd", false);
        QTRY_COMPARE(int(page->curve(0, 0).size()), 0);
        QCOMPARE(int(page->curve(1, 1).size()), 0);
        page->addPoint(0.2f, 22.0f, 32.0f, 42.0f, 52.0f, 1.0f);
        QCOMPARE(int(page->curve(0, 0).size()), 0);
        QCOMPARE(int(page->curve(0, 1).size()), 3);

        // Unticking a switch empties its curves on both graphs; ticking brings nothing back.
        auto* box = page->findChild<Mivo::Widgets::CheckBox*>(QStringLiteral("cbCurrPrs"));
        QVERIFY(box->isChecked());
        box->click();
        QCOMPARE(int(page->curve(0, 1).size()), 0);
        QCOMPARE(int(page->curve(1, 0).size()), 0);
        QCOMPARE(int(page->curve(0, 3).size()), 2);
        box->click();
        QCOMPARE(int(page->curve(0, 1).size()), 0);
        // Other senders and ticked states change nothing.
        page->UpdTrace_OnChange(0);
        QCOMPARE(int(page->curve(0, 3).size()), 2);
    }

    void unitLabelAndRanges()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = new TFormGraphIni;
        h.adopt(page, false);
        auto* label = page->findChild<QLabel*>(QStringLiteral("Label61"));
        QCOMPARE(label->text(), QStringLiteral("bar"));
        QCOMPARE(page->fillingGraph()->xMin(), 70.0f);
        QCOMPARE(page->fillingGraph()->xMax(), 12.0f);
        PanelState::unitSystem = 2;
        page->show();
        QTRY_COMPARE(label->text(), QStringLiteral("Bar"));
        page->addPoint(0, 1, 2, 3, 4, 5);
        page->hide();
        PanelState::unitSystem = 1;
        h.store()->setValue("MaxPrsSInj", 2000);
        page->show();
        QTRY_COMPARE(label->text(), QStringLiteral("MPa"));
        QCOMPARE(page->fillingGraph()->curveYMax(1), 200.0f);
        QCOMPARE(page->holdingGraph()->curveYMax(0), 200.0f);
        QCOMPARE(int(page->curve(0, 1).size()), 1); // rescaled, points kept
        QCOMPARE(page->fillingGraph()->curveYMax(0), 250.0f);
    }

    void recordsFromServer()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<TFormGraphIni>();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TGraphConn conn;
        conn.setHost(QStringLiteral("127.0.0.1"));
        conn.setPort(server.serverPort());
        conn.setGraphPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_COMPARE(conn.state(), int(TGraphConn::Connected));

        // A record in small pieces is drawn once, when its last byte arrives.
        const QByteArray shot = record(4, 2, kShot);
        for (int offset = 0; offset < shot.size(); offset += 60000) {
            peer->write(shot.mid(offset, 60000));
            peer->flush();
            if (offset + 60000 < shot.size())
                QTRY_COMPARE(conn.receivedBytes(), offset + 60000);
        }
        QTRY_COMPARE(int(page->curve(0, 0).size()), 2);
        QCOMPARE(conn.receivedBytes(), 0);
        const CurvePoints& speed = page->curve(0, 0);
        QCOMPARE(speed.at(0).x, 10.0f);
        QCOMPARE(speed.at(0).y, 12.0f); // -1234 x 0.01 truncated, sign dropped
        QCOMPARE(speed.at(1).x, 20.0f);
        QVERIFY(std::fabs(page->curve(0, 1).at(0).y - 103.7f) < 1e-3);  // 32768 = press_nom
        QVERIFY(std::fabs(page->curve(0, 3).at(1).y - 51.85f) < 1e-3);  // |-2048| of 4096
        QCOMPARE(int(page->curve(1, 0).size()), 2);                     // holding samples 2, 3
        QCOMPARE(page->curve(1, 0).at(0).x, 0.0f);
        QVERIFY(std::fabs(page->curve(1, 0).at(1).x - 0.015f) < 1e-6);
        QCOMPARE(page->fillingGraph()->xMin(), 10.0f);
        QCOMPARE(page->fillingGraph()->xMax(), 20.0f);
        QVERIFY(std::fabs(page->holdingGraph()->xMax() - 0.015f) < 1e-6);

        // Unusable records are dropped; two good ones in one burst are both drawn.
        peer->write(record(4, -1, kShot));
        peer->write(record(0, 0, kShot));
        peer->write(record(10000, 0, kShot));
        peer->write(record(3, 0, kShot));
        peer->write(record(4, 4, kShot));
        peer->flush();
        QTRY_COMPARE(int(page->curve(0, 0).size()), 4);
        QCOMPARE(int(page->curve(1, 0).size()), 0);
        QCOMPARE(conn.receivedBytes(), 0);

        // Closing from our side: no reconnection follows.
        conn.disconnectFromHost();
        QTRY_COMPARE(conn.state(), int(TGraphConn::Idle));
        QVERIFY(!server.waitForNewConnection(1200));
    }

    void retriesWhileUnreachable()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        TGraphConn conn;
        conn.setHost(QStringLiteral("127.0.0.1"));
        conn.setPort(port);
        QVERIFY(conn.state() != int(TGraphConn::Connected));
        conn.disconnectFromHost(); // not connected: no effect, the ticks go on trying
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, port))
            QSKIP("the port was taken meanwhile");
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTRY_COMPARE(conn.state(), int(TGraphConn::Connected));
    }

    void picture()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<TFormGraphIni>();
        page->graphClear(0.0f, 60.0f, 2.0f);
        for (int i = 0; i <= 60; ++i) {
            const float x = float(i);
            page->addPoint(x * 0.01f, x, 20.0f + 2.5f * x, 10.0f + 1.5f * x, 25.0f + 2.0f * x, 15.0f + 1.4f * x);
        }
        for (int i = 0; i <= 40; ++i) {
            const float t = i * 0.05f;
            page->addPointHolding(t, 60.0f, 5.0f, 100.0f - t * 10.0f, 6.0f, 95.0f - t * 10.0f);
        }
        QVERIFY(!h.saveScreen(page, QStringLiteral("TFormGraphIni")).isEmpty());
    }
};

QTEST_MAIN(TestInjectionGraph)
#include "tst_injectiongraph.moc"
