// Analog input calibration page on the shipped calibration variables and the controller
// stand-in: which channels, selectors and buttons each mode offers, "set Min" / "set Max"
// taking the present raw reading as a calibration point, the slot's refusals, and a picture.
#include "formsetupadc.h"

#include "pageharness.h"
#include "panelstate.h"

#include "datastore.h"

#include "shippeddb.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Declares readings for LAI_Tab5, 7, 8 and 9 only. The raw readings LADC_Tab0 to 9 that the tests
// set are not in this text, so they depend on the calibration fragment.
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

// The limits that "set Min" and "set Max" might touch, with ten channels each, so a snapshot holds
// 40 values. The live readings LADC_Tab and LAI_Tab are left out on purpose of the comparison:
// setting one of them must not change a snapshot.
const char* const kFamilies[] = {"MinLADC_Tab", "MaxLADC_Tab", "MinLAI_Tab", "MaxLAI_Tab"};

} // namespace

// The tests of the slot share one pattern: set the raw reading, take a snapshot of all calibration
// points, change the one entry that should move, trigger the slot and compare the whole map. A
// write to a wrong channel or family therefore fails as well.
class TestFormSetupADC : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modes_data();
    void modes();
    void takesRawReading_data();
    void takesRawReading();
    void hiddenButtonClickedByProgram();
    void slotRefusesStraySenders_data();
    void slotRefusesStraySenders();
    void otherModeConnectsNothing();
    void pictures();

private:
    void setController(const QString& name, int value);
    QMap<QString, int> calibrationPoints() const;

    std::unique_ptr<PageHarness> h;
};

// A new harness for every data row matters here: takesRawReading expects exactly one history line,
// so nothing may be left over from an earlier row.
void TestFormSetupADC::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestFormSetupADC::cleanup()
{
    h.reset();
}

// Returns only when the value has come through to the store, so that a click straight afterwards
// works with the new reading. A failing check leaves just this helper; the test is marked as
// failed, but its caller carries on.
void TestFormSetupADC::setController(const QString& name, int value)
{
    QVERIFY(h->setControllerInt(name.toStdString(), value));
    QVERIFY(h->waitForStoreInt(name.toStdString(), value));
}

// Reads the panel's own store and not the controller, so it shows a change before the controller
// has been told about it.
QMap<QString, int> TestFormSetupADC::calibrationPoints() const
{
    QMap<QString, int> values;
    for (const char* family : kFamilies)
        for (int n = 0; n < 10; ++n) {
            const QString name = QLatin1String(family) + QString::number(n);
            values[name] = h->store()->getValueAsInt(name.toStdString());
        }
    return values;
}

void TestFormSetupADC::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 1") << 1;
    QTest::newRow("mode 0") << 0;
    QTest::newRow("mode 2") << 2;
}

void TestFormSetupADC::modes()
{
    QFETCH(int, mode);
    auto* page = h->build<formSetupADC>(nullptr, mode);
    QCOMPARE(page->objectName(), QStringLiteral("formSetupADC"));
    // A missing widget and a hidden one both give false. isVisibleTo asks whether the widget would
    // appear if the page were shown, so the page need not be on screen.
    auto shown = [page](const QString& name) {
        auto* w = page->findChild<QWidget*>(name);
        return w && w->isVisibleTo(page);
    };
    for (int n = 0; n < 10; ++n) {
        // Mode 1 leaves out channels 1 to 3 and shows seven: 0 and 4 to 9. The other two modes
        // show all ten.
        const bool channelShown = mode != 1 || n == 0 || n >= 4;
        for (const char* stem : {"label", "real", "realC", "minU", "maxU", "minC", "maxC"})
            QCOMPARE(shown(QLatin1String(stem) + QString::number(n)), channelShown);
        QCOMPARE(shown(QStringLiteral("sel%1").arg(n)), mode == 1 && channelShown);
    }
    for (int n = 0; n < 4; ++n) {
        // Only channel 0 offers its two buttons, and only in mode 1. The pairs for channels 1 to 3
        // must stay hidden; hiddenButtonClickedByProgram clicks one of them.
        QCOMPARE(shown(QStringLiteral("pbSetMin%1").arg(n)), mode == 1 && n == 0);
        QCOMPARE(shown(QStringLiteral("pbSetMax%1").arg(n)), mode == 1 && n == 0);
    }
    for (const char* header : {"labelDescr", "labelUC_2", "labelUC", "labelC", "labelMinU", "labelMaxU", "labelMinC", "labelMaxC"})
        QVERIFY(shown(QLatin1String(header)));
    QCOMPARE(page->findChild<QPushButton*>("pbSetMin0")->text(), QStringLiteral("set Min"));
    QCOMPARE(page->findChild<QLabel*>("label9")->text(), QStringLiteral("Ejector position"));
}

void TestFormSetupADC::takesRawReading_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    QTest::newRow("set Min") << "pbSetMin0" << "MinLADC_Tab0";
    QTest::newRow("set Max") << "pbSetMax0" << "MaxLADC_Tab0";
}

void TestFormSetupADC::takesRawReading()
{
    QFETCH(QString, button);
    QFETCH(QString, target);
    auto* page = h->build<formSetupADC>(nullptr, 1);
    // This name has to turn up in the history line below. It is set outside the harness, and
    // cleanup does not put it back.
    PanelState::currentUser = QStringLiteral("anna");
    setController(QStringLiteral("LADC_Tab0"), 12345);
    // Taken after the reading has arrived and before the click, so that the target is the only
    // expected difference.
    QMap<QString, int> expected = calibrationPoints();
    expected[target] = 12345;

    PageHarness::click(page->findChild<QPushButton*>(button));
    // Compared without waiting: the slot has to write to the store during the click itself. Only
    // the way to the edit and the controller is given time further down.
    QCOMPARE(calibrationPoints(), expected); // the calibrated values are not touched
    // The edit shows it and the controller gets it.
    auto* edit = page->findChild<QLineEdit*>(target.startsWith(QLatin1String("Min")) ? "minU0" : "maxU0");
    QTRY_COMPARE(edit->text(), QStringLiteral("12345"));
    QVERIFY(PageHarness::waitUntil([&] { return h->controllerInt(target.toStdString()) == 12345; }));
    // The history is read only after the outstanding writes have been answered.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    // One history line: the new limit and who set it.
    const QStringList lines = PageHarness::historyLines(h->dir());
    QCOMPARE(lines.size(), 1);
    // Fields are separated by tabs: field 1 is the user, field 2 the variable and field 5 the new
    // value.
    const QStringList fields = lines.first().split(QLatin1Char('\t'));
    QCOMPARE(fields.at(1), QStringLiteral("anna"));
    QCOMPARE(fields.at(2), target);
    QCOMPARE(fields.at(5), QStringLiteral("12345"));
    // The same reading again changes nothing and logs nothing.
    PageHarness::click(page->findChild<QPushButton*>(button));
    QCOMPARE(PageHarness::historyLines(h->dir()).size(), 1);
}

void TestFormSetupADC::hiddenButtonClickedByProgram()
{
    auto* page = h->build<formSetupADC>(nullptr, 1);
    setController(QStringLiteral("LADC_Tab2"), 4321);
    auto* hidden = page->findChild<QPushButton*>("pbSetMax2");
    QVERIFY(!hidden->isVisibleTo(page));
    QMap<QString, int> expected = calibrationPoints();
    expected[QStringLiteral("MaxLADC_Tab2")] = 4321;
    // QPushButton::click() sends the signal for a hidden button too. The slot goes by the button's
    // name and not by its visibility: pbSetMax2 copies LADC_Tab2 to MaxLADC_Tab2.
    hidden->click();
    QCOMPARE(calibrationPoints(), expected);
}

void TestFormSetupADC::slotRefusesStraySenders_data()
{
    QTest::addColumn<QString>("sender");
    // An empty name stands for calling the slot as an ordinary function, in which case sender()
    // returns null.
    QTest::newRow("direct call") << QString();
    QTest::newRow("not a push button") << "checkbox";
    QTest::newRow("letters after the prefix") << "pbSetMinX";
    QTest::newRow("neither prefix") << "pbReset0";
    QTest::newRow("beyond the channels") << "pbSetMin12";
    // "-1" parses as a valid integer, so checking that the conversion worked is not enough; the
    // range has to be checked at its lower end too.
    QTest::newRow("negative channel") << "pbSetMax-1";
}

void TestFormSetupADC::slotRefusesStraySenders()
{
    QFETCH(QString, sender);
    auto* page = h->build<formSetupADC>(nullptr, 1);
    // Every channel gets a reading of its own, 1000 to 1009, so a value that slips through tells
    // which channel it was read from.
    for (int n = 0; n < 10; ++n)
        setController(QStringLiteral("LADC_Tab%1").arg(n), 1000 + n);
    const QMap<QString, int> before = calibrationPoints();
    if (sender.isEmpty()) {
        page->setMinMaxValues();
    } else if (sender == QLatin1String("checkbox")) {
        auto* box = new QCheckBox(page);
        // The name is a valid one on purpose, so only the type of the sender can be the reason for
        // the refusal.
        box->setObjectName(QStringLiteral("pbSetMin1"));
        connect(box, &QAbstractButton::clicked, page, &formSetupADC::setMinMaxValues);
        box->click();
    } else {
        auto* button = new QPushButton(page);
        button->setObjectName(sender);
        // Connected by hand, because the page knows nothing of a button added after it was built.
        // Without the connection the click would reach nothing and the comparison would prove
        // nothing.
        connect(button, &QAbstractButton::clicked, page, &formSetupADC::setMinMaxValues);
        button->click();
    }
    QCOMPARE(calibrationPoints(), before);
}

// The buttons exist in mode 0 as well, though hidden. The same two names change a limit in mode 1,
// so what is tested here is that this mode leaves them without effect.
void TestFormSetupADC::otherModeConnectsNothing()
{
    auto* page = h->build<formSetupADC>(nullptr, 0);
    setController(QStringLiteral("LADC_Tab0"), 777);
    const QMap<QString, int> before = calibrationPoints();
    page->findChild<QPushButton*>("pbSetMin0")->click();
    page->findChild<QPushButton*>("pbSetMax0")->click();
    QCOMPARE(calibrationPoints(), before);
}

void TestFormSetupADC::pictures()
{
    setController(QStringLiteral("LADC_Tab0"), 13666);
    setController(QStringLiteral("LAI_Tab0"), 187);
    setController(QStringLiteral("LADC_Tab4"), 16106);
    auto* page = h->build<formSetupADC>(nullptr, 1);
    // setController has already waited for this value; the check is repeated once the page exists,
    // just before the picture.
    QVERIFY(h->waitForStoreInt("LAI_Tab0", 187));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formSetupADC")).isEmpty());
    auto* all = h->build<formSetupADC>(nullptr, 0);
    QVERIFY(!PageHarness::saveScreen(all, QStringLiteral("formSetupADC_mode0")).isEmpty());
}

QTEST_MAIN(TestFormSetupADC)
#include "tst_formsetupadc.moc"
