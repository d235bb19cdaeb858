// What a recorded cycle sends out: the production report's fixed text layout and its log
// line, when each of them is written and the unique job code renewed, and the XML production
// event posted to a real HTTP server on loopback (success deletes it, failure keeps it with
// the error text).
#include "formpiecehistory.h"

#include "historyfixture.h"

#include "processvalues.h"
#include "productionvalues.h"
#include "servicevalues.h"
#include "systempaths.h"

#include <datastore.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

using PressconTest::PageHarness;

namespace {

// A small HTTP server: keeps every request and answers each with `status`.
class HttpSink : public QObject {
public:
    HttpSink()
    {
        // Port 0 lets the system choose a free port, so url() has to ask the server for the number
        // after listening has begun.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Every socket gets its own buffer, kept alive by the handler that captures it.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // A request may arrive in pieces. Until the blank line that ends the headers
                    // is there, the handler returns and waits for the next readyRead.
                    const int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const auto m = QRegularExpression(QStringLiteral("(?i)content-length:\\s*(\\d+)"))
                                       .match(QString::fromLatin1(buffer->left(end)));
                    const int length = m.hasMatch() ? m.captured(1).toInt() : 0;
                    // The 4 is the length of the blank-line mark itself. With the mark at offset
                    // 120 and a content length of 500, the request is complete at 624 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    requests << *buffer;
                    // The status is read when answering, so a test can change it after creating
                    // the server. disconnectFromHost() still sends the pending bytes before it
                    // closes.
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                // The socket is still emitting its signal here, so it is deleted later from the
                // event loop.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/events").arg(server.serverPort()); }

    QTcpServer server;
    QByteArray status = "200 OK";
    QList<QByteArray> requests;
};

const QDateTime kClock(QDate(2026, 1, 2), QTime(3, 4, 5));

// All fields describe one instant. The seconds are derived from the local time kClock, as in
// eventNumber(), so the expected file names hold in whatever time zone the test runs.
formPieceHistory::Clock fixedClock()
{
    formPieceHistory::Clock c;
    c.startTime = kClock;
    c.unixTime = quint64(kClock.toSecsSinceEpoch());
    c.csvTimeStamp = QStringLiteral("02012026;03:04:05;");
    return c;
}

QString eventNumber()
{
    return QString::number(kClock.toSecsSinceEpoch());
}

} // namespace

// Each case sets controller variables, builds the page with buildPage() and then either calls a
// report builder directly or triggers a recorded cycle with cycle(). Direct calls check the text
// alone; cycles check the files, the log and the posted event. The clock and the code generator
// are replaced, so names and time stamps can be predicted.
class TestHistoryReports : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportLayout();
    void computedFields_data();
    void computedFields();
    void whenReportsAreWritten_data();
    void whenReportsAreWritten();
    void codeRenewal_data();
    void codeRenewal();
    void xmlEventPosted();
    void xmlEfficiencyWithoutGoodPieces_data();
    void xmlEfficiencyWithoutGoodPieces();
    void shippedDatabaseEvent();
    void xmlEventFailure_data();
    void xmlEventFailure();

private:
    // Takes the raw integer; the variable's decimals place the point, so 1234 with three decimals
    // is reported as 1.234. Waiting for the store ensures that the page does not read the old
    // value.
    void setInt(const char* name, int raw)
    {
        QVERIFY(h->setControllerInt(name, raw));
        QVERIFY(h->waitForStoreInt(name, raw));
    }
    // The bytes may contain NULs, so the length comes from the std::string. Only that many bytes
    // are compared, whatever follows them in the store.
    void setText(const char* name, const std::string& bytes)
    {
        QVERIFY(h->setControllerCString(name, bytes));
        QTRY_COMPARE(h->store()->getCString(name).substr(0, bytes.size()), bytes);
    }
    void buildPage()
    {
        page = h->build<formPieceHistory>(nullptr);
        // Returns the member at the time of the call, so a test can still change the clock after
        // the page is built.
        page->clockSource = [this] { return clock; };
        // Counts the calls and gives predictable codes: renewed1, renewed2 and so on.
        page->uniqueCodeGenerator = [this] {
            ++renewals;
            PanelState::uniqueJsonCode = QStringLiteral("renewed%1").arg(renewals);
            PanelState::uniqueJsonCodeTime = QStringLiteral("[2026/01/02-03:04:05]");
        };
        // The reports show these as 2.500 (2500 divided by 1000), 1.250 and 4.6, and the previous
        // cycle as 0.000.
        page->setEnergyFigures(2500.0f, 1.25f, 4.56f, QStringLiteral("0.000"), QStringLiteral("1.25"));
        PanelState::resinType = QStringLiteral("ABS");
        // cycle() counts rows, so the history must have finished loading before the first cycle.
        QTRY_VERIFY(page->isHistoryLoaded());
    }
    // A new counter value is what makes the page record a row. Repeated calls in a test therefore
    // need different counters, or the wait for one more row times out.
    void cycle(int counter)
    {
        const int before = page->rows();
        setInt("RvPrdMCyCnt", counter);
        QTRY_COMPARE(page->rows(), before + 1);
    }
    // Signal line -> (value, tag) of the event file's document.
    static QList<QPair<QString, QString>> signalsOf(const QByteArray& xml)
    {
        QList<QPair<QString, QString>> out;
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Signal"))
                out.append({r.attributes().value(QLatin1String("value")).toString(),
                            r.attributes().value(QLatin1String("tag")).toString()});
        }
        return r.hasError() ? QList<QPair<QString, QString>>() : out;
    }
    // Empty while the log file cannot be opened, for example before a first line is written, so a
    // test that expects no log sees zero lines.
    QString logText() const
    {
        QFile f(h->filePath(QStringLiteral("jsons/Produzione.csv")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Declared before the harness, so it is set up first and destroyed last.
    HistoryTest::IsolatedSettings settings;
    std::unique_ptr<PageHarness> h;
    formPieceHistory* page = nullptr;
    formPieceHistory::Clock clock;
    int renewals = 0;
};

void TestHistoryReports::init()
{
    // PanelState is global, so every value that a case may change is put back to a known start.
    for (QString& t : PanelState::spcColumnTitles)
        t.clear();
    PanelState::industryServerUrl.clear();
    PanelState::jsonReportBlocked = false;
    PanelState::uniqueJsonCode = QStringLiteral("100_MOULD_AB");
    PanelState::uniqueJsonCodeTime = QStringLiteral("[2026/01/01-00:00:00]");
    PanelState::currentMould = QStringLiteral("MOULD-7");
    clock = fixedClock();
    renewals = 0;
    h = HistoryTest::makeHarness();
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QVERIFY(QDir(h->dir()).mkpath(QStringLiteral("jsons")));
    QVERIFY(QDir(h->dir()).mkpath(QStringLiteral("production")));
    // logText() reads Produzione.csv from this same folder.
    SystemPaths::set(SystemPaths::WebJsonFolder, h->filePath(QStringLiteral("jsons/")));
}

void TestHistoryReports::cleanup()
{
    h.reset();
    page = nullptr;
}

void TestHistoryReports::reportLayout()
{
    setInt("IDJsonApp", 12);
    setInt("CustomerID", 77);
    // The padding NULs must not appear in the report: the expected order text is plain AB.
    setText("OrderIDCode", std::string("AB\0\0\0\0", 6));
    // The literal is split because "\0400" would be read as the octal escape \040 followed by a 0.
    // The NUL in the middle is dropped as well, giving ZP400.
    setText("MIMachModel", std::string("ZP\0" "400", 6));
    setText("WhareName", "Cap");
    setText("WhareIDCode", "C-1");
    setInt("RvPrdPcs", 5);
    setInt("RSMldCav", 1);
    // Missing pieces are target minus count: 300 - 200 good pieces leaves 100 for the order, and
    // 50 - 20 leaves 30 for the lot.
    setInt("SCntGodPrd", 300);
    setInt("SCntGodLot", 50);
    setInt("RvPrdLotPcs", 20);
    setInt("RvPrdPcsG", 200);
    setInt("RPvCTCycT", 1500);
    // Three variables get the same raw 1234 to show that each uses its own decimals: 1.234, 12.34
    // and 1.234.
    setInt("RvPrdInjT", 1234);
    setInt("RvPrdHldStrPos", 1234);
    setInt("RvPrdOpnP", 1234);
    setInt("RvPrdTeZ0", 2205);
    setInt("RvPrdTeZ9", 301);
    // Minutes, split into 2 hours and 5 minutes.
    setInt("RvMchLvT", 125);
    setInt("RSMlTck", 45000);
    QVERIFY(h->setControllerBool("MSStpCWstP", true));
    QVERIFY(h->waitForStoreInt("MSStpCWstP", 1));
    buildPage();

    // The waste count is an argument here. With 200 good pieces and 3 waste the efficiency is (200
    // - 3) / 200, or 98.50 percent.
    const formPieceHistory::ReportStep step = page->buildProductionReport(false, 3);
    QCOMPARE(step.logLine, QStringLiteral("02012026;03:04:05;AB;12;P-Produzione;5;300;3;1.25;4.6;1.500;"));
    // The machine number and the event number are joined without a separator.
    QCOMPARE(step.reportPath, QStringLiteral("./production/12") + eventNumber() + QStringLiteral(".json"));
    // Compared as text, double blanks included, because a JSON parser would accept other spacing
    // and so miss a change of the fixed layout.
    QVERIFY2(step.report.startsWith(QStringLiteral("{  \"Name\": \"Production List\",  \"Version\": \"0.0.2\",  "
                                                   "\"Customer\": \"77\",  \"Machine Model\": \"ZP400\",  "
                                                   "\"Machine ID\": 12,  \"Date\": \"")
                                    + eventNumber() + QStringLiteral("\",  \"Variables\": {  \"read-only\": {  \"WhareNum\": 5,  ")),
             qPrintable(step.report.left(200)));
    QVERIFY(step.report.endsWith(QStringLiteral("\"commands\": {  \"resetLot\": false,  \"resetOrder\": false  }  } }")));
    QVERIFY(!step.report.contains(QLatin1Char('\n')));
    for (const char* piece : {"\"InjectionTime\": 1.234,", "\"SwHoldingPoint\": 12.34,", "\"EndOpeningPos\": 1.234,",
                              "\"Temperatures\": {  \"Zone01\": 220.5,", "\"Zone10\": 30.1  },", "\"TotWorkHour\": 2,",
                              "\"TotWorkMin\": 5,", "\"Efficiency\": 98.50,", "\"MissingLotCnt\": 30,",
                              "\"MissingTotCnt\": 100,", "\"WattPrevCycle\": 0.000,", "\"Watt5Average\": 2.500,",
                              "\"Watt4gram\": 1.250,", "\"WattTotProd\": 4.6  }",
                              "\"Code\": \"C-1[2026/01/01-00:00:00]\",", "\"Order\": \"AB[2026/01/01-00:00:00]\",",
                              "\"Material\": \"ABS\",", "\"Mold\": {  \"Name\": \"MOULD-7\",  \"Width\": 450.00,",
                              "\"Stops\": {  \"Waste\": true,  \"Lot\": false,  \"Order\": false  }"})
        QVERIFY2(step.report.contains(QLatin1String(piece)), piece);
    QJsonParseError error;
    // The text pieces above would not reveal a missing comma or brace between them, so the whole
    // report is parsed too.
    const QJsonDocument doc = QJsonDocument::fromJson(step.report.toUtf8(), &error);
    QVERIFY2(!doc.isNull(), qPrintable(error.errorString()));
    QCOMPARE(doc.object().value("Variables").toObject().value("read-only").toObject().value("WasteCounter").toInt(), 3);
}

void TestHistoryReports::computedFields_data()
{
    QTest::addColumn<int>("lifeTime");
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("waste");
    QTest::addColumn<int>("cavities");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("pieces");
    // Both parts of a negative time keep the sign: -125 gives -2 hours and -5 minutes. 8 pieces
    // from 4 cavities make 2 shots.
    QTest::newRow("negative life time") << -125 << 200 << 0 << 4 << "A1"
                                        << QStringList{"\"TotWorkHour\": -2,", "\"TotWorkMin\": -5,", "\"Efficiency\": 100.00,", "\"WhareNum\": 2,"};
    // No good pieces yet, no cavities, and an order code that needs escaping: still valid.
    QTest::newRow("no pieces, no cavities") << 0 << 0 << 4 << 0 << "A\"B\\C"
                                            << QStringList{"\"Efficiency\": 0.00,", "\"WhareNum\": 8,", "\"Order\": \"A\\\"B\\\\C["};
}

void TestHistoryReports::computedFields()
{
    QFETCH(int, lifeTime);
    QFETCH(int, good);
    QFETCH(int, waste);
    QFETCH(int, cavities);
    QFETCH(QString, order);
    QFETCH(QStringList, pieces);
    setInt("RvMchLvT", lifeTime);
    setInt("RvPrdPcsG", good);
    setInt("RSMldCav", cavities);
    // Divided by the cavities: 8 / 4 gives 2. With 0 cavities there is no division and the 8 is
    // reported as it is.
    setInt("RvPrdPcs", 8);
    setText("OrderIDCode", order.toStdString());
    buildPage();
    // The first argument marks the cycle as waste, which the log line shows as S-Scarto.
    const formPieceHistory::ReportStep step = page->buildProductionReport(true, waste);
    QVERIFY(step.logLine.contains(QStringLiteral(";S-Scarto;")));
    for (const QString& piece : pieces)
        QVERIFY2(step.report.contains(piece), qPrintable(piece + QStringLiteral(" in ") + step.report));
    QJsonParseError error;
    QVERIFY2(!QJsonDocument::fromJson(step.report.toUtf8(), &error).isNull(), qPrintable(error.errorString()));
}

void TestHistoryReports::whenReportsAreWritten_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enJson");
    QTest::addColumn<bool>("csv");
    QTest::addColumn<bool>("clockSet");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("log");
    // The first five columns are the inputs; the last two say whether a report file and a log line
    // are expected.
    QTest::newRow("both on") << 12 << true << true << true << false << true << true;
    QTest::newRow("clock not yet set") << 12 << true << true << false << false << false << false;
    QTest::newRow("id 0: log only") << 0 << true << true << true << false << false << true;
    QTest::newRow("all off") << 3 << false << false << true << false << false << false;
    QTest::newRow("reports blocked") << 12 << true << true << true << true << false << true;
    QTest::newRow("report only") << 12 << true << false << true << false << true << false;
}

void TestHistoryReports::whenReportsAreWritten()
{
    QFETCH(int, id);
    QFETCH(bool, enJson);
    QFETCH(bool, csv);
    QFETCH(bool, clockSet);
    QFETCH(bool, blocked);
    QFETCH(bool, report);
    QFETCH(bool, log);
    setInt("IDJsonApp", id);
    QVERIFY(h->setControllerBool("EnJsonApp", enJson));
    QVERIFY(h->waitForStoreInt("EnJsonApp", enJson ? 1 : 0));
    QVERIFY(h->setControllerBool("csvEnabled", csv));
    QVERIFY(h->waitForStoreInt("csvEnabled", csv ? 1 : 0));
    // Not zero on purpose: the first cycle must still count as production, because there is no
    // earlier count to compare with.
    setInt("RvPrdPcsW", 2);
    PanelState::jsonReportBlocked = blocked;
    // Only the seconds are cleared. The log's time stamp text stays filled, so the zero alone has
    // to hold back both outputs.
    if (!clockSet)
        clock.unixTime = 0;
    buildPage();
    cycle(1);
    const QStringList reports = QDir(h->filePath(QStringLiteral("production"))).entryList({"*.json"}, QDir::Files);
    QCOMPARE(reports.size(), report ? 1 : 0);
    if (report)
        QCOMPARE(reports.first(), QString::number(id) + eventNumber() + QStringLiteral(".json"));
    const QString lines = logText();
    QCOMPARE(lines.count(QLatin1Char('\n')), log ? 1 : 0);
    // The first cycle after the start has no waste count to compare with: production.
    if (log)
        QVERIFY2(lines.startsWith(QStringLiteral("02012026;03:04:05;;%1;P-Produzione;").arg(id)), qPrintable(lines));
    // The waste count goes up: a waste cycle; set back (a reset): production again.
    setInt("RvPrdPcs", 3);
    // The count goes from 2 to 3 for the second cycle and from 3 to 0 for the third. Only a rise
    // makes a waste cycle.
    setInt("RvPrdPcsW", 3);
    cycle(2);
    setInt("RvPrdPcsW", 0);
    cycle(3);
    if (log) {
        // Sections count from zero, so 1 and 2 are the second and third log lines.
        QVERIFY(logText().section(QLatin1Char('\n'), 1, 1).contains(QStringLiteral(";S-Scarto;")));
        QVERIFY(logText().section(QLatin1Char('\n'), 2, 2).contains(QStringLiteral(";P-Produzione;")));
    }
    PanelState::jsonReportBlocked = false;
}

void TestHistoryReports::codeRenewal_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("renewed");
    // With 4 cavities, 4 pieces are the first shot and 8 the second. The rows below use 8, so
    // there only the code itself can cause a renewal.
    QTest::newRow("first shot") << "100_M_A" << 4 << true;
    QTest::newRow("second shot") << "100_M_A" << 8 << false;
    QTest::newRow("no code") << "" << 8 << true;
    QTest::newRow("job loaded") << "json" << 8 << true;
    QTest::newRow("unknown code") << "????" << 8 << true;
}

void TestHistoryReports::codeRenewal()
{
    QFETCH(QString, code);
    QFETCH(int, pieces);
    QFETCH(bool, renewed);
    QVERIFY(h->setControllerBool("csvEnabled", true));
    QVERIFY(h->waitForStoreInt("csvEnabled", 1));
    setInt("RSMldCav", 4);
    setInt("RvPrdPcs", pieces);
    // Replaces the code set in init() and must come before the cycle, which decides on the
    // renewal.
    PanelState::uniqueJsonCode = code;
    buildPage();
    cycle(1);
    QCOMPARE(renewals, renewed ? 1 : 0);
    QFile stored(h->filePath(QStringLiteral("unique_json_code")));
    // The file is written only on a renewal, and it holds the code and a newline without the time
    // text.
    QCOMPARE(stored.exists(), renewed);
    if (renewed) {
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("renewed1\n"));
    }
}

void TestHistoryReports::xmlEventPosted()
{
    HttpSink sink;
    QVERIFY(sink.server.isListening());
    setText("MICustName", std::string("ACME\0\0", 6));
    setText("MoldIDCode", "M-9");
    setInt("RvMchLvT", 125);
    setInt("RvPrdPcsG", 200);
    setInt("RvPrdPcsW", 3);
    setInt("RvPrdInjT", 1234);
    setInt("SelResinType", 1);
    setInt("RvPrd29", 42);
    // The serial number signal must read 15 below, so the event may not take it from this
    // variable.
    setInt("MIMachIDNum", 999);
    const QString url = sink.url();
    QVERIFY(h->setControllerCString("SUrlI40Addr", url.toStdString()));
    QTRY_COMPARE(QString::fromStdString(h->store()->getValueAsString("SUrlI40Addr")), url);
    buildPage();
    // The page has taken the address from the variable while being built; the test never passes it
    // in directly.
    QCOMPARE(PanelState::industryServerUrl, url);
    const QString file = h->filePath(QStringLiteral("SPCdata/")) + eventNumber() + QStringLiteral(".xml");

    // Created before the cycle so that the answer cannot be missed. Its second argument tells
    // whether the post succeeded.
    QSignalSpy answered(page, &formPieceHistory::xmlEventAnswered);
    cycle(1);
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(answered.first().at(1).toBool(), true);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(sink.requests.size(), 1);
    const QByteArray request = sink.requests.first();
    QVERIFY(request.startsWith("POST /events "));
    QVERIFY(QString::fromLatin1(request).contains(QStringLiteral("content-type: application/xml"), Qt::CaseInsensitive));
    // Skips the four bytes of the blank line that ends the headers.
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    QVERIFY(body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(body.contains("    <Event>"));
    QVERIFY(body.contains("<Info notifytype=\"1\" timestamp=\"" + eventNumber().toLatin1()
                          + "\" eventid=\"100001\" reasontype=\"1\"/>"));
    QVERIFY(body.contains("time=\"2026-01-02T03:04:05\""));
    const auto lines = signalsOf(body);
    // The signals are checked by position, so adding or moving one in the event shifts the indexes
    // below.
    QCOMPARE(lines.size(), 53);
    QCOMPARE(lines[0], qMakePair(QStringLiteral("ACME"), QStringLiteral("Customer name")));
    QCOMPARE(lines[2].first, QStringLiteral("15"));
    QCOMPARE(lines[2].second, QStringLiteral("Machine serial number"));
    QCOMPARE(lines[5].first, QStringLiteral("1.234"));
    QCOMPARE(lines[26], qMakePair(QStringLiteral("2"), QStringLiteral("Actual Machine Life-Time [hour]")));
    QCOMPARE(lines[27], qMakePair(QStringLiteral("5"), QStringLiteral("Actual Machine Life-Time [min]")));
    // 200 good pieces and 3 waste: (200 - 3) / 200 is 98.50 percent.
    QCOMPARE(lines[33], qMakePair(QStringLiteral("98.50"), QStringLiteral("Efficiency: Efficienza reale di produzione")));
    QCOMPARE(lines[35].second, QStringLiteral(" Necessary Time at the end of Production [hours]"));
    QCOMPARE(lines[40].first, QStringLiteral("ABS"));
    QCOMPARE(lines[45], qMakePair(QStringLiteral("MOULD-7"), QStringLiteral("Current mold name used")));
    QCOMPARE(lines[47], qMakePair(QStringLiteral("M-9"), QStringLiteral("MoldCode: Codice dello stampo")));
    // The value of RvPrd29 appears in two neighbouring signals with the same tag.
    QCOMPARE(lines[49], lines[50]);
    QCOMPARE(lines[49].first, QStringLiteral("42"));
    QCOMPARE(lines[52], qMakePair(QStringLiteral("2.500"), QStringLiteral("KWatt consumption in the last 5 cycles")));
}

void TestHistoryReports::xmlEfficiencyWithoutGoodPieces_data()
{
    QTest::addColumn<int>("waste");
    QTest::newRow("no pieces at all") << 0;   // 0 / 0
    QTest::newRow("waste only") << 3;         // -300 / 0
}

// No good piece yet: the efficiency has no number; the event carries 0 and the log says so.
void TestHistoryReports::xmlEfficiencyWithoutGoodPieces()
{
    QFETCH(int, waste);
    setInt("RvPrdPcsG", 0);
    setInt("RvPrdPcsW", waste);
    buildPage();
    // Must come before the call that logs. Qt Test fails the case if the message never appears, so
    // this also checks the log entry.
    QTest::ignoreMessage(QtDebugMsg, "production event: efficiency without good pieces written as 0");
    // Builds the document directly, without a cycle.
    const auto lines = signalsOf(page->buildXmlProdData(clock));
    QCOMPARE(lines.size(), 53);
    QCOMPARE(lines[33], qMakePair(QStringLiteral("0.00"), QStringLiteral("Efficiency: Efficienza reale di produzione")));
}

// On the shipped database every signal of the event reads a declared variable: each tag is
// a description, never the bare name the lookup fell back to.
void TestHistoryReports::shippedDatabaseEvent()
{
    // Releases the harness from init() first, so that two of them never exist at once.
    h.reset();
    h = std::make_unique<PageHarness>(PressconTest::shippedDbForTestController(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    setInt("RvMchLvT", 125);
    setInt("RvPrdTeZ9", 2315);
    setInt("RvPrd29", 42);
    setInt("SPcsLot", 24);
    setInt("RvPrdPrzPcs", 17);
    buildPage();
    const auto lines = signalsOf(page->buildXmlProdData(clock));
    QCOMPARE(lines.size(), 53);
    // A tag that is itself a variable name would mean that no description was found.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(!h->store()->hasVariable(lines[i].second.toStdString()),
                 qPrintable(QStringLiteral("line %1 is tagged %2").arg(i).arg(lines[i].second)));
    QCOMPARE(lines[24].first, QStringLiteral("231.5"));
    QCOMPARE(lines[25].first, QStringLiteral("17"));
    QCOMPARE(lines[26].first, QStringLiteral("2"));
    QCOMPARE(lines[27].first, QStringLiteral("5"));
    QCOMPARE(lines[41].first, QStringLiteral("24"));
    QCOMPARE(lines[49].first, QStringLiteral("42"));
}

void TestHistoryReports::xmlEventFailure_data()
{
    QTest::addColumn<QString>("url"); // "@" stands for the test server
    QTest::addColumn<bool>("sent");
    // The status of 500 matters only for this row; the other addresses do not point to the test
    // server.
    QTest::newRow("server error") << "@" << true;
    QTest::newRow("address without scheme") << "localhost" << true;
    QTest::newRow("upper-case NO is an address") << "NO" << true;
    // The switch is case-sensitive: lower-case "no" sends nothing, while "NO" above is tried and
    // fails.
    QTest::newRow("switched off") << "no" << false;
}

void TestHistoryReports::xmlEventFailure()
{
    QFETCH(QString, url);
    QFETCH(bool, sent);
    HttpSink sink;
    sink.status = "500 Internal Server Error";
    buildPage();
    // Set after the build, so it replaces whatever address the page took from the variable, and
    // before the cycle that posts.
    page->setIndustryServerUrl(url == QLatin1String("@") ? sink.url() : url);
    QSignalSpy answered(page, &formPieceHistory::xmlEventAnswered);
    cycle(1);
    const QString base = h->filePath(QStringLiteral("SPCdata/")) + eventNumber();
    // No answer will come, so there is nothing to wait for: cycle() has already seen the new row.
    // The folder may be missing or empty, but no file may be left in it.
    if (!sent) {
        QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
        QVERIFY(!QDir(h->filePath(QStringLiteral("SPCdata"))).exists()
                || QDir(h->filePath(QStringLiteral("SPCdata"))).isEmpty());
        return;
    }
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(answered.first().at(1).toBool(), false);
    QVERIFY(!QFile::exists(base + QStringLiteral(".xml")));
    // The event is kept in full under the new name, with all 53 signals still readable.
    QFile kept(base + QStringLiteral(".xml.err"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(signalsOf(kept.readAll()).size(), 53);
    // Holds the error text beside the kept event, not empty and without a closing newline.
    QFile rep(base + QStringLiteral(".rep"));
    QVERIFY(rep.open(QIODevice::ReadOnly));
    const QByteArray text = rep.readAll();
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.endsWith('\n'));
}

QTEST_MAIN(TestHistoryReports)
#include "tst_historyreports.moc"
