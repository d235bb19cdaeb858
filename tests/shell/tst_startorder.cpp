// The main window in both start orders against a controller that holds a configured machine:
// the link up before the pages are built, and the link up only after every page is built.
// Whatever the order, what the panel derives from controller values ends as the controller
// says after its first read: the unit system and the pressure scale, the time-outs, the
// automatic sign-in, the serial number of the alarm messages, the Industry 4.0 address, the
// capacity of a new cycle ring, the dosing unit and the pages laid out by the hardware
// configuration; and the panel's own language goes to the controller, with no language
// change asked.
#include "mainwindowfixture.h"

#include "../pages/alarms/chatreceiver.h"
#include "testpki.h"

#include "alarmchatnotifier.h"
#include "axistracescales.h"
#include "formalarms.h"
#include "dosingprofile.h"
#include "filequeue.h"
#include "formmonitoring.h"
#include "formpiecehistory.h"
#include "formtabdosing.h"
#include "formtabejector.h"
#include "mancom.h"
#include "processvalues.h"
#include "spccolumns.h"

#include <datastore.h>
#include <displayunit.h>
#include <displayunitkind.h>
#include <displayunitmanager.h>

#include <QSettings>
#include <QtTest>

using namespace PanelState;

namespace {

const char* const kSerial = "SN-4711";
const char* const kIndustryUrl = "http://127.0.0.1:9/i40";

// The machine the controller holds: nothing of it is the database's default.
const std::pair<const char*, int> kMachine[] = {
    {"ConvUnitSel", 2}, {"LoginTimeOut", 30}, {"AlarmDialogTime", 120}, {"ScrSaverSelect", 1},
    {"ScrSaverTimeOut", 20}, {"ScrSaverSlideTime", 7}, {"EnAutoLogin", 2}, {"IDJsonApp", 17},
    {"NPieceHistory", 500}, {"HwCfgInjU", 3}, {"HwCfgEj", 2}, {"DosUnitSel", 1}, {"MIMachType", 4},
    {"MNomTrqInj", 75}, {"MoShfRevInj", 300}, {"DrShfRevInj", 200000}, {"ScrPlDmtInj", 45},
    {"EncPlRevInj", 65536},
};

void configuredMachine(PressconTest::PageHarness& h)
{
    for (const auto& v : kMachine)
        QVERIFY2(h.setControllerInt(v.first, v.second), v.first);
    QVERIFY(h.setControllerBool("RSFirefox", true));
    QVERIFY(h.setControllerCString("MIMachIDNum", kSerial));
    QVERIFY(h.setControllerCString("SUrlI40Addr", kIndustryUrl));
}

} // namespace

class TestStartOrder : public QObject {
    Q_OBJECT

private slots:
    void followsTheController_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void followsTheController()
    {
        QFETCH(bool, linkAfterPages);
        currentUser = noUser();
        currentAccessLevel = 0;
        unitSystem = 0;
        machineSerialNumber.clear();
        industryServerUrl.clear();
        PressconTest::TestPki pki;
        QVERIFY(pki.make());
        ChatReceiver receiver;
        receiver.useTls(pki.certificate, pki.key);
        botToken = QStringLiteral("1:token");
        chatId = QStringLiteral("99");

        ShellTest::MainWindowFixture f;
        f.prepareController = [&](PressconTest::PageHarness& h) {
            configuredMachine(h);
            QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
            s.setValue(QStringLiteral("alarms/chatApiBase"), receiver.base());
        };
        QVERIFY2(f.setUp(QString(), linkAfterPages), qPrintable(f.error));
        formGeneral* w = f.w;
        // The controller's first read has reached the panel's store.
        for (const auto& v : kMachine)
            QVERIFY2(PressconTest::PageHarness::waitUntil(
                         [&] { return w->dataStore->getValueAsInt(v.first) == v.second; }, 10000),
                     v.first);
        QVERIFY(f.tickUntil([&] { return currentUser == QStringLiteral("guest"); }, 10000));

        // Unit system and the pressure scale derived from it.
        QCOMPARE(unitSystem, 2);
        QCOMPARE(QString::fromStdString(Mivo::DisplayUnitManager::GetDefaultDisplayUnit(Mivo::UNIT_PRESSURE)->name()),
                 QStringLiteral("Kg/cm2"));
        QCOMPARE(axisTraceScales.press_nom, 407.886414f);
        // Time-outs and the automatic sign-in.
        QCOMPARE(loginTimeout, 30 * 60);
        QCOMPARE(alarmDialogTime, 120);
        QCOMPARE(screenSaverMode, 1);
        QCOMPARE(screenSaverTimeout, 20 * 60);
        QCOMPARE(slideTime, 7000);
        QCOMPARE(currentAccessLevel, 2);
        // The cycle history: the Industry 4.0 address and the capacity of the new ring.
        QCOMPARE(industryServerUrl, QString::fromLatin1(kIndustryUrl));
        auto* history = w->findChild<formPieceHistory*>();
        QVERIFY(history && history->queue());
        QCOMPARE(history->queue()->header().capacity, 500);
        // Pages laid out by the hardware and machine configuration.
        QCOMPARE(dosingUnitMode, 1);
        QCOMPARE(w->findChild<formMonitoring*>()->machinePicture(), QStringLiteral(":/Tavisk_150.png"));
        QVERIFY(w->findChild<formTabDosing*>()->isTabEnabled(3));
        QVERIFY(!w->findChild<formTabEjector*>()->findChild<QWidget*>(QStringLiteral("actBar2"))->isHidden());
        QVERIFY(w->manualPanel->menuProcessControl2->isEnabled());

        // The alarm message carries the controller's serial number.
        QCOMPARE(machineSerialNumber, QString::fromLatin1(kSerial));
        w->alarmsPage->chatNotifier()->addCaCertificates(pki.ca);
        QVERIFY(f.harness->setControllerBool("AlrPr1_X05", true));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 1, 10000);
        QVERIFY2(receiver.requests.at(0).body.contains(QByteArray(kSerial) + "-AlrPr1_X05"),
                 receiver.requests.at(0).body.constData());

        f.tearDown();
        botToken.clear();
        chatId.clear();
    }

    // The controller holds another language (2) than the panel runs in (0): once the
    // controller's value is read, the panel hands its own over, in either start order, and
    // asks no language change.
    void panelLanguageGoesToTheController_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void panelLanguageGoesToTheController()
    {
        QFETCH(bool, linkAfterPages);
        ShellTest::MainWindowFixture f;
        f.prepareController = [](PressconTest::PageHarness& h) { QVERIFY(h.setControllerInt("Language", 2)); };
        QVERIFY2(f.setUp(QString(), linkAfterPages), qPrintable(f.error));
        QCOMPARE(currentLanguage, 0);
        QVERIFY(f.tickUntil([&] { return f.harness->controllerInt("Language") == 0; }, 10000));
        for (int i = 0; i < 3; ++i)
            f.cycle();
        QCOMPARE(f.harness->controllerInt("Language"), 0);
        QCOMPARE(f.w->dataStore->getValueAsInt("Language"), 0);
        QCOMPARE(currentLanguage, 0);
        QCOMPARE(shownLanguage, 0);
        QVERIFY(!languageChangePending);
        QStringList asked;
        for (const auto& box : f.boxes->boxes)
            asked << box.text;
        QCOMPARE(asked, QStringList());
        QCOMPARE(f.exitCodes, QList<int>());
        f.tearDown();
    }
};

QTEST_MAIN(TestStartOrder)
#include "tst_startorder.moc"
