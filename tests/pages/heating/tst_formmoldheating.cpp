// Mould heating zones page against the controller stand-in: every column binds controller
// zone k + 6 (lamps by mould zone, not by object number), unit labels follow their fields,
// the bars' full scale is the stored maximum temperature taken at each show, bars
// and lamps follow the controller, and a picture of the page.
#include "formmoldheating.h"

#include "pageharness.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/progressbar.h>
#include <mivo/widgets/unitlabel.h>

#include <QDir>
#include <QFile>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kFixture = R"(
connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
var RMAXTEM int dec=1 unit=°C default=400.0 min=0 max=999.9 remote=plc addr=10
var PVTeZ{0..13} int dec=1 unit=°C access=r remote=plc addr=100
var RTSETZ{6..13} int dec=1 unit=°C min=0 maxref=RMAXTEM default=200.0 remote=plc addr=200
var RStsHeatZ{6..13} int access=r remote=plc addr=300 choices="NO ALARM|TC BROKEN|OVER TEMP."
var ODMZn{1..8}Pwm bool access=r remote=plc regs=1 addr=400
var SModHeat int remote=plc addr=500 choices="Off|On|Stand-by"
var SHeatMld int remote=plc addr=502 choices="Off|On"
var HMI_StsHeatOK int access=r remote=plc addr=504 choices="Not OK|OK"
)";

// Lamps by column: object names do not follow the mould zone numbers.
const char* const kLamps[8] = {"mivoLED", "mivoLED_3", "mivoLED_2", "mivoLED_4",
                               "mivoLED_5", "mivoLED_6", "mivoLED_7", "mivoLED_8"};

} // namespace

class TestFormMoldHeating : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnsBindTheirZone_data();
    void columnsBindTheirZone();
    void everyBindingIsAccountedFor();
    void fullScaleFollowsStoredMaximum_data();
    void fullScaleFollowsStoredMaximum();
    void fullScaleFollowsTheMaximum();
    void barsAndLampsFollowController();
    void picture();

private:
    // Finds a child by name, as a plain QWidget unless a type is given. A widget of another type
    // gives null, which columnsBindTheirZone uses to check the kind of field.
    template <class T = QWidget>
    T* w(const QString& name) const
    {
        return page->findChild<T*>(name);
    }

    std::unique_ptr<PageHarness> h;
    formMoldHeating* page = nullptr;
};

void TestFormMoldHeating::init()
{
    // fromUtf8 because the fixture contains the degree sign.
    h = std::make_unique<PageHarness>(QString::fromUtf8(kFixture), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // The lamps name their pictures by the relative path ./image, so both files are put into the
    // harness directory before the page is built. QFile::copy does not overwrite and would report
    // failure if a file were already there.
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    for (const char* n : {"bulb.svg", "light_bulb.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
    page = h->build<formMoldHeating>(nullptr);
}

void TestFormMoldHeating::cleanup()
{
    // The page goes out of use with its harness; clearing the pointer keeps a stale address from
    // reaching the next test.
    h.reset();
    page = nullptr;
}

void TestFormMoldHeating::columnsBindTheirZone_data()
{
    QTest::addColumn<int>("k");
    for (int k = 0; k < 8; ++k)
        QTest::newRow(qPrintable(QStringLiteral("MH%1").arg(k + 1))) << k;
}

// Follows one column through all its widgets. For k = 1 the zone is 7: StatusmivoLabel_2 shows
// RStsHeatZ7, mivoLED_3 shows ODMZn2Pwm, and mivoUnitZ2 and mivoUnitZ3 carry the units of the set
// and the actual value.
void TestFormMoldHeating::columnsBindTheirZone()
{
    QFETCH(int, k);
    const int zone = k + 6;
    const QString set = QStringLiteral("RTSETZ%1").arg(zone);
    const QString act = QStringLiteral("PVTeZ%1").arg(zone);
    struct Cell {
        QString object;
        QString variable;
    };
    // The checks below the loop pick entries by position, so new ones belong at the end.
    const Cell cells[] = {
        {QStringLiteral("StatusmivoLabel_%1").arg(k + 1), QStringLiteral("RStsHeatZ%1").arg(zone)},
        {QLatin1String(kLamps[k]), QStringLiteral("ODMZn%1Pwm").arg(k + 1)},
        {QStringLiteral("mivoProgressBarS%1").arg(k), set},
        {QStringLiteral("mivoProgressBarR%1").arg(k), act},
        {QStringLiteral("mivoUnitZ%1").arg(2 * k), set},
        {QStringLiteral("mivoUnitZ%1").arg(2 * k + 1), act},
        {QStringLiteral("mivoLabelZ%1").arg(k), act},
        {QStringLiteral("mivoEdSetZ%1").arg(k), set},
    };
    for (const Cell& c : cells) {
        QWidget* x = w(c.object);
        QVERIFY2(x, qPrintable(c.object));
        // Read as a Qt property because the widgets are of different classes. A widget without
        // that property gives an empty text and fails the comparison.
        QCOMPARE(x->property("variableName").toString(), c.variable);
    }
    // Set values are edited, actual values only shown.
    QVERIFY(w<Mivo::Widgets::EditInteger>(cells[7].object));
    QVERIFY(w<Mivo::Widgets::Label>(cells[6].object));
    // Columns stand 70 pixels apart: for k = 2 the set field starts at 116 + 140 = 256.
    QCOMPARE(w(cells[7].object)->geometry(), QRect(116 + 70 * k, 228, 64, 27));
    QCOMPARE(w(cells[2].object)->geometry(), QRect(115 + 70 * k, 68, 31, 130));
    QCOMPARE(w(cells[3].object)->geometry(), QRect(150 + 70 * k, 68, 31, 130));
    // The unit labels show their field's unit without parentheses.
    QCOMPARE(w<QLabel>(cells[4].object)->text(), QStringLiteral("°C"));
    QCOMPARE(w<QLabel>(cells[5].object)->text(), QStringLiteral("°C"));
    QCOMPARE(w<QProgressBar>(cells[2].object)->orientation(), Qt::Vertical);
}

// Counts bindings over the whole page, so that a stray or doubled one is noticed even outside the
// columns.
void TestFormMoldHeating::everyBindingIsAccountedFor()
{
    QCOMPARE(page->objectName(), QStringLiteral("formMoldHeating"));
    QCOMPARE(page->size(), QSize(696, 550));
    QStringList names;
    for (QWidget* x : page->findChildren<QWidget*>()) {
        const QString v = x->property("variableName").toString();
        if (!v.isEmpty())
            names << v;
    }
    // Eight columns of eight bindings make 64; the maximum temperature, the two switches and the
    // overall heating state make 68.
    QCOMPARE(names.size(), 68);
    QCOMPARE(names.count(QStringLiteral("RMAXTEM")), 1);
    QCOMPARE(names.count(QStringLiteral("SModHeat")), 1);
    QCOMPARE(names.count(QStringLiteral("SHeatMld")), 1);
    QCOMPARE(names.count(QStringLiteral("HMI_StsHeatOK")), 1);
    for (int z = 6; z <= 13; ++z) {
        // The three are the bar, the unit label and the field; for the actual value they are the
        // bar, the unit label and the value label.
        QCOMPARE(names.count(QStringLiteral("RTSETZ%1").arg(z)), 3);
        QCOMPARE(names.count(QStringLiteral("PVTeZ%1").arg(z)), 3);
        QCOMPARE(names.count(QStringLiteral("RStsHeatZ%1").arg(z)), 1);
    }
    // The switches offer their variables' choices; the maximum field lies outside the frame.
    QCOMPARE(w<QComboBox>(QStringLiteral("mivoComboBox_7"))->count(), 3);
    QCOMPARE(w<QComboBox>(QStringLiteral("mivoComboBox_8"))->count(), 2);
    QWidget* max = w(QStringLiteral("mivoEdMaxTemp"));
    QCOMPARE(max->parentWidget(), page);
    QCOMPARE(max->geometry(), QRect(380, 420, 64, 26));
}

// Stored values are tenths, so 2500 is 250.0. The last two rows store values unfit as a full
// scale, and the bars must then stay at the 4000 of the first show.
void TestFormMoldHeating::fullScaleFollowsStoredMaximum_data()
{
    QTest::addColumn<int>("stored");  // RMAXTEM in the controller
    QTest::addColumn<int>("units");   // ConvUnitSel, -1 none
    QTest::addColumn<QString>("text"); // a text the field shows instead, "" none
    QTest::addColumn<int>("fullScale");
    QTest::newRow("250.0") << 2500 << -1 << "" << 2500;
    QTest::newRow("249.9") << 2499 << -1 << "" << 2499;
    QTest::newRow("250.0 shown in °F") << 2500 << 1 << "" << 2500;
    QTest::newRow("a text that is no number") << 2500 << -1 << "hot" << 2500;
    QTest::newRow("0 keeps the last full scale") << 0 << -1 << "" << 4000;
    QTest::newRow("negative keeps the last full scale") << -5 << -1 << "" << 4000;
}

void TestFormMoldHeating::fullScaleFollowsStoredMaximum()
{
    // The bars count stored tenths of a degree Celsius: their full scale is the stored
    // maximum whatever the field shows; an invalid one never turns them into busy bars.
    QFETCH(int, stored);
    QFETCH(int, units);
    QFETCH(QString, text);
    QFETCH(int, fullScale);
    // The starting point the last two rows depend on, taken from the fixture's default of 400.0.
    QCOMPARE(page->barFullScale(), 4000);
    // Everything is changed while the page is hidden, so the result checked is the one in force at
    // the next show.
    page->hide();
    if (units >= 0)
        Mivo::DisplayUnitManager::setDefaultsForSystem(units);
    QVERIFY(h->setControllerInt("RMAXTEM", stored));
    QVERIFY(h->waitForStoreInt("RMAXTEM", stored));
    // Set only after the new maximum has reached the store, so that its arrival does not replace
    // this text.
    if (!text.isEmpty())
        w<QLineEdit>(QStringLiteral("mivoEdMaxTemp"))->setText(text);
    page->show();
    // Checked without waiting: the full scale must be in place as soon as show() returns.
    QCOMPARE(page->barFullScale(), fullScale);
    for (QProgressBar* bar : page->findChildren<Mivo::Widgets::ProgressBar*>()) {
        QCOMPARE(bar->maximum(), fullScale);
        QCOMPARE(bar->minimum(), 0);
    }
    // Two bars for each of eight columns. Without this count the loop above would also pass on a
    // page with no bars.
    QCOMPARE(page->findChildren<Mivo::Widgets::ProgressBar*>().size(), 16);
    // The unit manager is shared by the whole program and outlives the page, so the Fahrenheit
    // choice has to be taken back for later rows.
    Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

void TestFormMoldHeating::fullScaleFollowsTheMaximum()
{
    // First show: the stored 400.0.
    auto* bar = w<QProgressBar>(QStringLiteral("mivoProgressBarR3"));
    QCOMPARE(bar->maximum(), 4000);
    // A new maximum from the controller while shown is taken at once.
    QVERIFY(h->setControllerInt("RMAXTEM", 3200));
    QVERIFY(h->waitForStoreInt("RMAXTEM", 3200));
    // The field is waited for; after that the bar must have the new maximum without further
    // waiting.
    QTRY_COMPARE(w<QLineEdit>(QStringLiteral("mivoEdMaxTemp"))->text(), QStringLiteral("320.0"));
    QCOMPARE(bar->maximum(), 3200);
    // Showing the page again must find the same maximum and not fall back to the first one.
    page->hide();
    page->show();
    QCOMPARE(bar->maximum(), 3200);
    QCOMPARE(w<QProgressBar>(QStringLiteral("mivoProgressBarS7"))->maximum(), 3200);
}

void TestFormMoldHeating::barsAndLampsFollowController()
{
    // Mould zone 2 (controller zone 7): its actual bar counts tenths, its lamp is mivoLED_3.
    QVERIFY(h->setControllerInt("PVTeZ7", 1100));
    QVERIFY(h->setControllerBool("ODMZn2Pwm", true));
    // State 2 picks the third choice, counting from 0: "OVER TEMP.".
    QVERIFY(h->setControllerInt("RStsHeatZ7", 2));
    QVERIFY(h->waitForStoreInt("PVTeZ7", 1100));
    QTRY_COMPARE(w<QProgressBar>(QStringLiteral("mivoProgressBarR1"))->value(), 1100);
    QTRY_COMPARE(w<QLabel>(QStringLiteral("mivoLabelZ1"))->text(), QStringLiteral("110.0"));
    QTRY_COMPARE(w<Mivo::Widgets::LED>(QStringLiteral("mivoLED_3"))->currentPicture(),
                 QStringLiteral("./image/light_bulb.svg"));
    // mivoLED_2 belongs to the third column, so it must stay dark although its name suggests the
    // second.
    QCOMPARE(w<Mivo::Widgets::LED>(QStringLiteral("mivoLED_2"))->currentPicture(), QStringLiteral("./image/bulb.svg"));
    QTRY_COMPARE(w<QLabel>(QStringLiteral("StatusmivoLabel_2"))->text(), QStringLiteral("OVER TEMP."));
    // The neighbours keep their values.
    QCOMPARE(w<QProgressBar>(QStringLiteral("mivoProgressBarR0"))->value(), 0);
    // The set bar of the same column keeps the default 200.0, so the new actual value has not
    // reached the wrong bar.
    QCOMPARE(w<QProgressBar>(QStringLiteral("mivoProgressBarS1"))->value(), 2000);
}

void TestFormMoldHeating::picture()
{
    // One reading per column. The fourth is 0 and belongs to zone 9, which is given the state "TC
    // BROKEN" below.
    const int actual[8] = {1850, 2010, 1990, 0, 2200, 2150, 1200, 2050};
    for (int k = 0; k < 8; ++k)
        QVERIFY(h->setControllerInt("PVTeZ" + std::to_string(k + 6), actual[k]));
    QVERIFY(h->setControllerBool("ODMZn1Pwm", true));
    QVERIFY(h->setControllerBool("ODMZn5Pwm", true));
    QVERIFY(h->setControllerInt("RStsHeatZ9", 1));
    QVERIFY(h->setControllerInt("SModHeat", 1));
    QVERIFY(h->setControllerInt("HMI_StsHeatOK", 1));
    // Waits for the last temperature and for the last value written, then for the last bar, so
    // that the picture does not show a half-updated page.
    QVERIFY(h->waitForStoreInt("PVTeZ13", 2050));
    QVERIFY(h->waitForStoreInt("HMI_StsHeatOK", 1));
    QTRY_COMPARE(w<QProgressBar>(QStringLiteral("mivoProgressBarR7"))->value(), 2050);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formMoldHeating")).isEmpty());
}

QTEST_MAIN(TestFormMoldHeating)
#include "tst_formmoldheating.moc"
