// Injection graph page and the graph-server client: the curves filled from the client's
// calls under the four switches, a switch emptying its curves, the pressure unit label, and
// records from a real TCP peer on loopback built from the record's byte table (assembled
// from pieces, scaled, discarded when unusable, two in one burst, a connection dropped in
// the middle of a record, the default port, scales from a 0 divisor); the page's picture.
#include "tformgraphini.h"
#include "tgraph.h"
#include "tgraphconn.h"
#include "tracedriveconstants.h"

#include "pageharness.h"
#include "processvalues.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>

#include <QLabel>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>
#include <limits>

using PressconTest::PageHarness;

namespace {

QStringList& loggedLines()
{
    static QStringList lines;
    return lines;
}

void keepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    loggedLines() << text;
}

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

// A graph server on a free loopback port with the client connected to it: the page gets
// what the server's socket writes.
struct ServedClient {
    QTcpServer server;
    TGraphConn conn;
    QTcpSocket* peer = nullptr;

    bool connect(TFormGraphIni* page)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        conn.setHost(QStringLiteral("127.0.0.1"));
        conn.setPort(server.serverPort());
        conn.setGraphPage(page);
        if (!PageHarness::waitUntil([this] { return server.hasPendingConnections(); }))
            return false;
        peer = server.nextPendingConnection();
        return PageHarness::waitUntil([this] { return conn.state() == int(TGraphConn::Connected); });
    }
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
        QCOMPARE(label->text(), QStringLiteral("MPa")); // the unit from the start, not the form's
        QCOMPARE(page->fillingGraph()->xMin(), 70.0f);
        QCOMPARE(page->fillingGraph()->xMax(), 12.0f);
        PanelState::unitSystem = 2;
        page->show();
        QTRY_COMPARE(label->text(), QStringLiteral("Kg/cm2")); // press_nom is in kg/cm2 there
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(!h.saveScreen(page, QStringLiteral("TFormGraphIni-kgcm2")).isEmpty());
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
        ServedClient served;
        QVERIFY(served.connect(page));
        TGraphConn& conn = served.conn;
        QTcpServer& server = served.server;
        QTcpSocket* peer = served.peer;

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

        // Unusable records are dropped; two good ones in one burst are both drawn. A holding
        // start at or above the count (it would read its time from a slot past the samples)
        // is refused with a log line.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("RECORD DROPPED: holding start 5 not below the sample count 3"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("RECORD DROPPED: holding start 4 not below the sample count 4"));
        peer->write(record(3, 5, kShot));
        peer->write(record(4, -1, kShot));
        peer->write(record(0, 0, kShot));
        peer->write(record(10000, 0, kShot));
        peer->write(record(4, 4, kShot));
        peer->write(record(3, 0, kShot));
        peer->write(record(4, 3, kShot));
        peer->flush();
        QTRY_COMPARE(int(page->curve(1, 0).size()), 1); // the last: sample 3 held
        QCOMPARE(int(page->curve(0, 0).size()), 3);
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
        static QStringList told;
        told.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.contains(QLatin1String("[GRAPH]")))
                told << m;
        });
        TGraphConn conn;
        conn.setHost(QStringLiteral("127.0.0.1"));
        conn.setPort(port);
        QVERIFY(conn.state() != int(TGraphConn::Connected));
        conn.disconnectFromHost(); // not connected: no effect, the ticks go on trying
        // Attempts that all fail alike are told once, not at every attempt.
        int attempts = 0;
        for (int i = 0; i < 8; ++i) {
            conn.handler();
            QTRY_VERIFY_WITH_TIMEOUT(conn.state() == int(TGraphConn::Idle), 5000);
            ++attempts;
        }
        qInstallMessageHandler(previous);
        QCOMPARE(attempts, 8);
        QCOMPARE(told.size(), 2);
        QVERIFY(told[0].contains(QLatin1String("TRYING TO CONNECT")));
        QVERIFY(told[1].contains(QLatin1String("SOCKET ERROR")));
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, port))
            QSKIP("the port was taken meanwhile");
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTRY_COMPARE(conn.state(), int(TGraphConn::Connected));
        // After a connection, a new failure is told again.
        loggedLines().clear();
        qInstallMessageHandler(keepLine);
        conn.socketError(int(QAbstractSocket::ConnectionRefusedError));
        qInstallMessageHandler(previous);
        QCOMPARE(loggedLines().filter(QStringLiteral("SOCKET ERROR")).size(), 1);
    }

    // The stream after a reconnection starts with a whole record: what arrived of a record
    // before the drop is dropped with the connection.
    void dropInTheMiddleOfARecord()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<TFormGraphIni>();
        ServedClient served;
        QVERIFY(served.connect(page));
        TGraphConn& conn = served.conn;
        QTcpServer& server = served.server;
        QTcpSocket* first = served.peer;

        first->write(record(4, 2, kShot).left(100000));
        first->flush();
        QTRY_COMPARE(conn.receivedBytes(), 100000);
        first->abort();
        QTRY_COMPARE(conn.state(), int(TGraphConn::Idle));
        QCOMPARE(conn.receivedBytes(), 0);

        // The next tick connects again; two whole records follow, one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket* second = server.nextPendingConnection();
        QTRY_COMPARE(conn.state(), int(TGraphConn::Connected));
        const std::vector<Sample> a = {{0, 32768, 1050, 16384, 0, 0}, {10, 65536, 2050, 32768, 0, 0},
                                       {20, 98304, 3050, 8192, 0, 0}};
        second->write(record(3, 0, a));
        second->flush();
        QTRY_COMPARE(int(page->curve(0, 0).size()), 3);
        QCOMPARE(page->curve(0, 0).at(1).x, 20.0f);
        QCOMPARE(page->curve(0, 0).at(2).y, 30.0f);
        QCOMPARE(page->fillingGraph()->xMax(), 30.0f);
        QCOMPARE(conn.receivedBytes(), 0);
        const std::vector<Sample> b = {{0, 3276800, 500, 0, 0, 0}, {5, 1638400, 750, 0, 0, 0}};
        second->write(record(2, 0, b));
        second->flush();
        QTRY_COMPARE(int(page->curve(0, 0).size()), 2);
        QCOMPARE(page->curve(0, 0).at(0).x, 1000.0f);
        QCOMPARE(page->curve(0, 0).at(1).x, 500.0f);
        QCOMPARE(page->curve(0, 0).at(1).y, 7.0f);
        QCOMPARE(page->fillingGraph()->xMin(), 1000.0f);
        QCOMPARE(conn.receivedBytes(), 0);
    }

    // Without a port of its own the client asks port 7001 of the controller's host (here a
    // loopback address of this test's own).
    void defaultPort()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<TFormGraphIni>();
        QTcpServer server;
        QHostAddress address;
        for (int attempt = 0; attempt < 20 && !server.isListening(); ++attempt) {
            auto* rng = QRandomGenerator::global();
            address = QHostAddress(QStringLiteral("127.%1.%2.%3")
                                       .arg(rng->bounded(16, 250)).arg(rng->bounded(0, 256)).arg(rng->bounded(1, 255)));
            server.listen(address, 7001);
        }
        QVERIFY2(server.isListening(), qPrintable(server.errorString()));
        TGraphConn conn;
        conn.setHost(address.toString());
        conn.setGraphPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QTcpSocket* peer = server.nextPendingConnection();
        QCOMPARE(peer->localPort(), quint16(7001));
        QTRY_COMPARE(conn.state(), int(TGraphConn::Connected));
        peer->write(record(4, 2, kShot));
        peer->flush();
        QTRY_COMPARE(int(page->curve(1, 0).size()), 2);
    }

    // Scales from a 0 divisor on the set-up page (0 and infinite) are passed on without an
    // integer conversion, and the graphs still draw.
    void scalesFromAZeroDivisor()
    {
        PageHarness h(kFixture);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<TFormGraphIni>();
        TraceDriveConstants zero;
        zero.bit2mmInj = 0.0f;
        zero.bit2mmsecInj = std::numeric_limits<float>::infinity();
        setTraceDriveConstantsSource([zero] { return zero; });
        ServedClient served;
        QVERIFY(served.connect(page));
        QTcpSocket* peer = served.peer;
        peer->write(record(4, 2, kShot));
        peer->flush();
        QTRY_COMPARE(int(page->curve(0, 0).size()), 2);
        setTraceDriveConstantsSource({});
        QCOMPARE(page->fillingGraph()->xMin(), 0.0f);
        QCOMPARE(page->fillingGraph()->xMax(), 0.0f);
        QVERIFY(std::isinf(page->curve(0, 0).at(0).y) && page->curve(0, 0).at(0).y > 0);
        QVERIFY(!page->grab().isNull());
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
