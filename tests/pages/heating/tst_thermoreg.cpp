// Barrel heating overview and settings pages on the shipped heating variables and the
// controller stand-in, connected as the main window connects them: a zone's unit text and
// set value follow its control mode, the bars follow the maximum temperature, and a
// picture of each page.
#include "formthermoset.h"
#include "thermoreg.h"

#include "pageharness.h"

#include "datastore.h"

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
                          "var RTSETZ{0..5} int dec=1 unit=°C min=0 max=400.0 default=220.0 remote=plc addr=140\n"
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
    void oneConnectionPerZone();
    void modeLimits();
    void modeBeforeFirstShow();
    void noComboSenderDoesNothing();
    void zoneOutOfRange();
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
    h->adopt(settings);
}

void TestThermoreg::cleanup()
{
    h.reset();
    overview = nullptr;
    settings = nullptr;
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
    QTest::addColumn<int>("firstMode"); // reported first, to make the second a change
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("setBefore");
    QTest::addColumn<int>("setAfter");
    QTest::addColumn<QString>("unit");
    QTest::newRow("percent: 2000 becomes 200") << 2 << 1 << 3 << 2000 << 200 << "%";
    QTest::newRow("percent: 999 stays") << 1 << 1 << 3 << 999 << 999 << "%";
    QTest::newRow("percent: 1000 becomes 100") << 0 << 1 << 3 << 1000 << 100 << "%";
    QTest::newRow("percent: 1005 becomes 100") << 4 << 1 << 3 << 1005 << 100 << "%";
    QTest::newRow("temperature: 250 becomes 2500") << 2 << 3 << 1 << 250 << 2500 << "°C";
    QTest::newRow("temperature: 251 stays") << 2 << 3 << 1 << 251 << 251 << "°C";
    QTest::newRow("temperature: 0 stays") << 3 << 3 << 0 << 0 << 0 << "°C";
    QTest::newRow("temperature: -5 becomes -50") << 5 << 3 << 2 << -5 << -50 << "°C";
    QTest::newRow("temperature to temperature: 200 becomes 2000") << 1 << 2 << 1 << 200 << 2000 << "°C";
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
    chooseMode(zone, firstMode);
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
}

void TestThermoreg::modeSequences()
{
    build();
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
    // Percent reported twice: 2000 becomes 200, then stays 200.
    overview->changeLabelTZone(2, 3);
    QCOMPARE(store("RTSETZ2"), 200);
    overview->changeLabelTZone(2, 3);
    QCOMPARE(store("RTSETZ2"), 200);
    // A mode arriving from the controller is reported like the operator's choice.
    setController("RSMTEZ4", 3);
    QCOMPARE(unitText(4), QStringLiteral("%"));
}

void TestThermoreg::oneConnectionPerZone()
{
    build();
    chooseMode(3, 1);
    QSignalSpy spy(settings, &formThermoSet::tZoneChanged);
    chooseMode(3, 3);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toInt(), 3);
    QCOMPARE(spy[0][1].toInt(), 3);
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
    chooseMode(1, 1);
    chooseMode(1, 3);
    const auto& percent = h->store()->getDescription("RSMTEZ1");
    QCOMPARE(percent.maxValue.asInt(), 1000);
    QCOMPARE(percent.maxRefName, std::string());
    chooseMode(1, 2);
    const auto& temperature = h->store()->getDescription("RSMTEZ1");
    QCOMPARE(temperature.maxValue.asInt(), 4000);
    QCOMPARE(temperature.maxRefName, std::string("RMAXTEM"));
    // The zone's set value keeps its own limits.
    QCOMPARE(h->store()->getDescription("RTSETZ1").maxValue.asInt(), 4000);
    QVERIFY(h->store()->getDescription("RTSETZ1").maxRefName.empty());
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
    for (int z = 0; z < 6; ++z)
        QCOMPARE(unitText(z), QStringLiteral("°C"));
    QCOMPARE(store("RTSETZ0"), 2000);
    QCOMPARE(store("RTSETZ5"), 2000);
    // The variable after zone 5's set value is not written either.
    const int after = h->store()->indexOf("RTSETZ5") + 1;
    const int before = h->store()->getValueAsInt(after);
    overview->changeLabelTZone(6, 1);
    QCOMPARE(h->store()->getValueAsInt(after), before);
}

void TestThermoreg::barsFollowMaximumTemperature_data()
{
    QTest::addColumn<int>("maxTemp"); // raw RMAXTEM, or -1: the field shows a text that is no number
    QTest::addColumn<int>("barMax");
    QTest::newRow("250.0") << 2500 << 2500;
    QTest::newRow("400.0") << 4000 << 4000;
    QTest::newRow("0.0") << 0 << 0;
    QTest::newRow("no number") << -1 << 0;
}

void TestThermoreg::barsFollowMaximumTemperature()
{
    QFETCH(int, maxTemp);
    QFETCH(int, barMax);
    build();
    auto* field = overview->findChild<QLineEdit*>(QStringLiteral("mivoEdMaxTemp"));
    if (maxTemp >= 0)
        setController("RMAXTEM", maxTemp);
    else
        field->setText(QStringLiteral("n/a"));
    // Not while the page is visible: at its next show.
    const int shownMax = overview->findChild<QProgressBar*>(QStringLiteral("mivoProgressBarS0"))->maximum();
    if (maxTemp >= 0 && maxTemp != 4000)
        QCOMPARE(shownMax, 4000);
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
