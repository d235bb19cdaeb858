// Engineer main settings, machine information and axis hardware configuration pages: the
// limits kept from the machine strokes and maxima, the machine identity handed to the rest
// of the panel, the remote-assistance program, and the association block refresh switch.
#include "axistracescales.h"
#include "engineerinjectionsetup.h"
#include "engineermachineinfo.h"
#include "engineersettingmain.h"
#include "formcfghwdrv.h"
#include "machineidentity.h"
#include "processvalues.h"
#include "recordingprocesslauncher.h"

#include "pageharness.h"
#include "panelstate.h"
#include "writegate.h"
#include "shippeddb.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "variableblock.h"
#include "variabledescr.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editcstring.h>
#include <mivo/widgets/editinteger.h>

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using PressconTest::PageHarness;

namespace {

// Dependents of two of the page's maxima: remote ones above, at and below the maximum, and a
// local one above it.
const char* kDependents =
    "var DepSpdA int dec=1 unit=mm/s maxref=ClampMachineSpeed default=0 remote=plc addr=46900 descr=\"Dependent A\"\n"
    "var DepSpdB int dec=1 unit=mm/s maxref=ClampMachineSpeed default=0 remote=plc addr=46902 descr=\"Dependent B\"\n"
    "var DepSpdC int dec=1 unit=mm/s maxref=ClampMachineSpeed default=0 remote=plc addr=46904 descr=\"Dependent C\"\n"
    "var DepSpdLocal int dec=1 unit=mm/s maxref=ClampMachineSpeed default=0 descr=\"Local dependent\"\n"
    "var DepStroke int dec=2 unit=mm maxref=EjMachineStroke default=0 remote=plc addr=46906 descr=\"Dependent stroke\"\n"
    "var DepSpdFine int dec=2 unit=mm/s maxref=ClampMachineSpeed default=0 remote=plc addr=46908 descr=\"Dependent, finer\"\n";

// Counts the connections of an edit's change signal.
class EditPeek : public Mivo::Widgets::EditInteger {
public:
    static int changeReceivers(Mivo::Widgets::EditInteger* e)
    {
        return static_cast<EditPeek*>(e)->receivers(SIGNAL(integerVariableValueChanged(int)));
    }
};

} // namespace

class TestMachineDataPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingMainWritesNothingWhenBuilt();
    void nothingWrittenBeforeTheControllerIsRead();
    void operatorStrokeMovesItsLimit();
    void holdPressure_data();
    void holdPressure();
    void maximaLowerDependentsAfterFirstShow();
    void oneConnectionAfterShowHideShow();
    void directCallChangesNothing();
    void unconnectedFieldsRunNothing();
    void machineImage_data();
    void machineImage();
    void mesMachineId_data();
    void mesMachineId();
    void machineInfoFollowsFields();
    void remoteAssistanceAsksTheMainWindow();
    void designTextsGiveWayToTheMachineIdentity();
    void hardwareConfigStates();
    void associationBlocks_data();
    void associationBlocks();
    void pictures();

private:
    bool setAll(const QList<QPair<const char*, int>>& values);
    // The operator enters a value (through the write gate).
    bool enter(const char* name, int raw);
    QStringList historyOf(const char* variable) const;
    std::unique_ptr<PageHarness> h;
};

void TestMachineDataPages::init()
{
    QString db = PressconTest::shippedDbForTestController();
    QVERIFY(!db.isEmpty());
    db += QLatin1String(kDependents);
    h = std::make_unique<PageHarness>(db, PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestMachineDataPages::cleanup()
{
    h.reset();
}

bool TestMachineDataPages::setAll(const QList<QPair<const char*, int>>& values)
{
    for (const auto& v : values)
        if (!h->setControllerInt(v.first, v.second))
            return false;
    for (const auto& v : values)
        if (!h->waitForStoreInt(v.first, v.second))
            return false;
    return true;
}

QStringList TestMachineDataPages::historyOf(const char* variable) const
{
    return PageHarness::historyLines(h->dir()).filter(QLatin1Char('\t') + QLatin1String(variable) + QLatin1Char('\t'));
}

void TestMachineDataPages::settingMainWritesNothingWhenBuilt()
{
    // The controller's strokes, limits, pressures and homing mode, out of step with the
    // page's rules: building the page (or the controller's values) changes none of them.
    const QList<QPair<const char*, int>> machine = {
        {"InjMachineStroke", 35000}, {"PosSbkLim", 50000}, {"ClampMachineStroke", 40000}, {"PosClLimOp", 45000},
        {"EjMachineStroke", 15000}, {"PosEjLimFw", 30000}, {"MaxPrsSInj", 2000}, {"MaxHoldPrs", 1200}};
    QVERIFY(setAll(machine));
    const bool def = h->store()->getDefaultValue("SEnbHmAx").asBool();
    QVERIFY(h->setControllerBool("SEnbHmAx", !def));
    QTRY_COMPARE(h->store()->getValueAsBool("SEnbHmAx"), !def);
    h->controller()->resetStats();
    auto* page = new engineerSettingMain;
    h->adopt(page, false); // built, never shown
    QCOMPARE(page->objectName(), QStringLiteral("engineerSettingMain"));
    QCOMPARE(page->size(), QSize(696, 300));
    QVERIFY(setAll({{"ClampMachineStroke", 41000}, {"MaxPrsSInj", 2100}}));
    QTest::qWait(300);
    for (const auto& v : machine)
        if (QLatin1String(v.first) != QLatin1String("ClampMachineStroke") && QLatin1String(v.first) != QLatin1String("MaxPrsSInj"))
            QCOMPARE(h->controllerInt(v.first), v.second);
    QCOMPARE(h->store()->getValueAsBool("SEnbHmAx"), !def);
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());
}

void TestMachineDataPages::nothingWrittenBeforeTheControllerIsRead()
{
    // A fresh start: the pages are built while the link has not read anything yet. The
    // controller's machine data are in step with each other and must stay as they are.
    QString db = PressconTest::shippedDbForTestController();
    db += QLatin1String(kDependents);
    h = std::make_unique<PageHarness>(db, PageHarness::WithController | PageHarness::ControllerDown);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    const QList<QPair<const char*, int>> machine = {
        {"InjMachineStroke", 35000}, {"PosSbkLim", 35200},    {"ClampMachineStroke", 50000},
        {"PosClLimOp", 50200},       {"EjMachineStroke", 15000}, {"PosEjLimFw", 15200},
        {"MaxPrsSInj", 2000},        {"MaxHoldPrs", 1600},     {"SpdMaxMInj", 2500},
        {"ScrPlDmtInj", 45}};
    for (const auto& v : machine)
        QVERIFY(h->setControllerInt(v.first, v.second));
    // The dose of a 350 mm stroke on a 45 mm screw.
    const float dose = float(std::pow(2.25, 2.0) * (350.0 * 0.001 * 3.141592653589793));
    QVERIFY(h->setControllerFloat("InjMachineDosVol", dose));
    QMap<QString, int> defaults;
    for (const auto& v : machine)
        defaults[QLatin1String(v.first)] = h->store()->getValueAsInt(v.first);
    auto* settings = new engineerSettingMain;
    h->adopt(settings, false);
    auto* injection = new engineerInjectionSetup;
    h->adopt(injection, false);
    QTest::qWait(300);
    QVERIFY(!h->store()->isOnline());
    // Nothing derived from the database's defaults: the store still holds them as loaded.
    for (const auto& v : machine)
        QCOMPARE(h->store()->getValueAsInt(v.first), defaults.value(QLatin1String(v.first)));

    h->controller()->resetStats();
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
    QVERIFY(h->waitOnline(10000));
    for (const auto& v : machine)
        QVERIFY(h->waitForStoreInt(v.first, v.second));
    QTest::qWait(300);
    for (const auto& v : machine) {
        QCOMPARE(h->controllerInt(v.first), v.second);
        QCOMPARE(h->store()->getValueAsInt(v.first), v.second);
    }
    // The stroke shown is the controller's, not the -20.00 mm of a default limit.
    QCOMPARE(settings->findChild<QLineEdit*>("mivoEdMaxPosInj")->text(), QStringLiteral("350.00"));
    QCOMPARE(h->controllerFloat("InjMachineDosVol"), dose);
    QCOMPARE(axisTraceScales.mot_max_spd_inj, 2500);
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());
    // Values already in step are not written again either.
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
}

bool TestMachineDataPages::enter(const char* name, int raw)
{
    PanelState::currentUser = QStringLiteral("anna");
    return WriteGate::set(*h->store(), name, raw, WriteGate::Origin::Operator);
}

void TestMachineDataPages::operatorStrokeMovesItsLimit()
{
    QVERIFY(setAll({{"InjMachineStroke", 35000}, {"PosSbkLim", 35200}, {"ClampMachineStroke", 50000},
                    {"PosClLimOp", 50200}, {"EjMachineStroke", 15000}, {"PosEjLimFw", 15200}}));
    h->build<engineerSettingMain>();
    // The operator's ejector stroke sets its limit 2.00 mm beyond it; the others stay.
    QVERIFY(enter("EjMachineStroke", 16000));
    QCOMPARE(h->store()->getValueAsInt("PosEjLimFw"), 16200);
    QTRY_COMPARE(h->controllerInt("PosEjLimFw"), 16200);
    QCOMPARE(h->controllerInt("PosSbkLim"), 35200);
    QCOMPARE(h->controllerInt("PosClLimOp"), 50200);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = historyOf("PosEjLimFw");
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split('\t').mid(1),
             (QStringList{"anna (derived)", "PosEjLimFw", "Ejector forward position limit", "152.00", "162.00"}));
    QCOMPARE(historyOf("PosSbkLim").size(), 0);
}

void TestMachineDataPages::holdPressure_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("expected");
    QTest::newRow("200.0") << 2000 << 1600;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("147.3") << 1473 << 1178;
}

void TestMachineDataPages::holdPressure()
{
    QFETCH(int, raw);
    QFETCH(int, expected);
    h->build<engineerSettingMain>();
    QVERIFY(setAll({{"MaxHoldPrs", 900}, {"MaxPrsSInj", 1111}}));
    // From the controller: the machine's own holding maximum stays.
    QTest::qWait(100);
    QCOMPARE(h->store()->getValueAsInt("MaxHoldPrs"), 900);
    // The operator's injection maximum sets it to 0.8 of it.
    QVERIFY(enter("MaxPrsSInj", raw));
    QCOMPARE(h->store()->getValueAsInt("MaxHoldPrs"), expected);
    QTRY_COMPARE(h->controllerInt("MaxHoldPrs"), expected);
}

void TestMachineDataPages::maximaLowerDependentsAfterFirstShow()
{
    QVERIFY(setAll({{"ClampMachineSpeed", 5000}, {"DepSpdA", 4000}, {"DepSpdB", 3000}, {"DepSpdC", 1000},
                    {"DepSpdFine", 25000}}));
    h->store()->setValue("DepSpdLocal", 4500);
    auto* page = new engineerSettingMain;
    h->adopt(page, false);
    // Not shown yet: a lowered maximum lowers nothing.
    QVERIFY(enter("ClampMachineSpeed", 2500));
    QCOMPARE(h->store()->getValueAsInt("DepSpdA"), 4000);
    page->show();
    // Lowered from the controller: the machine's own dependents stay.
    QVERIFY(setAll({{"ClampMachineSpeed", 2400}}));
    QTest::qWait(100);
    QCOMPARE(h->store()->getValueAsInt("DepSpdA"), 4000);
    // Lowered by the operator: the dependents above it come down.
    QVERIFY(enter("ClampMachineSpeed", 3000));
    QCOMPARE(h->store()->getValueAsInt("DepSpdA"), 3000);
    QCOMPARE(h->store()->getValueAsInt("DepSpdB"), 3000); // equal: left alone
    QCOMPARE(h->store()->getValueAsInt("DepSpdC"), 1000); // below: never raised
    QCOMPARE(h->store()->getValueAsInt("DepSpdLocal"), 4500); // not remote
    QTRY_COMPARE(h->controllerInt("DepSpdA"), 3000);
    // Compared in their own decimals: 250.00 lies below a maximum of 300.0 ...
    QCOMPARE(h->controllerInt("DepSpdFine"), 25000);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QCOMPARE(historyOf("DepSpdA").size(), 1);
    QCOMPARE(historyOf("DepSpdFine").size(), 0);
    // ... and 280.00 above one of 270.0, which would make it 270.00: a value outside the
    // range the database declares for it (its maximum reads the raw 2700, 27.00), so the
    // write gate refuses it and says why; the other dependents come down all the same.
    QVERIFY(setAll({{"DepSpdFine", 28000}}));
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    QVERIFY(enter("ClampMachineSpeed", 2700));
    QCOMPARE(h->store()->getValueAsInt("DepSpdA"), 2700);
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first().first().toString().contains(QStringLiteral("Dependent, finer")));
    QTest::qWait(100);
    QCOMPARE(h->controllerInt("DepSpdFine"), 28000);
    // Another maximum reaches only its own dependents.
    QVERIFY(setAll({{"DepStroke", 20000}}));
    QVERIFY(enter("EjMachineStroke", 11000));
    QCOMPARE(h->store()->getValueAsInt("DepStroke"), 11000);
    QCOMPARE(h->store()->getValueAsInt("DepSpdA"), 2700);
}

void TestMachineDataPages::oneConnectionAfterShowHideShow()
{
    auto* page = h->build<engineerSettingMain>();
    page->hide();
    page->show();
    page->hide();
    page->show();
    auto* edit = page->findChild<Mivo::Widgets::EditInteger*>("mivoEdMaxSpdClamp");
    QVERIFY(edit);
    QCOMPARE(EditPeek::changeReceivers(edit), 1);
    auto* stroke = page->findChild<Mivo::Widgets::EditInteger*>("mivoEdMaxPosClamp");
    QCOMPARE(EditPeek::changeReceivers(stroke), 2); // StrokeChange, then minMaxRefAdj
    for (const char* name : {"mivoEdMaxPosDieH", "mivoEdMaxBkPrsDos"})
        QCOMPARE(EditPeek::changeReceivers(page->findChild<Mivo::Widgets::EditInteger*>(name)), 0);
}

void TestMachineDataPages::directCallChangesNothing()
{
    QVERIFY(setAll({{"DepSpdA", 4000}}));
    auto* page = h->build<engineerSettingMain>();
    page->minMaxRefAdj(10);
    QCOMPARE(h->store()->getValueAsInt("DepSpdA"), 4000);
}

void TestMachineDataPages::unconnectedFieldsRunNothing()
{
    h->build<engineerSettingMain>();
    QVERIFY(enter("InjMachineStroke", 10000));
    QCOMPARE(h->store()->getValueAsInt("PosSbkLim"), 10200);
    // Someone else moves the limit; a die-height stroke or back-pressure entry keeps it.
    h->store()->setValue("PosSbkLim", 12345);
    QVERIFY(enter("DieMachineStroke", 12300));
    QVERIFY(enter("MaxDosBkPrs", 400));
    QCOMPARE(h->store()->getValueAsInt("PosSbkLim"), 12345);
}

void TestMachineDataPages::machineImage_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("image");
    QTest::newRow("230") << "Tavisk 230" << ":/Tavisk_230.png";
    QTest::newRow("150") << "T 150" << ":/Tavisk_150.png";
    QTest::newRow("100") << "X100" << ":/Tavisk_100.png";
    QTest::newRow("blank 50") << "Tavisk 50" << ":/Tavisk_50.png";
    QTest::newRow("hyphen 50") << "Tavisk-50" << ":/foto_pressa_trasp.png";
    QTest::newRow("50 and blank") << "Tavisk 50 " << ":/foto_pressa_trasp.png";
    QTest::newRow("two characters") << "50" << ":/foto_pressa_trasp.png";
    QTest::newRow("empty") << "" << ":/foto_pressa_trasp.png";
    QTest::newRow("case") << "TAVISK 1OO" << ":/foto_pressa_trasp.png";
}

void TestMachineDataPages::machineImage()
{
    QFETCH(QString, type);
    QFETCH(QString, image);
    QCOMPARE(engineerMachineInfo::machineImage(type), image);
}

void TestMachineDataPages::mesMachineId_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("T 150 A12") << "T 150" << "A12" << QByteArray("IMM_MES_T 150_A12");
    QTest::newRow("empty") << "" << "" << QByteArray("IMM_MES__");
    QTest::newRow("empty id") << "T 100" << "" << QByteArray("IMM_MES_T 100_");
    const QString longType = QString(100, QLatin1Char('x'));
    QTest::newRow("too long: cut to 99 bytes") << longType << "ID" << ("IMM_MES_" + QByteArray(91, 'x'));
    // A two-byte character on the limit is left out whole.
    const QString wide = QString(90, QLatin1Char('y')) + QChar(0x00D8);
    QTest::newRow("no split character") << wide << "" << ("IMM_MES_" + QByteArray(90, 'y'));
}

void TestMachineDataPages::mesMachineId()
{
    QFETCH(QString, type);
    QFETCH(QString, id);
    QFETCH(QByteArray, expected);
    const QByteArray got = engineerMachineInfo::composeMesMachineId(type, id);
    QCOMPARE(got, expected);
    QVERIFY(got.size() <= 99);
    QVERIFY(QString::fromUtf8(got).toUtf8() == got);
}

void TestMachineDataPages::machineInfoFollowsFields()
{
    QVERIFY(h->setControllerCString("MIMachIDNum", "SN-0042"));
    QTRY_COMPARE(QString::fromStdString(h->store()->getValueAsString("MIMachIDNum")), QStringLiteral("SN-0042"));
    auto* page = h->build<engineerMachineInfo>();
    auto* type = page->findChild<Mivo::Widgets::ComboBox*>("mivoComboBox_2");
    QVERIFY(type);
    const QByteArray expected = engineerMachineInfo::composeMesMachineId(type->currentText(), QStringLiteral("SN-0042"));
    QCOMPARE(QByteArray(PanelState::mesMachineId), expected);
    // The machine size leaves by signal with the texts the fields show.
    QSignalSpy spy(page, &engineerMachineInfo::changeMachinTonScrew);
    page->emitMachineSize();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), page->findChild<QLineEdit*>("mivoEditInteger")->text());
    QCOMPARE(spy.at(0).at(1).toString(), page->findChild<QLineEdit*>("mivoEditInteger_2")->text());
    QVERIFY(h->setControllerInt("MIMachTons", 2300));
    QTRY_VERIFY(spy.count() >= 2);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("230.0"));
    // A new id number becomes the serial number, but not the MES id.
    QVERIFY(h->setControllerCString("MIMachIDNum", "SN-0077"));
    QTRY_COMPARE(PanelState::machineSerialNumber, QStringLiteral("SN-0077"));
    QCOMPARE(QByteArray(PanelState::mesMachineId), expected);
    // The picture follows the machine type at once.
    if (type->count() > 1) {
        PageHarness::choose(type, type->count() - 1);
        QCOMPARE(page->shownImage(), engineerMachineInfo::machineImage(type->currentText()));
    }
    QVERIFY(!page->findChild<QLabel*>("labelPressa")->pixmap()->isNull());
}

void TestMachineDataPages::remoteAssistanceAsksTheMainWindow()
{
    // The page starts no program of its own: its button asks the main window, which runs
    // the panel's one copy.
    RecordingProcessLauncher launcher;
    auto* page = h->build<engineerMachineInfo>();
    auto* button = page->findChild<QPushButton*>("pbTeamviewer");
    QVERIFY(button);
    QSignalSpy asked(page, &engineerMachineInfo::remoteAssistanceRequested);
    PageHarness::click(button);
    PageHarness::click(button);
    QCOMPARE(asked.count(), 2);
    QVERIFY(launcher.calls().isEmpty());
    QVERIFY(!page->findChild<QProcess*>());
}

void TestMachineDataPages::designTextsGiveWayToTheMachineIdentity()
{
    // The controller's identity: the form's design texts ("2202" and the placeholder) must
    // neither be shown nor written back when the operator passes through the fields.
    QVERIFY(h->setControllerCString("MIMachModel", "TX-170"));
    QVERIFY(h->setControllerCString("MIManufacturing", "2019"));
    QVERIFY(h->setControllerInt("MIMachTons", 1700));
    QTRY_COMPARE(QString::fromUtf8(h->store()->getCString("MIMachModel").c_str()), QStringLiteral("TX-170"));
    QTRY_COMPARE(QString::fromUtf8(h->store()->getCString("MIManufacturing").c_str()), QStringLiteral("2019"));
    QTRY_COMPARE(h->store()->getValueAsInt("MIMachTons"), 1700);
    auto* page = h->build<engineerMachineInfo>();
    const auto edits = page->findChildren<Mivo::Widgets::EditCString*>();
    Mivo::Widgets::EditCString* model = nullptr;
    Mivo::Widgets::EditCString* date = nullptr;
    for (auto* e : edits) {
        if (e->variableName() == QLatin1String("MIMachModel"))
            model = e;
        if (e->variableName() == QLatin1String("MIManufacturing"))
            date = e;
    }
    QVERIFY(model && date);
    QCOMPARE(model->text(), QStringLiteral("TX-170"));
    QCOMPARE(date->text(), QStringLiteral("2019"));
    QCOMPARE(page->findChild<QLineEdit*>("mivoEditInteger")->text(), QStringLiteral("170.0"));
    QSignalSpy size(page, &engineerMachineInfo::changeMachinTonScrew);
    page->emitMachineSize();
    QCOMPARE(size.at(0).at(0).toString(), QStringLiteral("170.0"));
    // Through both fields and out again.
    for (QLineEdit* field : {static_cast<QLineEdit*>(model), static_cast<QLineEdit*>(date),
                             page->findChild<QLineEdit*>("mivoEditInteger")}) {
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
    }
    QTest::qWait(300);
    QCOMPARE(h->controllerCString("MIMachModel").c_str(), "TX-170");
    QCOMPARE(h->controllerCString("MIManufacturing").c_str(), "2019");
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("engineerMachineInfo-identity")).isEmpty());
}

void TestMachineDataPages::hardwareConfigStates()
{
    auto* page = h->build<formCfgHwDrv>();
    QCOMPARE(page->objectName(), QStringLiteral("formCfgHwDrv"));
    QCOMPARE(page->size(), QSize(696, 300));
    const QStringList editable{"HwCfgMnP", "HwCfgCorRef", "HwCfgGrLbr", "HwCfgGrLbrInj", "HwCfgOilLbr"};
    int combos = 0, boxes = 0;
    for (auto* c : page->findChildren<Mivo::Widgets::ComboBox*>()) {
        ++combos;
        QCOMPARE(c->isEnabled(), editable.contains(c->variableName()));
    }
    for (auto* b : page->findChildren<Mivo::Widgets::CheckBox*>()) {
        ++boxes;
        QVERIFY(editable.contains(b->variableName()));
        QVERIFY(b->isEnabled());
    }
    QCOMPARE(combos, 11);
    QCOMPARE(boxes, 3);
    QCOMPARE(page->findChild<Mivo::Widgets::ComboBox*>("selAsso")->variableName(), QStringLiteral("I_RSCCASSO"));
    // No list is blank: the three whose variables the database gives no choices show the
    // value as a number.
    for (auto* c : page->findChildren<Mivo::Widgets::ComboBox*>())
        QVERIFY2(!c->currentText().isEmpty(), qPrintable(c->variableName()));
    for (const char* name : {"HwCfgEj", "HwCfgInjU", "I_RSCCASSO"}) {
        auto combos = page->findChildren<Mivo::Widgets::ComboBox*>();
        const auto it = std::find_if(combos.begin(), combos.end(),
                                     [&](auto* c) { return c->variableName() == QLatin1String(name); });
        QVERIFY2(it != combos.end(), name);
        QCOMPARE((*it)->currentText(), QString::number(h->store()->getValueAsInt(name)));
    }
}

void TestMachineDataPages::associationBlocks_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<bool>("mouldHeating");
    QTest::addColumn<int>("refresh");
    QTest::newRow("on, heating") << 1 << true << 20;
    QTest::newRow("negative, heating") << -2 << true << 20;
    QTest::newRow("on, no heating") << 1 << false << -1;
    QTest::newRow("off, heating") << 0 << true << -1;
}

void TestMachineDataPages::associationBlocks()
{
    QFETCH(int, selector);
    QFETCH(bool, mouldHeating);
    QFETCH(int, refresh);
    auto* page = h->build<formCfgHwDrv>();
    auto blockA = h->store()->getDescriptionPtr(std::string("I_ASSO05000"))->getVariableBlock();
    auto blockB = h->store()->getDescriptionPtr(std::string("I_ASSO05125"))->getVariableBlock();
    QVERIFY(blockA && blockB && blockA != blockB);
    QVERIFY(h->setControllerBool("SHeatMld", mouldHeating));
    QTRY_COMPARE(h->store()->getValueAsBool("SHeatMld"), mouldHeating);
    // Start from another selector value, then the zones hold 2.
    QVERIFY(h->setControllerInt("I_RSCCASSO", selector == 0 ? 3 : 0));
    QVERIFY(h->waitForStoreInt("I_RSCCASSO", selector == 0 ? 3 : 0));
    for (int z = 6; z <= 13; ++z)
        QVERIFY(h->setControllerInt("RSMTEZ" + std::to_string(z), 2));
    for (int z = 6; z <= 13; ++z)
        QVERIFY(h->waitForStoreInt("RSMTEZ" + std::to_string(z), 2));
    blockA->setRefresh(7);
    blockB->setRefresh(7);
    // A board count from the controller switches the read-outs and leaves the zone modes.
    QVERIFY(h->setControllerInt("I_RSCCASSO", selector));
    QTRY_COMPARE(blockA->refresh(), refresh);
    QCOMPARE(blockB->refresh(), refresh);
    for (int z = 6; z <= 13; ++z)
        QCOMPARE(h->store()->getValueAsInt("RSMTEZ" + std::to_string(z)), 2);
    // The operator's board count hands zones 6 to 13 to the boards.
    QVERIFY(h->setControllerInt("I_RSCCASSO", selector == 0 ? 3 : 0));
    QVERIFY(h->waitForStoreInt("I_RSCCASSO", selector == 0 ? 3 : 0));
    QVERIFY(WriteGate::set(*h->store(), "I_RSCCASSO", selector, WriteGate::Origin::Operator));
    QCOMPARE(blockA->refresh(), refresh);
    for (int z = 6; z <= 13; ++z)
        QCOMPARE(h->store()->getValueAsInt("RSMTEZ" + std::to_string(z)), refresh == 20 ? 0 : 2);
    // Direct calls act the same, every time.
    page->assoSelChanged(0);
    QCOMPARE(blockA->refresh(), -1);
    QCOMPARE(blockB->refresh(), -1);
}

void TestMachineDataPages::pictures()
{
    QVERIFY(h->setControllerCString("MIMachIDNum", "SN-0042"));
    QWidget* pages[] = {h->build<engineerSettingMain>(), h->build<engineerMachineInfo>(), h->build<formCfgHwDrv>()};
    QTest::qWait(0);
    for (QWidget* page : pages)
        QVERIFY(!PageHarness::saveScreen(page, page->objectName()).isEmpty());
}

QTEST_MAIN(TestMachineDataPages)
#include "tst_machinedatapages.moc"
