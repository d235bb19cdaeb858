// Temperatures in the operator's unit system, in the main window against a controller holding
// a configured machine: a temperature difference (a tolerance, band, hysteresis or threshold)
// is shown, limited on the keypad and entered by the factor alone (a band of 10.0 °C is
// 18.0 °F), and the controller keeps it in its own unit; a change of the unit system, made by
// the controller, shows every gauge's figure again in the new unit, in both start orders.
#include "mainwindowfixture.h"

#include "configuredmachine.h"

#include <datastore.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/progressbar.h>

#include <QLabel>
#include <QtTest>

#include <vector>

using PressconTest::PageHarness;

namespace {

// The bands the controller holds (tenths of a degree Celsius) and what the panel shows of
// them in °F: the difference times 1.8.
struct Band {
    const char* name;
    int raw;
    const char* fahrenheit;
};
const Band kBands[] = {
    {"RTMAXZ0", 150, "27.0"},  {"RTMINZ0", 100, "18.0"},  {"RTMAXZ5", 55, "9.9"},     {"RTMINZ6", 100, "18.0"},
    {"RTMAXZ13", 200, "36.0"}, {"RTMINZ13", 5, "0.9"},    {"RONOFFH", 20, "3.6"},     {"RTMAXGC", 50, "9.0"},
    {"RTMAXCPO", 200, "36.0"}, {"RPRHETH", 1000, "180.0"}, {"RININTH", 200, "36.0"},
};

// The barrel and mould zones' actual temperatures: 220.0 °C for the nozzle, 5 °C more for each
// zone after it.
int zoneTemperature(int zone)
{
    return 2200 + 50 * zone;
}

// A commissioned machine in imperial units with the bands and zone temperatures above.
void holdConfiguredMachine(ShellTest::MainWindowFixture& f)
{
    f.prepareController = [](PageHarness& h) {
        ShellTest::MachineImage image(*h.store());
        image.awayFromDefaults();
        image.commissioned();
        image.set("ConvUnitSel", 1);
        for (const Band& b : kBands)
            image.set(b.name, b.raw);
        for (int zone = 0; zone <= 13; ++zone)
            image.set("PVTeZ" + std::to_string(zone), zoneTemperature(zone));
        QString error;
        QVERIFY2(image.load(*h.controller(), &error), qPrintable(error));
    };
}

// A temperature of tenths of a degree Celsius as the panel shows it.
QString shownTemperature(int raw, bool imperial)
{
    const double celsius = raw / 10.0;
    return QString::number(imperial ? celsius * 1.8 + 32.0 : celsius, 'f', 1);
}

// Every bound field and label of the window bound to `variable`.
std::vector<QWidget*> figuresOf(QWidget* window, const QString& variable)
{
    std::vector<QWidget*> found;
    for (auto* edit : window->findChildren<Mivo::Widgets::EditInteger*>())
        if (edit->variableName() == variable)
            found.push_back(edit);
    for (auto* label : window->findChildren<Mivo::Widgets::Label*>())
        if (label->variableName() == variable)
            found.push_back(label);
    return found;
}

} // namespace

class TestTemperatureUnits : public QObject {
    Q_OBJECT

private slots:
    // Every field of a band shows it by the factor; the keypad offers its limits by the factor
    // and takes 18 °F, which reaches the controller as 10.0 °C.
    void bandsConvertByTheFactor()
    {
        PanelState::statusFlags = 0;
        ShellTest::MainWindowFixture f;
        holdConfiguredMachine(f);
        QVERIFY2(f.setUp(), qPrintable(f.error));
        QVERIFY(f.harness->waitForStoreInt("ConvUnitSel", 1, 10000));
        for (const Band& b : kBands)
            QVERIFY2(f.harness->waitForStoreInt(b.name, b.raw, 10000), b.name);
        f.signIn(QStringLiteral("anna"), 4);

        QStringList wrong;
        for (const Band& b : kBands) {
            const std::vector<QWidget*> figures = figuresOf(f.w, QLatin1String(b.name));
            if (figures.empty())
                wrong << QStringLiteral("%1: no field").arg(QLatin1String(b.name));
            for (QWidget* figure : figures)
                if (figure->property("text").toString() != QLatin1String(b.fahrenheit))
                    wrong << QStringLiteral("%1 %2 shows %3, not %4")
                                 .arg(QLatin1String(b.name), figure->objectName(),
                                      figure->property("text").toString(), QLatin1String(b.fahrenheit));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

        // The keypad's limits by the factor: 0 to 100.0 °C is 0 to 180.0 °F; 50.0 °C is 90.0 °F.
        const struct {
            const char* menu;
            const char* variable;
            const char* strip;
            const char* min;
            const char* max;
        } keypads[] = {
            {"menuHeating0", "RTMAXZ0", "min= 0.0 max= 180.0", "min=0.0", "max=180.0"},
            {"menuHeating0", "RTMAXGC", "min= 0.0 max= 90.0", "min=0.0", "max=90.0"},
        };
        auto* strip = f.w->findChild<QLabel*>(QStringLiteral("labelMinMax"));
        QVERIFY(strip);
        for (const auto& k : keypads) {
            f.w->menuChoosedPage(QLatin1String(k.menu));
            Mivo::Widgets::EditInteger* field = f.touchableField(QLatin1String(k.variable));
            QVERIFY2(field, k.variable);
            // The operator's touch; the refresh tick opens the keypad.
            f.w->activateWindow();
            f.w->myClearFocus();
            f.w->showTime();
            QTest::mouseClick(field, Qt::LeftButton);
            f.w->showTime();
            QVERIFY(f.w->keypad->isVisible());
            QCOMPARE(strip->text(), QLatin1String(k.strip));
            QCOMPARE(f.w->keypad->labelMin->text(), QLatin1String(k.min));
            QCOMPARE(f.w->keypad->labelMax->text(), QLatin1String(k.max));
            f.w->keypad->reject(); // closed without an entry
            f.w->showTime();
        }
        PageHarness::saveScreen(f.w, QStringLiteral("temperatureBands_imperial"));

        // 18 °F entered: taken, and 10.0 °C reaches the controller.
        f.w->menuChoosedPage(QStringLiteral("menuHeating0"));
        Mivo::Widgets::EditInteger* high = f.touchableField(QStringLiteral("RTMAXZ0"));
        QVERIFY(high);
        QVERIFY(f.touchAndType(high, QStringLiteral("18")));
        QTRY_COMPARE(f.harness->controllerInt("RTMAXZ0"), 100);
        QVERIFY(f.harness->waitForStoreInt("RTMAXZ0", 100));
        QTRY_COMPARE(high->text(), QStringLiteral("18.0"));
        QVERIFY2(f.w->keypad->notice().isEmpty(), qPrintable(f.w->keypad->notice()));
        f.tearDown();
    }

    // The controller switches the unit system: every gauge of a temperature shows its figure
    // in the new unit at once, its value unchanged, and back again.
    void gaugesFollowAUnitSystemChange_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }
    void gaugesFollowAUnitSystemChange()
    {
        QFETCH(bool, linkAfterPages);
        PanelState::statusFlags = 0;
        ShellTest::MainWindowFixture f;
        holdConfiguredMachine(f);
        QVERIFY2(f.setUp(QString(), linkAfterPages), qPrintable(f.error));
        QVERIFY(f.harness->waitForStoreInt("ConvUnitSel", 1, 10000));
        for (int zone = 0; zone <= 13; ++zone)
            QVERIFY(f.harness->waitForStoreInt("PVTeZ" + std::to_string(zone), zoneTemperature(zone), 10000));
        f.w->menuChoosedPage(QStringLiteral("menuHeating0"));

        // The gauges on show: the barrel's set and actual temperatures.
        std::vector<Mivo::Widgets::ProgressBar*> gauges;
        for (auto* bar : f.w->findChildren<Mivo::Widgets::ProgressBar*>())
            if (bar->isVisible() && bar->isBound() && bar->variableDescr().unitKind() == 8)
                gauges.push_back(bar);
        QVERIFY2(gauges.size() >= 12, qPrintable(QString::number(gauges.size())));

        const auto wrongGauges = [&](bool imperial) {
            QStringList wrong;
            for (Mivo::Widgets::ProgressBar* bar : gauges) {
                const QString expected = shownTemperature(f.w->dataStore->getValueAsInt(bar->variableIndex()), imperial);
                if (bar->text() != expected)
                    wrong << QStringLiteral("%1 (%2) shows %3, not %4")
                                 .arg(bar->objectName(), bar->variableName(), bar->text(), expected);
            }
            return wrong;
        };
        QStringList wrong;
        QVERIFY2(PageHarness::waitUntil([&] { return (wrong = wrongGauges(true)).isEmpty(); }),
                 qPrintable(wrong.join(QStringLiteral("; "))));
        for (const int system : {0, 1, 2}) {
            QVERIFY(f.controllerInt("ConvUnitSel", system));
            const bool imperial = system == 1;
            QVERIFY2(PageHarness::waitUntil([&] { return (wrong = wrongGauges(imperial)).isEmpty(); }, 3000),
                     qPrintable(QStringLiteral("unit system %1: ").arg(system) + wrong.join(QStringLiteral("; "))));
            PageHarness::saveScreen(f.w, QStringLiteral("temperatureGauges_system%1").arg(system));
        }
        f.tearDown();
    }
};

QTEST_MAIN(TestTemperatureUnits)
#include "tst_temperatureunits.moc"
