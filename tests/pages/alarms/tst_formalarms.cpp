// Alarms page and its alarm monitor on a store with a small block of alarm bits: the scan (on
// and off changes, lists, history lines and file, the pending-alarm flag, newAlarmActive),
// the chat message through a local HTTPS receiver (a plain address is refused), the two views, Reset, the troubleshooting
// pane, the list order and stripes, a block larger than the state array, and a picture.
#include "formalarms.h"

#include "alarmchatnotifier.h"
#include "chatreceiver.h"
#include "optionsfixture.h"
#include "pageharness.h"
#include "processvalues.h"
#include "testpki.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Drives the alarms page through its scan and compares everything a scan leaves behind: the lists,
// the history file, the signal, the pending flag and the chat request. A test usually builds the
// page on this fixture, has the store take all values as reported, stops the page's timer and then
// alternates between setting alarm bits and calling refreshAlarms. The fixture has the special
// cases on purpose: an apostrophe in a text, texts without an alarm code, and pairs of alarms that
// share a text but not their help. Chat tests add a local receiver and the settings that point to
// it.
const char* const kFixture = R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
block 17 refresh=0
var Dummy int
begin block=17 remote=plc regs=1
var AlrPr1_X00 bool addr=9000 descr="AlrPr1_X00 Emergency stop" help="Release the emergency stop button."
var AlrPr1_X01 bool addr=9001 descr="AlrPr1_X01 Safety gate open" help="Close the safety gate."
var AlrPr2_X00 bool addr=9002 descr="AlrPr2_X00 Operator's door open" help="Close the operator's door."
var AlrPr3_X00 bool addr=9003 descr="Lubrication low" help="Fill the lubrication tank."
var AlrPr3_X01 bool addr=9004 descr="Lubrication low" help="Fill the second tank."
var AlrPr5_X5F bool addr=9005 descr="AlrPr5_X5F Cycle stopped" help="Start the cycle again."
var AlrPr4_X00 bool addr=9006 descr="AlrPr4 Oil hot" help="Check the oil cooler."
var AlrPr4_X01 bool addr=9007 descr="AlrPr4 Oil hot" help="Check the second cooler."
end
var Other bool default=0
)";

// A file that cannot be opened gives a null string, which compares equal to the empty one; a test
// that must tell a missing file from an empty one has to check its existence as well.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Offline, the test's values stand for the controller's: the store takes them as reported,
// as the monitor waits for the controller's alarm bits before it scans.
void reported(PageHarness& h)
{
    // Feeds each variable its own current registers back, so no value changes, but all of them
    // count as coming from the controller.
    Mivo::DataStore& store = *h.store();
    for (unsigned i = 0; i < store.getNVariables(); ++i)
        store.valueFromController(int(i), store.controllerRegisters(int(i)));
}

// An alarm bit the controller reports (offline, nothing written takes its place).
void alarm(PageHarness& h, const std::string& name, bool on)
{
    // Encodes the bool into registers as the variable's description asks and hands them in as a
    // controller report. A failed check here leaves only this helper, not the calling test, though
    // the test is still marked as failed.
    Mivo::DataStore& store = *h.store();
    const int index = store.indexOf(name);
    QVERIFY2(index >= 0, name.c_str());
    store.valueFromController(index, Mivo::DataStore::encodeRegisters(store.getDescriptionCopy(index),
                                                                     Mivo::VariableValue::fromBool(on)));
}

// Where the alarm messages go: the chat service's address, the machine they name, the bot
// and the group.
void chatTo(const QString& base, const QString& serial, const QString& token, const QString& chat)
{
    // Call this before the alarm is raised. The address goes to the settings file and outlives the
    // test, while init() clears the serial number, token and chat id; as a missing one of these
    // suppresses the message, tests that do not call this send nothing.
    QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    settings.setValue(QStringLiteral("alarms/chatApiBase"), base);
    settings.sync();
    PanelState::machineSerialNumber = serial;
    PanelState::botToken = token;
    PanelState::chatId = chat;
}

// The texts as the list shows them, top row first, whichever of the two views is open.
QStringList rows(const FormAlarms* page)
{
    QStringList r;
    for (int i = 0; i < page->listModel()->rowCount(); ++i)
        r << page->listModel()->item(i)->text();
    return r;
}

} // namespace

// Except in alarmFromTheController, the page's timer is stopped right after the page is built, so
// that a scan happens only where a test calls refreshAlarms and the counts of signals and lines
// are exact.
class TestFormAlarms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Sends user settings to a temporary folder, so that chatTo does not write into those of
        // the person running the tests. It must come before the first QSettings is created, as
        // objects that already exist keep their path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // The certificates are made once and shared by the chat tests; without them those tests
        // have no HTTPS receiver.
        QVERIFY(m_pki.make());
    }

    // Runs before each test and each data row. These values are global and would otherwise carry
    // over, for example sending chat messages from a test that expects none.
    void init()
    {
        PanelState::machineSerialNumber.clear();
        PanelState::botToken.clear();
        PanelState::chatId.clear();
        PanelState::newAlarmPending = false;
    }

    // Two scans: the first finds one alarm, the second two more.
    void alarmsTurningOnInOneScan()
    {
        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);

        alarm(h, "AlrPr2_X00", true);
        page->refreshAlarms();
        alarm(h, "AlrPr1_X00", true);
        alarm(h, "AlrPr1_X01", true);
        page->refreshAlarms();

        // One signal for each scan with new alarms, not one for each alarm. Its argument counts
        // the new ones: the second scan gives 2, although 3 alarms are active by then.
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(0).at(0).toInt(), 1);
        QCOMPARE(announced.at(1).at(0).toInt(), 2);
        // The apostrophe is removed; new alarms of a scan follow block order.
        const QStringList active = {"AlrPr2_X00 Operators door open", "AlrPr1_X00 Emergency stop",
                                    "AlrPr1_X01 Safety gate open"};
        QCOMPARE(page->activeList, active);
        // The same alarms in reverse order: the last one found comes first.
        QCOMPARE(page->recentList, QStringList({active[2], active[1], active[0]}));
        // Entry i is the store index of the alarm whose text is entry i of activeList.
        QCOMPARE(page->activeIndexes,
                 QList<int>({h.store()->indexOf("AlrPr2_X00"), h.store()->indexOf("AlrPr1_X00"),
                             h.store()->indexOf("AlrPr1_X01")}));

        QCOMPARE(page->historyList.size(), 3);
        // A history line has fixed columns: "ON  " or "OFF " takes 0 to 3, the 19 characters of
        // date and time take 4 to 22, a blank is at 23 and the text starts at 24.
        const QString stamp = page->historyList[1].mid(4, 19);
        QVERIFY(QDateTime::fromString(stamp, "dd.MM.yyyy hh:mm:ss").isValid());
        QCOMPARE(page->historyList[1], "ON  " + stamp + " " + active[1]);
        // Compared with the stamp of the line before: both alarms came up in one scan and carry
        // the same time.
        QCOMPARE(page->historyList[2], "ON  " + stamp + " " + active[2]);
        QCOMPARE(page->historyList[2].mid(24), active[2]);
        // Each line was saved: the file holds the history joined by "\n".
        QCOMPARE(readFile(h.filePath("AlarmsHistory.txt")), page->historyList.join('\n'));
        // The active view shows the newest first.
        QCOMPARE(rows(page), page->recentList);

        // Nothing changes: no signal, no line.
        page->refreshAlarms();
        // Still 2 and 3: a bit that stays on is reported once, when the scan first sees it.
        QCOMPARE(announced.count(), 2);
        QCOMPARE(page->historyList.size(), 3);
    }

    // Two alarms come on in one scan and go off in the next, which leaves two ON and two OFF
    // lines.
    void alarmTurningOff()
    {
        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);
        alarm(h, "AlrPr1_X00", true);
        alarm(h, "AlrPr5_X5F", true);
        page->refreshAlarms();
        QVERIFY(PanelState::newAlarmPending);

        alarm(h, "AlrPr1_X00", false);
        alarm(h, "AlrPr5_X5F", false);
        page->refreshAlarms();
        // Still the one signal of the first scan; alarms turning off are not announced.
        QCOMPARE(announced.count(), 1);
        // With no alarm left active, the scan takes back the flag it had set.
        QVERIFY(!PanelState::newAlarmPending);
        QVERIFY(page->activeList.isEmpty());
        QVERIFY(page->recentList.isEmpty());
        QVERIFY(page->activeIndexes.isEmpty());
        QCOMPARE(page->historyList.size(), 4);
        QVERIFY(page->historyList[2].startsWith("OFF "));
        QCOMPARE(page->historyList[2].mid(24), QString("AlrPr1_X00 Emergency stop"));
        // The lines are joined without a newline at the end, so splitting the file gives exactly 4
        // parts and no empty fifth.
        QCOMPARE(readFile(h.filePath("AlarmsHistory.txt")).split('\n').size(), 4);

        // On and off again between two scans leaves no trace.
        alarm(h, "AlrPr1_X01", true);
        // The scan compares the bits with the state at the previous scan, so a pulse shorter than
        // the scan interval gives neither a line nor a signal.
        alarm(h, "AlrPr1_X01", false);
        page->refreshAlarms();
        QCOMPARE(page->historyList.size(), 4);
    }

    // Two alarms with one text: the one that turns off leaves the lists, the other stays in
    // all three in step, in the list and with its own help text.
    void sameTextStaysForTheOtherAlarm()
    {
        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        const int x00 = h.store()->indexOf("AlrPr4_X00");
        const int x01 = h.store()->indexOf("AlrPr4_X01");
        const int gate = h.store()->indexOf("AlrPr1_X01");
        // X00 and X01 of this group share the text "AlrPr4 Oil hot", so a removal that looks only
        // for the text could not tell which of them ended.
        alarm(h, "AlrPr4_X00", true);
        alarm(h, "AlrPr4_X01", true);
        page->refreshAlarms();
        alarm(h, "AlrPr1_X01", true);
        page->refreshAlarms();
        QCOMPARE(page->activeList, QStringList({"AlrPr4 Oil hot", "AlrPr4 Oil hot",
                                                "AlrPr1_X01 Safety gate open"}));
        QCOMPARE(page->activeIndexes, QList<int>({x00, x01, gate}));

        alarm(h, "AlrPr4_X00", false);
        page->refreshAlarms();
        QCOMPARE(page->activeList, QStringList({"AlrPr4 Oil hot", "AlrPr1_X01 Safety gate open"}));
        QCOMPARE(page->recentList, QStringList({"AlrPr1_X01 Safety gate open", "AlrPr4 Oil hot"}));
        // The texts left are the same whichever of the pair went; only the indexes show that X01
        // is the one that stayed. Removing the first index that fits the text from one list and
        // another from the next would break the pairing.
        QCOMPARE(page->activeIndexes, QList<int>({x01, gate}));
        QCOMPARE(rows(page), page->recentList);
        QVERIFY(page->historyList.last().startsWith("OFF "));
        // The row of the lubrication alarm still active shows that alarm's help.
        page->loadTroubleshooting(page->listModel()->index(1, 0));
        // Row 1 of the newest-first list is entry 0 of activeIndexes (2 alarms - 1 - row 1), which
        // is X01, so its own help is shown and not that of X00.
        QCOMPARE(page->activeAlarms_2->toPlainText(), QString("Check the second cooler."));
        page->loadTroubleshooting(page->listModel()->index(0, 0));
        QCOMPARE(page->activeAlarms_2->toPlainText(), QString("Close the safety gate."));

        // The other turning off empties the lists.
        alarm(h, "AlrPr4_X01", false);
        alarm(h, "AlrPr1_X01", false);
        page->refreshAlarms();
        QVERIFY(page->activeList.isEmpty());
        QVERIFY(page->recentList.isEmpty());
        QVERIFY(page->activeIndexes.isEmpty());
    }

    // The history is read when the page is built, so the file has to be in place before build().
    void historyFileAtConstruction()
    {
        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        {
            QFile f(h.filePath("AlarmsHistory.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Written without a newline at the end, just as the page saves it.
            f.write("ON  01.02.2026 10:00:00 A\nOFF 01.02.2026 10:05:00 A");
        }
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        QCOMPARE(page->historyList, QStringList({"ON  01.02.2026 10:00:00 A", "OFF 01.02.2026 10:05:00 A"}));
        alarm(h, "AlrPr1_X00", true);
        page->refreshAlarms();
        const QString text = readFile(h.filePath("AlarmsHistory.txt"));
        // The old lines are kept and the new one follows after a single newline, so a restart
        // neither loses lines nor puts an empty one between them.
        QVERIFY(text.startsWith("ON  01.02.2026 10:00:00 A\nOFF 01.02.2026 10:05:00 A\nON  "));
        QVERIFY(!text.endsWith('\n'));
    }

    void chatMessage()
    {
        ChatReceiver receiver;
        // Must come before base() is used: the receiver names https only once it has a
        // certificate.
        receiver.useTls(m_pki.certificate, m_pki.key);
        QVERIFY(receiver.base().startsWith("https://"));
        // The base ends in a slash, and the chat id and serial number contain a blank, "&" and
        // "=". The request below must still have a single slash before "bot" and must not split
        // into extra form fields.
        chatTo(receiver.base() + "/", QStringLiteral("SN 42"), QStringLiteral("123:AbC_d-e"),
               QStringLiteral("-1001&x=1"));

        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        // The receiver's certificate is signed by the test's own authority, which the notifier has
        // to know before the scan sends the request.
        page->chatNotifier()->addCaCertificates(m_pki.ca);
        alarm(h, "AlrPr1_X01", true);
        alarm(h, "AlrPr2_X00", true);
        page->refreshAlarms();
        // The receiver lives in this thread, so it can accept and answer only while the event loop
        // runs, as it does during this wait.
        QTRY_COMPARE(receiver.requests.size(), 1);
        // The token stands in the path as it is, colon included; percent-encoding is applied to
        // the form fields in the body.
        QCOMPARE(receiver.requests[0].requestLine, QByteArray("POST /bot123:AbC_d-e/sendMessage HTTP/1.1"));
        // One message, for the first alarm of the scan, each field percent-encoded.
        QCOMPARE(receiver.requests[0].body,
                 QByteArray("chat_id=-1001%26x%3D1&text=SN%2042-AlrPr1_X01%20Safety%20gate%20open"));
        // The request counts as pending until its answer has been dealt with; reading the log
        // earlier could find it not yet written.
        QTRY_COMPARE(page->chatNotifier()->pendingRequests(), 0);
        // The reply goes to the log in the working folder, readable by its owner only.
        QCOMPARE(readFile(h.filePath("telegram.log")).trimmed(), QString::fromUtf8(receiver.reply()));
        QVERIFY(!(QFile::permissions(h.filePath("telegram.log")) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));

        // Alarms turning off and scans without a new alarm send nothing.
        alarm(h, "AlrPr1_X01", false);
        // The first scan sees an alarm end while the other goes on, the second sees no change at
        // all.
        page->refreshAlarms();
        page->refreshAlarms();
        QTest::qWait(0);
        QCOMPARE(page->chatNotifier()->pendingRequests(), 0);
        // Counts connections and not only complete requests, so even an attempt that sent nothing
        // would show.
        QCOMPARE(receiver.connections, 1);
    }

    // A request that fails leaves a line with its HTTP status or network error in the log
    // (and the body the service answered, if any); never the bot token or the address.
    void failedChatRequestLogged_data()
    {
        // An empty status marks the rows that end before any HTTP answer; their log line names the
        // network error instead.
        QTest::addColumn<QByteArray>("status"); // empty: no HTTP answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("logged");
        const QByteArray refused = R"({"ok":false,"error_code":401,"description":"Unauthorized"})";
        QTest::newRow("HTTP 502 without a body") << QByteArray("502 Bad Gateway") << QByteArray() << true << true
                                                 << "Alarm chat message failed: HTTP 502 Bad Gateway";
        // The service's answer follows on a line of its own below the status line.
        QTest::newRow("HTTP 401 with the service's answer")
            << QByteArray("401 Unauthorized") << refused << true << true
            << "Alarm chat message failed: HTTP 401 Unauthorized\n" + QString::fromUtf8(refused);
        QTest::newRow("nothing listening") << QByteArray() << QByteArray() << true << false
                                           << "Alarm chat message failed: ConnectionRefusedError";
        QTest::newRow("untrusted certificate") << QByteArray() << QByteArray() << false << true
                                               << "Alarm chat message failed: SslHandshakeFailedError";
    }
    // Each row spoils one thing: the answer, the listening port or the trust in the certificate.
    void failedChatRequestLogged()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, trusted);
        QFETCH(bool, listening);
        QFETCH(QString, logged);
        ChatReceiver receiver(body);
        receiver.useTls(m_pki.certificate, m_pki.key);
        if (!status.isEmpty())
            receiver.setStatus(status);
        // Taken while the receiver still listens: once closed, its port reads as 0 and the address
        // would no longer point to the port just given up.
        const QString base = receiver.base();
        if (!listening)
            receiver.close();
        chatTo(base, QStringLiteral("SN7"), QStringLiteral("5151:SeCrEt_tok-en"), QStringLiteral("77"));

        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        // In the untrusted row the notifier never learns of the authority, so the TLS handshake
        // fails and no request reaches the receiver.
        if (trusted)
            page->chatNotifier()->addCaCertificates(m_pki.ca);
        // Set up before the scan, so that a request that fails quickly cannot finish unnoticed.
        QSignalSpy done(page->chatNotifier(), &AlarmChatNotifier::finished);
        alarm(h, "AlrPr1_X00", true);
        page->refreshAlarms();
        QVERIFY(done.wait(20000));
        QCOMPARE(page->chatNotifier()->pendingRequests(), 0);

        const QString log = readFile(h.filePath("telegram.log"));
        // The whole file is compared: a failure leaves this entry once, with nothing before or
        // after it.
        QCOMPARE(log, logged + '\n');
        QVERIFY(!log.contains("SeCrEt") && !log.contains("5151") && !log.contains("127.0.0.1"));
    }

    // The token is part of the address: only an https:// base is used. A plain address is
    // refused before any connection, and the log says so.
    void plainChatAddressRefused_data()
    {
        // %1 becomes the receiver's port. In the last row it lands in the path, which leaves an
        // https address with an empty host.
        QTest::addColumn<QString>("base");
        QTest::newRow("http") << "http://127.0.0.1:%1";
        // The scheme is judged without regard to case; capitals do not get a plain address
        // through.
        QTest::newRow("HTTP in capitals") << "HTTP://127.0.0.1:%1";
        QTest::newRow("no scheme") << "127.0.0.1:%1";
        QTest::newRow("ftp") << "ftp://127.0.0.1:%1";
        QTest::newRow("https without a host") << "https:///%1";
    }
    void plainChatAddressRefused()
    {
        QFETCH(QString, base);
        ChatReceiver receiver; // plain HTTP: it would take the request
        QVERIFY(receiver.base().startsWith("http://"));
        // Serial number, token and chat id are all valid here, so the address alone is the reason
        // for sending nothing.
        chatTo(base.arg(receiver.serverPort()), QStringLiteral("SN1"), QStringLiteral("123:abc"), QStringLiteral("77"));

        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);
        // Has to be announced before the scan that causes it. It also serves as a check: the test
        // fails if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             "Alarm chat message not sent: alarms/chatApiBase must be an https:// address");
        alarm(h, "AlrPr1_X00", true);
        page->refreshAlarms();
        QCOMPARE(announced.count(), 1); // the alarm itself goes on
        QCOMPARE(page->chatNotifier()->pendingRequests(), 0);
        // Lets the event loop run for a moment, as the receiver would notice a connection only
        // then.
        QTest::qWait(50);
        QCOMPARE(receiver.connections, 0);
        QVERIFY(receiver.requests.isEmpty());
    }

    // Each row leaves out or spoils one of the three values and keeps the other two valid. The
    // last two tokens contain "/" or "?", which would change the address the token is put into.
    void noChatMessage_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("chat");
        QTest::newRow("no serial number") << "" << "123:abc" << "77";
        QTest::newRow("no token") << "SN1" << "" << "77";
        QTest::newRow("no chat id") << "SN1" << "123:abc" << "";
        QTest::newRow("token with a path") << "SN1" << "123:abc/../x" << "77";
        QTest::newRow("token with a query") << "SN1" << "123?x=1" << "77";
    }
    void noChatMessage()
    {
        QFETCH(QString, serial);
        QFETCH(QString, token);
        QFETCH(QString, chat);
        ChatReceiver receiver;
        // Everything else is in order, with an HTTPS receiver and its authority known to the
        // notifier, so a message held back is held back because of the row's value.
        receiver.useTls(m_pki.certificate, m_pki.key);
        chatTo(receiver.base(), serial, token, chat);

        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        page->chatNotifier()->addCaCertificates(m_pki.ca);
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);
        alarm(h, "AlrPr1_X00", true);
        page->refreshAlarms();
        QCOMPARE(announced.count(), 1); // everything else goes on
        QCOMPARE(page->chatNotifier()->pendingRequests(), 0);
        QTest::qWait(50);
        QCOMPARE(receiver.connections, 0);
    }

    // Follows the title, the button and the list through one sequence of clicks and alarm changes;
    // the steps build on each other and cannot be reordered.
    void viewsAndReset()
    {
        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        QCOMPARE(page->labelTitle->text(), QString("Active Alarms"));
        QCOMPARE(page->historyAlarms->text(), QString("History"));
        QVERIFY(rows(page).isEmpty());
        alarm(h, "AlrPr1_X00", true);
        page->refreshAlarms();

        // The button switches between the views, and its text names the view the next click leads
        // to, not the one shown.
        PageHarness::click(page->historyAlarms);
        QCOMPARE(page->labelTitle->text(), QString("Alarms History"));
        QCOMPARE(page->historyAlarms->text(), QString("Active"));
        QCOMPARE(rows(page), QStringList({page->historyList.last()}));
        QVERIFY(page->activeAlarms_2->isHidden());

        // An alarm change in the history view: the title says active, the list stays history.
        alarm(h, "AlrPr1_X01", true);
        page->refreshAlarms();
        QCOMPARE(page->labelTitle->text(), QString("Active Alarms"));
        QCOMPARE(rows(page), QStringList({page->historyList[1], page->historyList[0]}));
        // With the title back at "Active Alarms", one click gives the history title again rather
        // than leading to the active view.
        PageHarness::click(page->historyAlarms);
        QCOMPARE(page->labelTitle->text(), QString("Alarms History"));
        QCOMPARE(rows(page).size(), 2);

        // Reset in the history view empties the list and its file at once: a panel ended
        // before the next alarm change starts again with the history reset.
        QVERIFY(!readFile(h.filePath("AlarmsHistory.txt")).isEmpty());
        PageHarness::click(page->resetAlarms);
        QVERIFY(page->historyList.isEmpty());
        QVERIFY(rows(page).isEmpty());
        // Reset concerns the history only: the two alarms are still active and stay in their list.
        QCOMPARE(page->activeList.size(), 2);
        // Checked separately because readFile returns the same empty string for a missing file.
        QVERIFY(QFile::exists(h.filePath("AlarmsHistory.txt")));
        QCOMPARE(readFile(h.filePath("AlarmsHistory.txt")), QString());
        {
            // A second page on the same folder stands for the restarted panel. Its timer is
            // stopped and it is destroyed at once, so that it does not add lines of its own to the
            // shared file.
            auto* restarted = h.build<FormAlarms>();
            restarted->scanTimer()->stop();
            QVERIFY(restarted->historyList.isEmpty());
            h.destroy(restarted);
        }
        alarm(h, "AlrPr1_X01", false);
        page->refreshAlarms();
        QCOMPARE(readFile(h.filePath("AlarmsHistory.txt")), page->historyList.join('\n'));
        // After the reset only the OFF line of the gate is there, without the ON line that came
        // before it.
        QCOMPARE(page->historyList.size(), 1);

        // The alarm change has set the title to active again while the list still shows history,
        // hence two clicks to reach the active view: the first brings the title back, the second
        // switches.
        QCOMPARE(page->labelTitle->text(), QString("Active Alarms"));
        QCOMPARE(rows(page), page->historyList);
        PageHarness::click(page->historyAlarms);
        QCOMPARE(page->labelTitle->text(), QString("Alarms History"));
        PageHarness::click(page->historyAlarms);
        QCOMPARE(page->labelTitle->text(), QString("Active Alarms"));
        QCOMPARE(page->historyAlarms->text(), QString("History"));
        QCOMPARE(rows(page), QStringList({"AlrPr1_X00 Emergency stop"}));
        QVERIFY(page->activeAlarms_2->isHidden()); // comes back only when an alarm is touched
    }

    // One scan takes the three alarms in block order, so the newest-first rows are 0 lubrication,
    // 1 safety gate and 2 emergency stop. The lubrication text carries no alarm code.
    void troubleshooting()
    {
        PageHarness h(AlarmsTest::offline(kFixture));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        alarm(h, "AlrPr1_X00", true);
        alarm(h, "AlrPr1_X01", true);
        alarm(h, "AlrPr3_X00", true);
        page->refreshAlarms();
        auto* list = page->listViewAlarms;
        // Rows: newest first.
        page->loadTroubleshooting(page->listModel()->index(1, 0));
        QVERIFY(page->activeAlarms_2->isVisible());
        QCOMPARE(page->activeAlarms_2->toPlainText(), QString("Close the safety gate."));
        // A code without "Alr" changes nothing.
        page->loadTroubleshooting(page->listModel()->index(0, 0));
        QCOMPARE(page->activeAlarms_2->toPlainText(), QString("Close the safety gate."));
        // A click on a row does the same as the slot.
        const QRect r = list->visualRect(page->listModel()->index(2, 0));
        // The row's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(page->activeAlarms_2->toPlainText(), QString("Release the emergency stop button."));
        // History rows never show troubleshooting.
        page->historyAlarmsClick();
        page->loadTroubleshooting(page->listModel()->index(0, 0));
        QCOMPARE(page->activeAlarms_2->toPlainText(), QString("Release the emergency stop button."));
        // Back in the active view the pane starts hidden. Row 0, without a code, does not open it;
        // row 1 does.
        page->historyAlarmsClick();
        QVERIFY(page->activeAlarms_2->isHidden());
        page->loadTroubleshooting(page->listModel()->index(0, 0));
        QVERIFY(page->activeAlarms_2->isHidden());
        page->loadTroubleshooting(page->listModel()->index(1, 0));
        QVERIFY(page->activeAlarms_2->isVisible());
        PageHarness::saveScreen(page, "FormAlarms");
    }

    // fillList needs no page or store, so it is tested on a bare model.
    void listOrderAndStripes()
    {
        QStandardItemModel model;
        FormAlarms::fillList(&model, {"e0", "e1", "e2", "e3"});
        QCOMPARE(model.rowCount(), 4);
        QStringList texts;
        QList<bool> grey;
        for (int i = 0; i < 4; ++i) {
            texts << model.item(i)->text();
            // An item whose background was never set has no brush, so this is true just for the
            // striped rows: 0 and 2, counted from the top of the list and not by the entries'
            // order.
            grey << (model.item(i)->background().style() != Qt::NoBrush);
        }
        QCOMPARE(texts, QStringList({"e3", "e2", "e1", "e0"}));
        QCOMPARE(grey, QList<bool>({true, false, true, false}));
        // Filling replaces the rows of the previous call instead of adding to them.
        FormAlarms::fillList(&model, {});
        QCOMPARE(model.rowCount(), 0);
    }

    void blockLargerThanTheStateArray()
    {
        // The block has 1 + 768 variables. AlrPr1_X00 is at position 0 and the series starts at 1,
        // so number 25E (606) is at position 607 and 25F at 608, the first one outside a state
        // array of 608 entries.
        PageHarness h(AlarmsTest::offline(R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
block 17 refresh=0
var Dummy int
begin block=17
var AlrPr1_X00 bool descr="AlrPr1_X00 Alarm"
var AlrPr2_X{000..2FF:x} bool descr="AlrPr2_X{n} Alarm"
end
)"));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<FormAlarms>();
        reported(h);
        page->scanTimer()->stop();
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);
        alarm(h, "AlrPr2_X25E", true); // position 607: the last watched
        alarm(h, "AlrPr2_X25F", true); // position 608: beyond the array
        alarm(h, "AlrPr2_X2FF", true);
        page->refreshAlarms();
        // Three bits are on but only the last watched one counts; those beyond the array are left
        // out, and no index goes past its end.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(page->activeList, QStringList({"AlrPr2_X25E Alarm"}));
    }

    // Built before the controller answers: nothing is taken from the alarm bits until it has
    // reported them. Then an alarm the history has open and that is still active goes on
    // without a second ON line or message; one that ended while the panel was down gets its
    // OFF line at the time the panel saw it ended; a new one gets its ON line and message.
    void alarmsThatEndedWhileThePanelWasDown()
    {
        ChatReceiver receiver;
        receiver.useTls(m_pki.certificate, m_pki.key);
        chatTo(receiver.base(), "SN-42", "123:abc", "777");

        // The controller exists from the start but does not answer, so its bits can be prepared
        // before the page sees any of them.
        PageHarness h(kFixture, PageHarness::WithController | PageHarness::ControllerDown);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        // By these lines the emergency stop and the safety gate are still open, while the OFF line
        // has closed the lubrication alarm.
        const QStringList before = {"ON  01.02.2026 10:00:00 AlrPr1_X00 Emergency stop",
                                    "ON  01.02.2026 10:00:01 AlrPr1_X01 Safety gate open",
                                    "ON  01.02.2026 10:00:02 Lubrication low",
                                    "OFF 01.02.2026 10:00:03 Lubrication low"};
        {
            QFile f(h.filePath("AlarmsHistory.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before.join('\n').toUtf8());
        }
        QVERIFY(h.setControllerBool("AlrPr1_X00", true));  // still active
        QVERIFY(h.setControllerBool("AlrPr1_X01", false)); // ended while the panel was down
        QVERIFY(h.setControllerBool("AlrPr2_X00", true));  // new
        auto* page = h.build<FormAlarms>();
        page->scanTimer()->stop();
        page->chatNotifier()->addCaCertificates(m_pki.ca);
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);
        // The bits read as off in the store at this point. Taking that as real would write OFF
        // lines for both open alarms, so the scan must leave everything as it is.
        page->refreshAlarms();
        QCOMPARE(page->historyList, before);
        QVERIFY(page->activeList.isEmpty());
        QCOMPARE(announced.count(), 0);

        // One second is taken off because the history stamps have whole seconds: a line written at
        // 10:00:05.9 reads as 10:00:05.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        h.controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QVERIFY(h.waitOnline());
        // The comma expression scans on each poll and then looks at the result, standing in for
        // the stopped timer until the reported bits have arrived.
        QTRY_VERIFY_WITH_TIMEOUT((page->refreshAlarms(), !page->activeList.isEmpty()), 10000);
        // The emergency stop is active again although it gets no new ON line; its line from before
        // the restart still counts.
        QCOMPARE(page->activeList, QStringList({"AlrPr1_X00 Emergency stop", "AlrPr2_X00 Operators door open"}));
        QCOMPARE(announced.count(), 1);
        // Four old lines, one ON for the operator's door and one OFF for the safety gate; within
        // the scan the ON line is written first.
        QCOMPARE(page->historyList.size(), 6);
        QCOMPARE(page->historyList.mid(0, 4), before);
        QVERIFY(page->historyList[4].startsWith("ON  "));
        QCOMPARE(page->historyList[4].mid(FormAlarms::kHistoryTextColumn), QString("AlrPr2_X00 Operators door open"));
        QVERIFY(page->historyList[5].startsWith("OFF "));
        QCOMPARE(page->historyList[5].mid(FormAlarms::kHistoryTextColumn), QString("AlrPr1_X01 Safety gate open"));
        const QDateTime seen = QDateTime::fromString(page->historyList[5].mid(4, 19), "dd.MM.yyyy hh:mm:ss");
        QVERIFY(seen >= start.addSecs(-1) && seen <= QDateTime::currentDateTime());
        QCOMPARE(readFile(h.filePath("AlarmsHistory.txt")), page->historyList.join('\n'));
        // One message: the new alarm's.
        QTRY_COMPARE(receiver.requests.size(), 1);
        // The text is the serial number, a hyphen and the alarm's text; none of the characters
        // compared here need percent-encoding.
        QVERIFY(receiver.requests.at(0).body.contains("SN-42-AlrPr2_X00"));
        // Gives a second, unwanted message time to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(receiver.requests.size(), 1);

        // The alarm that went on ends as any other.
        QVERIFY(h.setControllerBool("AlrPr1_X00", false));
        // The operator's door stays active, so the list goes from two entries to one and does not
        // become empty.
        QTRY_VERIFY_WITH_TIMEOUT((page->refreshAlarms(), page->activeList.size() == 1), 10000);
        QCOMPARE(page->historyList.last().mid(FormAlarms::kHistoryTextColumn), QString("AlrPr1_X00 Emergency stop"));
        QVERIFY(page->historyList.last().startsWith("OFF "));
    }

    // An alarm is open if its text has more ON than OFF lines. With L on twice and off once, one L
    // remains, since an OFF line closes one ON and not all with that text. Lines that are neither
    // are skipped.
    void openAlarmsOfAHistory_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("empty") << QStringList() << QStringList();
        QTest::newRow("ended") << QStringList{"ON  01.02.2026 10:00:00 A", "OFF 01.02.2026 10:00:01 A"} << QStringList();
        QTest::newRow("open") << QStringList{"ON  01.02.2026 10:00:00 A", "ON  01.02.2026 10:00:01 B",
                                             "OFF 01.02.2026 10:00:02 A"}
                              << QStringList{"B"};
        QTest::newRow("same text twice") << QStringList{"ON  01.02.2026 10:00:00 L", "ON  01.02.2026 10:00:01 L",
                                                        "OFF 01.02.2026 10:00:02 L"}
                                         << QStringList{"L"};
        QTest::newRow("other lines") << QStringList{"", "garbage", "ON  01.02.2026 10:00:00 C"} << QStringList{"C"};
    }
    // openAlarms works on the lines alone, with no page, store or file.
    void openAlarmsOfAHistory()
    {
        QFETCH(QStringList, history);
        QFETCH(QStringList, open);
        QCOMPARE(FormAlarms::openAlarms(history), open);
    }

    // The only test that leaves the page's timer running and brings the bit in over the link, so
    // it covers the whole way from controller to list that the others shorten by hand.
    void alarmFromTheController()
    {
        PageHarness h(kFixture, PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.waitOnline());
        auto* page = h.build<FormAlarms>();
        QSignalSpy announced(page, &FormAlarms::newAlarmActive);
        QVERIFY(h.setControllerBool("AlrPr2_X00", true));
        // The page's own one-second scan picks it up.
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 10000);
        QCOMPARE(page->activeList, QStringList({"AlrPr2_X00 Operators door open"}));
        QVERIFY(h.setControllerBool("AlrPr2_X00", false));
        // The link has to fetch the bit and the timer has to run a scan before the list changes,
        // hence the generous limit.
        QTRY_VERIFY_WITH_TIMEOUT(page->activeList.isEmpty(), 10000);
        QVERIFY(page->historyList.last().startsWith("OFF "));
    }

private:
    // Belongs to the test object, so the folder lasts for all tests and is removed with it at the
    // end.
    QTemporaryDir m_settings;
    // Filled by initTestCase: certificate and key go to the receiver, the authority to the page's
    // notifier.
    PressconTest::TestPki m_pki;
};

// Creates the application object the widgets need and runs the private slots in the order they are
// declared. The generated moc file is included below because the class is declared in this source
// file and not in a header.
QTEST_MAIN(TestFormAlarms)
#include "tst_formalarms.moc"
