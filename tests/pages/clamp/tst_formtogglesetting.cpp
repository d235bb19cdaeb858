// Toggle setting page: geometry from the controller (and the mould positions converted anew
// with it), the test conversions, the model presets through the write gate against the
// controller stand-in, the refusal while the link is down, and the page's picture.
#include "formtogglesetting.h"
#include "togglegeometry.h"
#include "toggletransforms.h"
#include "toastwidget.h"
#include "writegate.h"

#include "panelstate.h"
#include "languagefile.h"
#include "pageharness.h"
#include "picturelabel.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "plcsimserver.h"
#include "storenotifier.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kGeometry[9] = {"RCHDegL1-L3", "RCHLenL3-Z2", "RCHHeiH1-Z4", "RCHLenL1a-Z3", "RCHLenL1-Z6",
                                  "RCHHeiH2-Z8", "RCHLenL2-Z9", "RCHLenZ1Max", "RCHLenZ7Max"};

// The page's variables. The geometry starts as model 1; the machine data at 0; the clamp
// sequence (but the opening limit, which the preset writes) lies in a block the link does not
// poll, so only an explicit re-read brings in what the controller holds. PosClamp is a mould
// position the controller holds as a cross-head position.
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
        t += QStringLiteral("var %1 int default=0 remote=plc addr=%2\n").arg(QLatin1String(n)).arg(addr += 2);
    for (const char* n : formToggleSetting::kClampSequence)
        if (QLatin1String(n) != QLatin1String("PosClLimOp"))
            t += QStringLiteral("var %1 int dec=2 unit=mm default=0 remote=plc block=2 addr=%2\n")
                     .arg(QLatin1String(n))
                     .arg(addr += 2);
    t += QStringLiteral("var PosClamp int dec=2 unit=mm default=0 transform=mold-cross-head remote=plc addr=%1\n")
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
    void positionsFollowTheMachinesLinkage();
    void positionsBeyondTheReachAreRefused();
    void refusedWhileTheLinkIsDown();
    void refusedPresetPutsTheModelBack();
    void diagramNamesOnFreePlaces_data();
    void diagramNamesOnFreePlaces();
    void picture();

private:
    std::unique_ptr<PageHarness> h;
    formToggleSetting* page = nullptr;
};

void TestFormToggleSetting::init()
{
    setToggleGeometry(ToggleGeometry::initial());
    PanelState::currentUser = QStringLiteral("anna");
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

    // The geometry was recomputed once, after the whole preset: nothing half-written was seen.
    for (int k = 1; k <= formToggleSetting::kPresetValues; ++k)
        QVERIFY2(seenWhileWriting.at(k).sameLinkage(before), qPrintable(QString::number(k)));
    const ToggleGeometry three = ToggleGeometry::fromControllerValues(1614, 35988, 15643, 39560, 30000, 43000, 121503,
                                                                      11000, 79000);
    QVERIFY(toggleGeometry().sameLinkage(three));
    QVERIFY(toggleGeometry().fromMachine);

    // The controller holds the preset; the panel holds the controller's sequence values.
    for (int i = 0; i < 9; ++i)
        QTRY_COMPARE(h->controllerInt(kGeometry[i]), formToggleSetting::kPresets[2][i]);
    for (int i = 9; i < formToggleSetting::kPresetValues; ++i)
        QTRY_COMPARE(h->controllerInt(formToggleSetting::kPresetNames[i - 9]), formToggleSetting::kPresets[2][i]);
    QCOMPARE(store->getValueAsInt("PosSClOp0"), 1000);
    QCOMPARE(store->getValueAsInt("PosTClCl8"), 1000 + 37);
    QCOMPARE(store->getValueAsInt("PosClLimOp"), 63200);

    QVERIFY(PageHarness::writesAnswered(*h->store()));
    // Each value the preset changed left one history line, under the signed-in user.
    const QStringList lines = PageHarness::historyLines(h->dir());
    const QStringList z1 = lines.filter(QStringLiteral("\tRCHLenZ1Max\t"));
    QCOMPARE(z1.size(), 1);
    QCOMPARE(z1.first().split(QLatin1Char('\t')).mid(1, 2), (QStringList{"anna (preset)", "RCHLenZ1Max"}));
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

void TestFormToggleSetting::positionsFollowTheMachinesLinkage()
{
    // The controller holds a model-3 linkage and a cross-head position that is 20.00 mm of
    // mould travel with it: the record follows the controller, and the position converted
    // with the built-in linkage is converted again (the controller's register is unchanged).
    const int model3[9] = {1614, 15643, 30000, 39560, 43000, 11000, 79000, 35988, 121503};
    const ToggleGeometry three = ToggleGeometry::fromControllerValues(1614, 35988, 15643, 39560, 30000, 43000, 121503,
                                                                      11000, 79000);
    const int crossHead = int(std::lround(three.mouldToCrossHead(20.0) * 100));
    QVERIFY(h->setControllerInt("PosClamp", crossHead));
    QVERIFY(PageHarness::waitUntil([&] { return h->store()->getValueAsInt("PosClamp") != 0; }));
    QVERIFY(h->store()->getValueAsInt("PosClamp") != 2000);
    for (int i = 0; i < 9; ++i)
        QVERIFY(h->setControllerInt(kGeometry[i], model3[i]));
    QTRY_VERIFY(toggleGeometry().sameLinkage(three));
    QTRY_COMPARE(h->store()->getValueAsInt("PosClamp"), 2000);
    QCOMPARE(h->controllerInt("PosClamp"), crossHead);
    // Nothing was written back: the panel only converted what it reads.
    QTest::qWait(200);
    QCOMPARE(h->controllerInt("PosClamp"), crossHead);
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());
}

void TestFormToggleSetting::positionsBeyondTheReachAreRefused()
{
    // Model 1: the cross-head moves out up to about 474.6 mm of mould travel, then folds back.
    const ToggleGeometry g = toggleGeometry();
    QVERIFY(g.fromMachine);
    QVERIFY2(g.mouldWritableMax > 470.0 && g.mouldWritableMax < 480.0, qPrintable(QString::number(g.mouldWritableMax)));
    QString why;
    QVERIFY(!WriteGate::set(*h->store(), "PosClamp", 60000, WriteGate::Origin::Operator, &why));
    QVERIFY2(why.contains(QStringLiteral("reach")), qPrintable(why));
    QVERIFY(!WriteGate::set(*h->store(), "PosClamp", 48000, WriteGate::Origin::Operator, &why));
    QVERIFY(!WriteGate::set(*h->store(), "PosClamp", -5, WriteGate::Origin::Operator, &why));
    QTest::qWait(100);
    QCOMPARE(h->controllerInt("PosClamp"), 0);
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());
    // Within the reach it goes out as the cross-head position and comes back unchanged.
    QVERIFY(WriteGate::set(*h->store(), "PosClamp", 45000, WriteGate::Origin::Operator, &why));
    QTRY_COMPARE(h->controllerInt("PosClamp"), moldToCrossHead(45000));
    QCOMPARE(crossHeadToMold(moldToCrossHead(45000)), 45000);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLines(h->dir());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split('\t').mid(4), (QStringList{"0.00", "450.00"}));
}

void TestFormToggleSetting::refusedPresetPutsTheModelBack()
{
    // The operator may choose the model but not every value of its preset: the choice is
    // written, the preset refused whole, and the model the machine held comes back.
    QVERIFY(h->setControllerInt("MachineModel", 2));
    QVERIFY(h->waitForStoreInt("MachineModel", 2));
    h->store()->getDescription(std::string("MIMachTons")).levels[3] = 3;
    auto* combo = page->findChild<Mivo::Widgets::ComboBox*>("mivoCBMachModel");
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    PageHarness::choose(combo, 5);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(h->store()->getValueAsInt("MachineModel"), 2);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(h->store()->getValueAsInt("MIMachTons"), 0);
    QTRY_COMPARE(h->controllerInt("MachineModel"), 2);
}

void TestFormToggleSetting::refusedWhileTheLinkIsDown()
{
    // The controller holds model 1; then the link fails. A model chosen now is refused by the
    // write gate, with its message: none of its data is written, the selector stays at model 1.
    QVERIFY(h->setControllerInt("MachineModel", 1));
    QVERIFY(h->waitForStoreInt("MachineModel", 1));
    auto* combo = page->findChild<Mivo::Widgets::ComboBox*>("mivoCBMachModel");
    QTRY_COMPARE(combo->currentIndex(), 1);
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Drop);
    QTRY_VERIFY(!h->store()->modbusOnline());

    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    for (const char* user : {"anna", "root"}) {
        PanelState::currentUser = QLatin1String(user);
        PageHarness::choose(combo, 9);
        QCOMPARE(refused.size(), user == QLatin1String("anna") ? 1 : 2);
        QVERIFY(refused.last().at(0).toString().contains(QStringLiteral("No connection")));
        QCOMPARE(h->store()->getValueAsInt("RCHLenZ7Max"), 67454);
        QCOMPARE(h->store()->getValueAsInt("MIMachTons"), 0);
        QCOMPARE(h->store()->getValueAsInt("MachineModel"), 1);
        QCOMPARE(combo->currentIndex(), 1);
    }
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());

    // Once the link works again, presets are accepted.
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
    QVERIFY(h->waitOnline(10000));
    QTRY_COMPARE_WITH_TIMEOUT(h->store()->modbusErrorCount(), 0, 10000);
    QCOMPARE(h->controllerInt("MachineModel"), 1);
    PageHarness::choose(combo, 2);
    QVERIFY(page->findChild<toastwidget*>()->isHidden());
    QTRY_COMPARE(h->controllerInt("MachineModel"), 2);
    QTRY_COMPARE(h->controllerInt("MIMachTons"), formToggleSetting::kPresets[1][29]);
}

void TestFormToggleSetting::diagramNamesOnFreePlaces_data()
{
    PressconTest::addLanguageRows();
}

// The diagram names its links and parts in labels over it, in the operator's language: each
// lies on the diagram where it draws nothing (no stroke runs through a name) and shows its
// whole text.
void TestFormToggleSetting::diagramNamesOnFreePlaces()
{
    PRESSCON_ROW_LANGUAGE(language);
    auto* shown = h->build<formToggleSetting>();
    shown->show();
    const auto* diagram = shown->findChild<QLabel*>(QStringLiteral("label_7"));
    const char* const names[][2] = {{"labelFixedPivot", "fixed pivot"},
                                    {"labelLink1", "link #1"},
                                    {"labelLink1b", "link #1'"},
                                    {"labelLink2", "link #2"},
                                    {"labelLink3", "link #3"},
                                    {"labelCrossHead", "cross-head"},
                                    {"labelMovingPlaten", "moving platen"},
                                    {"labelDiagram", "Toggle linkage: Z1 ... Z11, links #1, #1', #2, #3, heights h1 and h2"}};
    const auto blank = [](const QColor& c) { return std::min({c.red(), c.green(), c.blue()}) >= 245; };
    for (const auto& name : names) {
        const QString fault = PressconTest::pictureLabelFault(diagram, shown->findChild<QLabel*>(QLatin1String(name[0])),
                                                              QString::fromUtf8(name[1]), language, blank);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    QVERIFY(!PageHarness::saveScreen(shown, QStringLiteral("formToggleSetting_") + QLatin1String(QTest::currentDataTag()))
                 .isEmpty());
}

void TestFormToggleSetting::picture()
{
    h->store()->setValue("RTestCH2Mold", 1000);
    h->store()->setValue("RTestMold2CH", 1000);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formToggleSetting")).isEmpty());
}

QTEST_MAIN(TestFormToggleSetting)
#include "tst_formtogglesetting.moc"
