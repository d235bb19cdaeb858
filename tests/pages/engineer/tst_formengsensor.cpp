// Engineer sensor and monitoring pages: the sensor page binds its DAC and strain-gauge
// labels to their uncalibrated and calibrated variables and offers nothing to edit; the
// monitoring page carries only its title; controller values reach the labels; pictures.
#include "formemonitor.h"
#include "formengsensor.h"

#include "pageharness.h"
#include "shippeddb.h"

#include <mivo/widgets/label.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// PVStG{1..4} stands for the four names PVStG1 to PVStG4 that the strain gauge rows expect. Its
// dec=1 is why a controller value of 1234 appears as 123.4 in controllerValuesShown.
QString fixture()
{
    // The calibrated readings that other fragments declare.
    return PressconTest::fragmentFixture({QStringLiteral("80-calibration.cfg")},
                                         QStringLiteral("var LAI_Tab5 int dec=1 access=r remote=plc addr=100\n"
                                                        "var LAI_Tab7 int dec=1 access=r remote=plc addr=102\n"
                                                        "var LAI_Tab8 int dec=1 access=r remote=plc addr=104\n"
                                                        "var LAI_Tab9 int dec=2 access=r remote=plc addr=106\n"
                                                        "var PVStG{1..4} int dec=1 access=r remote=plc addr=110\n"));
}

} // namespace

// The harness is built anew for every test function and every data row, so controller values set
// in one never show up in another. Each function builds the page it needs itself, after init has
// brought the controller online.
class TestFormEngSensor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blocksBindTheirChannels_data();
    void blocksBindTheirChannels();
    void nothingToEdit();
    void controllerValuesShown();
    void monitoringPage();
    void pictures();

private:
    std::unique_ptr<PageHarness> h;
};

void TestFormEngSensor::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    // If a check in init fails, QtTest skips the test function, so no test goes on with a harness
    // that is not ready.
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestFormEngSensor::cleanup()
{
    h.reset();
}

void TestFormEngSensor::blocksBindTheirChannels_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("uncalibrated");
    QTest::addColumn<QStringList>("calibrated");
    // The three lists run in parallel: entry i - 1 of each belongs to channel i, and the test
    // reads them with one common index.
    QStringList dac, ucdac, pvdac;
    for (int i = 1; i <= 8; ++i) {
        // Captions pad the number to two digits while variable names do not: channel 8 gives "DAC
        // 08" next to UCPVDAC8 and PVDAC8.
        dac << QStringLiteral("DAC %1").arg(i, 2, 10, QLatin1Char('0'));
        ucdac << QStringLiteral("UCPVDAC%1").arg(i);
        pvdac << QStringLiteral("PVDAC%1").arg(i);
    }
    QTest::newRow("DAC block") << "gridLayout_1" << dac << ucdac << pvdac;
    QTest::newRow("strain gauges") << "gridLayout"
                                   << QStringList{"Strain Gauge 1", "Strain Gauge 2", "Strain Gauge 3", "Strain Gauge 4"}
                                   << QStringList{"UPVStG1", "UPVStG2", "UPVStG3", "UPVStG4"}
                                   << QStringList{"PVStG1", "PVStG2", "PVStG3", "PVStG4"};
}

// Both blocks have the same shape: row 0 holds the headings, and entry i sits in row i + 1 with
// its caption in column 0, the uncalibrated reading in column 1 and the calibrated one in column
// 2.
void TestFormEngSensor::blocksBindTheirChannels()
{
    QFETCH(QString, grid);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, uncalibrated);
    QFETCH(QStringList, calibrated);
    auto* page = h->build<formEngSensor>();
    QCOMPARE(page->objectName(), QStringLiteral("formEngSensor"));
    auto* layout = page->findChild<QGridLayout*>(grid);
    QVERIFY(layout);
    // One row more than there are captions, for the headings: 9 for the DAC block and 5 for the
    // strain gauges. An extra channel in the grid fails here, although the loop below would not
    // look at it.
    QCOMPARE(layout->rowCount(), captions.size() + 1);
    QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(0, 1)->widget())->text(), QStringLiteral("Real Unc."));
    QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(0, 2)->widget())->text(), QStringLiteral("Real Cal."));
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(i + 1, 0)->widget())->text(), captions[i]);
        auto* unc = qobject_cast<Mivo::Widgets::Label*>(layout->itemAtPosition(i + 1, 1)->widget());
        auto* cal = qobject_cast<Mivo::Widgets::Label*>(layout->itemAtPosition(i + 1, 2)->widget());
        // The casts give null for a label that is not bound, so a plain text label in a reading
        // column fails here instead of being dereferenced below.
        QVERIFY(unc && cal);
        QCOMPARE(unc->variableName(), uncalibrated[i]);
        QCOMPARE(cal->variableName(), calibrated[i]);
    }
    // No label of the page is bound to anything else.
    QCOMPARE(page->findChildren<Mivo::Widgets::Label*>().size(), 24);
}

// findChildren also matches derived classes, so push buttons, check boxes and radio buttons all
// fall under QAbstractButton, and a spin box would show up through the line edit inside it.
void TestFormEngSensor::nothingToEdit()
{
    auto* page = h->build<formEngSensor>();
    QVERIFY(page->findChildren<QLineEdit*>().isEmpty());
    QVERIFY(page->findChildren<QAbstractButton*>().isEmpty());
    QVERIFY(page->findChildren<QComboBox*>().isEmpty());
}

void TestFormEngSensor::controllerValuesShown()
{
    auto* page = h->build<formEngSensor>();
    QVERIFY(h->setControllerInt("UPVStG3", 2841));
    QVERIFY(h->setControllerInt("PVStG3", 1234));
    QVERIFY(h->setControllerInt("UCPVDAC8", 777));
    // Label names count from zero, so real2 and realC2 belong to strain gauge 3 and real7_1 to DAC
    // 8. The uncalibrated 2841 is shown as it is, the calibrated 1234 with one decimal. The values
    // travel from the controller to the labels, hence the retrying checks.
    QTRY_COMPARE(page->findChild<QLabel*>("real2")->text(), QStringLiteral("2841"));
    QTRY_COMPARE(page->findChild<QLabel*>("realC2")->text(), QStringLiteral("123.4"));
    QTRY_COMPARE(page->findChild<QLabel*>("real7_1")->text(), QStringLiteral("777"));
}

void TestFormEngSensor::monitoringPage()
{
    auto* page = h->build<formEMonitor>();
    QCOMPARE(page->objectName(), QStringLiteral("formEMonitor"));
    QCOMPARE(page->size(), QSize(696, 300));
    auto* title = page->findChild<QLabel*>("label_42");
    QVERIFY(title);
    QVERIFY(title->text().contains(QLatin1String("Engineer Monitoring")));
    // Bound labels would be counted here too, since they are QLabels; the title is therefore the
    // only label of either kind.
    QCOMPARE(page->findChildren<QLabel*>().size(), 1);
    QVERIFY(page->findChildren<Mivo::Widgets::Label*>().isEmpty());
}

void TestFormEngSensor::pictures()
{
    QVERIFY(h->setControllerInt("UCPVDAC1", 16384));
    QVERIFY(h->setControllerInt("PVDAC1", 500));
    QVERIFY(h->setControllerInt("UPVStG1", 2841));
    QVERIFY(h->setControllerInt("PVStG1", 1234));
    auto* sensor = h->build<formEngSensor>();
    // Waits for the last of the four values written above, so that the picture is not taken before
    // it has arrived.
    QVERIFY(h->waitForStoreInt("PVStG1", 1234));
    QVERIFY(!PageHarness::saveScreen(sensor, QStringLiteral("formEngSensor")).isEmpty());
    auto* monitor = h->build<formEMonitor>();
    QVERIFY(!PageHarness::saveScreen(monitor, QStringLiteral("formEMonitor")).isEmpty());
}

QTEST_MAIN(TestFormEngSensor)
#include "tst_formengsensor.moc"
