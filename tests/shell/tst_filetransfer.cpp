// The file-transfer dialog against a real TCP receiver on 127.0.0.9x:3000.
#include "filetransfer.h"
#include "shellfixture.h"

#include <datastore.h>
#include <mivo/widgets/defaultstore.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Receives files on address:3000 in the test's own event loop.
class Receiver : public QObject {
public:
    // One entry for each accepted connection, in the order of arrival. `ended` turns true when the
    // sender closes, so a test waits for it before comparing `bytes`.
    struct Connection {
        QByteArray bytes;
        bool ended = false;
    };
    // The port stays the same, so tests are kept apart by the loopback address they use. It
    // returns false when the address cannot be bound.
    bool listen(const char* address) { return m_server.listen(QHostAddress(QString::fromLatin1(address)), 3000); }
    Receiver()
    {
        // One signal may stand for several waiting connections, hence the loop until none is left.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                const int index = connections.size();
                connections.append(Connection());
                // The lambda keeps the index and not a reference to the entry, because a later
                // append may move the list's entries.
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] { connections[index].bytes += s->readAll(); });
                connect(s, &QTcpSocket::disconnected, this, [this, s, index] {
                    // What is still buffered is taken before `ended` is set, so whoever sees
                    // `ended` finds the bytes complete.
                    connections[index].bytes += s->readAll();
                    connections[index].ended = true;
                    // The socket is the sender of the signal being handled, so it must outlive
                    // this call.
                    s->deleteLater();
                });
            }
        });
    }
    // Declared before m_server and so destroyed after it: a socket that reports its end while the
    // server goes down still finds the list.
    QList<Connection> connections;

private:
    QTcpServer m_server;
};

// The host given here is the address the dialog sends to. The port in the text is not the one used
// for files: the store says 1502, while the receiver is reached on 3000.
std::shared_ptr<Mivo::DataStore> storeFor(const char* host)
{
    return Mivo::DataStore::fromText(std::string("connection plc host=") + host
                                     + " port=1502\nvar Dummy int\n"
                                       "var RActPosCl int dec=2 unit=mm remote=plc addr=100\n");
}

} // namespace

class TestFileTransfer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The default store is shared by the whole process. This also runs when a check ended the test
    // early.
    void cleanup() { Mivo::Widgets::clearDefaultDataStore(); }

    // The stream is the full file name in Latin-1, one zero byte, then the content. No length is
    // sent; the closing of the connection marks the end.
    void sendsNameZeroAndBytes()
    {
        Receiver receiver;
        QVERIFY(receiver.listen("127.0.0.91"));
        Mivo::Widgets::setDefaultDataStore(storeFor("127.0.0.91"));
        QVERIFY(QDir(m_dir.path()).mkpath("updates"));
        const QString name = m_dir.filePath("updates/zephra.tar.gz");
        QByteArray content(300000, '\0');
        // The pattern repeats every 251 bytes, which fits no power-of-two block: a block displaced
        // by 4096 bytes would be off by 80 and show up. It also puts zero bytes into the content,
        // so only the first zero separates.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i % 251);
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        fileTransfer dialog(nullptr, name);
        QCOMPARE(dialog.windowTitle(), QString("Dialog"));
        QCOMPARE(dialog.size(), QSize(400, 300));
        auto* bar = dialog.findChild<QProgressBar*>("progressBar");
        // Both ends live in this thread, so the waiting macros are needed: they run the event loop
        // that moves the data.
        QTRY_COMPARE(receiver.connections.size(), 1);
        QTRY_VERIFY(receiver.connections.at(0).ended);
        QCOMPARE(receiver.connections.at(0).bytes, name.toLatin1() + QByteArray(1, '\0') + content);
        // Only the content counts, 300000, without the name and the zero byte; the bar uses the
        // same figure.
        QTRY_COMPARE(dialog.bytesSent(), qint64(content.size()));
        QCOMPARE(bar->maximum(), content.size());
        QCOMPARE(bar->value(), content.size());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QDir().mkpath(PRESSCON_SCREENS_DIR);
        QVERIFY(dialog.grab().save(PRESSCON_SCREENS_DIR "/fileTransfer.png"));
    }

    // The connection is still made, but not even the name goes out. Waiting for the end first
    // makes the empty result final.
    void missingFileSendsNothing()
    {
        Receiver receiver;
        QVERIFY(receiver.listen("127.0.0.93"));
        Mivo::Widgets::setDefaultDataStore(storeFor("127.0.0.93"));
        fileTransfer dialog(nullptr, m_dir.filePath("no-such-file"));
        QTRY_COMPARE(receiver.connections.size(), 1);
        QTRY_VERIFY(receiver.connections.at(0).ended);
        QCOMPARE(receiver.connections.at(0).bytes, QByteArray());
        QCOMPARE(dialog.bytesSent(), qint64(0));
    }

    void refusedConnectionIsShown()
    {
        // Set up before the dialog, so that it is in place when the message comes.
        ShellTest::BoxRecorder boxes;
        Mivo::Widgets::setDefaultDataStore(storeFor("127.0.0.92")); // nobody listens there
        fileTransfer dialog(nullptr, m_dir.filePath("no-such-file"));
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).text,
                 QString("The connection was refused by the peer. Make sure the filesink server is running, "
                         "and check that the PLC host name and port settings are correct."));
        QVERIFY(!dialog.isVisible());
    }

    // A receiver that does not answer (its accept queue is full): the dialog's constructor
    // returns while the connection is still being made, and after the limit the transfer
    // ends without a message.
    void silentReceiverDoesNotHoldThePanel()
    {
        // A plain socket is used because a QTcpServer would accept the connection by itself.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(fileTransfer::kReceiverPort);
        address.sin_addr.s_addr = htonl(0x7f00005e); // 127.0.0.94
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        // With a backlog of 0 Linux still queues one connection, which the filler takes up; later
        // attempts stay unanswered.
        QVERIFY(::listen(fd, 0) == 0);
        // The one connection the queue holds; nobody accepts it.
        QTcpSocket filler;
        filler.connectToHost(QHostAddress("127.0.0.94"), fileTransfer::kReceiverPort);
        // The filler must be connected first, or the dialog could get the free place.
        QTRY_COMPARE(filler.state(), QAbstractSocket::ConnectedState);

        ShellTest::BoxRecorder boxes;
        Mivo::Widgets::setDefaultDataStore(storeFor("127.0.0.94"));
        fileTransfer dialog(nullptr, m_dir.filePath("no-such-file"));
        auto* socket = dialog.findChild<QTcpSocket*>();
        QVERIFY(socket);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectingState);
        bool served = false;
        // A zero timer fires only from the event loop, so `served` shows that the loop runs during
        // the attempt.
        QTimer::singleShot(0, &dialog, [&] { served = true; });
        QTRY_VERIFY(served);
        // The macro waits five seconds by default, so the dialog's own limit has to run out within
        // that time.
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(boxes.boxes.size(), 0);
        ::close(fd);
    }
};

QTEST_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
