// Ejector tab page on the shipped ejector tab variables and the controller stand-in: the
// tabs, the force steps that follow the force limits once the controller's values are read
// (only where they differ, with history lines), the exclusive start choices, the
// vacuum confirmation, the stay-in-front signal, the pressure and torque layouts, the air
// blows' position fields, the lamps, and a picture of every tab.
#include "formtabejector.h"

#include "boxrecorder.h"
#include "keypadentry.h"
#include "panelstate.h"
#include "pageharness.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/unitlabel.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The shipped fragment on a controller of the test's own, with the few variables of other
// fragments that the page binds.
QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/56-ejectortab.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var HwCfgEj int remote=plc addr=98\n"
                          "var RActPosEj int dec=2 unit=mm access=r remote=plc addr=100\n"
                          "var LAI_Tab9 int dec=2 unit=mm access=r remote=plc addr=102\n"
                          "var PVTeGC int dec=1 unit=°C remote=plc addr=104\n"
                          "var ODAirBls1 bool regs=1 access=r remote=plc addr=106\n"
                          "var ODAirBls2 bool regs=1 access=r remote=plc addr=107\n")
        + QString::fromUtf8(f.readAll());
}

} // namespace

class TestFormTabEjector : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabs();
    void constructionWritesNoForceStep();
    void linkComingOnlineWritesNoForceStep();
    void forceStepsFollowLimit_data();
    void forceStepsFollowLimit();
    void startChoicesExclusive_data();
    void startChoicesExclusive();
    void vacuumConfirmation_data();
    void vacuumConfirmation();
    void stayInFront();
    void layoutFollowsHardware_data();
    void layoutFollowsHardware();
    void layoutFollowsTheConfiguration();
    void airBlowPositionField_data();
    void airBlowPositionField();
    void airBlowShowStepUsesCurrentIndex();
    void lamps();
    void pictures();

private:
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* found = page->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning() << "no widget" << name;
        return found;
    }
    void setController(const char* name, int value);
    void buildPage();

    std::unique_ptr<PageHarness> h;
    formTabEjector* page = nullptr;
};

void TestFormTabEjector::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg", "led_circle_blue.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
}

void TestFormTabEjector::buildPage()
{
    page = h->build<formTabEjector>(nullptr);
}

void TestFormTabEjector::cleanup()
{
    h.reset();
    page = nullptr;
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

void TestFormTabEjector::setController(const char* name, int value)
{
    // Let the page's own writes reach the controller first, so that none lands after this one.
    QTRY_COMPARE(h->controllerInt(name), h->store()->getValueAsInt(name));
    QVERIFY(h->setControllerInt(name, value));
    QVERIFY(h->waitForStoreInt(name, value));
}

void TestFormTabEjector::tabs()
{
    buildPage();
    QCOMPARE(page->objectName(), QStringLiteral("formTabEjector"));
    QCOMPARE(page->size(), QSize(699, 334));
    QCOMPARE(page->count(), 5);
    QCOMPARE(page->currentIndex(), 0);
    QStringList texts, objects;
    for (int i = 0; i < page->count(); ++i) {
        texts << page->tabText(i);
        objects << page->widget(i)->objectName();
    }
    QCOMPARE(texts, (QStringList{"     Options      ", "      Air Blows      ", "   Robot    ", "   Conveyor   ",
                                 "   Motor Info    "}));
    QCOMPARE(objects, (QStringList{"Option", "tab", "tab_2", "tab_3", "tab_4"}));
    // The main window brings a tab to the front.
    page->setCurrentIndex(2);
    QCOMPARE(page->currentWidget()->objectName(), QStringLiteral("tab_2"));
}

void TestFormTabEjector::constructionWritesNoForceStep()
{
    // The controller holds limits and steps of its own (a fourth step in use): building the
    // page writes none of them.
    const QMap<QString, int> controller{
        {"TrqEjFw0", 300}, {"TrqEjFw1", 400}, {"TrqEjFw2", 456}, {"TrqEjFw3", 200},
        {"TrqEjPFw0", 300}, {"TrqEjPFw1", 400}, {"TrqEjPFw2", 456}, {"TrqEjPFw3", 999},
        {"TrqEjBw0", 100}, {"TrqEjBw1", 110}, {"TrqEjBw2", 123}, {"TrqEjBw3", 50}};
    for (auto it = controller.cbegin(); it != controller.cend(); ++it)
        setController(it.key().toLatin1().constData(), it.value());
    h->controller()->resetStats();
    buildPage();
    QTest::qWait(300);
    for (auto it = controller.cbegin(); it != controller.cend(); ++it) {
        QVERIFY2(h->store()->getValueAsInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
        QVERIFY2(h->controllerInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestFormTabEjector::linkComingOnlineWritesNoForceStep()
{
    // The page is built before the link has read anything; when the link comes online the
    // controller's limits and steps are taken as they are: nothing is written.
    using ControllerSim::PlcSimServer;
    h->controller()->setMode(PlcSimServer::Mode::Drop);
    QVERIFY(PageHarness::waitUntil([this] { return !h->store()->isOnline(); }));
    const QMap<QString, int> controller{
        {"TrqEjFw0", 2345}, {"TrqEjFw1", 2345}, {"TrqEjFw2", 2345}, {"TrqEjFw3", 0},
        {"TrqEjPFw0", 2345}, {"TrqEjPFw1", 2345}, {"TrqEjPFw2", 2345}, {"TrqEjPFw3", 0},
        {"TrqEjBw0", 1500}, {"TrqEjBw1", 1500}, {"TrqEjBw2", 1500}, {"TrqEjBw3", 0},
        {"TrqEjPBw0", 1400}, {"TrqEjPBw1", 1500}, {"TrqEjPBw2", 1500}, {"TrqEjPBw3", 55}};
    for (auto it = controller.cbegin(); it != controller.cend(); ++it)
        QVERIFY(h->setControllerInt(it.key().toStdString(), it.value()));
    buildPage();
    QTest::qWait(100);
    h->controller()->resetStats();
    h->controller()->setMode(PlcSimServer::Mode::Serve);
    QTRY_COMPARE(h->store()->getValueAsInt("TrqEjPBw3"), 55);
    QTest::qWait(300);
    for (auto it = controller.cbegin(); it != controller.cend(); ++it) {
        QVERIFY2(h->controllerInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
        QVERIFY2(h->store()->getValueAsInt(it.key().toStdString()) == it.value(), qPrintable(it.key()));
    }
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestFormTabEjector::forceStepsFollowLimit_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("untouched");
    QTest::newRow("forward") << "TrqEjFw2" << "TrqEjFw" << "TrqEjPFw" << "TrqEjBw";
    QTest::newRow("backward") << "TrqEjBw2" << "TrqEjBw" << "TrqEjPBw" << "TrqEjFw";
}

void TestFormTabEjector::forceStepsFollowLimit()
{
    QFETCH(QString, limit);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, untouched);
    buildPage();
    auto s = [this](const QString& n) { return h->store()->getValueAsInt(n.toStdString()); };
    const int untouchedBefore = s(untouched + "1");
    setController((first + "3").toLatin1().constData(), 77);
    setController((second + "3").toLatin1().constData(), 77);

    // A limit from the controller (or a recipe) comes with the machine's own steps.
    setController(limit.toLatin1().constData(), 2345);
    QTest::qWait(100);
    for (const QString& family : {first, second}) {
        QCOMPARE(s(family + "0"), 1000);
        QCOMPARE(s(family + "3"), 77);
    }
    QVERIFY(PageHarness::historyLines().isEmpty());

    // The operator's new limit: the first three steps of both families take it, the fourth 0,
    // each with its history line under the signed-in user, marked derived.
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 2;
    PressconTest::KeypadEntry keypad(page);
    QVERIFY(keypad.enter(w<Mivo::Widgets::EditInteger>(limit == "TrqEjFw2" ? "mivoEditInteger" : "mivoEditIntegerBw"), "50"));
    for (const QString& family : {first, second}) {
        for (int k = 0; k < 3; ++k)
            QCOMPARE(s(family + QString::number(k)), 500);
        QCOMPARE(s(family + "3"), 0);
    }
    QCOMPARE(s(untouched + "1"), untouchedBefore);
    QTRY_COMPARE(h->controllerInt((second + "0").toStdString()), 500);
    QTRY_COMPARE(h->controllerInt((second + "3").toStdString()), 0);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList entered = PageHarness::historyLinesOf(second + "1");
    QCOMPARE(entered.size(), 1);
    QCOMPARE(entered.last().split('\t').mid(1), (QStringList{"anna (derived)", second + "1", entered.last().split('\t').value(3),
                                                             "100.0", "50.0"}));
    QTRY_COMPARE(PageHarness::historyLinesOf(limit).size(), 1);
}

void TestFormTabEjector::startChoicesExclusive_data()
{
    QTest::addColumn<bool>("posBefore");
    QTest::addColumn<bool>("timeBefore");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("posAfter");
    QTest::addColumn<bool>("timeAfter");
    QTest::newRow("position while time is set") << false << true << "EjByPosChk" << true << false;
    QTest::newRow("time while position is set") << true << false << "EjByTimeChk" << false << true;
    QTest::newRow("position alone") << false << false << "EjByPosChk" << true << false;
    QTest::newRow("unchecking position leaves time") << true << false << "EjByPosChk" << false << false;
    QTest::newRow("unchecking time leaves none") << false << true << "EjByTimeChk" << false << false;
}

void TestFormTabEjector::startChoicesExclusive()
{
    QFETCH(bool, posBefore);
    QFETCH(bool, timeBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, posAfter);
    QFETCH(bool, timeAfter);
    setController("MSEj_OpnP", posBefore);
    setController("MSEj_OpnT", timeBefore);
    buildPage();
    auto* pos = w<QAbstractButton>("EjByPosChk");
    auto* time = w<QAbstractButton>("EjByTimeChk");
    QCOMPARE(pos->isChecked(), posBefore);
    QCOMPARE(time->isChecked(), timeBefore);

    QTest::mouseClick(w(clicked.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(pos->isChecked(), posAfter);
    QCOMPARE(time->isChecked(), timeAfter);
    // The store and the controller agree with the boxes: never both starts.
    QCOMPARE(h->store()->getValueAsBool("MSEj_OpnP"), posAfter);
    QCOMPARE(h->store()->getValueAsBool("MSEj_OpnT"), timeAfter);
    QTRY_COMPARE(h->controllerInt("MSEj_OpnP"), int(posAfter));
    QTRY_COMPARE(h->controllerInt("MSEj_OpnT"), int(timeAfter));
    // A direct call without a bound check box as sender does nothing.
    QVERIFY(QMetaObject::invokeMethod(page, "duplicateNotSel", Q_ARG(bool, true)));
    QCOMPARE(pos->isChecked(), posAfter);
    QCOMPARE(time->isChecked(), timeAfter);
}

void TestFormTabEjector::vacuumConfirmation_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("after");
    QTest::newRow("yes enables") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("yes disables") << true << int(QMessageBox::Yes) << false;
    QTest::newRow("no keeps off") << false << int(QMessageBox::No) << false;
    QTest::newRow("no keeps on") << true << int(QMessageBox::No) << true;
    // Return on the box shown: its default answer, No.
    QTest::newRow("return keeps off") << false << PressconTest::kReturnKey << false;
    QTest::newRow("return keeps on") << true << PressconTest::kReturnKey << true;
}

void TestFormTabEjector::vacuumConfirmation()
{
    QFETCH(bool, before);
    QFETCH(int, answer);
    QFETCH(bool, after);
    setController("MSEnVacuum", before);
    buildPage();
    page->setCurrentIndex(1);
    auto* vacuum = w<QAbstractButton>("mivoCheckBox_16");
    QSignalSpy clicks(vacuum, &QAbstractButton::clicked);
    PressconTest::BoxRecorder boxes;
    boxes.answer = answer;

    // A whole press and release, as the operator's touch.
    QTest::mouseClick(vacuum, Qt::LeftButton);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("You are changing a safety configuration! Are you sure?"));
    QCOMPARE(boxes.boxes[0].informativeText, QStringLiteral("Press Yes to confirm.\n Press No to discard."));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(boxes.boxes[0].flags & Qt::WindowStaysOnTopHint);
    // Exactly one click, carrying the state the answer decided; the release adds nothing.
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks[0][0].toBool(), after);
    QCOMPARE(vacuum->isChecked(), after);
    QCOMPARE(h->store()->getValueAsBool("MSEnVacuum"), after);
    QTRY_COMPARE(h->controllerInt("MSEnVacuum"), int(after));
}

void TestFormTabEjector::stayInFront()
{
    buildPage();
    QSignalSpy spy(page, &formTabEjector::emitStayInFront);
    auto* box = w<QAbstractButton>("mivoCheckBoxSIFront");
    const bool before = h->store()->getValueAsBool("MSEj_StFrn");
    // The receiver reads the variable: it is written before the signal goes out.
    bool seenAtSignal = before;
    connect(page, &formTabEjector::emitStayInFront, this,
            [&] { seenAtSignal = h->store()->getValueAsBool("MSEj_StFrn"); });
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(seenAtSignal, !before);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(seenAtSignal, before);
}

void TestFormTabEjector::layoutFollowsHardware_data()
{
    QTest::addColumn<int>("config");
    QTest::addColumn<bool>("pressure");
    QTest::newRow("0 torque") << 0 << false;
    QTest::newRow("1 torque") << 1 << false;
    QTest::newRow("2 pressure") << 2 << true;
    QTest::newRow("3 torque") << 3 << false;
}

void TestFormTabEjector::layoutFollowsHardware()
{
    QFETCH(int, config);
    QFETCH(bool, pressure);
    setController("HwCfgEj", config);
    buildPage();
    setController("LAI_Tab8", 1234);
    setController("RActPosEj", 5678);
    // Widgets of hidden tabs count by their own flag.
    auto shown = [this](const char* n) { return !w(n)->isHidden(); };
    QCOMPARE(shown("actPos"), !pressure);
    QCOMPARE(shown("actEjectorADC"), pressure);
    QCOMPARE(shown("actBar"), pressure);
    QCOMPARE(shown("actBar2"), pressure);
    QCOMPARE(shown("actTorque"), !pressure);
    QCOMPARE(shown("labelBar"), pressure);
    QCOMPARE(shown("mivoUnitLabel_33"), !pressure);
    const QString unit = pressure ? QStringLiteral("(Bar)") : QStringLiteral("(%)");
    QCOMPARE(w<QLabel>("labelPercFw")->text(), unit);
    QCOMPARE(w<QLabel>("labelPercBw")->text(), unit);
    QCOMPARE(w<QLabel>("labelPercBw_2")->text(), QStringLiteral("(%)"));
    QCOMPARE(w<QLabel>("labelTorque")->text(), pressure ? QStringLiteral("Pressure") : QStringLiteral("Torque"));
    QCOMPARE(w<QLabel>("actBar2")->text(), QStringLiteral("123.4"));
    // The position's unit is that of the encoder position in both layouts.
    QCOMPARE(w<QLabel>("mivoUnitLabel_12")->text(), QStringLiteral("mm"));
    // Fixed units keep their text.
    QCOMPARE(w<QLabel>("mivoUnitLabel_45")->text(), QStringLiteral("(Nm)"));
    QCOMPARE(w<QLabel>("mivoUnitLabel_32")->text(), QStringLiteral("(A)"));
    QCOMPARE(w<QLabel>("mivoUnitLabel_31")->text(), QStringLiteral("(rpm)"));
}

void TestFormTabEjector::layoutFollowsTheConfiguration()
{
    buildPage();
    QVERIFY(w("actBar2")->isHidden());
    // The controller's configuration is taken while the page is shown.
    setController("HwCfgEj", 2);
    QVERIFY(!w("actBar2")->isHidden());
    QCOMPARE(w<QLabel>("labelPercFw")->text(), QStringLiteral("(Bar)"));
    page->hide();
    page->show();
    QVERIFY(!w("actBar2")->isHidden());
    QCOMPARE(w<QLabel>("labelPercFw")->text(), QStringLiteral("(Bar)"));
    // And while it is hidden, for the next show.
    page->hide();
    setController("HwCfgEj", 0);
    page->show();
    QVERIFY(w("actBar2")->isHidden());
    QCOMPARE(w<QLabel>("labelPercFw")->text(), QStringLiteral("(%)"));
}

void TestFormTabEjector::airBlowPositionField_data()
{
    QTest::addColumn<int>("blow");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("visible"); // "" when none
    QTest::newRow("blow 1 mode 0") << 1 << 0 << "mivoEd2";
    QTest::newRow("blow 1 mode 2") << 1 << 2 << "mivoEd2";
    QTest::newRow("blow 2 mode 3") << 2 << 3 << "mivoEdPosInj2";
    QTest::newRow("blow 3 mode 1") << 3 << 1 << "mivoEd2_2";
    QTest::newRow("blow 4 mode 4") << 4 << 4 << "mivoEdPosEj4";
    QTest::newRow("blow 4 mode 5") << 4 << 5 << "";
    QTest::newRow("blow 3 negative mode") << 3 << -2 << "mivoEd2_2";
}

void TestFormTabEjector::airBlowPositionField()
{
    QFETCH(int, blow);
    QFETCH(int, mode);
    QFETCH(QString, visible);
    const char* const clamp[4] = {"mivoEd2", "mivoEd5", "mivoEd2_2", "mivoEd5_2"};
    const int rowY[4] = {50, 80, 110, 140};
    buildPage();
    page->setCurrentIndex(1);
    // Start every air blow on its injection position, then change one from the controller.
    for (int b = 1; b <= 4; ++b)
        setController(qPrintable(QStringLiteral("SMOAirB%1").arg(b)), 3);
    h->store()->setValue(qPrintable(QStringLiteral("PosClAirB%1").arg(blow)), 4321);
    setController(qPrintable(QStringLiteral("SMOAirB%1").arg(blow)), mode);

    for (int b = 1; b <= 4; ++b) {
        const QString inj = QStringLiteral("mivoEdPosInj%1").arg(b);
        const QString ej = QStringLiteral("mivoEdPosEj%1").arg(b);
        const QString cl = QLatin1String(clamp[b - 1]);
        QString shown;
        for (const QString& n : {cl, inj, ej}) {
            QWidget* f = page->findChild<QWidget*>(n);
            QVERIFY(f);
            // All three share the clamp field's rectangle.
            QCOMPARE(f->geometry(), QRect(456, rowY[b - 1], 64, 27));
            if (f->isVisible()) {
                QVERIFY2(shown.isEmpty(), qPrintable(n));
                shown = n;
            }
        }
        QCOMPARE(shown, b == blow ? visible : inj);
        // The unit beside them keeps the clamp position's unit.
        QCOMPARE(w<QLabel>(qPrintable(QStringLiteral("mivoUnitLabel_%1").arg(b + 1)))->text(), QStringLiteral("mm"));
    }
    // Only visibility changes: the hidden clamp position keeps its value.
    QCOMPARE(h->store()->getValueAsInt(qPrintable(QStringLiteral("PosClAirB%1").arg(blow))), 4321);
}

void TestFormTabEjector::airBlowShowStepUsesCurrentIndex()
{
    buildPage();
    page->setCurrentIndex(1);
    // A value with no choice leaves the box without a current item: the slot hides all three
    // fields, the next show puts the clamp field back.
    setController("SMOAirB1", 7);
    QCOMPARE(w<QComboBox>("mivoCB0")->currentIndex(), -1);
    QVERIFY(!w("mivoEd2")->isVisible());
    QVERIFY(!w("mivoEdPosInj1")->isVisible());
    QVERIFY(!w("mivoEdPosEj1")->isVisible());
    page->hide();
    page->show();
    QVERIFY(w("mivoEd2")->isVisible());

    // A change while the page is hidden reaches the slot too; the next show agrees with it.
    page->hide();
    setController("SMOAirB2", 4);
    QVERIFY(!w("mivoEd5")->isVisibleTo(page));
    QVERIFY(w("mivoEdPosEj2")->isVisibleTo(page));
    page->show();
    QVERIFY(w("mivoEdPosEj2")->isVisible());

    // The combo box's own description, and a sender that is no combo box changes nothing.
    QCOMPARE(w<QComboBox>("mivoCB0")->toolTip(), QStringLiteral("Selec. Mode Operation Air Blow 1"));
    QVERIFY(QMetaObject::invokeMethod(page, "changeAirBlowSelection", Q_ARG(int, 3)));
    QVERIFY(w("mivoEdPosEj2")->isVisible());
}

void TestFormTabEjector::lamps()
{
    buildPage();
    const QList<Mivo::Widgets::LED*> leds = page->findChildren<Mivo::Widgets::LED*>();
    QCOMPARE(leds.size(), 4 + 2 + 18 + 1);
    for (Mivo::Widgets::LED* led : leds) {
        QVERIFY2(led->isBound(), qPrintable(led->objectName()));
        QCOMPARE(led->choices().size(), 2);
        QVERIFY2(led->choices()[0] == QStringLiteral("0:./image/led_circle_black.svg"), qPrintable(led->objectName()));
    }
    // The one lamp bound by the translation step.
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED6_2")->variableName(), QStringLiteral("IDRoEjFwI"));
    setController("IDRoEjFwI", 1);
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED6_2")->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    // Outputs to the robot and the conveyor light blue, inputs and air blows lime.
    setController("ODCnvOut", 1);
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED17_7")->currentPicture(), QStringLiteral("./image/led_circle_blue.svg"));
    setController("ODCnvOut", 0);
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED17_7")->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    setController("ODRoRjc", 1);
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED16_6")->currentPicture(), QStringLiteral("./image/led_circle_blue.svg"));
    setController("ODAirBls3", 1);
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED0_4")->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    // The plate check is shown, not changed here.
    QVERIFY(!w("mivoCheckBox_5")->isEnabled());
}

void TestFormTabEjector::pictures()
{
    setController("HwCfgEj", 0);
    setController("SMOAirB2", 3);
    setController("SMOAirB4", 4);
    setController("ODAirBls3", 1);
    setController("ODRoAutOp", 1);
    setController("IDRoMoldAreaFree", 1);
    setController("ODCnvOut", 1);
    buildPage();
    const char* const names[5] = {"formTabEjector", "formTabEjector_AirBlows", "formTabEjector_Robot",
                                  "formTabEjector_Conveyor", "formTabEjector_MotorInfos"};
    for (int i = 0; i < 5; ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, QLatin1String(names[i])).isEmpty());
    }
    // The pressure layout of the motor information.
    setController("HwCfgEj", 2);
    page->hide();
    page->show();
    page->setCurrentIndex(4);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabEjector_MotorInfosPressure")).isEmpty());
    page->setCurrentIndex(0);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabEjector_OptionsPressure")).isEmpty());
}

QTEST_MAIN(TestFormTabEjector)
#include "tst_formtabejector.moc"
