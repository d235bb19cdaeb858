// The options page without a server: the interface list and the alias address at
// start-up, the unit system, the Industry 4.0 address, and its picture.
#include "formctrlsoptions.h"
#include "opcuavalues.h"

#include "datastore.h"
#include "displayunit.h"
#include "displayunitmanager.h"
#include "pageharness.h"
#include "processvalues.h"
#include "recordingprocesslauncher.h"
#include "shellsettings.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The alias address and netmask as four parts each.
QString db(const QList<int>& ip, const QList<int>& mask, bool enable)
{
    // Builds four pairs of lines, one pair per address part. A list that is too short gives 0 for
    // the missing parts, since value() falls back to a default int.
    QString parts;
    for (int i = 0; i < 4; ++i)
        parts += QString("var Ip_Addr_CIM%1 int default=%2\nvar NM_Addr_CIM%1 int default=%3\n")
                     .arg(i + 1)
                     .arg(ip.value(i))
                     .arg(mask.value(i));
    // The %1 stands directly before the next var because the inserted text already ends in a
    // newline. That text holds no markers of its own, so the second arg() can only fill %2.
    return QString(R"(
var Dummy int
%1var Gw_Addr_CIM{1..4} int default=1
var EnIpAddrCIM bool default=%2
var MAuEnOpcUa bool default=0
var ConvUnitSel int default=0 choices="Metric|Imperial|Metric Kg/cm2"
var SUrlI40Addr string
var DosUnitSel int default=0 choices="mm|g"
)").arg(parts).arg(enable ? 1 : 0);
}

QString db(int ip1, int ip2, bool enable)
{
    return db({ip1, ip2, 1, 1}, {255, 255, 255, 0}, enable);
}

// Only the address is set, which is what scanInterfaces() is tested on; the netmask stays empty.
QNetworkAddressEntry entry(const QString& address)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(address));
    return e;
}

} // namespace

// Page tests that need no running server. The temporary settings directory is a member so that it
// lasts through all the test functions and is removed with the object.
class TestFormCtrlSOptions : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        // Must come before the first QSettings object, as the path only applies to objects made
        // later; without it the tests would read and write the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // aliasAddress() expects this password, followed by a newline, as the input of the sudo
        // call.
        QSettings("Solvane Soft", "presscon").setValue(ShellSettings::kSudoPassword, "pw-test");
    }

    void pageAtStart()
    {
        // Not passed to anything, yet it records what the page starts. It is built before the
        // harness so that it is in place when the page is made and outlives it.
        RecordingProcessLauncher launcher;
        PageHarness h(db(10, 1, false));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formCtrlSOptions>();
        QCOMPARE(PanelState::opcUaDataStore, h.store());
        QVERIFY(page->findChild<QPushButton*>("pushButton")->isVisible());
        QVERIFY(!page->findChild<QPushButton*>("pbStopOPC")->isVisible());
        QVERIFY(page->findChild<QLabel*>("eu77_log")->text().isEmpty());
        QVERIFY(page->findChild<QLabel*>("currentIP")->text().startsWith("Current network interfaces\n"));
        QVERIFY(!page->findChild<QPushButton*>("pbSetAddr")->isEnabled());
        // Unticked alias: nothing is started.
        QVERIFY(launcher.calls().isEmpty());
        // Stop with no server: only the page changes.
        page->on_pbStopOPC_released();
        QCOMPARE(page->findChild<QLabel*>("eu77_log")->text(), QString("Server OPC UA Stopped"));
        // Pushes and the event do nothing without a server.
        page->update_UA_var(5);
        // The QString overload; the line above takes the int one.
        page->update_UA_var(QString("x"));
        page->joblist_request_event();
        PageHarness::saveScreen(page, "formCtrlSOptions_page");
    }

    // The alias goes on the interface at start only when it is ticked and a usable unicast
    // address; one that is not is logged and left alone (empty settings give 0.0.0.0).
    void aliasAddress_data()
    {
        QTest::addColumn<QList<int>>("ip");
        QTest::addColumn<QList<int>>("mask");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("started");
        const QList<int> c24 {255, 255, 255, 0};
        // 10.213.x.x is held by no interface of a test machine.
        QTest::newRow("ticked, valid") << QList<int>{10, 213, 1, 1} << c24 << true << true;
        QTest::newRow("unticked") << QList<int>{10, 213, 1, 1} << c24 << false << false;
        // This row and the next spoil a single part of an otherwise valid address, so the refusal
        // can only come from that part.
        QTest::newRow("ticked, 256") << QList<int>{256, 213, 1, 1} << c24 << true << false;
        QTest::newRow("ticked, negative") << QList<int>{-3, 213, 1, 1} << c24 << true << false;
        QTest::newRow("empty settings") << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0} << true << false;
        QTest::newRow("address 0.0.0.0") << QList<int>{0, 0, 0, 0} << c24 << true << false;
        // Here the address is fine and only the mask is bad.
        QTest::newRow("mask 0.0.0.0") << QList<int>{10, 213, 1, 1} << QList<int>{0, 0, 0, 0} << true << false;
    }
    void aliasAddress()
    {
        QFETCH(QList<int>, ip);
        QFETCH(QList<int>, mask);
        QFETCH(bool, enabled);
        QFETCH(bool, started);
        RecordingProcessLauncher launcher;
        QStringList log;
        // A message handler is a plain function pointer, so the lambda cannot capture the local
        // list and reaches it through this static pointer, which is set anew for each row.
        static QStringList* sink = nullptr;
        sink = &log;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
        PageHarness h(db(ip, mask, enabled));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        h.build<formCtrlSOptions>();
        // The old handler goes back before the outcome is compared: a failing comparison returns
        // at once, and log is a local that the handler must not write to afterwards.
        qInstallMessageHandler(previous);
        const auto calls = launcher.callsOf("sudo");
        QCOMPARE(calls.size(), started ? 1 : 0);
        if (started) {
            QCOMPARE(calls.first().mode, RecordingProcessLauncher::Mode::Start);
            // With -S, sudo reads the password from its standard input, which is why it appears in
            // the input below and not among the arguments.
            QCOMPARE(calls.first().arguments,
                     (QStringList{"-S", "ifconfig", "eth0:5", "10.213.1.1", "netmask", "255.255.255.0", "up"}));
            QCOMPARE(calls.first().input, QByteArray("pw-test\n"));
        }
        const bool refusedLogged = !log.filter("alias eth0:5 not applied").isEmpty();
        // A refusal is logged only for a ticked alias that was not started. The unticked row
        // starts nothing either, but must stay silent about it.
        QCOMPARE(refusedLogged, enabled && !started);
        // Holds for each row, the started one included: the password must not reach the log.
        QVERIFY(log.filter("pw-test").isEmpty());
    }

    void usableAlias_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("usable");
        QTest::newRow("host in a /24") << "10.1.1.24" << "255.255.255.0" << true;
        QTest::newRow("host in a /16") << "172.16.0.9" << "255.255.0.0" << true;
        QTest::newRow("host route /32") << "192.168.5.5" << "255.255.255.255" << true;
        QTest::newRow("point-to-point /31") << "192.168.5.4" << "255.255.255.254" << true;
        QTest::newRow("unspecified") << "0.0.0.0" << "255.255.255.0" << false;
        // Not all zeros, but refused for its first part of 0.
        QTest::newRow("this network") << "0.1.2.3" << "255.0.0.0" << false;
        QTest::newRow("loopback") << "127.0.0.2" << "255.0.0.0" << false;
        QTest::newRow("multicast") << "224.0.0.1" << "255.255.255.0" << false;
        QTest::newRow("reserved") << "240.1.1.1" << "255.255.255.0" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << "255.255.255.255" << false;
        // All host bits are 0 here; in the next row all of them are 1. Neither can belong to a
        // host in a /24.
        QTest::newRow("network address") << "10.1.1.0" << "255.255.255.0" << false;
        QTest::newRow("subnet broadcast") << "10.1.1.255" << "255.255.255.0" << false;
        QTest::newRow("mask of zeros") << "10.1.1.24" << "0.0.0.0" << false;
        // The mask's one bits must be contiguous from the left; here a zero byte lies between two
        // bytes of ones.
        QTest::newRow("mask with a gap") << "10.1.1.24" << "255.0.255.0" << false;
        QTest::newRow("not an address") << "10.1.1" << "255.255.255.0" << false;
        QTest::newRow("not a mask") << "10.1.1.24" << "255.255.255.256" << false;
    }
    void usableAlias()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(bool, usable);
        QCOMPARE(formCtrlSOptions::isUsableAlias(address, mask), usable);
    }

    void interfaceScan()
    {
        using I = formCtrlSOptions::Interface;
        I eth;
        // The other fields keep their defaults, which have to stand for a running interface that
        // is not loopback, or the first scan below would find nothing.
        eth.entries = {entry("10.1.1.240"), entry("192.168.5.5")};
        I lo;
        lo.loopBack = true;
        lo.entries = {entry("10.1.1.24")};
        I other;
        other.entries = {entry("172.16.0.9")};
        QString text = "H\n";
        auto found = formCtrlSOptions::scanInterfaces({eth, other}, "10.1.1.240", text);
        QVERIFY(found);
        QCOMPARE(found->ip().toString(), QString("10.1.1.240"));
        // The addresses are appended to the text already there, each followed by a space, with one
        // newline at the end. The second interface is listed although the first one matched, so a
        // match does not end the listing.
        QCOMPARE(text, QString("H\n10.1.1.240 172.16.0.9 \n"));
        // The whole address is compared: 10.1.1.24 is not 10.1.1.240. Loopback never counts.
        text = "H\n";
        QVERIFY(!formCtrlSOptions::scanInterfaces({lo, eth}, "10.1.1.24", text));
        I eth24 = eth;
        // The match is now the second entry of an interface, so the entries after the first have
        // to be looked at too.
        eth24.entries = {entry("10.1.1.240"), entry("10.1.1.24")};
        text = "H\n";
        found = formCtrlSOptions::scanInterfaces({eth24}, "10.1.1.24", text);
        QVERIFY(found);
        QCOMPARE(found->ip().toString(), QString("10.1.1.24"));
        text = "H\n";
        QVERIFY(!formCtrlSOptions::scanInterfaces({lo}, "10.1.1.24", text));
        // An interface that is loopback adds nothing to the text, not even the newline.
        QCOMPARE(text, QString("H\n"));
        I down = eth;
        down.running = false;
        // The address is the right one, but an interface that is not running does not count.
        QVERIFY(!formCtrlSOptions::scanInterfaces({down}, "10.1.1.240", text));
    }

    void dottedAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "10.1.1.240" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("256") << "256.1.1.1" << false;
        QTest::newRow("negative") << "-1.1.1.1" << false;
        // Three parts are refused, although the classic inet_aton would accept such a short form.
        QTest::newRow("three") << "1.1.1" << false;
        // A valid address at the start is not enough; the whole text has to be one.
        QTest::newRow("words") << "1.1.1.1 up" << false;
        QTest::newRow("empty part") << "1..1.1" << false;
    }
    void dottedAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(formCtrlSOptions::isDottedIPv4(text), ok);
    }

    void changeUnit_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QString>("length");
        QTest::newRow("0") << 0 << "MPa" << "mm";
        QTest::newRow("1") << 1 << "psi" << "in";
        QTest::newRow("2") << 2 << "Kg/cm2" << "mm";
        // Values outside 0 to 2 give the same units as 1, on both sides of the range.
        QTest::newRow("3") << 3 << "psi" << "in";
        QTest::newRow("-1") << -1 << "psi" << "in";
    }
    void changeUnit()
    {
        QFETCH(int, value);
        QFETCH(QString, pressure);
        QFETCH(QString, length);
        RecordingProcessLauncher launcher;
        PageHarness h(db(10, 1, false));
        auto* page = h.build<formCtrlSOptions>();
        page->changeUnit(value);
        // The value is kept as it was given, even 3 or -1, for which the units fall back.
        QCOMPARE(PanelState::unitSystem, value);
        auto unitName = [](int kind) {
            auto u = Mivo::DisplayUnitManager::GetDefaultDisplayUnit(kind);
            // The missing unit is turned into an empty name, so that it fails the comparison
            // instead of crashing on a null pointer.
            return u ? QString::fromStdString(u->name()) : QString();
        };
        QCOMPARE(unitName(7), pressure);
        QCOMPARE(unitName(1), length);
    }

    void industryAddress()
    {
        RecordingProcessLauncher launcher;
        PageHarness h(db(10, 1, false));
        auto* page = h.build<formCtrlSOptions>();
        page->urlAddressChanged(" http://x:8080/update");
        // The text is taken over as it is: the leading space stays, and "no" is stored although it
        // is not a URL.
        QCOMPARE(PanelState::industryServerUrl, QString(" http://x:8080/update"));
        page->urlAddressChanged("no");
        QCOMPARE(PanelState::industryServerUrl, QString("no"));
    }

    // The server's port setting: a value that is no port is said in the log, naming the
    // setting, the value and the port the server takes instead; a port is taken silently.
    void portSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("said");
        QTest::newRow("a port") << "4841" << 4841 << false;
        // 65535 is the largest value a 16-bit port can hold, so it must pass without a message.
        QTest::newRow("the highest port") << "65535" << 65535 << false;
        QTest::newRow("letters") << "abc" << 4840 << true;
        QTest::newRow("beyond the ports") << "70000" << 4840 << true;
        QTest::newRow("zero") << "0" << 4840 << true;
        QTest::newRow("negative") << "-4841" << 4840 << true;
        QTest::newRow("empty") << "" << 4840 << true;
        // Digits followed by something else do not count as 4841; the whole text has to be a
        // number.
        QTest::newRow("a port and more") << "4841x" << 4840 << true;
    }
    void portSetting()
    {
        QFETCH(QString, value);
        QFETCH(int, port);
        QFETCH(bool, said);
        // Stored as text, so that values such as "abc" and the empty one can be tried as well.
        QSettings("Solvane Soft", "presscon").setValue(OpcUa::ServerSettings::kPort, value);
        static QStringList* sink = nullptr;
        QStringList log;
        sink = &log;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
        const OpcUa::ServerSettings settings = OpcUa::ServerSettings::load();
        qInstallMessageHandler(previous);
        // Removed before the checks, which return on failure, so that a failed row leaves no port
        // behind for the tests after it.
        QSettings("Solvane Soft", "presscon").remove(OpcUa::ServerSettings::kPort);
        QCOMPARE(int(settings.port), port);
        if (!said) {
            // Comparing with an empty list, rather than checking the size, prints the unexpected
            // lines when it fails.
            QCOMPARE(log, QStringList());
            return;
        }
        QCOMPARE(log.size(), 1);
        const QString line = log.first();
        // The value must appear in double quotes, so the row with the empty value still has
        // something to find: two quotes side by side.
        QVERIFY2(line.contains("opcua/port") && line.contains('"' + value + '"') && line.contains("port 4840"),
                 qPrintable(line));
    }
};

// The page is a widget, so this test needs the main function that creates an application object,
// unlike one without a GUI.
QTEST_MAIN(TestFormCtrlSOptions)
#include "tst_formctrlsoptions.moc"
