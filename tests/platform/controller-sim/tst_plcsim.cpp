// The controller stand-in: which registers a database gives it, and the plcsim program
// as scripts/run starts it.
#include "dbregisterloader.h"
#include "plcsimserver.h"

#include <configerror.h>
#include <datastore.h>

#include <modbus.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sstream>

using ControllerSim::DbRegisterLoader;
using ControllerSim::PlcSimServer;
using Regs = std::vector<uint16_t>;

namespace {

// An int and a bool take two registers, the cstring three. That puts Temp0 to Temp2 at 10 to 15,
// Name at 20 to 22 and Flag at 30 and 31, while Pump takes 10 and 11 of the other connection.
// Dummy and Local name no remote and get no registers, so six variables count.
const char* kDatabase =
    "connection plc host=127.0.0.1 port=5020\n"
    "connection aux host=127.0.0.2 port=5021\n"
    "var Dummy int\n"
    "var Temp{0..2} int dec=1 default=20.5 remote=plc addr=10\n"
    "var Name cstring len=6 default=\"abcde\" remote=plc addr=20\n"
    "var Flag bool default=1 remote=plc addr=30\n"
    "var Pump int default=65537 remote=aux addr=10\n"
    "var Local int default=1\n";

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Reads registers from a server with a plain libmodbus client; the error (errno) of a
// failed read goes to *error.
bool readRegisters(int port, int address, int n, Regs& out, int* error = nullptr)
{
    // This sets up a context without connecting. Each call opens a connection of its own, so a
    // value read back after a write comes from the server's registers and not from anything kept
    // per connection.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx)
        return false;
    out.assign(size_t(n), 0);
    const bool ok = modbus_connect(ctx) == 0 && modbus_read_registers(ctx, address, n, out.data()) == n;
    // errno has to be taken before modbus_close and modbus_free, which may change it. libmodbus
    // reports an exception answer here too, as an EMBX code.
    if (error)
        *error = ok ? 0 : errno;
    modbus_close(ctx);
    modbus_free(ctx);
    return ok;
}

// The next line plcsim prints.
QString nextLine(QProcess& plcsim)
{
    // One chunk of output can bring several lines. A line already buffered is taken first, since
    // waiting for new data would then run into the timeout. A timeout gives an empty string.
    if (!plcsim.canReadLine() && !plcsim.waitForReadyRead(5000))
        return QString();
    return QString::fromUtf8(plcsim.readLine()).trimmed();
}

bool writeRegisters(int port, int address, const Regs& regs)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx)
        return false;
    // The whole vector goes out as one request, which refusalRules relies on when it counts the
    // recorded writes.
    const bool ok = modbus_connect(ctx) == 0
        && modbus_write_registers(ctx, address, int(regs.size()), regs.data()) == int(regs.size());
    modbus_close(ctx);
    modbus_free(ctx);
    return ok;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a _data slot supplies rows. Every
// test builds its own server or starts its own process, so none depends on another's registers or
// on the order they run in.
class TestPlcSim : public QObject {
    Q_OBJECT

private slots:
    void selection_data();
    void selection();
    void registersOfDefaults();
    void overlapsAreReported();
    void programServesAndKeepsWrites();
    void programRefusesBadInput_data();
    void programRefusesBadInput();
    void refusalRules();
    void lateAnswersKeepTheArrival();
};

void TestPlcSim::selection_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("variables");

    // An empty connection and port 0 restrict nothing, so the variables of both connections are
    // taken.
    QTest::newRow("everything") << "" << 0 << 6;
    QTest::newRow("by port") << "" << 5020 << 5;
    QTest::newRow("by name") << "aux" << 0 << 1;
    QTest::newRow("by host") << "127.0.0.1" << 0 << 5;
    // Both conditions must hold. plc exists but is on 5020, so nothing matches, and the load
    // returns zero variables instead of failing.
    QTest::newRow("name and other port") << "plc" << 5021 << 0;
}

void TestPlcSim::selection()
{
    QFETCH(QString, connection);
    QFETCH(int, port);
    QFETCH(int, variables);

    const auto store = Mivo::DataStore::fromText(kDatabase, "sel.cfg");
    PlcSimServer server;
    DbRegisterLoader::Selection sel;
    sel.connection = connection.toStdString();
    sel.port = port;
    const DbRegisterLoader::Result r = DbRegisterLoader::load(server, *store, sel);
    QCOMPARE(r.variables, variables);
    QCOMPARE(server.declaredCount(), r.registers);
}

void TestPlcSim::registersOfDefaults()
{
    const auto store = Mivo::DataStore::fromText(kDatabase, "defaults.cfg");
    PlcSimServer server;
    DbRegisterLoader::Selection sel;
    sel.connection = "plc";
    const DbRegisterLoader::Result r = DbRegisterLoader::load(server, *store, sel);
    QCOMPARE(r.variables, 5);
    QCOMPARE(r.port, 5020);
    QCOMPARE(DbRegisterLoader::portOf(*store, sel), 5020);
    QCOMPARE(DbRegisterLoader::portOf(*store, {}), 0); // two ports in the file
    // A series steps by its register count; 20.5 with one decimal is 205, high word first.
    QCOMPARE(server.registers(10, 6), Regs({0, 205, 0, 205, 0, 205}));
    QCOMPARE(server.registers(20, 3), Regs({0x6162, 0x6364, 0x6500})); // "abcde\0"
    QCOMPARE(server.registers(30, 2), Regs({0, 1}));
    // Register 16 directly follows Temp2, which ends at 15.
    QCOMPARE(server.reg(16), uint16_t(0)); // nothing declared there
}

void TestPlcSim::overlapsAreReported()
{
    // Serving every connection in one server: two controllers' registers may collide.
    const auto store = Mivo::DataStore::fromText(kDatabase, "overlap.cfg");
    PlcSimServer server;
    std::ostringstream log;
    const DbRegisterLoader::Result r = DbRegisterLoader::load(server, *store, {}, &log);
    QCOMPARE(r.variables, 6);
    // Pump covers both registers of Temp0, yet this counts as one overlap: variables are counted,
    // not registers.
    QCOMPARE(r.overlaps, 1);
    // Temp has 6 registers, Name 3, Flag 2 and Pump 2, which makes 13; the two shared ones count
    // once, leaving 11.
    QCOMPARE(r.registers, 11);
    QCOMPARE(r.port, 0); // two ports
    QVERIFY2(log.str().find("Pump shares register 10 with Temp0") != std::string::npos,
             log.str().c_str());
    // 65537 is 0x00010001, so both words are 1. Temp0 would have left 0 and 205 here.
    QCOMPARE(server.registers(10, 2), Regs({1, 1})); // the later one wins: 65537
}

void TestPlcSim::programServesAndKeepsWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath("db.cfg");
    QVERIFY(writeFile(db, kDatabase));

    QProcess plcsim;
    // Port 0 lets the system choose a free port, so the test cannot clash with a running server.
    // The program's first line tells which port it got.
    plcsim.start(PLCSIM_PATH, {"--address", "127.0.0.1", "--port", "0", "--connection", "plc", db});
    QVERIFY(plcsim.waitForStarted());
    QVERIFY(plcsim.waitForReadyRead(5000));
    QVERIFY(plcsim.canReadLine() || plcsim.waitForReadyRead(5000));
    const QString first = QString::fromUtf8(plcsim.readLine()).trimmed();
    const QRegularExpression re("^plcsim listening on 127\\.0\\.0\\.1:(\\d+)$");
    const QRegularExpressionMatch m = re.match(first);
    QVERIFY2(m.hasMatch(), qPrintable(first));
    const int port = m.captured(1).toInt();
    QVERIFY(port > 0);

    Regs regs;
    QVERIFY(readRegisters(port, 10, 6, regs));
    QCOMPARE(regs, Regs({0, 205, 0, 205, 0, 205}));
    // Registers 12 and 13 are Temp1, between two neighbours that stay as they were.
    QVERIFY(writeRegisters(port, 12, {0, 300}));
    QVERIFY(readRegisters(port, 12, 2, regs)); // another connection sees the write
    QCOMPARE(regs, Regs({0, 300}));

    // SIGUSR2: busy, every read refused as a busy controller does; again: not busy.
    QVERIFY(nextLine(plcsim).startsWith("plcsim serving 5 variables"));
    ::kill(pid_t(plcsim.processId()), SIGUSR2);
    // kill returns before the program has acted on the signal. Waiting for the printed line makes
    // sure the new state holds before the next read. The "serving" line had to be consumed first,
    // or it would turn up here.
    QCOMPARE(nextLine(plcsim), QString("plcsim busy"));
    int error = 0;
    QVERIFY(!readRegisters(port, 12, 2, regs, &error));
    QCOMPARE(error, int(EMBXSBUSY));
    ::kill(pid_t(plcsim.processId()), SIGUSR2);
    QCOMPARE(nextLine(plcsim), QString("plcsim not busy"));
    QVERIFY(readRegisters(port, 12, 2, regs));
    QCOMPARE(regs, Regs({0, 300}));

    plcsim.terminate(); // SIGTERM: a clean stop
    QVERIFY(plcsim.waitForFinished(5000));
    // A process that SIGTERM itself ends is reported as CrashExit, so NormalExit shows that the
    // program caught the signal and returned.
    QCOMPARE(plcsim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plcsim.exitCode(), 0);
    QVERIFY(!readRegisters(port, 10, 2, regs));
}

void TestPlcSim::programRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // A bad database ends with exit code 1 and the file and line of the error, here the second
    // declaration of A. The other rows, with unusable arguments or no port to choose, end with 2.
    QTest::newRow("syntax error") << QByteArray("var A int\nvar A int\n") << QStringList{"--port", "0"}
                                  << 1 << "db.cfg:2";
    QTest::newRow("two ports, no --port") << QByteArray(kDatabase) << QStringList{} << 2
                                          << "no single port";
    // 70000 does not fit 16 bits and must be refused; cut down to uint16_t it would become 4464.
    QTest::newRow("bad port") << QByteArray(kDatabase) << QStringList{"--port", "70000"} << 2
                              << "bad port";
    QTest::newRow("unknown option") << QByteArray(kDatabase) << QStringList{"--bogus"} << 2
                                    << "unknown option --bogus";
}

void TestPlcSim::programRefusesBadInput()
{
    QFETCH(QByteArray, database);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath("db.cfg");
    QVERIFY(writeFile(db, database));
    QProcess plcsim;
    plcsim.start(PLCSIM_PATH, args << db);
    // If the program accepted the input it would go on serving, and this wait would fail after
    // five seconds.
    QVERIFY(plcsim.waitForFinished(5000));
    QCOMPARE(plcsim.exitCode(), exitCode);
    const QString err = QString::fromUtf8(plcsim.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestPlcSim::refusalRules()
{
    // Rules refuse reads or writes of chosen registers with a chosen exception: a number of
    // times, for a while, a share at random, or only writes of given values; a refused write
    // changes nothing and is recorded with its exception.
    ControllerSim::PlcSimServer server;
    server.addRegisters(0, Regs(20, 5));
    QVERIFY(server.start());
    using Refusal = ControllerSim::PlcSimServer::Refusal;
    Refusal once;
    once.kind = Refusal::Writes;
    once.address = 4;
    once.count = 2;
    // The rule matches on the written values, so {1, 1} to the same registers passes and does not
    // use up the single refusal.
    once.values = {0, 0};
    once.times = 1;
    const int first = server.addRefusal(once);
    QVERIFY(writeRegisters(server.port(), 4, {1, 1})); // other values
    QVERIFY(!writeRegisters(server.port(), 4, {0, 0}));
    QCOMPARE(server.registers(4, 2), Regs({1, 1}));
    QVERIFY(writeRegisters(server.port(), 4, {0, 0})); // refused once only
    QCOMPARE(server.registers(4, 2), Regs({0, 0}));
    QCOMPARE(server.refusedBy(first), 1L);
    const auto writes = server.writeRequests();
    QCOMPARE(int(writes.size()), 3);
    QCOMPARE(writes[0].exception, 0);
    // The rule set no exception, so 6 is the default, the same code a busy controller answers
    // with. Accepted writes are recorded with 0.
    QCOMPARE(writes[1].exception, 6);
    QCOMPARE(writes[2].exception, 0);

    Refusal reads;
    reads.address = 10;
    reads.count = 1;
    reads.exception = 2;
    reads.forMs = 300;
    server.addRefusal(reads);
    Regs out;
    int error = 0;
    QVERIFY(readRegisters(server.port(), 0, 4, out)); // not touching register 10
    // Registers 8 to 11 include register 10, and one refused register refuses the whole request.
    QVERIFY(!readRegisters(server.port(), 8, 4, out, &error));
    QCOMPARE(error, EMBXILADD);
    QTest::qWait(400);
    QVERIFY(readRegisters(server.port(), 8, 4, out));

    Refusal some;
    // With no address given the rule covers the reads of registers 0 and 1 below. Of 200 reads
    // about 100 should fail, with a standard deviation near 7, so the limits of 60 and 140 lie
    // more than five deviations out and chance hardly ever breaks them.
    some.share = 0.5;
    const int half = server.addRefusal(some);
    int refused = 0;
    for (int i = 0; i < 200; ++i)
        refused += readRegisters(server.port(), 0, 2, out, &error) ? 0 : 1;
    QVERIFY2(refused > 60 && refused < 140, qPrintable(QString::number(refused)));
    // Equal counts show that every failed read was this rule's doing and not a lost connection.
    QCOMPARE(server.refusedBy(half), long(refused));
    server.clearRefusals();
    QVERIFY(readRegisters(server.port(), 0, 2, out));
}

void TestPlcSim::lateAnswersKeepTheArrival()
{
    // A controller that answers late: a write is recorded as it arrived, so that its answer
    // comes at least the delay after that, and its value is held once answered.
    ControllerSim::PlcSimServer server;
    server.addRegisters(0, Regs(4, 0));
    QVERIFY(server.start());
    // The delay must stay well below libmodbus's default response timeout of half a second, or the
    // write would fail at the client.
    const int delayMs = 150;
    server.setAnswerDelay(delayMs);
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", server.port());
    QVERIFY(ctx);
    // A failing QCOMPARE or QVERIFY returns from the function at once; the guard releases the
    // context on those paths too.
    auto release = qScopeGuard([ctx] {
        modbus_close(ctx);
        modbus_free(ctx);
    });
    QVERIFY(modbus_connect(ctx) == 0);
    const uint16_t regs[2] = {7, 8};
    // Taken after connecting, so that only the request lies between the two times. It is the same
    // clock as the recorded arrival, which makes them comparable.
    const auto sent = std::chrono::steady_clock::now();
    QCOMPARE(modbus_write_registers(ctx, 1, 2, regs), 2);
    const auto answered = std::chrono::steady_clock::now();
    QCOMPARE(server.registers(1, 2), Regs({7, 8}));
    const auto writes = server.writeRequests();
    QCOMPARE(int(writes.size()), 1);
    QVERIFY(writes[0].at >= sent);
    // Were the write recorded only when its answer goes out, this difference would be close to
    // zero instead of at least 150 ms.
    QVERIFY2(answered - writes[0].at >= std::chrono::milliseconds(delayMs),
             qPrintable(QStringLiteral("answered %1 ms after it arrived")
                            .arg(std::chrono::duration<double, std::milli>(answered - writes[0].at).count())));
}

// QProcess and qWait need no more than a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPlcSim)
#include "tst_plcsim.moc"
