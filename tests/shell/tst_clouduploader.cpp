// Cloud upload against a real HTTPS server on loopback whose certificate comes from a
// certificate authority made for the test (certificate checking stays on).
#include "clouduploader.h"
#include "panellook.h"
#include "panelstate.h"
#include "processvalues.h"
#include "servicevalues.h"
#include "shellfixture.h"

#include <datastore.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/time.h>
#include <utime.h>

namespace {

// A small HTTPS server: records each request (path and multipart fields) and answers with
// the body that `reply` gives, or not at all while `silent` is set.
class HttpsServer : public QTcpServer {
    Q_OBJECT
public:
    // One received request as the tests compare it: the path from the request line, the raw
    // Content-Type value, and the multipart parts keyed by the name each part gives itself.
    struct Request {
        QString path;
        QByteArray contentType;
        QMap<QString, QByteArray> fields;
    };

    QSslCertificate certificate;
    QSslKey key;
    bool silent = false;
    // The default answer is one that the uploader takes for a success. A test that needs another
    // outcome replaces this function, even between two requests, because it is called anew for
    // each request that gets an answer.
    std::function<QByteArray(const Request&)> reply = [](const Request&) {
        return QByteArray("{\"code\": 1000, \"result\": \"success\"}\n");
    };
    QList<Request> requests;
    int handshakeErrors = 0;
    // Counts the end of every accepted connection, whichever side closed it. It tells of the
    // client giving up only while `silent` is set, since the server then never closes a connection
    // itself.
    int clientClosed = 0;

signals:
    void requestReceived();

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket is a child of the server, so one still open at the end of a test goes when
        // cleanup() deletes the server.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // The server asks the client for no certificate. This leaves the client's own check of the
        // server certificate as it is, and that check is the one under test.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The bytes received so far on this connection. They are on the heap because both handlers
        // below use them after this function has returned; the disconnected handler frees them.
        auto* buffer = new QByteArray;
        connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
                [this](const QList<QSslError>&) { ++handshakeErrors; });
        connect(socket, &QSslSocket::disconnected, this, [this, socket, buffer] {
            ++clientClosed;
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A request can arrive in several pieces. Until the blank line that ends the header is
            // there, and later until the whole body is, the handler returns and the next readyRead
            // goes on with the same buffer.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            int length = 0;
            QByteArray type;
            for (const QByteArray& raw : lines) {
                // The split at '\n' leaves a '\r' at the end of each line, which trimmed() takes
                // off. Header names are compared in lower case because HTTP allows any case; 15
                // and 13 below are the lengths of the two names with their colons.
                const QByteArray line = raw.trimmed();
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toInt();
                if (line.toLower().startsWith("content-type:"))
                    type = line.mid(13).trimmed();
            }
            // The 4 is the length of the blank line's "\r\n\r\n". With the header ending at 200
            // and a Content-Length of 300, the request is complete at 504 bytes.
            if (buffer->size() < end + 4 + length)
                return;
            Request r;
            // The second word of the request line: "POST /api/getdata.php HTTP/1.1" gives
            // "/api/getdata.php".
            r.path = QString::fromLatin1(lines.value(0).split(' ').value(1));
            r.contentType = type;
            r.fields = multipartFields(type, buffer->mid(end + 4, length));
            // Emptied before the request is recorded, so that further bytes on a connection left
            // open cannot make the same request count twice.
            buffer->clear();
            requests.append(r);
            emit requestReceived();
            // The request is already recorded and signalled here, so a silent server still shows
            // that it was reached; the client is left waiting on an open connection.
            if (silent)
                return;
            const QByteArray body = reply(r);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Qt closes the connection only after the pending bytes are written, so the answer
            // above is not cut off.
            socket->disconnectFromHost();
        });
        // Started last, when all handlers are connected, so that no signal of the handshake or of
        // the first data is missed.
        socket->startServerEncryption();
    }

    // Splits a multipart body into its parts by name. It returns an empty map when the content
    // type has no boundary; a part without a header end or without a name is left out, and of two
    // parts with the same name the later one stays.
    static QMap<QString, QByteArray> multipartFields(const QByteArray& type, const QByteArray& body)
    {
        QMap<QString, QByteArray> fields;
        const int at = type.indexOf("boundary=");
        if (at < 0)
            return fields;
        QByteArray boundary = type.mid(at + 9);
        // The boundary may stand in quotes in the header, but the body uses it without them.
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        const QByteArray delimiter = "--" + boundary;
        int pos = body.indexOf(delimiter);
        while (pos >= 0) {
            const int start = pos + delimiter.size();
            const int next = body.indexOf(delimiter, start);
            // The closing delimiter has none after it, so the loop ends there and the "--" behind
            // it is not taken for a part.
            if (next < 0)
                break;
            const QByteArray part = body.mid(start, next - start);
            // Moved on before the checks below, because their `continue` would otherwise look at
            // the same part for ever.
            pos = next;
            const int headEnd = part.indexOf("\r\n\r\n");
            if (headEnd < 0)
                continue;
            const QByteArray head = part.left(headEnd);
            // The first match is taken. In a header such as name="json"; filename="a.json" that is
            // the field's name, although "filename" contains the same text further on.
            const int n = head.indexOf("name=\"");
            if (n < 0)
                continue;
            const QByteArray name = head.mid(n + 6, head.indexOf('"', n + 6) - n - 6);
            QByteArray value = part.mid(headEnd + 4);
            // The line break before the next delimiter belongs to the delimiter and not to the
            // value. Just one is removed, so a value that itself ends in a line break keeps it.
            if (value.endsWith("\r\n"))
                value.chop(2);
            fields.insert(QString::fromLatin1(name), value);
        }
        return fields;
    }
};

// The variables of the test's store. init() sets IDJsonApp and EnJsonApp to values that let
// uploads run, and uploadsOffWithoutMachineOrAddress() takes each of them away in turn.
const char* const kDb = R"(
var Dummy int
var IDJsonApp int
var EnJsonApp bool
)";

// Lower-case hex digits, the form in which the token is compared both as a request field and as
// the result of CloudUploader::token().
QString md5(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

} // namespace

// Drives CloudUploader by calling step() by hand and reads its state from the files next to a
// document: name.json waits, name.sending marks a request under way, name.rep takes the reply, and
// name.jerr is a parked document. One step sends and a later one judges the reply; between them
// the event loop must run, because server and uploader share this thread.
class TestCloudUploader : public QObject {
    Q_OBJECT

    QTemporaryDir m_pki;
    // The test authority's certificate. A test hands it to its uploader with addCaCertificates();
    // certificateIsChecked() leaves that out on purpose.
    QList<QSslCertificate> m_ca;
    HttpsServer* m_server = nullptr;
    QTemporaryDir* m_work = nullptr;
    std::shared_ptr<Mivo::DataStore> m_store;
    QLabel* m_label = nullptr;

    // Runs in the key folder, so the plain file names in the arguments are created and found
    // there. A tool that is missing, fails or takes more than a minute gives false, with its error
    // text in the test log.
    bool openssl(const QStringList& arguments)
    {
        QProcess p;
        p.setWorkingDirectory(m_pki.path());
        p.start("openssl", arguments);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning() << "openssl" << arguments << p.readAllStandardError();
            return false;
        }
        return true;
    }

    QString production() const { return m_work->filePath("production"); }
    QString file(const QString& name) const { return production() + "/" + name; }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }

    // A document with a modification time `age` seconds in the past (oldest goes first).
    void writeDocument(const QString& name, const QByteArray& text, int age = 0)
    {
        // A failing QVERIFY in this helper marks the test as failed but returns only from the
        // helper; the calling test runs on to its next check.
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        struct utimbuf times;
        // The time is set explicitly because files written one right after the other could get the
        // same one. Ages 20 and 10 become 1020 and 1010 seconds ago, so the document with age 20
        // is sent first.
        times.actime = times.modtime = time(nullptr) - 1000 - age;
        QVERIFY(utime(QFile::encodeName(file(name)).constData(), &times) == 0);
    }
    QByteArray read(const QString& name) const
    {
        // A file that cannot be opened reads as empty, so comparing with a non-empty text also
        // checks that the file is there.
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool replyStored(const QString& name) const
    {
        // Waits up to 10 seconds with the event loop running, which lets the request and its
        // answer get through. A missing file has size 0 and keeps the wait going. A reply under 10
        // bytes, such as "ok", would never end it, so such replies are awaited differently.
        return QTest::qWaitFor([&] { return QFileInfo(file(name)).size() >= 10; }, 10000);
    }
    // Valid only after listen(), which picks the port. The host must stay the IP address that the
    // server certificate names as its subjectAltName, or the client's check of the host would
    // fail.
    QString address() const { return QStringLiteral("https://127.0.0.1:%1/api/").arg(m_server->serverPort()); }

private slots:
    void initTestCase()
    {
        QVERIFY(QSslSocket::supportsSsl());
        QVERIFY(m_pki.isValid());
        QFile ext(m_pki.filePath("server.ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n");
        // Closed before openssl runs, so that the text is on disk when the signing command reads
        // it.
        ext.close();
        // The order of the three commands matters: first the authority with its key, then the
        // server's key and signing request, and last the server certificate, which needs the files
        // of both. The certificates last two days, so they are made anew for each run.
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                         "-days", "2", "-subj", "/CN=presscon test CA", "-addext",
                         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}));
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                         "-subj", "/CN=127.0.0.1"}));
        QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}));
        m_ca = QSslCertificate::fromPath(m_pki.filePath("ca.pem"));
        QCOMPARE(m_ca.size(), 1);
    }

    void init()
    {
        // Runs before each test and each data row, so every one has its own server, folder, store
        // and label.
        m_server = new HttpsServer;
        m_server->certificate = QSslCertificate::fromPath(m_pki.filePath("server.pem")).value(0);
        QFile key(m_pki.filePath("server.key"));
        QVERIFY(key.open(QIODevice::ReadOnly));
        m_server->key = QSslKey(&key, QSsl::Rsa);
        QVERIFY(!m_server->key.isNull());
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        m_work = new QTemporaryDir;
        QVERIFY(QDir(m_work->path()).mkpath("production"));
        m_store = Mivo::DataStore::fromText(kDb);
        m_store->setValue("IDJsonApp", 7);
        m_store->setValue("EnJsonApp", true);
        // These values are global to the program and outlast a test; setting them here keeps one
        // test's blocked reports or cleared address out of the next.
        PanelState::cloudAddress = address();
        PanelState::jsonReportBlocked = false;
        PanelState::currentAccessLevel = 0;
        m_label = new QLabel;
    }

    void cleanup()
    {
        // Runs after a failed test as well. The uploaders are local to the test functions and are
        // gone by now, so none still points to the label or the folder.
        delete m_label;
        delete m_server;
        delete m_work;
        m_store.reset();
    }

    void alarmDocumentIsSentAndDeleted()
    {
        writeDocument("all71767323045.json", "{  \"Name\": \"x\" }\nsecond line\n");
        CloudUploader up(m_store, m_work->path());
        up.addCaCertificates(m_ca);
        up.step();
        // Both files are there as soon as step() returns, before the event loop has run: the
        // marker, and the reply file, still to be filled.
        QVERIFY(exists("all71767323045.sending"));
        QVERIFY(exists("all71767323045.rep"));
        QVERIFY(replyStored("all71767323045.rep"));
        QCOMPARE(m_server->requests.size(), 1);
        const HttpsServer::Request r = m_server->requests.at(0);
        QCOMPARE(r.path, QString("/api/getalarm.php"));
        QVERIFY(r.contentType.startsWith("multipart/form-data"));
        // The token is made from the name without its "all" prefix and its extension.
        QCOMPARE(r.fields.value("token"), md5("71767323045").toLatin1());
        // Just the first line of the document is sent, without its line break, and its inner
        // spaces are kept as they are.
        QCOMPARE(r.fields.value("json"), QByteArray("{  \"Name\": \"x\" }"));
        up.step();
        QVERIFY(!exists("all71767323045.json"));
        QVERIFY(!exists("all71767323045.sending"));
        QVERIFY(!exists("all71767323045.rep"));
        // An alarm document leaves no copy as the last one sent; the next test shows that a
        // production document does.
        QVERIFY(!exists("last_sent_ok.sent"));
    }

    void productionDocumentBecomesLastSentAndParkedOneReturns()
    {
        // The parked documents are older than this one, yet this one is sent: a .jerr file is not
        // in the queue until it has its .json name back.
        writeDocument("71767323000.json", "{\"Version\": \"0.0.2\"}\n", 10);
        writeDocument("71767320000.jerr", "parked-old\n", 50);
        writeDocument("71767321000.jerr", "parked-new\n", 40);
        CloudUploader up(m_store, m_work->path());
        up.addCaCertificates(m_ca);
        up.setWarningLabel(m_label);
        m_label->setText("Err.JSON: something");
        up.step();
        QVERIFY(replyStored("71767323000.rep"));
        QCOMPARE(m_server->requests.at(0).path, QString("/api/getdata.php"));
        QCOMPARE(m_server->requests.at(0).fields.value("token"), md5("71767323000").toLatin1());
        up.step();
        QCOMPARE(read("last_sent_ok.sent"), QByteArray("{\"Version\": \"0.0.2\"}\n"));
        QVERIFY(!exists("71767323000.json"));
        QCOMPARE(m_label->text(), QString());
        // The oldest parked document takes its own name again, the other stays parked.
        QCOMPARE(read("71767320000.json"), QByteArray("parked-old\n"));
        QVERIFY(exists("71767321000.jerr"));
    }

    void replyClasses_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("label");
        // The second line of this reply is missing from the expected label, which shows the
        // document's name and the reply's first line.
        QTest::newRow("error reply") << QByteArray("{\"code\":1001,\"result\":\"error\"}\nbad token")
                                     << "Err.JSON: 71767323000.json {\"code\":1001,\"result\":\"error\"}";
        QTest::newRow("warning reply") << QByteArray("{\"code\":1002,\"result\":\"warning\"}\n")
                                       << "Err.JSON: 71767323000.json {\"code\":1002,\"result\":\"warning\"}";
        QTest::newRow("no answer text") << QByteArray("<html><body>Bad Gateway</body></html>")
                                        << "Error sending JSON: Please check Internet Connection!";
    }
    void replyClasses()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, label);
        m_server->reply = [reply](const HttpsServer::Request&) { return reply; };
        writeDocument("71767323000.json", "{\"Version\": \"0.0.2\"}\n");
        CloudUploader up(m_store, m_work->path());
        up.addCaCertificates(m_ca);
        up.setWarningLabel(m_label);
        up.step();
        QVERIFY(replyStored("71767323000.rep"));
        up.step();
        QCOMPARE(m_label->text(), label);
        // All three kinds of reply count as one failed attempt. The document stays while its
        // marker and reply file go, and that is what lets the next step send it again.
        QCOMPARE(up.replyErrorCounter(), 1);
        QVERIFY(exists("71767323000.json"));
        QVERIFY(!exists("71767323000.rep"));
        QVERIFY(!exists("71767323000.sending"));
        // Sent again on the next step.
        up.step();
        // step() only starts the request, so its arrival has to be waited for.
        QTRY_COMPARE(m_server->requests.size(), 2);
    }

    void refusedDocumentIsParkedAfterTheRetryLimit()
    {
        m_server->reply = [](const HttpsServer::Request&) { return QByteArray("{\"code\":1001,\"result\":\"error\"}\n"); };
        writeDocument("71767323000.json", "{\"bad\": 1}\n", 20);
        writeDocument("71767323100.json", "{\"good\": 2}\n", 10);
        CloudUploader up(m_store, m_work->path());
        up.addCaCertificates(m_ca);
        QSignalSpy parked(&up, &CloudUploader::documentParked);
        // Each attempt takes two steps, one that sends and one that judges the refusal. The loop
        // also fixes the limit at exactly 11: had the document been parked sooner, the next step
        // would have sent the other document and the wait for this one's reply would fail.
        for (int attempt = 1; attempt <= 11; ++attempt) {
            up.step();
            QVERIFY(replyStored("71767323000.rep"));
            up.step();
        }
        QCOMPARE(parked.count(), 1);
        QVERIFY(exists("71767323000.jerr"));
        QVERIFY(!exists("71767323000.json"));
        // The count starts again at 0, so the next document has all its attempts.
        QCOMPARE(up.replyErrorCounter(), 0);
        // The next document is no longer held up; its success brings the parked one back.
        m_server->reply = [](const HttpsServer::Request&) { return QByteArray("{\"code\":1000,\"result\":\"success\"}\n"); };
        up.step();
        QVERIFY(replyStored("71767323100.rep"));
        QCOMPARE(m_server->requests.last().fields.value("json"), QByteArray("{\"good\": 2}"));
        up.step();
        QVERIFY(exists("71767323000.json"));
        QVERIFY(!exists("71767323000.jerr"));
    }

    void lostRequestIsParkedNotDeleted()
    {
        writeDocument("71767323000.json", "{\"lost\": 1}\n");
        // A marker without a reply file, as when the program ended during a request. This uploader
        // has no request of its own under way for it.
        writeDocument("71767323000.sending", "");
        CloudUploader up(m_store, m_work->path());
        up.setWarningLabel(m_label);
        // Nine steps leave the document alone and the tenth parks it. Its text is kept in the
        // .jerr file, and nothing is sent.
        for (int i = 0; i < 9; ++i)
            up.step();
        QVERIFY(exists("71767323000.json"));
        up.step();
        QVERIFY(!exists("71767323000.json"));
        QCOMPARE(read("71767323000.jerr"), QByteArray("{\"lost\": 1}\n"));
        QVERIFY(!exists("71767323000.sending"));
        QCOMPARE(m_label->text(), QString("Error sending JSON: 71767323000.json"));
        QCOMPARE(m_server->requests.size(), 0);
    }

    void noAnswerResendsAndBlocksReports_data()
    {
        QTest::addColumn<int>("mode"); // 0 silent, 1 short reply, 2 unknown reply
        QTest::newRow("no reply") << 0;
        QTest::newRow("short reply") << 1;
        QTest::newRow("unknown reply") << 2;
    }
    void noAnswerResendsAndBlocksReports()
    {
        QFETCH(int, mode);
        m_server->silent = mode == 0;
        m_server->reply = [mode](const HttpsServer::Request&) {
            return mode == 1 ? QByteArray("ok") : QByteArray("{\"code\": 1003, \"message\": \"queued\"}");
        };
        // The names run from 71767323000 to 71767323010 and the ages from 100 down to 90, so the
        // first name is the oldest and is the one sent throughout.
        for (int i = 0; i < 11; ++i)
            writeDocument(QStringLiteral("7176732%1.json").arg(3000 + i), "{}\n", 100 - i);
        CloudUploader up(m_store, m_work->path());
        up.addCaCertificates(m_ca);
        up.setWarningLabel(m_label);
        up.step();
        QTRY_COMPARE(m_server->requests.size(), 1);
        // The reply has to be in the file before the steps are counted; otherwise these two rows
        // would only repeat the case of no reply at all.
        if (mode != 0)
            QTRY_VERIFY(QFileInfo(file("71767323000.rep")).size() > 0);
        // The step that sent the request does not count as waiting. These 19 steps change nothing,
        // and the next one is the 20th.
        for (int i = 0; i < 19; ++i)
            up.step();
        QVERIFY(!PanelState::jsonReportBlocked);
        QCOMPARE(m_server->requests.size(), 1);
        up.step(); // the 20th step without an answer
        QCOMPARE(m_label->text(), QString("Error Sending JSON file! Please check internet connection."));
        QCOMPARE(m_label->styleSheet(), PanelLook::warningLineStyle(true));
        QVERIFY(PanelState::jsonReportBlocked);
        // Sent again at once, the first request abandoned.
        QVERIFY(exists("71767323000.sending"));
        // Emptied for the new request, so that the old short or unknown text cannot pass for its
        // answer.
        QCOMPARE(QFileInfo(file("71767323000.rep")).size(), 0);
        QTRY_COMPARE(m_server->requests.size(), 2);
        // Only the silent server shows that the client dropped the first request; in the other
        // rows the server has closed the connection itself.
        if (mode == 0)
            QTRY_VERIFY(m_server->clientClosed >= 1);
        // A success restarts the reports.
        m_server->silent = false;
        // The second request has already been answered in the old way, or not at all. The new
        // answer therefore goes to a third request, which the 20th of the following steps sends.
        m_server->reply = [](const HttpsServer::Request&) { return QByteArray("{\"code\":1000,\"result\":\"success\"}\n"); };
        for (int i = 0; i < 20; ++i)
            up.step();
        QVERIFY(replyStored("71767323000.rep"));
        up.step();
        QVERIFY(!PanelState::jsonReportBlocked);
        QCOMPARE(m_label->text(), QString("JSON report restarted!!!\n"));
        QCOMPARE(m_label->styleSheet(), PanelLook::warningLineStyle(false));
    }

    void certificateIsChecked()
    {
        // Without the test authority the server is not trusted: nothing reaches it.
        writeDocument("71767323000.json", "{}\n");
        CloudUploader up(m_store, m_work->path());
        QSignalSpy started(&up, &CloudUploader::requestStarted);
        up.step();
        // The uploader does try, so it is the certificate that stops the request and not a missing
        // address or document.
        QCOMPARE(started.count(), 1);
        // That nothing arrives cannot be waited for as an event, so the test gives the handshake a
        // fixed time to fail.
        QTest::qWait(1500);
        QCOMPARE(m_server->requests.size(), 0);
        QCOMPARE(QFileInfo(file("71767323000.rep")).size(), 0);
        QVERIFY(exists("71767323000.json"));
    }

    void onlyHttpsAddressesAreUsed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << "http://127.0.0.1:%1/api/";
        QTest::newRow("ftp") << "ftp://127.0.0.1:%1/api/";
        QTest::newRow("no scheme") << "127.0.0.1:%1/api/";
        QTest::newRow("https without host") << "https:///api/";
    }
    void onlyHttpsAddressesAreUsed()
    {
        QFETCH(QString, address);
        // Only the rows with a %1 take the port; the one without a host has no place for it.
        PanelState::cloudAddress = address.contains("%1") ? address.arg(m_server->serverPort()) : address;
        writeDocument("71767323000.json", "{}\n");
        CloudUploader up(m_store, m_work->path());
        up.addCaCertificates(m_ca);
        up.setWarningLabel(m_label);
        QSignalSpy started(&up, &CloudUploader::requestStarted);
        up.step();
        up.step();
        QCOMPARE(started.count(), 0);
        // The address is refused before the document is marked, so the document is not taken for a
        // lost request later and parked.
        QVERIFY(!exists("71767323000.sending"));
        QVERIFY(m_label->text().contains("https"));
        QTest::qWait(200);
        QCOMPARE(m_server->requests.size(), 0);
    }

    void uploadsOffWithoutMachineOrAddress_data()
    {
        QTest::addColumn<int>("machine");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("address");
        QTest::newRow("machine 0") << 0 << true << "x";
        QTest::newRow("cloud reports off") << 7 << false << "x";
        QTest::newRow("no address") << 7 << true << "";
    }
    void uploadsOffWithoutMachineOrAddress()
    {
        QFETCH(int, machine);
        QFETCH(bool, enabled);
        QFETCH(QString, address);
        m_store->setValue("IDJsonApp", machine);
        m_store->setValue("EnJsonApp", enabled);
        // The "x" in the other rows only means that the working address from init() stays, so in
        // each row a single condition switches the uploads off.
        if (address.isEmpty())
            PanelState::cloudAddress.clear();
        writeDocument("71767323000.json", "{}\n");
        CloudUploader up(m_store, m_work->path());
        up.step();
        QCOMPARE(up.waitCounter(), 0);
        QVERIFY(!exists("71767323000.sending"));
    }

    void companionNamesComeFromTheDocumentsOwnName()
    {
        // A working folder whose path holds "json" and "rep" does not change the names.
        QTemporaryDir base;
        const QString work = base.filePath("json.rep.sending");
        QVERIFY(QDir().mkpath(work + "/production"));
        // The document's own name holds "json" twice. Only the extension may change, so the
        // companions are all7json.rep and all7json.sending, and the token is made from "7json".
        QFile doc(work + "/production/all7json.json");
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("{}\n");
        doc.close();
        CloudUploader up(m_store, work);
        up.addCaCertificates(m_ca);
        up.step();
        QCOMPARE(QDir(work + "/production").entryList(QDir::Files, QDir::Name),
                 (QStringList {"all7json.json", "all7json.rep", "all7json.sending"}));
        QTRY_COMPARE(m_server->requests.size(), 1);
        QCOMPARE(m_server->requests.at(0).fields.value("token"), md5("7json").toLatin1());
    }

    void tokensEndpointsAndClasses()
    {
        QCOMPARE(CloudUploader::token("all71767323045.json"), md5("71767323045"));
        QCOMPARE(CloudUploader::token("71767323045.json"), md5("71767323045"));
        // The prefix that selects the alarm endpoint is recognised in capitals too.
        QCOMPARE(CloudUploader::endpoint("https://h/x/", "ALL7.json"), QString("https://h/x/getalarm.php"));
        QCOMPARE(CloudUploader::endpoint("https://h/x/", "7.json"), QString("https://h/x/getdata.php"));
        QCOMPARE(CloudUploader::classify("{\"code\":1000,\"result\":\"success\"}"), CloudUploader::Success);
        QCOMPARE(CloudUploader::classify("1001 error"), CloudUploader::ErrorReply);
        QCOMPARE(CloudUploader::classify("1002 warning"), CloudUploader::WarningReply);
        QCOMPARE(CloudUploader::classify("Service Unavailable"), CloudUploader::NoAnswerText);
        // Unlike an error or warning reply, this class is no failed attempt that is sent again at
        // the next step: the uploader goes on waiting as if no answer had come, as the "unknown
        // reply" row shows.
        QCOMPARE(CloudUploader::classify("{\"code\": 1003}"), CloudUploader::Other);
        // The word is matched with its case, so "Success" is not a success even with code 1000.
        QCOMPARE(CloudUploader::classify("{\"code\": 1000, \"result\": \"Success\"}"), CloudUploader::Other);
    }
};

QTEST_MAIN(TestCloudUploader)
#include "tst_clouduploader.moc"
