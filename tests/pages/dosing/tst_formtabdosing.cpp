// Dosing tab page on the shipped dosing variables and the controller stand-in: the six tabs,
// the stroke/weight conversion, the resin densities, the injection unit hardware rule applied
// at each show, lamps and fixed unit texts, and a picture of every tab.
#include "formtabdosing.h"

#include "pageharness.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/unitlabel.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTranslator>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The shipped dosing fragment with the few variables of other fragments that the page binds.
QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/50-dosing.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var ScrPlDmtInj int unit=mm default=55 min=10 max=200 remote=plc addr=100\n"
                          "var PVTeGC int dec=1 unit=°C remote=plc addr=102\n"
                          "var RActPosInj int dec=2 unit=mm remote=plc addr=104\n"
                          "var RActPrsInj int dec=1 unit=MPa remote=plc addr=106\n"
                          "var RActSpdDos int unit=rpm remote=plc addr=108\n")
        + QString::fromUtf8(f.readAll());
}

// Translates two texts of the page the way a loaded language file would.
class GermanResins : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "formTabDosing") != 0)
            return QString();
        if (qstrcmp(source, "RESIN") == 0)
            return QStringLiteral("HARZ");
        if (qstrcmp(source, "PP          0.73") == 0)
            return QStringLiteral("PP (Polypropylen)  0.73");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestFormTabDosing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabsAndStart();
    void conversion_data();
    void conversion();
    void conversionFollowsTheController_data();
    void conversionFollowsTheController();
    void resinDensity();
    void resinHeadingInAnotherLanguage();
    void hardwareRule_data();
    void hardwareRule();
    void hardwareChangeWaitsForTheNextShow();
    void lamps_data();
    void lamps();
    void fixedUnitTexts();
    void pictures();

private:
    template <class T = QWidget>
    T* w(const char* name) const
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    void setController(const char* name, int raw);
    void reshow();
    static void setTexts(QWidget* page, const QString& d, const QString& g, const QString& x)
    {
        page->findChild<QLineEdit*>("mivoEdScrewDiam")->setText(d);
        page->findChild<QLineEdit*>("mivoEdSpecGrav")->setText(g);
        page->findChild<QLineEdit*>("mivoEdFrom")->setText(x);
    }

    std::unique_ptr<PageHarness> h;
    formTabDosing* page = nullptr;
};

void TestFormTabDosing::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
    page = h->build<formTabDosing>();
}

void TestFormTabDosing::cleanup()
{
    h.reset();
    page = nullptr;
}

void TestFormTabDosing::setController(const char* name, int raw)
{
    QVERIFY(h->setControllerInt(name, raw));
    QVERIFY(h->waitForStoreInt(name, raw));
}

void TestFormTabDosing::reshow()
{
    page->hide();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

void TestFormTabDosing::tabsAndStart()
{
    QCOMPARE(page->objectName(), QStringLiteral("formTabDosing"));
    QCOMPARE(page->size(), QSize(699, 334));
    QCOMPARE(page->tabShape(), QTabWidget::Triangular);
    const QStringList titles{"   Shot Size   ", "       Extrusion      ", "    Injector Unit    ",
                             "    Inj.Unit Profiles     ", "   Motor Infos   ", "  Improved Dosing  "};
    const QStringList names{"data", "Extrusion", "injUnit", "injUnitProf", "tab", "improvedDosing"};
    QCOMPARE(page->count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(page->tabText(i), titles.at(i));
        QCOMPARE(page->widget(i)->objectName(), names.at(i));
    }

    // Before the first show: the profiles tab is current, the diameter still enabled and one
    // conversion already made.
    auto* fresh = new formTabDosing;
    h->adopt(fresh, false);
    QCOMPARE(fresh->currentIndex(), 3);
    QVERIFY(fresh->findChild<QWidget*>("mivoEdScrewDiam")->isEnabled());
    QVERIFY(!fresh->findChild<QLabel*>("mivoLabel_11")->text().isEmpty());
    QCOMPARE(fresh->findChild<QComboBox*>("comboBox")->currentText(), QStringLiteral("RESIN"));
    QCOMPARE(fresh->findChild<QComboBox*>("comboBox")->count(), 13);
    fresh->show();
    QVERIFY(!fresh->findChild<QWidget*>("mivoEdScrewDiam")->isEnabled());
}

void TestFormTabDosing::conversion_data()
{
    QTest::addColumn<int>("direction"); // RSelWeightStroke; 7 has no choice (no current entry)
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("gravity");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("captions"); // title1 unit1 title2 unit2

    const QStringList toWeight{"Stroke", "mm", "Weight", "g"};
    const QStringList toStroke{"Weight", "g", "Stroke", "mm"};
    QTest::newRow("form texts, stroke to weight") << 1 << "55" << "1.00" << "1.00" << "2.3758" << toWeight;
    QTest::newRow("form texts, weight to stroke") << 0 << "55" << "1.00" << "1.00" << "0.4209" << toStroke;
    QTest::newRow("PS stroke 100") << 1 << "55" << "0.91" << "100" << "216.2005" << toWeight;
    QTest::newRow("PS weight 100") << 0 << "55" << "0.91" << "100" << "46.2534" << toStroke;
    QTest::newRow("PS weight back to stroke") << 0 << "55" << "0.91" << "216.2005" << "100.0000" << toStroke;
    QTest::newRow("no direction entry: weight to stroke") << 7 << "55" << "0.91" << "100" << "46.2534" << toStroke;
    QTest::newRow("zero input, stroke to weight") << 1 << "55" << "0" << "100" << "0.0000" << toWeight;
    QTest::newRow("text that is no number counts 0") << 1 << "55" << "abc" << "100" << "0.0000" << toWeight;
    QTest::newRow("comma is no decimal point") << 1 << "55" << "0,91" << "100" << "0.0000" << toWeight;
    QTest::newRow("zero gravity, weight to stroke") << 0 << "55" << "0" << "100" << "inf" << toStroke;
    QTest::newRow("zero gravity and input") << 0 << "55" << "0" << "0" << "nan" << toStroke;
}

void TestFormTabDosing::conversion()
{
    QFETCH(int, direction);
    QFETCH(QString, diameter);
    QFETCH(QString, gravity);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(QStringList, captions);

    setController("RSelWeightStroke", direction);
    QTRY_COMPARE(w<QComboBox>("mivoCbConv")->currentIndex(), direction == 7 ? -1 : direction);
    setTexts(page, diameter, gravity, input);
    QCOMPARE(w<QLabel>("mivoLabel_11")->text(), result);
    QCOMPARE((QStringList{w<QLabel>("title1")->text(), w<QLabel>("unit1")->text(), w<QLabel>("title2")->text(),
                          w<QLabel>("unit2")->text()}),
             captions);
    // The page writes no variable: the result's own variable keeps its value.
    QCOMPARE(h->store()->getValueAsInt(std::string("RConv_To")), 0);
}

void TestFormTabDosing::conversionFollowsTheController_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("result");
    // Start: diameter 55, gravity 0.91, stroke 100 -> 216.2005.
    QTest::newRow("stroke") << QByteArray("RConvFrom") << 5000 << "108.1002";
    QTest::newRow("gravity") << QByteArray("RSpWeightGrav") << 100 << "237.5829";
    QTest::newRow("diameter") << QByteArray("ScrPlDmtInj") << 0 << "0.0000";
}

void TestFormTabDosing::conversionFollowsTheController()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, raw);
    QFETCH(QString, result);

    setController("RSelWeightStroke", 1);
    setController("RSpWeightGrav", 91);
    setController("RConvFrom", 10000);
    QTRY_COMPARE(w<QLabel>("mivoLabel_11")->text(), QStringLiteral("216.2005"));
    setController(variable.constData(), raw);
    QTRY_COMPARE(w<QLabel>("mivoLabel_11")->text(), result);
}

void TestFormTabDosing::resinDensity()
{
    setController("RSelWeightStroke", 1);
    setTexts(page, "55", "1.00", "100");
    auto* resins = w<QComboBox>("comboBox");
    PageHarness::choose(resins, 2);
    QCOMPARE(resins->currentText(), QStringLiteral("PP          0.73"));
    QCOMPARE(w<QLineEdit>("mivoEdSpecGrav")->text(), QStringLiteral("0.73"));
    QCOMPARE(w<QLabel>("mivoLabel_11")->text(), QStringLiteral("173.4355"));
    PageHarness::choose(resins, 0);
    QCOMPARE(w<QLineEdit>("mivoEdSpecGrav")->text(), QStringLiteral("0.73"));
    PageHarness::choose(resins, 12);
    QCOMPARE(w<QLineEdit>("mivoEdSpecGrav")->text(), QStringLiteral("0.94"));
    // The chosen density is stored (the field shows the stored value), with a history line.
    QCOMPARE(h->store()->getValueAsInt(std::string("RSpWeightGrav")), 94);
    QTRY_COMPARE(h->controllerInt("RSpWeightGrav"), 94);
    QCOMPARE(PageHarness::historyLines(h->dir()).filter(QStringLiteral("\tRSpWeightGrav\t")).size(), 2);
}

void TestFormTabDosing::resinHeadingInAnotherLanguage()
{
    GermanResins german;
    QCoreApplication::installTranslator(&german);
    auto* translated = h->build<formTabDosing>();

    auto* resins = translated->findChild<QComboBox*>("comboBox");
    auto* gravity = translated->findChild<QLineEdit*>("mivoEdSpecGrav");
    QCOMPARE(resins->itemText(0), QStringLiteral("HARZ"));
    PageHarness::choose(resins, 2);
    QCOMPARE(gravity->text(), QStringLiteral("0.73"));
    // The translated heading carries no density: the field keeps the one chosen before.
    PageHarness::choose(resins, 0);
    QCOMPARE(gravity->text(), QStringLiteral("0.73"));
    QCoreApplication::removeTranslator(&german);
}

void TestFormTabDosing::hardwareRule_data()
{
    QTest::addColumn<int>("hardware");
    QTest::addColumn<bool>("profilesEnabled");
    QTest::addColumn<bool>("pressure");
    QTest::newRow("no injection unit") << 0 << false << false;
    QTest::newRow("electric") << 1 << true << false;
    QTest::newRow("pressure") << 2 << true << true;
    QTest::newRow("pressure, 3") << 3 << true << true;
    QTest::newRow("negative as electric") << -1 << true << false;
}

void TestFormTabDosing::hardwareRule()
{
    QFETCH(int, hardware);
    QFETCH(bool, profilesEnabled);
    QFETCH(bool, pressure);

    setController("HwCfgInjU", hardware);
    reshow();
    QCOMPARE(page->isTabEnabled(3), profilesEnabled);
    QVERIFY(page->isTabEnabled(2));
    if (!profilesEnabled)
        QVERIFY(page->currentIndex() != 3);
    for (const char* name : {"actBarInjU", "labelBar1", "labelBar2", "actBarInjU2", "labelBar3"})
        QVERIFY2(w(name)->isHidden() == !pressure, name);
    for (const char* name : {"actTorqueInjU", "labelTorque1", "labelTorque2", "actRpm_3", "mivoUnitLabel_30"})
        QVERIFY2(w(name)->isHidden() == pressure, name);
    // The torque set points stay under either caption.
    for (const char* name : {"TrqInjUFw0", "TrqInjUFw1", "TrqInjUFwLck", "TrqInjUBw0", "TrqInjUBw1"})
        QVERIFY2(!w(name)->isHidden(), name);
    // No widget of the extrusion and injection unit tabs is ruled.
    for (QWidget* tab : {page->widget(1), page->widget(2)})
        for (QWidget* child : tab->findChildren<QWidget*>())
            if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))
                && child->objectName() != QLatin1String("ledIDInjSwnLSW")
                && child->objectName() != QLatin1String("labelIDInjSwnLSW"))
                QVERIFY2(!child->isHidden() && child->isEnabled(), qPrintable(child->objectName()));
}

void TestFormTabDosing::hardwareChangeWaitsForTheNextShow()
{
    setController("HwCfgInjU", 1);
    reshow();
    page->setCurrentIndex(4);
    QVERIFY(!w("actRpm_3")->isHidden());
    setController("HwCfgInjU", 2);
    QTest::qWait(50);
    QVERIFY(!w("actRpm_3")->isHidden());
    QVERIFY(w("actBarInjU2")->isHidden());
    reshow();
    QVERIFY(w("actRpm_3")->isHidden());
    QVERIFY(!w("actBarInjU2")->isHidden());
    QCOMPARE(w<QLabel>("labelBar3")->text(), QStringLiteral("(bar)"));
}

void TestFormTabDosing::lamps_data()
{
    QTest::addColumn<QByteArray>("lamp");
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("shut-off nozzle") << QByteArray("mivoLedShONz") << QByteArray("ODShONz");
    QTest::newRow("forward end switch") << QByteArray("ledIDInjUFwSw") << QByteArray("IDInjUFwSw");
    QTest::newRow("motor alarm") << QByteArray("ledIDInjUMAlr") << QByteArray("IDInjUMAlr");
    QTest::newRow("swing limit switch") << QByteArray("ledIDInjSwnLSW") << QByteArray("IDInjSwnLSW");
}

void TestFormTabDosing::lamps()
{
    QFETCH(QByteArray, lamp);
    QFETCH(QByteArray, variable);
    auto* led = w<Mivo::Widgets::LED>(lamp.constData());
    QVERIFY(led);
    QCOMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    QVERIFY(h->setControllerBool(variable.toStdString(), true));
    QTRY_COMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    QVERIFY(h->setControllerBool(variable.toStdString(), false));
    QTRY_COMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
}

void TestFormTabDosing::fixedUnitTexts()
{
    Mivo::DisplayUnitManager::setDefaultsForSystem(1); // inches, °F
    h->store()->redisplayAll();
    QTest::qWait(20);
    const QStringList units{"(rpm)", "(rev)", "(sec)", "(rpm/s2)", "(rpm/s2)", "(rev)", "(sec)"};
    const char* names[] = {"mivoUnitLabel_40", "mivoUnitLabel_41", "mivoUnitLabel_42", "mivoUnitLabel_43",
                           "mivoUnitLabel_44", "mivoUnitLabel_45", "mivoUnitLabel_46"};
    for (int i = 0; i < units.size(); ++i)
        QCOMPARE(w<QLabel>(names[i])->text(), units.at(i));
    // The temperature units follow the unit system in parentheses.
    QCOMPARE(w<QLabel>("mivoUnitLabel_20")->text(), QStringLiteral("(°F)"));
    QCOMPARE(w<QLabel>("mivoUnitLabel_23")->text(), QStringLiteral("(°F)"));
    // Captions with their units written in stay as they are.
    QCOMPARE(w<QLabel>("labelSpeedUnit1")->text(), QStringLiteral("(mm/s)"));
    QCOMPARE(w<QLabel>("label_66")->text(), QStringLiteral("(mm) Cross-Head position for Nozzle advance"));
    // Clearing the backspinning enable leaves its set points usable.
    QVERIFY(h->setControllerBool("MSEnbBckSpnDos", false));
    QTest::qWait(50);
    QVERIFY(w("mivoEdSpdBckSpnDos")->isEnabled() && !w("mivoEdSpdBckSpnDos")->isHidden());
}

void TestFormTabDosing::pictures()
{
    for (int hardware : {1, 2}) {
        setController("HwCfgInjU", hardware);
        reshow();
        for (int i = 0; i < page->count(); ++i) {
            page->setCurrentIndex(i);
            QTest::qWait(20);
            const QString name = QStringLiteral("formTabDosing-%1-hw%2").arg(i).arg(hardware);
            QVERIFY(!PageHarness::saveScreen(page, name).isEmpty());
        }
    }
}

QTEST_MAIN(TestFormTabDosing)
#include "tst_formtabdosing.moc"
