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

QString db(int ip1, int ip2, bool enable)
{
    return QString(R"(
var Dummy int
var Ip_Addr_CIM1 int default=%1
var Ip_Addr_CIM2 int default=%2
var Ip_Addr_CIM{3..4} int default=1
var NM_Addr_CIM{1..3} int default=255
var NM_Addr_CIM4 int default=0
var Gw_Addr_CIM{1..4} int default=1
var EnIpAddrCIM bool default=%3
var MAuEnOpcUa bool default=0
var ConvUnitSel int default=0 choices="Metric|Imperial|Metric Kg/cm2"
var SUrlI40Addr string
var DosUnitSel int default=0 choices="mm|g"
)").arg(ip1).arg(ip2).arg(enable ? 1 : 0);
}

QNetworkAddressEntry entry(const QString& address)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(address));
    return e;
}

} // namespace

class TestFormCtrlSOptions : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings("Solvane Soft", "presscon").setValue(ShellSettings::kSudoPassword, "pw-test");
    }

    void pageAtStart()
    {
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
        page->update_UA_var(QString("x"));
        page->joblist_request_event();
        PageHarness::saveScreen(page, "formCtrlSOptions_page");
    }

    void aliasAddress_data()
    {
        QTest::addColumn<int>("ip1");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("started");
        QTest::newRow("ticked, valid") << 10 << true << true;
        QTest::newRow("unticked") << 10 << false << false;
        QTest::newRow("ticked, 256") << 256 << true << false;
        QTest::newRow("ticked, negative") << -3 << true << false;
    }
    void aliasAddress()
    {
        QFETCH(int, ip1);
        QFETCH(bool, enabled);
        QFETCH(bool, started);
        RecordingProcessLauncher launcher;
        // 10.213.7... is held by no interface of a test machine.
        PageHarness h(db(ip1, 213, enabled));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        h.build<formCtrlSOptions>();
        const auto calls = launcher.callsOf("sudo");
        QCOMPARE(calls.size(), started ? 1 : 0);
        if (started) {
            QCOMPARE(calls.first().mode, RecordingProcessLauncher::Mode::Start);
            QCOMPARE(calls.first().arguments,
                     (QStringList{"-S", "ifconfig", "eth0:5", "10.213.1.1", "netmask", "255.255.255.0", "up"}));
            QCOMPARE(calls.first().input, QByteArray("pw-test\n"));
        }
    }

    void interfaceScan()
    {
        using I = formCtrlSOptions::Interface;
        I eth;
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
        QCOMPARE(text, QString("H\n10.1.1.240 172.16.0.9 \n"));
        // A configured address that is part of a longer one counts; loopback does not.
        text = "H\n";
        QVERIFY(formCtrlSOptions::scanInterfaces({lo, eth}, "10.1.1.24", text));
        text = "H\n";
        QVERIFY(!formCtrlSOptions::scanInterfaces({lo}, "10.1.1.24", text));
        QCOMPARE(text, QString("H\n"));
        I down = eth;
        down.running = false;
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
        QTest::newRow("three") << "1.1.1" << false;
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
        QCOMPARE(PanelState::unitSystem, value);
        auto unitName = [](int kind) {
            auto u = Mivo::DisplayUnitManager::GetDefaultDisplayUnit(kind);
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
        QCOMPARE(PanelState::industryServerUrl, QString(" http://x:8080/update"));
        page->urlAddressChanged("no");
        QCOMPARE(PanelState::industryServerUrl, QString("no"));
    }
};

QTEST_MAIN(TestFormCtrlSOptions)
#include "tst_formctrlsoptions.moc"
