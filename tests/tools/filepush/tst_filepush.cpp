// Runs the built filepush program against a real TCP receiver on loopback.
// The receiver's port is fixed at 3000, so each test uses its own loopback
// address in 127.0.0.40 .. 127.0.0.79.

#include "testreceiver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// These texts repeat the tool's own constants byte for byte, odd spelling included, plus the
// newline that puts() adds. A change to a message in the tool has to be made here too.
const QByteArray kUsage = "Sintax : filepush <dot ip address> <file_name>\n";
const QByteArray kWrongAddress = "Wrong remote address\n";
const QByteArray kOpenFailed = "unable to open file\n";
const QByteArray kReadFailed = "Error reading file ! \n";
const QByteArray kWriteFailed = "Error writing socket or connection closed\n";
// The tool prints its stall limit inside this message, so the text fits only runs whose limit is 1
// s.
const QByteArray kStalledOneSecond = "Transfer stopped: no progress for 1 s\n";
// The tool's prefix already ends in " : " and perror() adds another ": " before the error text,
// hence the doubled colon. The error text differs from case to case, so the tests append it or
// check only this start.
const QByteArray kConnectFailed = "Unable to connect to remote : : ";

// This is 33,554,432 bytes, or 65,536 blocks of 512. It must stay within int, because content()
// casts the size to int.
const qint64 kStreamSize = 32 * 1024 * 1024; // far more than the socket buffers hold

QByteArray loopback(int n)
{
    return "127.0.0." + QByteArray::number(n);
}

// Deterministic content with every byte value, zero bytes included.
QByteArray content(qint64 size)
{
    // The bytes can start uninitialized because the loop below overwrites each one.
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    // The size is part of the seed, so files of different sizes start from different states, yet
    // the same size gives the same bytes on each run.
    quint32 state = 0x2545F491u + static_cast<quint32>(size);
    for (int i = 0; i < bytes.size(); ++i) {
        // The unsigned arithmetic wraps modulo 2^32, which is well defined and keeps the sequence
        // repeatable.
        state = state * 1664525u + 1013904223u;
        // The top eight bits are used because the low bits of such a generator repeat after short
        // periods.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// What the tool prints for a complete send: one line per 512-byte block, one
// more after the read that meets the end of the file, then the newline.
QByteArray progressFor(const QByteArray &name, qint64 size)
{
    // For 1000 bytes the totals are 512, 1000 and 1000: one full block, the short block, then the
    // empty read that ends the tool's loop. For 512 bytes they are 512 and 512, and for an empty
    // file a single 0.
    QByteArray out;
    auto line = [&](qint64 total) {
        out += "sending [" + name + "] " + QByteArray::number(total) + " \r";
    };
    // A size that is an exact multiple of 512 has its last data line written here, so the
    // remainder step below must not add another.
    for (qint64 total = 512; total <= size; total += 512)
        line(total);
    if (size % 512 != 0)
        line(size);
    // The tool prints its total even when fread() returns nothing, so the final total appears once
    // more.
    line(size);
    return out + "\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Some names contain a folder, such as "dir/a.bin", and opening the file for writing does not
    // create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The flush makes a failure to hand buffered data to the system part of the result, where the
    // destructor would drop it silently.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The defaults describe a run that never started. With finished false, VERIFY_ENDED rejects it
// before a test looks at the code or the output.
struct Run {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
};

// `stallSeconds` > 0 shortens the tool's no-progress limit.
Run runTool(const QStringList &arguments, const QString &folder, int timeoutMs = 30000,
            int stallSeconds = 0)
{
    // Runs the tool to its end and gathers what it printed. waitForFinished() keeps collecting
    // output into QProcess while it waits, so a long list of progress lines cannot fill the pipe
    // and block the tool.
    Run run;
    QProcess process;
    process.setProgram(QStringLiteral(FILEPUSH_PROGRAM));
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value inherited from the shell that starts the tests would change the tool's limit.
    // Without the variable the tool uses its default of 30 s.
    environment.remove(QStringLiteral("FILEPUSH_STALL_SECONDS"));
    if (stallSeconds > 0)
        environment.insert(QStringLiteral("FILEPUSH_STALL_SECONDS"), QString::number(stallSeconds));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start();
    // The Run returned here still has finished false, so a program that cannot be started fails
    // the test as one that did not end.
    if (!process.waitForStarted(10000))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        // Waits for the killed process to be gone before its status and remaining output are read.
        process.waitForFinished(5000);
    }
    run.elapsedMs = timer.elapsed();
    run.status = process.exitStatus();
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// This has to be a macro: QFAIL returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would go on without a listener.
#define LISTEN_OR_FAIL(receiver, address, backlog)                   \
    do {                                                             \
        QString why_;                                                \
        if (!(receiver).listen((address), (backlog), &why_))         \
            QFAIL(qPrintable(why_));                                 \
    } while (0)

// Also a macro so that a failed check leaves the test itself. The time-out is checked first,
// because a killed run would otherwise show up as a crash.
#define VERIFY_ENDED(run)                                                        \
    do {                                                                         \
        QVERIFY2((run).finished, "filepush did not end in time");                \
        QCOMPARE((run).status, QProcess::NormalExit);                            \
    } while (0)

// Qt Test runs the private slots as tests. A slot with the suffix _data fills a table first, and
// the test of the same name then runs once for each row and reads its columns with QFETCH. The
// column names and types in both must match. Sockets, folders and processes are local to a test
// function, so one row leaves no objects to the next.
class TestFilePush : public QObject
{
    Q_OBJECT

private slots:
    void argumentErrors_data();
    void argumentErrors();
    void sendsFileByteForByte_data();
    void sendsFileByteForByte();
    void acceptedAddresses_data();
    void acceptedAddresses();
    void refusedAddresses_data();
    void refusedAddresses();
    void largestPartsAreAccepted();
    void nothingListening();
    void connectTimesOut();
    void missingFileOpensNoConnection();
    void readFailureResetsConnection();
    void receiverClosingEarlyFails();
    void receiverEndDecidesStatus_data();
    void receiverEndDecidesStatus();
    void stalledTransferIsReset_data();
    void stalledTransferIsReset();
    void slowReceiverKeepsTransferAlive_data();
    void slowReceiverKeepsTransferAlive();
    void stopSignalResetsConnection_data();
    void stopSignalResetsConnection();
};

void TestFilePush::argumentErrors_data()
{
    // The tool wants exactly two arguments, an argc of 3. The rows give an argc of 1, 2, 4 and 5.
    QTest::addColumn<QStringList>("arguments");
    const QString address = QString::fromLatin1(loopback(40));
    QTest::newRow("none") << QStringList();
    QTest::newRow("address only") << QStringList{address};
    QTest::newRow("three") << QStringList{address, "a.bin", "a.bin"};
    QTest::newRow("four") << QStringList{address, "a.bin", "a.bin", "a.bin"};
}

void TestFilePush::argumentErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("a.bin"), content(100)));
    TestReceiver receiver;
    // The receiver listens but is not started. The kernel completes handshakes for a listening
    // socket on its own, so an unwanted connection would be left waiting to be found by the last
    // check.
    LISTEN_OR_FAIL(receiver, loopback(40), 16);

    const Run run = runTool(arguments, folder.path());
    VERIFY_ENDED(run);
    QCOMPARE(run.code, 1);
    // The usage text goes to standard output, not to standard error.
    QCOMPARE(run.out, kUsage);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(!receiver.hasPendingConnection(), "the tool connected despite wrong arguments");
}

void TestFilePush::sendsFileByteForByte_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("size");
    // An empty file still sends its name and the zero byte, here 10 bytes in all, and prints one
    // progress line with total 0.
    QTest::newRow("empty") << QByteArray("empty.bin") << qint64(0);
    QTest::newRow("one byte") << QByteArray("one.bin") << qint64(1);
    // The sizes 512 and 513 lie on both sides of the block limit: the first prints the totals 512,
    // 512, the second 512, 513, 513.
    QTest::newRow("one block") << QByteArray("block.bin") << qint64(512);
    QTest::newRow("block and one") << QByteArray("block1.bin") << qint64(513);
    QTest::newRow("1000 bytes") << QByteArray("update.tar.gz") << qint64(1000);
    // 5,243,003 bytes are 10,240 full blocks and a rest of 123, so 10,242 progress lines are
    // expected.
    QTest::newRow("several MiB") << QByteArray("big.tar.gz") << qint64(5 * 1024 * 1024 + 123);
    QTest::newRow("directory part") << QByteArray("dir/a.bin") << qint64(1000);
    // QProcess passes arguments without a shell, so the name reaches the tool unchanged and has to
    // appear unchanged on the wire and in the progress lines.
    QTest::newRow("shell characters") << QByteArray("a b;c $(x) `y`.bin") << qint64(700);
    // The tool has no special case for this name; it is sent like any other file.
    QTest::newRow("marker") << QByteArray("reboot_plc") << qint64(10);
}

void TestFilePush::sendsFileByteForByte()
{
    QFETCH(QByteArray, name);
    QFETCH(qint64, size);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = content(size);
    QVERIFY(writeFile(folder.filePath(QString::fromUtf8(name)), bytes));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(41), 16);
    receiver.start(TestReceiver::Mode::ReadAll);

    const Run run = runTool({QString::fromLatin1(loopback(41)), QString::fromUtf8(name)}, folder.path());
    // The receiver is finished before the first check, because a failed check returns from the
    // function at once.
    const TestReceiver::Result got = receiver.finish();

    VERIFY_ENDED(run);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, progressFor(name, size));
    QVERIFY(got.accepted);
    QCOMPARE(toString(got.end), toString(TestReceiver::End::EndOfFile));
    // The size is compared first, so a lost or extra byte is reported as two numbers. For
    // "update.tar.gz" this is 13 + 1 + 1000 = 1014.
    QCOMPARE(got.bytes.size(), name.size() + 1 + bytes.size());
    QVERIFY(got.bytes == name + '\0' + bytes);
}

void TestFilePush::acceptedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("receiverAt");
    QTest::newRow("plain") << "127.0.0.42" << 42;
    // The parser skips a run of dots as one separator, so this still gives four parts: 127, 0, 0
    // and 43.
    QTest::newRow("run of dots") << "127..0...0.43" << 43;
    QTest::newRow("dot at end") << "127.0.0.44." << 44;
    QTest::newRow("dots at end") << "127.0.0.45..." << 45;
    // Read as octal, 046 would be 38 and the tool would connect to an address other than the
    // receiver's.
    QTest::newRow("leading zeros stay decimal") << "127.000.00.046" << 46;
    // The longest text the tool takes: 127 characters and the terminating zero fill its 128-byte
    // address buffer exactly. The added dots are trailing dots, which the parser ignores.
    QTest::newRow("127 characters") << QString("127.0.0.47").leftJustified(127, '.') << 47;
}

void TestFilePush::acceptedAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, receiverAt);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = content(600);
    QVERIFY(writeFile(folder.filePath("f.bin"), bytes));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(receiverAt), 16);
    receiver.start(TestReceiver::Mode::ReadAll);

    const Run run = runTool({address, "f.bin"}, folder.path());
    const TestReceiver::Result got = receiver.finish();

    VERIFY_ENDED(run);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, progressFor("f.bin", 600));
    QVERIFY2(got.accepted, "the receiver saw no connection");
    QCOMPARE(toString(got.end), toString(TestReceiver::End::EndOfFile));
    QVERIFY(got.bytes == QByteArray("f.bin") + '\0' + bytes);
}

void TestFilePush::refusedAddresses_data()
{
    // Each text resembles the address the receiver listens on; a lenient
    // parser (inet_aton, octal or wrapping arithmetic) would reach it.
    QTest::addColumn<QString>("address");
    // The address a lenient reading of the text would give. Listening there turns a wrongly
    // accepted text into a connection the test can see.
    QTest::addColumn<int>("receiverAt");
    QTest::newRow("empty") << "" << 50;
    QTest::newRow("leading dot") << ".127.0.0.51" << 51;
    QTest::newRow("letter first") << "x127.0.0.52" << 52;
    QTest::newRow("leading blank") << " 127.0.0.53" << 53;
    QTest::newRow("three parts") << "127.0.54" << 54;
    QTest::newRow("five parts") << "127.0.0.55.5" << 55;
    // The value 56 would be in range; the part is refused because it has four digits and the
    // parser takes at most three.
    QTest::newRow("four digits") << "127.0.0.0056" << 56;
    // "57 " is within the three-character limit, so it is the digit check that refuses the blank.
    // The two signs below are caught in the same way.
    QTest::newRow("blank after last part") << "127.0.0.57 " << 57;
    QTest::newRow("plus sign") << "127.0.0.+58" << 58;
    QTest::newRow("minus sign") << "127.0.-0.59" << 59;
    QTest::newRow("part 256 carried") << "126.256.0.60" << 60;
    // 317 is 256 + 61. The carry would run through both 255 parts and end at 127.0.0.61.
    QTest::newRow("part 317 carried") << "126.255.255.317" << 61;
    // One character more than the longest accepted text: with its terminating zero it no longer
    // fits the tool's buffer, so it is refused before it is copied.
    QTest::newRow("128 characters") << QString("127.0.0.62").leftJustified(128, '.') << 62;
    QTest::newRow("hexadecimal part") << "0x7f.0.0.63" << 63;
    QTest::newRow("single number") << "2130706496" << 64;
    QTest::newRow("letter at end") << "127.0.0.65x" << 65;
    QTest::newRow("commas") << "127,0,0,66" << 66;
    QTest::newRow("command after part") << "127.0.0.67;true" << 67;
    QTest::newRow("tab at end") << "127.0.0.68\t" << 68;
    QTest::newRow("very long") << QString("127.0.0.69").leftJustified(5000, '.') << 69;
}

void TestFilePush::refusedAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, receiverAt);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("f.bin"), content(600)));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(receiverAt), 16);

    const Run run = runTool({address, "f.bin"}, folder.path());
    VERIFY_ENDED(run);
    // The address is checked before the file is opened or a socket made, so this message is the
    // only output.
    QCOMPARE(run.out, kWrongAddress);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, 1);
    QVERIFY2(!receiver.hasPendingConnection(), "the tool connected despite a refused address");
}

void TestFilePush::largestPartsAreAccepted()
{
    // 255 in every part passes the parser; the broadcast address cannot
    // take a TCP connection, so the run ends at the connect.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("f.bin"), content(10)));

    const Run run = runTool({"255.255.255.255", "f.bin"}, folder.path());
    VERIFY_ENDED(run);
    // Empty standard output shows that the parser took the address, as a refusal would be printed
    // there. Only the start of the error is compared below, because the reason after it comes from
    // the system.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith(kConnectFailed), run.err.constData());
    QCOMPARE(run.code, 1);
}

void TestFilePush::nothingListening()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("f.bin"), content(10)));

    const Run run = runTool({QString::fromLatin1(loopback(70)), "f.bin"}, folder.path());
    VERIFY_ENDED(run);
    QCOMPARE(run.out, QByteArray());
    // The tool never calls setlocale(), so perror() uses the C locale's English text whatever
    // language the test machine is set to.
    QCOMPARE(run.err, kConnectFailed + "Connection refused\n");
    QCOMPARE(run.code, 1);
}

void TestFilePush::connectTimesOut()
{
    // A listener with a full accept queue drops new handshakes, so the
    // connect hangs until the tool gives up.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("f.bin"), content(10)));
    TestReceiver receiver;
    // With a backlog of 0, Linux keeps one finished connection waiting. Nothing here accepts it,
    // so the queue stays full.
    LISTEN_OR_FAIL(receiver, loopback(71), 0);

    sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(TestReceiver::port);
    inet_pton(AF_INET, loopback(71).constData(), &peer.sin_addr);
    // Three connections are more than the queue holds. The sockets are non-blocking so that those
    // left hanging do not stop the test, and the results of connect() are ignored because some are
    // expected to stay unfinished.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer);
        fillers.push_back(fd);
    }
    // Gives the first handshake time to complete and fill the queue before the tool tries to
    // connect.
    QTest::qWait(200);

    const Run run = runTool({QString::fromLatin1(loopback(71)), "f.bin"}, folder.path());
    for (int fd : fillers)
        ::close(fd);

    VERIFY_ENDED(run);
    QCOMPARE(run.out, QByteArray());
    // The tool sets this error itself after 5 s of waiting, well inside the 30 s that runTool()
    // allows.
    QCOMPARE(run.err, kConnectFailed + "Connection timed out\n");
    QCOMPARE(run.code, 1);
}

void TestFilePush::missingFileOpensNoConnection()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(72), 16);

    const Run run = runTool({QString::fromLatin1(loopback(72)), "missing.bin"}, folder.path());
    VERIFY_ENDED(run);
    // The tool opens the file before it creates its socket, so a missing file ends the run without
    // a connection attempt.
    QCOMPARE(run.out, kOpenFailed);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, 1);
    QVERIFY2(!receiver.hasPendingConnection(), "a missing file still opened a connection");
}

void TestFilePush::readFailureResetsConnection()
{
    // A directory opens for reading but every read of it fails.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("adir"));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(73), 16);
    receiver.start(TestReceiver::Mode::ReadAll);

    const Run run = runTool({QString::fromLatin1(loopback(73)), "adir"}, folder.path());
    const TestReceiver::Result got = receiver.finish();

    VERIFY_ENDED(run);
    // The tool looks for a read error before it prints a total, so no progress line comes before
    // the message.
    QCOMPARE(run.out, kReadFailed);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, 1);
    QVERIFY(got.accepted);
    QCOMPARE(toString(got.end), toString(TestReceiver::End::Reset));
    // The name and its zero byte are 5 bytes, and the second argument makes the QByteArray include
    // that zero. The tool gathers at least 1024 bytes before sending, so the receiver may have got
    // nothing; an empty result passes as a prefix.
    QVERIFY(QByteArray("adir", 5).startsWith(got.bytes));
}

void TestFilePush::receiverClosingEarlyFails()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("big.bin"), content(kStreamSize)));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(74), 16);
    receiver.start(TestReceiver::Mode::CloseAtOnce);

    const Run run = runTool({QString::fromLatin1(loopback(74)), "big.bin"}, folder.path());
    const TestReceiver::Result got = receiver.finish();

    QVERIFY(got.accepted);
    VERIFY_ENDED(run); // a normal exit: the broken pipe does not kill the tool
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.endsWith(kWriteFailed), run.out.right(200).constData());
    // The tool leaves through its failure path after the first failed send, so the message must
    // not be repeated.
    QCOMPARE(run.out.count(kWriteFailed), 1);
    // The total for the whole file is printed only once its last block has been handed on, which a
    // connection closed at the start must prevent.
    QVERIFY(!run.out.contains("sending [big.bin] " + QByteArray::number(kStreamSize) + " \r"));
}

void TestFilePush::receiverEndDecidesStatus_data()
{
    // How the receiver ends the connection after the last byte decides the
    // status: only an orderly close after taking every byte is a success,
    // even when the receiver wrote something back the tool never asked for.
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("code");
    // The modes are stored as int, a type QFETCH handles without registering the enum, and turned
    // back into a Mode in the test.
    const int reply = int(TestReceiver::Mode::ReplyThenReadAll);
    const int reset = int(TestReceiver::Mode::ReadAllThenReset);
    QTest::newRow("reply, 100,000 bytes") << reply << qint64(100000) << 0;
    QTest::newRow("reply, several MiB") << reply << qint64(5 * 1024 * 1024 + 7) << 0;
    QTest::newRow("reply, empty file") << reply << qint64(0) << 0;
    QTest::newRow("reset after the end, 100,000 bytes") << reset << qint64(100000) << 1;
    // A small file matters here: all its bytes are handed over almost at once, so the reset can be
    // noticed only while the tool waits for the receiver to close.
    QTest::newRow("reset after the end, 1000 bytes") << reset << qint64(1000) << 1;
}

void TestFilePush::receiverEndDecidesStatus()
{
    QFETCH(int, mode);
    QFETCH(qint64, size);
    QFETCH(int, code);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = content(size);
    QVERIFY(writeFile(folder.filePath("zephra.tar.gz"), bytes));
    // A narrow window, as over a real network: the last bytes are still on their way
    // when the sender has handed them all over.
    TestReceiver receiver;
    QString why;
    // Called directly because LISTEN_OR_FAIL has no place for the receive buffer size, here 4096.
    QVERIFY2(receiver.listen(loopback(76), 16, &why, 4096), qPrintable(why));
    receiver.start(TestReceiver::Mode(mode));

    const Run run = runTool({QString::fromLatin1(loopback(76)), "zephra.tar.gz"}, folder.path());
    const TestReceiver::Result got = receiver.finish();

    VERIFY_ENDED(run);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, code);
    QByteArray progress = progressFor("zephra.tar.gz", size);
    if (code == 0) {
        // A reply from the receiver must not change the output: the tool reads those bytes and
        // drops them.
        QCOMPARE(run.out, progress);
    } else {
        progress.chop(1); // no newline of a successful end
        // All progress lines are there even in a failed run, since the whole file was handed over
        // before the receiver's reset arrived. The message follows the last carriage return
        // directly.
        QCOMPARE(run.out, progress + kWriteFailed);
    }
    // Every byte reached the receiver, and the sender ended its side in order.
    QVERIFY(got.accepted);
    // This tells how the tool ended its sending side, not how the receiver closed, so it is an
    // orderly end in the reset rows too.
    QCOMPARE(toString(got.end), toString(TestReceiver::End::EndOfFile));
    // sizeof counts the literal's terminating zero, which stands for the separator on the wire: 14
    // + 1000 = 1014 for the smallest reset row.
    QCOMPARE(got.bytes.size(), int(sizeof "zephra.tar.gz") + bytes.size());
    QVERIFY(got.bytes == QByteArray("zephra.tar.gz") + '\0' + bytes);
}

void TestFilePush::stalledTransferIsReset_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("size");
    // The two rows stall in different places: the first while the tool is still sending and the
    // socket buffers are full, the second after it has shut down its sending side and waits for
    // the close.
    QTest::newRow("receiver stops reading") << int(TestReceiver::Mode::HoldUntilReleased) << kStreamSize;
    QTest::newRow("receiver never closes") << int(TestReceiver::Mode::ReadAllThenHold) << qint64(1000);
}

void TestFilePush::stalledTransferIsReset()
{
    QFETCH(int, mode);
    QFETCH(qint64, size);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = content(size);
    QVERIFY(writeFile(folder.filePath("big.bin"), bytes));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(77), 16);
    receiver.start(TestReceiver::Mode(mode));

    // The limit shortened to one second; the run's own limit is far above it.
    const Run run = runTool({QString::fromLatin1(loopback(77)), "big.bin"}, folder.path(), 60000, 1);
    // The receiver must hold still until the tool has ended; released earlier, it could read or
    // close and end the stall.
    receiver.release();
    const TestReceiver::Result got = receiver.finish();

    VERIFY_ENDED(run);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.endsWith(kStalledOneSecond), run.out.right(200).constData());
    QCOMPARE(run.out.count(kStalledOneSecond), 1);
    QVERIFY(got.accepted);
    const QByteArray wire = QByteArray("big.bin") + '\0' + bytes;
    QVERIFY(wire.startsWith(got.bytes));
    // In the other row the tool has already sent the whole file and shut down its sending side
    // when it gives up, so neither a short count nor a reset is expected there.
    if (mode == int(TestReceiver::Mode::HoldUntilReleased)) {
        // The tool gave up part-way and reset: the receiver cannot take the
        // part for the whole file.
        QCOMPARE(toString(got.end), toString(TestReceiver::End::Reset));
        QVERIFY(got.bytes.size() < wire.size());
    }
}

void TestFilePush::slowReceiverKeepsTransferAlive_data()
{
    // A receiver that keeps reading makes progress, however long the whole file takes
    // and whatever its buffers hold; the limit is on the time without progress. After
    // the last byte the receiver has to close within the limit.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("receiveBuffer"); // 0: the system's default buffers
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("closeDelayMs");
    // The limit in the tool, which the reading has to outlast. With a limit of 3 s, 100,009 bytes
    // on the wire at 8 KiB per half second take 13 reads, about 6.5 s.
    QTest::addColumn<int>("stallSeconds");
    QTest::addColumn<int>("code");
    // A narrow window, as over a real network, read 1 KiB at a time.
    QTest::newRow("narrow window, 1 KiB every 50 ms, 40,000 bytes") << qint64(40000) << 4096 << 1024 << 50 << 0 << 1 << 0;
    // The name, the zero byte and the file are 14,009 bytes, so 14 reads of 1 KiB at 100 ms each
    // take about 1.4 s, longer than the limit of 1 s.
    QTest::newRow("narrow window, 1 KiB every 100 ms, 14,000 bytes") << qint64(14000) << 4096 << 1024 << 100 << 0 << 1 << 0;
    // This row and the next differ only in the delay before the close: 500 ms is inside the limit
    // of 1 s and succeeds, 2000 ms is beyond it and fails.
    QTest::newRow("narrow window, close half a second after the end") << qint64(20000) << 4096 << 1024 << 5 << 500 << 1 << 0;
    QTest::newRow("narrow window, close two seconds after the end") << qint64(20000) << 4096 << 1024 << 5 << 2000 << 1 << 1;
    // Default buffers: the whole file fits the receiver's buffer, which it reads for
    // longer than the limit.
    QTest::newRow("default buffers, 8 KiB every 0.5 s, 100,000 bytes") << qint64(100000) << 0 << 8192 << 500 << 0 << 3 << 0;
    // Default buffers, and more than they hold.
    QTest::newRow("default buffers, 8 KiB every 0.5 s, 240,000 bytes") << qint64(240000) << 0 << 8192 << 500 << 0 << 3 << 0;
    // The data is read quickly, so only the 4 s before the close exceed the limit of 3 s.
    QTest::newRow("default buffers, close four seconds after the end") << qint64(100000) << 0 << 65536 << 5 << 4000 << 3 << 1;
}

void TestFilePush::slowReceiverKeepsTransferAlive()
{
    QFETCH(qint64, size);
    QFETCH(int, receiveBuffer);
    QFETCH(int, chunk);
    QFETCH(int, intervalMs);
    QFETCH(int, closeDelayMs);
    QFETCH(int, stallSeconds);
    QFETCH(int, code);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = content(size);
    QVERIFY(writeFile(folder.filePath("slow.bin"), bytes));
    TestReceiver receiver;
    QString why;
    QVERIFY2(receiver.listen(loopback(88), 16, &why, receiveBuffer), qPrintable(why));
    receiver.setPace(chunk, intervalMs, closeDelayMs);
    receiver.start(TestReceiver::Mode::ReadSlowly);

    // The slowest row reads 240,009 bytes in 30 steps of half a second, about 15 s, so the 120 s
    // allowed here end only a run that hangs.
    const Run run = runTool({QString::fromLatin1(loopback(88)), "slow.bin"}, folder.path(), 120000, stallSeconds);
    const TestReceiver::Result got = receiver.finish();

    VERIFY_ENDED(run);
    QCOMPARE(run.err, QByteArray());
    const QByteArray wire = QByteArray("slow.bin") + '\0' + bytes;
    QVERIFY(got.accepted);
    // These checks hold for the failing rows too: there the tool gives up only after the file has
    // been taken whole and its sending side shut down.
    QCOMPARE(got.bytes.size(), wire.size());
    QVERIFY(got.bytes == wire);
    QCOMPARE(toString(got.end), toString(TestReceiver::End::EndOfFile));
    QCOMPARE(run.code, code);
    if (code == 0) {
        QCOMPARE(run.out, progressFor("slow.bin", size));
    } else {
        // Built from the row's own limit, because the failing rows use both 1 s and 3 s.
        const QByteArray stalled = "Transfer stopped: no progress for " + QByteArray::number(stallSeconds) + " s\n";
        QVERIFY2(run.out.endsWith(stalled), run.out.right(200).constData());
        QCOMPARE(run.out.count(stalled), 1);
    }
}

void TestFilePush::stopSignalResetsConnection_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("handled");
    QTest::newRow("SIGINT") << int(SIGINT) << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGQUIT") << int(SIGQUIT) << true;
    // SIGKILL cannot be caught, so no code of the tool runs. The reset comes from the zero linger
    // time set right after connecting, which the kernel applies when it closes the dead process's
    // socket.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

void TestFilePush::stopSignalResetsConnection()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, handled);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = content(kStreamSize);
    QVERIFY(writeFile(folder.filePath("big.bin"), bytes));
    TestReceiver receiver;
    LISTEN_OR_FAIL(receiver, loopback(75), 16);
    receiver.start(TestReceiver::Mode::HoldUntilReleased);

    // runTool() returns only after the process has ended, so this test drives QProcess itself to
    // send a signal in the middle of a transfer.
    QProcess process;
    process.setProgram(QStringLiteral(FILEPUSH_PROGRAM));
    process.setArguments({QString::fromLatin1(loopback(75)), "big.bin"});
    process.setWorkingDirectory(folder.path());
    process.start();
    QVERIFY(process.waitForStarted(10000));
    // The signal must meet an open connection; sent before that, it would end the tool with
    // nothing to reset.
    QVERIFY2(receiver.waitAccepted(10000), "the tool did not connect");

    // The receiver reads nothing, so the tool stalls once the socket
    // buffers are full; keep its output drained meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500)
        process.waitForReadyRead(50);
    // A tool that had already ended would leave no process to signal, and the checks below would
    // judge the wrong kind of end.
    QVERIFY2(process.state() == QProcess::Running, "the tool ended before it could be stopped");

    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(10000));
    // Released only after the process is gone, so the receiver finds the reset and has not drained
    // the transfer while it was still running.
    receiver.release();
    const TestReceiver::Result got = receiver.finish();

    if (handled) {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The handler ends with 128 plus the signal number: 130 for SIGINT, 131 for SIGQUIT and
        // 143 for SIGTERM.
        QCOMPARE(process.exitCode(), 128 + signalNumber);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    }
    const QByteArray out = process.readAllStandardOutput();
    // The handler prints nothing and leaves through _exit(), which does not flush stdio. The
    // output may therefore stop inside a progress line, but it must hold neither an error message
    // nor the newline of a complete send.
    QVERIFY2(!out.contains("Error") && !out.endsWith('\n'), out.right(200).constData());
    QCOMPARE(process.readAllStandardError(), QByteArray());

    QVERIFY(got.accepted);
    QCOMPARE(toString(got.end), toString(TestReceiver::End::Reset));
    const QByteArray wire = QByteArray("big.bin") + '\0' + bytes;
    QVERIFY(got.bytes.size() < wire.size());
    // What did arrive must be an unchanged beginning of the stream; the size check alone would let
    // damaged bytes pass.
    QVERIFY(wire.startsWith(got.bytes));
}

// Creates a QCoreApplication, so the tests have an event loop for qWait() and need no display.
QTEST_GUILESS_MAIN(TestFilePush)
#include "tst_filepush.moc"
