// Barrel heating overview and settings pages on the shipped heating variables and the
// controller stand-in, connected as the main window connects them: a zone's unit text
// follows its control mode and the display unit, its set value is converted only when the
// operator changes it between percent and a temperature mode on the panel (never for a mode
// from the controller or a recipe), the set value takes the mode's limits, the bars follow
// the stored maximum temperature, and a picture of each page.
#include "formthermoset.h"
#include "thermoreg.h"

#include "pageharness.h"
#include "panelstate.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "plcsimserver.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/progressbar.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kModeBoxes[6] = {"mivoComboBox_8", "mivoComboBox_7", "mivoComboBox_11",
                                   "mivoComboBox_10", "mivoComboBox_12", "mivoComboBox_9"};

QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/60-heating.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var PVTeZ{0..13} int dec=1 unit=°C access=r remote=plc addr=100\n"
                          "var RMAXTEM int dec=1 unit=°C default=400.0 remote=plc addr=130\n"
                          "var RTSETZ{0..5} int dec=1 unit=°C min=0 maxref=RMAXTEM default=220.0 remote=plc addr=140 recipe=MOULD "
                          "descr=\"Set temperature zone {n}\"\n"
                          "var PVTeGC int dec=1 unit=°C remote=plc addr=132\n")
        + QString::fromUtf8(f.readAll());
}

} // namespace

class TestThermoreg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void overviewAsBuilt();
    void modeFollowsSetValue_data();
    void modeFollowsSetValue();
    void modeSequences();
    void noConversionWithoutTheOperator_data();
    void noConversionWithoutTheOperator();
    void oneConnectionPerZone();
    void modeLimits();
    void modeBeforeFirstShow();
    void noComboSenderDoesNothing();
    void zoneOutOfRange();
    void unitFollowsDisplayUnit();
    void barsFollowMaximumTemperature_data();
    void barsFollowMaximumTemperature();
    void barsShowStoredValueInNewRange();
    void settingsShowChangesNothing();
    void pictures();

private:
    void build(bool showOverview = true);
    void setController(const char* name, int value);
    // The operator picks the choice whose value is `mode` in a zone's mode box.
    void chooseMode(int zone, int mode);
    int store(const QString& name) const { return h->store()->getValueAsInt(name.toStdString()); }
    QString unitText(int zone) const
    {
        return overview->findChild<QLabel*>(QStringLiteral("lbUnit%1").arg(zone))->text();
    }

    std::unique_ptr<PageHarness> h;
    Thermoreg* overview = nullptr;
    formThermoSet* settings = nullptr;
};

void TestThermoreg::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    for (const char* n : {"bulb.svg", "light_bulb.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
}

void TestThermoreg::build(bool showOverview)
{
    // As the main window: the overview first, then the settings page and the connection.
    overview = new Thermoreg(nullptr);
    h->adopt(overview, showOverview);
    settings = new formThermoSet(nullptr);
    connect(settings, &formThermoSet::tZoneChanged, overview, &Thermoreg::changeLabelTZone);
    connect(settings, &formThermoSet::tZoneModeChosen, overview, &Thermoreg::convertSetTZone);
    h->adopt(settings);
}

void TestThermoreg::cleanup()
{
    h.reset();
    overview = nullptr;
    settings = nullptr;
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
    Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

void TestThermoreg::setController(const char* name, int value)
{
    // Let the page's own writes reach the controller first, so that none lands after this one.
    QTRY_COMPARE(h->controllerInt(name), h->store()->getValueAsInt(name));
    QVERIFY(h->setControllerInt(name, value));
    QVERIFY(h->waitForStoreInt(name, value));
}

void TestThermoreg::chooseMode(int zone, int mode)
{
    auto* box = settings->findChild<Mivo::Widgets::ComboBox*>(QLatin1String(kModeBoxes[zone]));
    QVERIFY(box);
    QCOMPARE(box->variableName(), QStringLiteral("RSMTEZ%1").arg(zone));
    PageHarness::choose(box, mode); // the shipped choices are numbered from 0
    QCOMPARE(store(QStringLiteral("RSMTEZ%1").arg(zone)), mode);
}

void TestThermoreg::overviewAsBuilt()
{
    build();
    QCOMPARE(overview->objectName(), QStringLiteral("Thermoreg"));
    QCOMPARE(settings->objectName(), QStringLiteral("formThermoSet"));
    for (int z = 0; z < 6; ++z)
        QCOMPARE(unitText(z), QStringLiteral("°C"));
    // The main switch the housekeeping's stand-by notice reads.
    auto* sw = overview->findChild<Mivo::Widgets::ComboBox*>(QStringLiteral("cbThermo"));
    QVERIFY(sw);
    QCOMPARE(sw->variableIndex(), h->store()->indexOf("SModHeat"));
    // Values arrive from the controller.
    setController("PVTeZ3", 2155);
    QCOMPARE(overview->findChild<QLabel*>(QStringLiteral("mivoLabelZ3"))->text(), QStringLiteral("215.5"));
    setController("RStsHeatZ0", 0);
    QCOMPARE(overview->findChild<QLabel*>(QStringLiteral("StatusmivoLabel_1"))->text(), QStringLiteral("NO ALARM"));
    // The output levels are read-only labels, not keypad fields.
    QVERIFY(!settings->findChild<Mivo::Widgets::EditInteger*>(QStringLiteral("mivoLabel_2")));
    QVERIFY(settings->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabel_2")));
}

void TestThermoreg::modeFollowsSetValue_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("firstMode"); // the zone's mode before the operator's choice
    QTest::addColumn<int>("mode");      // the operator's choice
    QTest::addColumn<int>("setBefore"); // in the controller
    QTest::addColumn<int>("setAfter");  // in the store and the controller
    QTest::addColumn<QString>("unit");
    QTest::newRow("to percent: 2000 becomes 200") << 2 << 1 << 3 << 2000 << 200 << "%";
    QTest::newRow("to percent: 999 stays") << 1 << 1 << 3 << 999 << 999 << "%";
    QTest::newRow("to percent: 1000 becomes 100") << 0 << 1 << 3 << 1000 << 100 << "%";
    QTest::newRow("to percent: 1005 becomes 100") << 4 << 0 << 3 << 1005 << 100 << "%";
    QTest::newRow("to temperature: 250 becomes 2500") << 2 << 3 << 1 << 250 << 2500 << "°C";
    QTest::newRow("to temperature: 251 stays") << 2 << 3 << 1 << 251 << 251 << "°C";
    QTest::newRow("to temperature: 0 stays") << 3 << 3 << 0 << 0 << 0 << "°C";
    QTest::newRow("to temperature: -5 stops at the minimum") << 5 << 3 << 2 << -5 << 0 << "°C";
    QTest::newRow("between temperature modes: 200 stays") << 1 << 2 << 1 << 200 << 200 << "°C";
    QTest::newRow("between temperature modes: 2000 stays") << 1 << 1 << 4 << 2000 << 2000 << "°C";
}

void TestThermoreg::modeFollowsSetValue()
{
    QFETCH(int, zone);
    QFETCH(int, firstMode);
    QFETCH(int, mode);
    QFETCH(int, setBefore);
    QFETCH(int, setAfter);
    QFETCH(QString, unit);
    build();
    setController(qPrintable(QStringLiteral("RSMTEZ%1").arg(zone)), firstMode);
    const QString setName = QStringLiteral("RTSETZ%1").arg(zone);
    setController(qPrintable(setName), setBefore);
    // Every other zone's set value, to see them untouched.
    QMap<int, int> others;
    for (int z = 0; z < 6; ++z)
        if (z != zone)
            others[z] = store(QStringLiteral("RTSETZ%1").arg(z));

    chooseMode(zone, mode);
    QCOMPARE(unitText(zone), unit);
    QCOMPARE(store(setName), setAfter);
    QTRY_COMPARE(h->controllerInt(setName.toStdString()), setAfter);
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        QCOMPARE(store(QStringLiteral("RTSETZ%1").arg(it.key())), it.value());
    // The set field shows the written value with one decimal.
    auto* field = overview->findChild<QLineEdit*>(QStringLiteral("mivoEdSetZ%1").arg(zone));
    QCOMPARE(field->text(), QString::number(setAfter / 10.0, 'f', 1));
    // A conversion is recorded under the operator whose choice it follows, marked derived.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(setName);
    QCOMPARE(lines.size(), setAfter == setBefore ? 0 : 1);
    if (!lines.isEmpty())
        QCOMPARE(lines.first().split('\t').mid(1),
                 (QStringList{PanelState::currentUser + " (derived)", setName, QStringLiteral("Set temperature zone %1").arg(zone),
                              QString::number(setBefore / 10.0, 'f', 1), QString::number(setAfter / 10.0, 'f', 1)}));
}

void TestThermoreg::modeSequences()
{
    build();
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 2;
    // Each choice once the controller answered the one before: a conversion replaced before
    // the controller took it would book nothing.
    auto chooseMode = [this](int zone, int mode) {
        this->chooseMode(zone, mode);
        QVERIFY(PageHarness::writesAnswered(*h->store()));
    };
    chooseMode(2, 1);
    // 3000 in percent mode becomes 300 and stays 300 when a temperature mode comes back.
    setController("RTSETZ2", 3000);
    chooseMode(2, 3);
    QCOMPARE(store("RTSETZ2"), 300);
    chooseMode(2, 1);
    QCOMPARE(store("RTSETZ2"), 300);
    // 2505 becomes 250, then 2500.
    setController("RTSETZ2", 2505);
    chooseMode(2, 3);
    QCOMPARE(store("RTSETZ2"), 250);
    chooseMode(2, 0);
    QCOMPARE(store("RTSETZ2"), 2500);
    // A temperature of 200 stays 200 in percent mode and comes back as 2000.
    setController("RTSETZ2", 200);
    chooseMode(2, 3);
    QCOMPARE(store("RTSETZ2"), 200);
    QCOMPARE(unitText(2), QStringLiteral("%"));
    chooseMode(2, 1);
    QCOMPARE(store("RTSETZ2"), 2000);
    QCOMPARE(unitText(2), QStringLiteral("°C"));
    // Percent chosen twice: 2000 becomes 200, the second choice changes nothing.
    chooseMode(2, 3);
    QCOMPARE(store("RTSETZ2"), 200);
    chooseMode(2, 3);
    QCOMPARE(store("RTSETZ2"), 200);
    // Percent reported again by the overview's slot alone converts nothing.
    overview->changeLabelTZone(2, 1);
    overview->changeLabelTZone(2, 3);
    QCOMPARE(store("RTSETZ2"), 200);
    QTRY_COMPARE(h->controllerInt("RTSETZ2"), 200);
    // Every conversion is recorded under the signed-in user: 3000 -> 300, 2505 -> 250,
    // 250 -> 2500, 200 -> 2000, 2000 -> 200.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("RTSETZ2"));
    QCOMPARE(lines.size(), 5);
    for (const QString& line : lines)
        QCOMPARE(line.section('\t', 1, 1), QStringLiteral("anna (derived)"));
}

void TestThermoreg::noConversionWithoutTheOperator_data()
{
    QTest::addColumn<int>("firstMode");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("source"); // controller, recipe
    QTest::addColumn<QString>("unit");
    QTest::newRow("controller: temperature to percent") << 1 << 3 << 2000 << "controller" << "%";
    QTest::newRow("controller: percent to temperature") << 3 << 1 << 200 << "controller" << "°C";
    QTest::newRow("controller: temperature to temperature") << 1 << 2 << 200 << "controller" << "°C";
    QTest::newRow("recipe: temperature to percent") << 1 << 3 << 2000 << "recipe" << "%";
    QTest::newRow("recipe: percent to temperature") << 3 << 1 << 200 << "recipe" << "°C";
}

void TestThermoreg::noConversionWithoutTheOperator()
{
    // A mode that comes from the controller (its first report after start included) or with
    // a recipe belongs to the set value that comes with it: the set value is never touched.
    QFETCH(int, firstMode);
    QFETCH(int, mode);
    QFETCH(int, set);
    QFETCH(QString, source);
    QFETCH(QString, unit);
    build();
    setController("RSMTEZ2", firstMode);
    setController("RTSETZ2", set);
    QSignalSpy chosen(settings, &formThermoSet::tZoneModeChosen);
    h->controller()->resetStats();
    if (source == QLatin1String("controller")) {
        setController("RSMTEZ2", mode);
    } else {
        QFile recipe(h->filePath(QStringLiteral("mould.MOULD")));
        QVERIFY(recipe.open(QIODevice::WriteOnly));
        recipe.write(QStringLiteral("# presscon recipe 2\ntype=MOULD\nRSMTEZ2=%1\nRTSETZ2=%2\n# end 2\n")
                         .arg(mode)
                         .arg(set)
                         .toUtf8());
        recipe.close();
        QVERIFY(h->store()->loadRecipe(recipe.fileName().toStdString(), "MOULD", {}));
        QCOMPARE(store("RSMTEZ2"), mode);
    }
    QCOMPARE(unitText(2), unit);
    QTest::qWait(200);
    QCOMPARE(store("RTSETZ2"), set);
    QCOMPARE(h->controllerInt("RTSETZ2"), set);
    QCOMPARE(chosen.size(), 0);
    QVERIFY(PageHarness::historyLines().isEmpty());
    // A recipe writes its own values; the controller sees nothing else.
    QCOMPARE(h->controller()->stats().writeRequests, source == QLatin1String("recipe") ? 2L : 0L);
}

void TestThermoreg::oneConnectionPerZone()
{
    build();
    chooseMode(3, 1);
    QSignalSpy spy(settings, &formThermoSet::tZoneChanged);
    QSignalSpy chosen(settings, &formThermoSet::tZoneModeChosen);
    chooseMode(3, 3);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toInt(), 3);
    QCOMPARE(spy[0][1].toInt(), 3);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0], (QList<QVariant>{3, 1, 3}));
    // Every box reports its own zone.
    spy.clear();
    for (int z = 0; z < 6; ++z)
        chooseMode(z, 4);
    QCOMPARE(spy.size(), 6);
    for (int z = 0; z < 6; ++z)
        QCOMPARE(spy[z][0].toInt(), z);
    // A mode change touches only its own zone's unit text.
    chooseMode(5, 3);
    for (int z = 0; z < 5; ++z)
        QCOMPARE(unitText(z), QStringLiteral("°C"));
    QCOMPARE(unitText(5), QStringLiteral("%"));
}

void TestThermoreg::modeLimits()
{
    build();
    const int set = h->store()->indexOf("RTSETZ1");
    setController("RMAXTEM", 3500);
    chooseMode(1, 1);
    chooseMode(1, 3);
    // In percent mode the set value is an output level up to 100.0 %.
    QCOMPARE(h->store()->getMaxDecimalRepr(set), std::string("100.0"));
    QVERIFY(!h->store()->setValueFromRepr(set, "100.1", nullptr));
    QVERIFY(h->store()->setValueFromRepr(set, "100.0", nullptr));
    QCOMPARE(store("RTSETZ1"), 1000);
    // In a temperature mode it is bounded by the maximum temperature.
    chooseMode(1, 2);
    QCOMPARE(h->store()->getMaxDecimalRepr(set), std::string("350.0"));
    QVERIFY(!h->store()->setValueFromRepr(set, "350.1", nullptr));
    QVERIFY(h->store()->setValueFromRepr(set, "350.0", nullptr));
    // The mode variable keeps its own limits.
    const auto& modeDescr = h->store()->getDescription("RSMTEZ1");
    QVERIFY(modeDescr.maxRefName.empty());
    QCOMPARE(h->store()->getDescription("RSMTEZ2").maxValue.asInt(), modeDescr.maxValue.asInt());
}

void TestThermoreg::modeBeforeFirstShow()
{
    build(false);
    QVERIFY(!overview->isVisible());
    chooseMode(0, 1);
    setController("RTSETZ0", 2200);
    chooseMode(0, 3);
    QCOMPARE(unitText(0), QStringLiteral("%"));
    QCOMPARE(store("RTSETZ0"), 220);
}

void TestThermoreg::noComboSenderDoesNothing()
{
    build();
    QSignalSpy spy(settings, &formThermoSet::tZoneChanged);
    QVERIFY(QMetaObject::invokeMethod(settings, "changeMaxSetTZone", Q_ARG(int, 3)));
    QCOMPARE(spy.size(), 0);
}

void TestThermoreg::zoneOutOfRange()
{
    build();
    setController("RTSETZ0", 2000);
    setController("RTSETZ5", 2000);
    overview->changeLabelTZone(6, 3);
    overview->changeLabelTZone(-1, 3);
    overview->convertSetTZone(6, 1, 3);
    overview->convertSetTZone(-1, 1, 3);
    for (int z = 0; z < 6; ++z)
        QCOMPARE(unitText(z), QStringLiteral("°C"));
    QCOMPARE(store("RTSETZ0"), 2000);
    QCOMPARE(store("RTSETZ5"), 2000);
    // The variable after zone 5's set value is not written either.
    const int after = h->store()->indexOf("RTSETZ5") + 1;
    const int before = h->store()->getValueAsInt(after);
    overview->convertSetTZone(6, 3, 1);
    QCOMPARE(h->store()->getValueAsInt(after), before);
}

void TestThermoreg::unitFollowsDisplayUnit()
{
    build();
    chooseMode(4, 3);
    Mivo::DisplayUnitManager::setDefaultsForSystem(1); // inches, °F
    for (int z = 0; z < 6; ++z)
        QCOMPARE(unitText(z), z == 4 ? QStringLiteral("%") : QStringLiteral("°F"));
    chooseMode(4, 1);
    QCOMPARE(unitText(4), QStringLiteral("°F"));
    QVERIFY(!PageHarness::saveScreen(overview, QStringLiteral("Thermoreg-fahrenheit")).isEmpty());
    Mivo::DisplayUnitManager::setDefaultsForSystem(0);
    for (int z = 0; z < 6; ++z)
        QCOMPARE(unitText(z), QStringLiteral("°C"));
}

void TestThermoreg::barsFollowMaximumTemperature_data()
{
    QTest::addColumn<int>("maxTemp"); // stored RMAXTEM
    QTest::addColumn<int>("units");   // ConvUnitSel, -1 none
    QTest::addColumn<int>("barMax");
    QTest::newRow("250.0") << 2500 << -1 << 2500;
    QTest::newRow("400.0") << 4000 << -1 << 4000;
    QTest::newRow("250.0 shown in °F") << 2500 << 1 << 2500;
    QTest::newRow("0 keeps the last maximum") << 0 << -1 << 4000;
    QTest::newRow("negative keeps the last maximum") << -10 << -1 << 4000;
}

void TestThermoreg::barsFollowMaximumTemperature()
{
    QFETCH(int, maxTemp);
    QFETCH(int, units);
    QFETCH(int, barMax);
    build();
    QCOMPARE(overview->barMaximum(), 4000);
    if (units >= 0)
        Mivo::DisplayUnitManager::setDefaultsForSystem(units);
    setController("RMAXTEM", maxTemp);
    auto* field = overview->findChild<QLineEdit*>(QStringLiteral("mivoEdMaxTemp"));
    QCOMPARE(field->text(), QString::number(units == 1 ? maxTemp / 10.0 * 9 / 5 + 32 : maxTemp / 10.0, 'f', 1));
    // Taken while the page is visible, and again at its next show.
    const int shownMax = overview->findChild<QProgressBar*>(QStringLiteral("mivoProgressBarS0"))->maximum();
    QCOMPARE(shownMax, barMax);
    overview->hide();
    overview->show();
    QCOMPARE(overview->barMaximum(), barMax);
    const QList<Mivo::Widgets::ProgressBar*> bars = overview->findChildren<Mivo::Widgets::ProgressBar*>();
    QCOMPARE(bars.size(), 12);
    for (QProgressBar* bar : bars)
        QCOMPARE(bar->maximum(), barMax);
}

void TestThermoreg::barsShowStoredValueInNewRange()
{
    // Values above the form's ranges (100) arrive before the first show.
    setController("RTSETZ0", 2300);
    setController("PVTeZ0", 1800);
    build(false);
    auto* set = overview->findChild<QProgressBar*>(QStringLiteral("mivoProgressBarS0"));
    auto* actual = overview->findChild<QProgressBar*>(QStringLiteral("mivoProgressBarR0"));
    overview->show();
    QCOMPARE(set->maximum(), 4000);
    QCOMPARE(set->value(), 2300);
    QCOMPARE(actual->value(), 1800);
    // A lower maximum shows a value above it at the top.
    setController("RMAXTEM", 2000);
    overview->hide();
    overview->show();
    QCOMPARE(set->value(), 2000);
    QCOMPARE(actual->value(), 1800);
}

void TestThermoreg::settingsShowChangesNothing()
{
    build();
    chooseMode(1, 3);
    setController("RTSETZ1", 2000);
    settings->hide();
    settings->show();
    QCOMPARE(unitText(1), QStringLiteral("%"));
    QCOMPARE(store("RTSETZ1"), 2000);
}

void TestThermoreg::pictures()
{
    setController("PVTeZ0", 2180);
    setController("PVTeZ1", 2215);
    setController("PVTeZ2", 2301);
    setController("PVTeZ3", 1500);
    setController("RTSETZ0", 2200);
    setController("RTSETZ1", 2250);
    setController("RTSETZ2", 2300);
    setController("RTSETZ3", 2300);
    setController("ODZn1Pwm", 1);
    setController("ODZn3Pwm", 1);
    setController("RPWMZ1", 455);
    setController("SModHeat", 1);
    setController("HMI_StsHeatOK", 1);
    setController("PVTeCJ", 312);
    build();
    overview->hide();
    overview->show(); // bars from the maximum temperature
    // Each page fills a 696 x 300 area of the main window.
    overview->resize(696, 300);
    settings->resize(696, 300);
    QVERIFY(!PageHarness::saveScreen(overview, QStringLiteral("Thermoreg")).isEmpty());
    QVERIFY(!PageHarness::saveScreen(settings, QStringLiteral("formThermoSet")).isEmpty());
}

QTEST_MAIN(TestThermoreg)
#include "tst_thermoreg.moc"
