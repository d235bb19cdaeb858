// Toggle setting page: geometry from the controller, the test conversions, the model presets
// against the controller stand-in, the refusal toast, and the page's picture.
#include "formtogglesetting.h"
#include "togglegeometry.h"
#include "toggletransforms.h"
#include "toastwidget.h"

#include "panelstate.h"
#include "pageharness.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "plcsimserver.h"
#include "storenotifier.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>

#include <QLabel>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kGeometry[9] = {"RCHDegL1-L3", "RCHLenL3-Z2", "RCHHeiH1-Z4", "RCHLenL1a-Z3", "RCHLenL1-Z6",
                                  "RCHHeiH2-Z8", "RCHLenL2-Z9", "RCHLenZ1Max", "RCHLenZ7Max"};

// The page's variables. The geometry starts as model 1; the machine data at 0; the clamp
// sequence lies in a block the link does not poll, so only an explicit re-read brings in
// what the controller holds.
QString fixture()
{
    QString t = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                               "block 2 refresh=-1\n"
                               "var Dummy int\n");
    int addr = 100;
    for (int i = 0; i < 9; ++i)
        t += QStringLiteral("var %1 int dec=2 unit=mm default=%2 remote=plc addr=%3\n")
                 .arg(QLatin1String(kGeometry[i]))
                 .arg(formToggleSetting::kPresets[0][i] / 100.0, 0, 'f', 2)
                 .arg(addr += 2);
    t += QStringLiteral("var MachineModel int default=1 remote=plc addr=%1 "
                        "choices=\"0:None|1:M1|2:M2|3:M3|4:M4|5:M5|6:M6|7:M7|8:M8|9:M9\"\n")
             .arg(addr += 2);
    t += QStringLiteral("var RTestCH2Mold int dec=2 unit=mm default=0\n"
                        "var RTestMold2CH int dec=2 unit=mm default=0\n");
    for (const char* n : formToggleSetting::kPresetNames)
        if (QLatin1String(n) != QLatin1String("PosClLimOp"))
            t += QStringLiteral("var %1 int default=0 remote=plc addr=%2\n").arg(QLatin1String(n)).arg(addr += 2);
    for (const char* n : formToggleSetting::kClampSequence)
        t += QStringLiteral("var %1 int dec=2 unit=mm default=0 remote=plc block=2 addr=%2\n")
                 .arg(QLatin1String(n))
                 .arg(addr += 2);
    return t;
}

int indexOf(PageHarness& h, const char* name)
{
    return h.store()->indexOf(name);
}

} // namespace

class TestFormToggleSetting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void geometryFollowsTheController();
    void testConversions_data();
    void testConversions();
    void conversionsOfTheStoredPositionsWhenShown();
    void presetWritesThenReReads();
    void presetRunsOnlyOnTheOperatorsChoice();
    void refusedWhileTheLinkHasErrors();
    void rootBypassesTheErrorCheck();
    void picture();

private:
    std::unique_ptr<PageHarness> h;
    formToggleSetting* page = nullptr;
};

void TestFormToggleSetting::init()
{
    setToggleGeometry(ToggleGeometry::initial());
    PanelState::currentUser = PanelState::noUser();
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController, registerToggleTransforms);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<formToggleSetting>();
}

void TestFormToggleSetting::cleanup()
{
    h.reset();
    page = nullptr;
    setToggleGeometry(ToggleGeometry::initial());
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

void TestFormToggleSetting::geometryFollowsTheController()
{
    // Computed once at construction from the nine values (model 1 here).
    QCOMPARE(toggleGeometry().z1Max, 181.5);
    QCOMPARE(moldToCrossHead(10000), 21987);
    // A new value from the controller reaches the record through the field's change signal.
    QVERIFY(h->setControllerInt("RCHLenZ1Max", 19000));
    QTRY_COMPARE(toggleGeometry().z1Max, 190.0);
    const ToggleGeometry expected =
        ToggleGeometry::fromControllerValues(1384, 19000, 15300, 20907, 22500, 27800, 67454, 6800, 40000);
    QVERIFY(toggleGeometry().sameLinkage(expected));
    // The fields keep their designer state for every user.
    QVERIFY(!page->findChild<Mivo::Widgets::EditInteger*>("Member_Alpha")->isReadOnly());
    QVERIFY(page->findChild<Mivo::Widgets::EditInteger*>("Member_Z7Max")->isReadOnly());
}

void TestFormToggleSetting::testConversions_data()
{
    QTest::addColumn<bool>("inch");
    QTest::newRow("millimetres") << false;
    QTest::newRow("inches") << true;
}

void TestFormToggleSetting::testConversions()
{
    QFETCH(bool, inch);
    if (inch) {
        Mivo::DisplayUnitManager::setDefaultsForSystem(1);
        h->store()->redisplayAll();
    }
    auto* m2ch = page->findChild<QLabel*>("lbConvM2CH1");
    auto* ch2m = page->findChild<QLabel*>("lbConvM2CH2");
    auto* field = page->findChild<Mivo::Widgets::EditInteger*>("D20_to_D10");
    // 10.00 mm written as the keypad writes it: each test updates its own label only.
    h->store()->setValue("RTestCH2Mold", 1000);
    QCOMPARE(m2ch->text(), QStringLiteral("103.363"));
    QCOMPARE(ch2m->text(), QString::number(toggleGeometry().crossHeadToMould(0.0), 'g', 6));
    h->store()->setValue("RTestMold2CH", 1000);
    QCOMPARE(ch2m->text(), QStringLiteral("0.0466261"));
    // The field shows the value in the display unit; the conversion uses the stored value.
    QCOMPARE(field->text(), inch ? QStringLiteral("0.39") : QStringLiteral("10.00"));
}

// The page opens on the conversions of the stored test positions, not on placeholders, and
// follows a new geometry.
void TestFormToggleSetting::conversionsOfTheStoredPositionsWhenShown()
{
    page->hide();
    h.reset();
    setToggleGeometry(ToggleGeometry::initial());
    h = std::make_unique<PageHarness>(QString(fixture())
                                          .replace(QStringLiteral("RTestCH2Mold int dec=2 unit=mm default=0"),
                                                   QStringLiteral("RTestCH2Mold int dec=2 unit=mm default=10"))
                                          .replace(QStringLiteral("RTestMold2CH int dec=2 unit=mm default=0"),
                                                   QStringLiteral("RTestMold2CH int dec=2 unit=mm default=10")),
                                      PageHarness::WithController, registerToggleTransforms);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<formToggleSetting>();
    page->show();
    auto* m2ch = page->findChild<QLabel*>("lbConvM2CH1");
    auto* ch2m = page->findChild<QLabel*>("lbConvM2CH2");
    QCOMPARE(m2ch->text(), QStringLiteral("103.363"));
    QCOMPARE(ch2m->text(), QStringLiteral("0.0466261"));
    QVERIFY(h->setControllerInt("RCHLenZ1Max", 19000));
    QTRY_COMPARE(toggleGeometry().z1Max, 190.0);
    QCOMPARE(m2ch->text(), QString::number(toggleGeometry().mouldToCrossHead(10.0), 'g', 6));
    QCOMPARE(ch2m->text(), QString::number(toggleGeometry().crossHeadToMould(10.0), 'g', 6));
}

void TestFormToggleSetting::presetWritesThenReReads()
{
    auto store = h->store();
    // The controller holds other sequence values than the panel.
    for (int i = 0; i < formToggleSetting::kSequenceCount; ++i)
        if (QLatin1String(formToggleSetting::kClampSequence[i]) != QLatin1String("PosClLimOp"))
            QVERIFY(h->setControllerInt(formToggleSetting::kClampSequence[i], 1000 + i));

    // Every change and every dirty mark, in order.
    QStringList log;
    QList<ToggleGeometry> seenWhileWriting;
    const ToggleGeometry before = toggleGeometry();
    auto* notifier = store->notifier();
    auto c1 = connect(notifier, &Mivo::StoreNotifier::valueChanged, this, [&](int i) {
        log << QStringLiteral("v%1").arg(i);
        seenWhileWriting << toggleGeometry();
    });
    auto c2 = connect(notifier, &Mivo::StoreNotifier::dirtied, this,
                      [&](int i) { log << QStringLiteral("d%1").arg(i); });

    PageHarness::choose(page->findChild<Mivo::Widgets::ComboBox*>("mivoCBMachModel"), 3);
    disconnect(c1);
    disconnect(c2);

    QStringList expected{QStringLiteral("v%1").arg(indexOf(*h, "MachineModel"))};
    for (const char* n : {"RCHDegL1-L3", "RCHLenL3-Z2", "RCHHeiH1-Z4", "RCHLenL1a-Z3", "RCHLenL1-Z6", "RCHHeiH2-Z8",
                          "RCHLenL2-Z9", "RCHLenZ1Max", "RCHLenZ7Max"})
        expected << QStringLiteral("v%1").arg(indexOf(*h, n));
    for (const char* n : formToggleSetting::kPresetNames)
        expected << QStringLiteral("v%1").arg(indexOf(*h, n));
    for (const char* n : formToggleSetting::kClampSequence) {
        const int i = indexOf(*h, n);
        if (QLatin1String(n) != QLatin1String("PosClLimOp")) // the controller already holds the new limit
            expected << QStringLiteral("v%1").arg(i);
        expected << QStringLiteral("d%1").arg(i);
    }
    QCOMPARE(log.mid(0, expected.size()), expected);

    // The geometry was recomputed once, after all nine values: nothing half-written was seen.
    for (int k = 1; k <= 9; ++k)
        QVERIFY2(seenWhileWriting.at(k).sameLinkage(before), qPrintable(QString::number(k)));
    const ToggleGeometry three = ToggleGeometry::fromControllerValues(1614, 35988, 15643, 39560, 30000, 43000, 121503,
                                                                      11000, 79000);
    QVERIFY(seenWhileWriting.at(10).sameLinkage(three));
    QVERIFY(toggleGeometry().sameLinkage(three));

    // The controller holds the preset; the panel holds the controller's sequence values.
    for (int i = 0; i < 9; ++i)
        QTRY_COMPARE(h->controllerInt(kGeometry[i]), formToggleSetting::kPresets[2][i]);
    for (int i = 9; i < formToggleSetting::kPresetValues; ++i)
        QTRY_COMPARE(h->controllerInt(formToggleSetting::kPresetNames[i - 9]), formToggleSetting::kPresets[2][i]);
    QCOMPARE(store->getValueAsInt("PosSClOp0"), 1000);
    QCOMPARE(store->getValueAsInt("PosTClCl8"), 1000 + 37);
    QCOMPARE(store->getValueAsInt("PosClLimOp"), 63200);

    // Each value the preset changed left one history line, under "system" while nobody is
    // signed in.
    const QStringList lines = PageHarness::historyLines(h->dir());
    const QStringList z1 = lines.filter(QStringLiteral("\tRCHLenZ1Max\t"));
    QCOMPARE(z1.size(), 1);
    QCOMPARE(z1.first().split(QLatin1Char('\t')).mid(1, 2), (QStringList{"system", "RCHLenZ1Max"}));
    QCOMPARE(z1.first().split(QLatin1Char('\t')).mid(4), (QStringList{"181.50", "359.88"}));
    QCOMPARE(lines.filter(QStringLiteral("\tMIMachTons\t")).size(), 1);
    for (const QString& line : lines)
        QCOMPARE(line.split(QLatin1Char('\t')).size(), 6);
}

void TestFormToggleSetting::presetRunsOnlyOnTheOperatorsChoice()
{
    // A model that arrives from the controller moves the selector, and writes nothing.
    QVERIFY(h->setControllerInt("MachineModel", 4));
    QVERIFY(h->waitForStoreInt("MachineModel", 4));
    QTRY_COMPARE(page->findChild<Mivo::Widgets::ComboBox*>("mivoCBMachModel")->currentIndex(), 4);
    QTest::qWait(200);
    QCOMPARE(h->store()->getValueAsInt("RCHLenZ1Max"), 18150);
    QCOMPARE(h->store()->getValueAsInt("MIMachTons"), 0);
    QCOMPARE(h->controllerInt("MIMachTons"), 0);
}

void TestFormToggleSetting::refusedWhileTheLinkHasErrors()
{
    auto* toast = page->findChild<toastwidget*>();
    auto* timer = page->findChild<QTimer*>("toastTimer");
    QVERIFY(toast && timer);
    QVERIFY(toast->isHidden());
    QVERIFY(!timer->isActive());

    // The controller holds model 1; then the link fails: the controller drops every
    // connection.
    QVERIFY(h->setControllerInt("MachineModel", 1));
    QVERIFY(h->waitForStoreInt("MachineModel", 1));
    auto* combo = page->findChild<Mivo::Widgets::ComboBox*>("mivoCBMachModel");
    QTRY_COMPARE(combo->currentIndex(), 1);
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Drop);
    QTRY_VERIFY(h->store()->modbusErrorCount() > 0);

    PanelState::currentUser = QStringLiteral("Root"); // the exception is for "root" only
    PageHarness::choose(combo, 2);
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->findChild<QLabel*>("label")->text(), QStringLiteral("Check the connection.!"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(h->store()->getValueAsInt("RCHLenZ1Max"), 18150);
    QCOMPARE(h->store()->getValueAsInt("MIMachTons"), 0);
    // The model whose data were never written is not left standing: model 1 again.
    QCOMPARE(h->store()->getValueAsInt("MachineModel"), 1);
    QCOMPARE(combo->currentIndex(), 1);

    // Refused for every model value, 0 included; each refusal restarts the two seconds.
    QTest::qWait(1500);
    PageHarness::choose(combo, 0);
    QCOMPARE(h->store()->getValueAsInt("MachineModel"), 1);
    QTest::qWait(1000);
    QVERIFY(toast->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(toast->isHidden(), 2000);
    QVERIFY(!timer->isActive());

    // Once the link works again its error count goes back to 0, and presets are accepted.
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
    QVERIFY(h->waitOnline(10000));
    QTRY_COMPARE_WITH_TIMEOUT(h->store()->modbusErrorCount(), 0, 10000);
    QCOMPARE(h->controllerInt("MachineModel"), 1);
    PageHarness::choose(combo, 2);
    QVERIFY(toast->isHidden());
    QTRY_COMPARE(h->controllerInt("MachineModel"), 2);
    QTRY_COMPARE(h->controllerInt("MIMachTons"), formToggleSetting::kPresets[1][29]);
}

void TestFormToggleSetting::rootBypassesTheErrorCheck()
{
    // Errors counted and the link down: "root" writes the preset, nothing is re-read.
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Drop);
    QTRY_VERIFY(h->store()->modbusErrorCount() > 0);
    QTRY_VERIFY(!h->store()->modbusOnline());
    PanelState::currentUser = QStringLiteral("root");
    PanelState::currentAccessLevel = 4;

    QStringList dirtied;
    connect(h->store()->notifier(), &Mivo::StoreNotifier::dirtied, this,
            [&](int i) { dirtied << QString::number(i); });
    PageHarness::choose(page->findChild<Mivo::Widgets::ComboBox*>("mivoCBMachModel"), 9);
    QVERIFY(page->findChild<toastwidget*>()->isHidden());
    QCOMPARE(h->store()->getValueAsInt("RCHLenZ7Max"), 69204);
    QCOMPARE(h->store()->getValueAsInt("MIMachType"), 5);
    QVERIFY(dirtied.isEmpty());
    QCOMPARE(toggleGeometry().z7Max, 692.04);
    // The preset's history lines carry the signed-in user.
    const QStringList tons = PageHarness::historyLines(h->dir()).filter(QStringLiteral("\tMIMachTons\t"));
    QCOMPARE(tons.size(), 1);
    QCOMPARE(tons.first().split(QLatin1Char('\t')).at(1), QStringLiteral("root"));
    PanelState::currentAccessLevel = 0;
}

void TestFormToggleSetting::picture()
{
    h->store()->setValue("RTestCH2Mold", 1000);
    h->store()->setValue("RTestMold2CH", 1000);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formToggleSetting")).isEmpty());
}

QTEST_MAIN(TestFormToggleSetting)
#include "tst_formtogglesetting.moc"
