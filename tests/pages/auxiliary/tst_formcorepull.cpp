// Core-pull pages on its variables and the controller stand-in: each page turned
// towards its own core pull, the rotary-table title at show, writes reaching the right
// variables, and a picture of each page.
#include "formcorepull.h"

#include "auxiliaryfixture.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/pushbutton.h>
#include <mivo/widgets/unitlabel.h>

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// A widget without this property gives an invalid QVariant, which turns into an empty string;
// callers take empty as "not bound".
QString boundName(QObject* w)
{
    return w->property("variableName").toString();
}

} // namespace

// The page's second constructor argument is a type from 0 to 3, while variable names and titles
// count cores from 1. The tests convert with type + 1.
class TestFormCorePull : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formAsDrawn();
    void turnedTowardsItsCore_data();
    void turnedTowardsItsCore();
    void columnsHoldOnlyTheirCore_data();
    void columnsHoldOnlyTheirCore();
    void writesReachOwnCore();
    void rotaryTitleAtShow();
    void otherCoresNeverReadRotaryOption();
    void pictures();

private:
    // Renewed for every test function and data row, so values written to the store or the
    // controller do not carry over.
    std::unique_ptr<PageHarness> h;
};

// Waits for the connection before a test starts, since the tests change values on the controller
// side and expect them in the store, and the other way round.
void TestFormCorePull::init()
{
    h = AuxiliaryTest::makeHarness();
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

// Qt Test calls this after a failed test as well, so the next init() never starts beside an old
// harness.
void TestFormCorePull::cleanup()
{
    h.reset();
}

void TestFormCorePull::formAsDrawn()
{
    // Constructed directly and not through h->build(), so the title can be read before the page is
    // shown. After the show it carries a leading blank, as turnedTowardsItsCore() expects.
    auto* page = new formCorePull(nullptr, 0);
    // Before the first show the title is the form's, without the leading blank.
    QCOMPARE(page->findChild<QLabel*>("labelTitolo")->text(), QStringLiteral("CORE - PULL 1"));
    h->adopt(page);
    QCOMPARE(page->objectName(), QStringLiteral("formCorePull"));
    QCOMPARE(page->size(), QSize(696, 300));
    auto* in = page->findChild<Mivo::Widgets::EditInteger*>("mivoEd0");
    auto* out = page->findChild<Mivo::Widgets::EditInteger*>("mivoEd1");
    QVERIFY(!in->isEnabled());
    QVERIFY(out->isEnabled());
    // Texts are compared exactly as the form has them: label_21 reads "sec" and label_18 reads
    // "sec." with a full stop.
    QCOMPARE(page->findChild<QLabel*>("label_21")->text(), QStringLiteral("sec"));
    QCOMPARE(page->findChild<QLabel*>("label_18")->text(), QStringLiteral("sec."));
    QCOMPARE(page->findChild<QLabel*>("label_14")->text(), QStringLiteral("OUT valve behaviour"));
    QCOMPARE(page->findChild<QLabel*>("label_13")->text(), QStringLiteral("IN Valve behaviour"));
    // The In and Out buttons of core pull 1 stay bound to the form's core 3 commands, hidden.
    auto* btnIn = page->findChild<Mivo::Widgets::PushButton*>("mivoPushButtonIN");
    QVERIFY(!btnIn->isVisible());
    QCOMPARE(btnIn->variableName(), QStringLiteral("HMI_MCmdCor3Fw"));
}

// An empty barStyle stands for "not the lilac colour", not for an empty style sheet. The buttonIn
// column names core 3 for types 0 and 1 as well, because their hidden buttons keep the form's
// binding.
void TestFormCorePull::turnedTowardsItsCore_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<QString>("buttonIn");
    QTest::addColumn<QString>("barStyle");
    QTest::newRow("core 1") << 0 << " CORE - PULL 1" << "Core1 Enable" << false << "HMI_MCmdCor3Fw" << "";
    QTest::newRow("core 2") << 1 << " CORE - PULL 2" << "Core2 Enable" << false << "HMI_MCmdCor3Fw" << "";
    QTest::newRow("core 3") << 2 << " CORE - PULL 3" << "Core3 Enable" << true << "HMI_MCmdCor3Fw"
                            << "background-color: #c7c3d8;";
    QTest::newRow("core 4") << 3 << " CORE - PULL 4" << "Core4 Enable" << true << "HMI_MCmdCor4Fw"
                            << "background-color: #c7c3d8;";
}

void TestFormCorePull::turnedTowardsItsCore()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, enable);
    QFETCH(bool, buttons);
    QFETCH(QString, buttonIn);
    QFETCH(QString, barStyle);
    auto* page = h->build<formCorePull>(nullptr, type);
    // Type 2 gives "3", so the enable box is expected on MSEnbCor3 and the by-pass box on
    // HMI_ReqSbpCor3.
    const QString n = QString::number(type + 1);
    QCOMPARE(page->findChild<QLabel*>("labelTitolo")->text(), title);
    auto* enableBox = page->findChild<Mivo::Widgets::CheckBox*>("mivoCkb_2");
    QCOMPARE(enableBox->text(), enable);
    QCOMPARE(enableBox->variableName(), "MSEnbCor" + n);
    QCOMPARE(page->findChild<Mivo::Widgets::CheckBox*>("mivoCkb")->variableName(), "HMI_ReqSbpCor" + n);
    auto* in = page->findChild<Mivo::Widgets::PushButton*>("mivoPushButtonIN");
    auto* out = page->findChild<Mivo::Widgets::PushButton*>("mivoPushButtonOUT");
    // isVisible() is true only when the parents are shown too, so the rows for cores 3 and 4 also
    // prove that the page is on screen.
    QCOMPARE(in->isVisible(), buttons);
    QCOMPARE(out->isVisible(), buttons);
    QCOMPARE(in->variableName(), buttonIn);
    // The Out command is derived from the In command on a copy: HMI_MCmdCor4Fw becomes
    // HMI_MCmdCor4Bw.
    QCOMPARE(out->variableName(), QString(buttonIn).replace("Fw", "Bw"));
    // For cores 1 and 2 only the absence of the colour is required, so the frame may have any
    // other style of its own.
    if (!barStyle.isEmpty())
        QCOMPARE(page->findChild<QFrame*>("KorvelinFrame")->styleSheet(), barStyle);
    else
        QVERIFY(!page->findChild<QFrame*>("KorvelinFrame")->styleSheet().contains("#c7c3d8"));
    // One sample each of a field, a label and a combo box; columnsHoldOnlyTheirCore() goes through
    // the complete columns.
    QCOMPARE(page->findChild<Mivo::Widgets::EditInteger*>("mivoEd0")->variableName(), "PosClCor" + n + "Fw");
    QCOMPARE(page->findChild<Mivo::Widgets::Label*>("mivoLabel4")->variableName(), "ETScCor" + n + "Bw");
    QCOMPARE(page->findChild<Mivo::Widgets::ComboBox*>("mivoCB1")->variableName(), "SMOCor" + n + "Bw");
    // The unit labels keep core pull 1's position variables on every page.
    QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel_6")->variableName(), QStringLiteral("PosClCor1Fw"));
    QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel_7")->variableName(), QStringLiteral("PosClCor1Bw"));
    // All four lamps: black for 0 and blue for 1, from the application folder.
    const QStringList lamps{"0:" + h->dir() + "/image/led_circle_black.svg", "1:" + h->dir() + "/image/led_circle_blue.svg"};
    // Choices are "value:picture" entries, and the list comparison also fixes their order and
    // number.
    for (const char* led : {"mivoLED0", "mivoLED1", "mivoLED2", "mivoLED3"})
        QCOMPARE(page->findChild<Mivo::Widgets::LED*>(led)->choices(), lamps);
}

void TestFormCorePull::columnsHoldOnlyTheirCore_data()
{
    QTest::addColumn<int>("type");
    // Types 0 to 3 become the rows "core 1" to "core 4".
    for (int t = 0; t < 4; ++t)
        QTest::newRow(qPrintable(QString("core %1").arg(t + 1))) << t;
}

void TestFormCorePull::columnsHoldOnlyTheirCore()
{
    QFETCH(int, type);
    auto* page = h->build<formCorePull>(nullptr, type);
    const QString tag = QString("Cor%1").arg(type + 1);
    int bound = 0;
    // KorvelinFrame1_2 holds the Fw variables and KorvelinFrame1_3 the Bw ones, so the frame
    // decides which ending is expected.
    for (const char* column : {"KorvelinFrame1_2", "KorvelinFrame1_3"}) {
        const QString side = QString(column) == "KorvelinFrame1_2" ? "Fw" : "Bw";
        // findChildren() searches recursively, so widgets nested deeper inside the frame are
        // checked as well.
        for (QWidget* w : page->findChild<QFrame*>(column)->findChildren<QWidget*>()) {
            const QString var = boundName(w);
            // Plain captions and containers have no variable and must not enter the count.
            if (var.isEmpty())
                continue;
            ++bound;
            const bool unitLabel = w->objectName().startsWith("mivoUnitLabel");
            // Checking the ending tests core and direction together. On the page of type 2 a field
            // in the first column must end in "Cor3Fw", while a unit label there must still end in
            // "Cor1Fw".
            QVERIFY2(var.endsWith((unitLabel ? "Cor1" : tag) + side), qPrintable(w->objectName() + " " + var));
            // Every variable exists in the shipped database.
            QVERIFY2(h->store()->indexOf(var.toStdString()) >= 0, qPrintable(var));
        }
    }
    // Covers both columns together, unit labels included. Without the count, a widget that lost
    // its binding would be skipped above and go unnoticed. Adding or removing a bound widget in
    // the form means changing this number.
    QCOMPARE(bound, 28);
}

void TestFormCorePull::writesReachOwnCore()
{
    // Type 2 is core pull 3, one of the two pages whose In and Out buttons are visible and can be
    // pressed.
    auto* page = h->build<formCorePull>(nullptr, 2);
    // A value from the controller reaches the rebound field.
    QVERIFY(h->setControllerInt("PosClCor3Fw", 12345));
    // The controller holds whole numbers and the field shows two decimals, so 12345 appears as
    // 123.45. The value arrives through the connection, hence the repeated comparison.
    QTRY_COMPARE(page->findChild<Mivo::Widgets::EditInteger*>("mivoEd0")->text(), QStringLiteral("123.45"));
    // The operator's enable and by-pass reach core pull 3 only.
    PageHarness::click(page->findChild<Mivo::Widgets::CheckBox*>("mivoCkb_2"));
    PageHarness::click(page->findChild<Mivo::Widgets::CheckBox*>("mivoCkb"));
    // The writes travel to the controller on their own time, so these comparisons retry. The core
    // 1 values are read only after core 3's have arrived, when a stray write would be in the store
    // too.
    QTRY_COMPARE(h->controllerInt("MSEnbCor3"), 1);
    QTRY_COMPARE(h->controllerInt("HMI_ReqSbpCor3"), 1);
    QCOMPARE(h->store()->getValueAsInt("MSEnbCor1"), 0);
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqSbpCor1"), 0);
    // The page's own In button commands core pull 3: 1 at the controller while it is held,
    // 0 once it is let go; core pull 1's command never moves.
    auto* in = page->findChild<Mivo::Widgets::PushButton*>("mivoPushButtonIN");
    QVERIFY(in);
    QCOMPARE(h->controllerInt("HMI_MCmdCor3Fw"), 0);
    QVERIFY(in->isVisible());
    // Press and release are separate steps because the command is 1 only while the button is held;
    // the controller must be seen at 1 before the release sends the 0.
    PageHarness::pressOnScreen(in);
    QTRY_COMPARE(h->controllerInt("HMI_MCmdCor3Fw"), 1);
    QCOMPARE(h->store()->getValueAsInt("HMI_MCmdCor3Fw"), 1);
    PageHarness::releaseOnScreen(in);
    QTRY_COMPARE(h->controllerInt("HMI_MCmdCor3Fw"), 0);
    QCOMPARE(h->store()->getValueAsInt("HMI_MCmdCor3Fw"), 0);
    QCOMPARE(h->controllerInt("HMI_MCmdCor1Fw"), 0);
}

void TestFormCorePull::rotaryTitleAtShow()
{
    auto* page = h->build<formCorePull>(nullptr, 0);
    auto* title = page->findChild<QLabel*>("labelTitolo");
    QCOMPARE(title->text(), QStringLiteral(" CORE - PULL 1"));
    QVERIFY(h->setControllerBool("MSTableCP1", true));
    // The title is chosen from the store, so the option has to arrive there before the page is
    // hidden and shown again.
    QVERIFY(h->waitForStoreInt("MSTableCP1", 1));
    // Visible while the option changes: the title waits for the next show.
    QCOMPARE(title->text(), QStringLiteral(" CORE - PULL 1"));
    // show() on a page that is already visible sends no new show event, so the page is hidden
    // first.
    page->hide();
    page->show();
    QCOMPARE(title->text(), QStringLiteral(" ROTARY TABLE"));
    // The way back is tested as well: the title must be chosen again at each show and not stay at
    // the rotary table once it was set.
    QVERIFY(h->setControllerBool("MSTableCP1", false));
    QVERIFY(h->waitForStoreInt("MSTableCP1", 0));
    page->hide();
    page->show();
    QCOMPARE(title->text(), QStringLiteral(" CORE - PULL 1"));
}

void TestFormCorePull::otherCoresNeverReadRotaryOption()
{
    // Set before the pages are built, so the option is already 1 at their first show as well as at
    // the second.
    QVERIFY(h->setControllerBool("MSTableCP1", true));
    QVERIFY(h->waitForStoreInt("MSTableCP1", 1));
    // Starts at 1 because type 0, core pull 1, is the page that does follow the option.
    for (int type = 1; type < 4; ++type) {
        auto* page = h->build<formCorePull>(nullptr, type);
        page->hide();
        page->show();
        QCOMPARE(page->findChild<QLabel*>("labelTitolo")->text(), QString(" CORE - PULL %1").arg(type + 1));
    }
}

void TestFormCorePull::pictures()
{
    QVERIFY(h->setControllerBool("HMI_StsCor1Fw", true));
    QVERIFY(h->setControllerBool("ODCor1Bw", true));
    QVERIFY(h->waitForStoreInt("ODCor1Bw", 1));
    auto* page = h->build<formCorePull>(nullptr, 0);
    // Only a non-empty result of saveScreen() is required; the look of the picture is not compared
    // with anything.
    QVERIFY(!PageHarness::saveScreen(page, "formCorePull").isEmpty());
    // Type 3 adds what core pull 1 does not show: the visible In and Out buttons and the coloured
    // bar.
    auto* page4 = h->build<formCorePull>(nullptr, 3);
    QVERIFY(!PageHarness::saveScreen(page4, "formCorePull_4").isEmpty());
}

QTEST_MAIN(TestFormCorePull)
#include "tst_formcorepull.moc"
