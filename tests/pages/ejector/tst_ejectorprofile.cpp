// Ejector profile page on the shipped ejector profile variables and the controller stand-in:
// step rows and their numbers by step count, the function picture and step box, the guard
// of the forward positions the operator enters against the mould-open position (values of
// the controller left alone), the torque indicator with the drive or analogue position
// source, a store without the actual position, and pictures.
#include "ejectorprofile.h"

#include "keypadentry.h"
#include "languagefile.h"
#include "pageharness.h"
#include "picturelabel.h"
#include "panelstate.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Variables of other fragments that the page binds or reads.
const char* const kOthers =
    "var RActPosEj int dec=2 unit=mm access=r remote=plc addr=100\n"
    "var LAI_Tab9 int dec=2 unit=mm access=r remote=plc addr=102\n"
    "var PosClOp int dec=2 unit=mm min=0 max=600 default=300 remote=plc addr=104 descr=\"Mould open position\"\n"
    "var PosSEjFw{0..1} int dec=2 unit=mm min=0 max=600 default=20.00 remote=plc addr=106 descr=\"Ejector forward switch position {n}\"\n"
    "var PosEjFw int dec=2 unit=mm min=0 max=600 default=60.00 remote=plc addr=110 descr=\"Ejector forward end position\"\n"
    "var HwCfgEj int default=0 remote=plc addr=112\n"
    "var MSEj_StFrn bool regs=1 remote=plc addr=114\n"
    "var MSEj_PrtFw bool regs=1 remote=plc addr=115\n"
    "var MSEj_Osc bool regs=1 remote=plc addr=116\n"
    "var TrqEjFw{0..2} int dec=1 unit=% remote=plc addr=120\n"
    "var TrqEjPFw{0..2} int dec=1 unit=% remote=plc addr=130\n"
    "var TrqEjBw{0..2} int dec=1 unit=% remote=plc addr=140\n"
    "var TrqEjPBw{0..2} int dec=1 unit=% remote=plc addr=150\n"
    "var RActTrqEj int dec=1 unit=% access=r remote=plc addr=160\n"
    "var RActCurEj int dec=1 unit=A access=r remote=plc addr=162\n";

// Builds the configuration text for the harness: a connection line with host and port
// placeholders, a dummy variable, the variables of kOthers and then the shipped fragment, in that
// order. An unreadable fragment gives an empty string instead of a partial configuration. Passing
// false leaves RActPosEj out, which storeWithoutActualPosition() needs.
QString fixture(bool withPosition = true)
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/55-ejectorprofile.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString others = QString::fromLatin1(kOthers);
    // The pattern stops at the first line break and takes it along, so exactly the RActPosEj
    // declaration goes and the next line stays whole.
    if (!withPosition)
        others.remove(QRegularExpression(QStringLiteral("var RActPosEj[^\n]*\n")));
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\nvar Dummy int\n") + others
        + QString::fromUtf8(f.readAll());
}

// Compares pixel content, not the resource name, because a label keeps no path to its picture. A
// resource that fails to load gives a null image and counts as a mismatch; without that check a
// label with no picture would equal a missing resource.
bool samePicture(const QLabel* label, const char* resource)
{
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    const QImage expected = QPixmap(QLatin1String(resource)).toImage();
    return !expected.isNull() && shown == expected;
}

// Keeps the order of the labels, so a caller can compare the result with a list of expected step
// numbers in one go.
QStringList texts(const QList<QLabel*>& labels)
{
    QStringList out;
    for (const QLabel* l : labels)
        out << l->text();
    return out;
}

} // namespace

// Each test function, and each data row of it, runs between its own init() and cleanup(), so it
// starts with a new harness, store and page. Values reach the page through setController(), direct
// store writes, clicks or direct slot calls, and the checks look widgets up by object name.
class TestEjectorProfile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void forwardAndBackwardSteps_data();
    void forwardAndBackwardSteps();
    void stepCountFromTheController();
    void otherStepGroups_data();
    void otherStepGroups();
    void stepForwardBox_data();
    void stepForwardBox();
    void functionPicture_data();
    void functionPicture();
    void functionCaption_data();
    void functionCaption();
    void stayInFrontFromTheTabPage();
    void mouldOpenGuard_data();
    void mouldOpenGuard();
    void controllerPositionsStay_data();
    void controllerPositionsStay();
    void torqueIndicator_data();
    void torqueIndicator();
    void analogueSetUp();
    void storeWithoutActualPosition();
    void pictures();

private:
    // The object names are those of the form, so they are part of what the tests fix. A name
    // without a child of type T gives null.
    template <class T = QWidget>
    T* w(const char* name) const
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    void setController(const char* name, int raw);
    void reshow();
    QStringList hidden(const QStringList& names) const;

    // Must be alive as long as page is used: the page is built through it and works on its store.
    std::unique_ptr<PageHarness> h;
    // Not deleted here. It comes from h->build() and is set to null wherever h is reset, so that
    // no test uses a page of an earlier harness.
    EjectorProfile* page = nullptr;
};

void TestEjectorProfile::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    // The link has to be up before the page is built; otherwise construction and the first show
    // would run on a store that has not yet heard from the controller.
    QVERIFY(h->waitOnline());
    page = h->build<EjectorProfile>();
}

void TestEjectorProfile::cleanup()
{
    h.reset();
    page = nullptr;
    // User and access level are static and outlive the harness. mouldOpenGuard() signs in "anna"
    // for one row, and without this reset the next row would run under that name too.
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

// Changes the value on the controller's side and returns once the store has read it, so the lines
// after a call can rely on the store. raw is the stored integer: with dec=2, 30000 stands for
// 300.00 mm.
void TestEjectorProfile::setController(const char* name, int raw)
{
    QVERIFY(h->setControllerInt(name, raw));
    QVERIFY(h->waitForStoreInt(name, raw));
}

// Runs the page's hide and show handling again, which takes up the configuration and redraws the
// picture, and waits until the window is really on screen.
void TestEjectorProfile::reshow()
{
    page->hide();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

// Returns the hidden ones of the given names in the order given, so expected lists must follow the
// same order. It asks isHidden(), the widget's own flag, and not isVisible(), which would also be
// false for every field while the page itself is hidden.
QStringList TestEjectorProfile::hidden(const QStringList& names) const
{
    QStringList out;
    for (const QString& n : names) {
        QWidget* widget = page->findChild<QWidget*>(n);
        // A misspelt or removed widget is reported as "name?" and makes the comparison fail with
        // its name in the message, where skipping it would pass it off as shown.
        if (!widget)
            out << n + QStringLiteral("?");
        else if (widget->isHidden())
            out << n;
    }
    return out;
}

void TestEjectorProfile::form()
{
    QCOMPARE(page->objectName(), QStringLiteral("EjectorProfile"));
    QCOMPARE(page->size(), QSize(1587, 600));
    QCOMPARE(page->maximumHeight(), 600);
    QVERIFY(page->hasMouseTracking());
    // The step headings are numbered at construction; the shown part of the page is frame_6.
    QCOMPARE(w<QLabel>("labelEjectorForward3")->text(), QStringLiteral("3"));
    QCOMPARE(w<QLabel>("labelEjectorBackward1")->text(), QStringLiteral("1"));
    // The left 696 pixels are the part that pictures() saves first. frame_6 must end inside them,
    // and the widgets named in the loop must start at 696 or further right, outside the shown
    // part.
    QVERIFY(w("frame_6")->geometry().right() < 696);
    for (const char* name : {"KorvelinFrame", "TrqClPNum", "mivoEd6_3", "actTorque"})
        QVERIFY2(w(name)->geometry().left() >= 696, name);
    QCOMPARE(w<QLabel>("mivoUnitLabel_32")->text(), QStringLiteral("(A)"));
    QVERIFY(samePicture(w<QLabel>("information_label"), ":/Normal.png"));
    QCOMPARE(w<Mivo::Widgets::EditInteger>("mivoEd6_4")->variableName(), QStringLiteral("SCntEj"));
}

void TestEjectorProfile::forwardAndBackwardSteps_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("index"); // the selector's index for a negative n
    QTest::addColumn<QStringList>("hiddenFields");
    QTest::addColumn<QStringList>("numbers"); // first, middle, last step labels
    // Rows empty from the top: with one step the last row remains and gets number 1, with two
    // steps the middle and last rows become 1 and 2. A bare digit stands for a speed field and S
    // with a digit for a switch position, so "S0" becomes PosS0 forward and PosSBw0 backward.
    QTest::newRow("one step") << 0 << 0 << QStringList{"0", "1", "S0", "S1"} << QStringList{"", "", "1"};
    QTest::newRow("two steps") << 1 << 0 << QStringList{"0", "S0"} << QStringList{"", "1", "2"};
    QTest::newRow("three steps") << 2 << 0 << QStringList{} << QStringList{"1", "2", "3"};
    // Values above 2 behave like 2, so a count beyond the three rows shows the three rows.
    QTest::newRow("five as three") << 5 << 0 << QStringList{} << QStringList{"1", "2", "3"};
    // A negative n makes the slot take the selector's current index; here index 1 has to give the
    // same result as n = 1.
    QTest::newRow("current index 1") << -1 << 1 << QStringList{"0", "S0"} << QStringList{"", "1", "2"};
    // With neither a step count nor a current item, the five ruled fields are hidden while the
    // headings still read 1, 2, 3.
    QTest::newRow("no current item") << -1 << -1 << QStringList{"0", "1", "2", "S0", "S1"}
                                     << QStringList{"1", "2", "3"};
}

void TestEjectorProfile::forwardAndBackwardSteps()
{
    QFETCH(int, n);
    QFETCH(int, index);
    QFETCH(QStringList, hiddenFields);
    QFETCH(QStringList, numbers);

    // Forward: Speed0..2, PosS0..1. Backward: SpeedBw0..2, PosSBw0..1.
    auto expand = [&](const QString& speed, const QString& pos) {
        // Keeps the order of hiddenFields, which therefore lists speeds before positions, as the
        // lists forward and backward do. For example {"0", "S0"} becomes {"Speed0", "PosS0"}.
        QStringList out;
        for (const QString& f : hiddenFields)
            out << (f.startsWith('S') ? pos + f.mid(1) : speed + f);
        return out;
    };
    // The indexes are set before the slots are called, because a negative n reads them. The direct
    // calls come last so that n has the final say over anything the index change set off.
    w<QComboBox>("SpdEjFWPNum")->setCurrentIndex(index);
    w<QComboBox>("SpdEjBWPNum")->setCurrentIndex(index);
    page->SpdEjFWPNumChanged(n);
    page->SpdEjBWPNumChanged(n);

    const QStringList forward{"Speed0", "Speed1", "Speed2", "PosS0", "PosS1"};
    const QStringList backward{"SpeedBw0", "SpeedBw1", "SpeedBw2", "PosSBw0", "PosSBw1"};
    QCOMPARE(hidden(forward), expand("Speed", "PosS"));
    QCOMPARE(hidden(backward), expand("SpeedBw", "PosSBw"));
    QCOMPARE(texts({w<QLabel>("labelEjectorForward1"), w<QLabel>("labelEjectorForward2"),
                    w<QLabel>("labelEjectorForward3")}),
             numbers);
    QCOMPARE(texts({w<QLabel>("labelEjectorBackward1"), w<QLabel>("labelEjectorBackward2"),
                    w<QLabel>("labelEjectorBackward3")}),
             numbers);
    // End positions are never ruled.
    QVERIFY(!w("PosEnd")->isHidden());
    QVERIFY(!w("PosSBw2")->isHidden());
}

void TestEjectorProfile::stepCountFromTheController()
{
    // Here the count takes the real way, from the controller through the store to the page,
    // instead of a direct slot call. The raw value is one less than the number of steps: 0 means
    // one step.
    setController("NPSpdEjFw", 0);
    QTRY_COMPARE(hidden({"Speed0", "Speed1", "Speed2", "PosS0", "PosS1"}),
                 (QStringList{"Speed0", "Speed1", "PosS0", "PosS1"}));
    QCOMPARE(w<QLabel>("labelEjectorForward3")->text(), QStringLiteral("1"));
    // Two steps hide the first force and its position. PosF2_3 is in the question as well, to show
    // that the last position stays.
    setController("NPTrqEjBw", 1);
    QTRY_COMPARE(hidden({"Force0_3", "Force1_3", "Force2_3", "PosF0_3", "PosF1_3", "PosF2_3"}),
                 (QStringList{"Force0_3", "PosF0_3"}));
    // A change while the page is off screen is applied too, and the next show keeps it.
    page->hide();
    setController("NPSpdEjFw", 2);
    page->show();
    // Checked once without retrying: the fields have to be right as soon as show() returns.
    QVERIFY(hidden({"Speed0", "Speed1", "Speed2", "PosS0", "PosS1"}).isEmpty());
}

void TestEjectorProfile::otherStepGroups_data()
{
    QTest::addColumn<QByteArray>("slot");
    // The order lets one list serve every step count, because the hidden fields are always a tail
    // of it: from entry 1 on for one step, from entry 3 on for two steps, none for three.
    QTest::addColumn<QStringList>("fields"); // last, middle, middle position, first, first position
    QTest::newRow("forward force") << QByteArray("TrqOpPNumChanged")
                                   << QStringList{"Force2", "Force1", "PosF1_2", "Force0", "PosF0_2"};
    QTest::newRow("backward force") << QByteArray("TrqClPNumChanged")
                                    << QStringList{"Force2_3", "Force1_3", "PosF1_3", "Force0_3", "PosF0_3"};
    QTest::newRow("step-forward speed") << QByteArray("SpdEjFWPNumChanged2")
                                        << QStringList{"Speed2_2", "Speed1_2", "PosS1_2", "Speed0_2", "PosS0_2"};
    QTest::newRow("step-forward force") << QByteArray("TrqOpPNumChanged2")
                                        << QStringList{"Force2_2", "Force1_2", "PosF1_4", "Force0_2", "PosF0_4"};
    QTest::newRow("step-back speed") << QByteArray("SpdEjBWPNumChanged2")
                                     << QStringList{"SpeedBw2_2", "SpeedBw1_2", "PosSBw1_2", "SpeedBw0_2",
                                                    "PosSBw0_2"};
    QTest::newRow("step-back force") << QByteArray("TrqClPNumChanged2")
                                     << QStringList{"Force2_4", "Force1_4", "PosF1_5", "Force0_4", "PosF0_5"};
}

void TestEjectorProfile::otherStepGroups()
{
    QFETCH(QByteArray, slot);
    QFETCH(QStringList, fields);
    // Calling the slot by name lets one test body cover the six groups. A slot that is missing or
    // takes other arguments makes invokeMethod() return false and fails the test.
    auto call = [&](int n) { QVERIFY(QMetaObject::invokeMethod(page, slot.constData(), Q_ARG(int, n))); };
    call(0);
    // For the forward force, call(0) leaves Force2 and hides the other four fields; call(1) then
    // hides just Force0 and PosF0_2. Going upwards from 0 also shows that fields hidden by one
    // call come back with the next.
    QCOMPARE(hidden(fields), fields.mid(1));
    call(1);
    QCOMPARE(hidden(fields), fields.mid(3));
    call(2);
    QCOMPARE(hidden(fields), QStringList());
}

void TestEjectorProfile::stepForwardBox_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("hiddenFields");
    QTest::addColumn<QStringList>("numbers"); // label_30, label_31
    // This box has two rows. With one step the pair PosSBw2_8 and PosSBw2_4 goes, and the
    // remaining row takes number 1 on label_31.
    QTest::newRow("one step") << 0 << QStringList{"PosSBw2_8", "PosSBw2_4"} << QStringList{"", "1"};
    QTest::newRow("two steps") << 1 << QStringList{} << QStringList{"1", "2"};
    // A third step has no row in this box, so the count is capped at two and the result equals
    // that of n = 1.
    QTest::newRow("two as three") << 2 << QStringList{} << QStringList{"1", "2"};
}

void TestEjectorProfile::stepForwardBox()
{
    QFETCH(int, n);
    QFETCH(QStringList, hiddenFields);
    QFETCH(QStringList, numbers);
    page->SpdEjFWPNumChanged_3(n);
    QCOMPARE(hidden({"PosSBw2_7", "PosSBw2_3", "PosSBw2_8", "PosSBw2_4"}), hiddenFields);
    QCOMPARE(texts({w<QLabel>("label_30"), w<QLabel>("label_31")}), numbers);
}

void TestEjectorProfile::functionPicture_data()
{
    QTest::addColumn<bool>("stay");
    QTest::addColumn<bool>("oscillation");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("caption");
    // The eight rows are the full set of combinations of the three modes, each with a picture and
    // a caption of its own. With all three modes set the caption shortens the first name so that
    // two lines are enough.
    QTest::newRow("normal") << false << false << false << ":/Normal.png" << "Normal";
    QTest::newRow("oscillation") << false << true << false << ":/Oscillation.png" << "Oscillation";
    QTest::newRow("partially forward") << false << false << true << ":/Partiallyforward.png" << "Partially forward";
    QTest::newRow("both") << false << true << true << ":/PartiallyforwardOscillation.png"
                          << "Partially forward\nOscillation";
    QTest::newRow("stay in front") << true << false << false << ":/Stayinfront.png" << "Stay in front";
    QTest::newRow("oscillation, stay") << true << true << false << ":/OscillationStayinfront.png"
                                       << "Oscillation\nStay in front";
    QTest::newRow("partially forward, stay") << true << false << true << ":/PartiallyforwardStayinfront.png"
                                             << "Partially forward\nStay in front";
    QTest::newRow("both, stay") << true << true << true << ":/PartiallyforwardOscillationStayinfront.png"
                                << "Partially fw. + Oscillation\nStay in front";
}

void TestEjectorProfile::functionPicture()
{
    QFETCH(bool, stay);
    QFETCH(bool, oscillation);
    QFETCH(bool, partial);
    QFETCH(QString, picture);
    QFETCH(QString, caption);

    // Stay in front has no click in this test and comes from the controller. It must be in the
    // store before the boxes are clicked, since a click redraws the picture from the stored modes.
    QVERIFY(h->setControllerBool("MSEj_StFrn", stay));
    QVERIFY(h->waitForStoreInt("MSEj_StFrn", stay));
    // The operator clicks the mode boxes: each click writes its variable and updates at once.
    if (oscillation)
        PageHarness::click(w("mivoCheckBoxOscill"));
    if (partial)
        PageHarness::click(w("mivoCheckBoxPartial"));
    // With no box clicked nothing has redrawn the picture since the mode changed, so the update is
    // called directly.
    if (!oscillation && !partial)
        page->ChangeFrameVisible();
    QCOMPARE(h->store()->getValueAsBool(std::string("MSEj_Osc")), oscillation);
    QCOMPARE(h->store()->getValueAsBool(std::string("MSEj_PrtFw")), partial);
    // frame_7 belongs to oscillation and partial forward; stay in front alone leaves it hidden.
    QCOMPARE(w("frame_7")->isHidden(), !oscillation && !partial);
    QVERIFY2(samePicture(w<QLabel>("information_label"), qPrintable(picture)), qPrintable(picture));
    QCOMPARE(w<QLabel>("informationCaption")->text(), caption);
    // The store has the new value right after the click, but the write to the controller takes a
    // round trip, hence the retry.
    QTRY_COMPARE(h->controllerInt("MSEj_Osc"), int(oscillation));
}

void TestEjectorProfile::functionCaption_data()
{
    PressconTest::addLanguageRows();
}

// The function's name stands in the operator's language under the picture's arrows, on the
// band the picture leaves empty, and shows whole, for the longest name too.
void TestEjectorProfile::functionCaption()
{
    PRESSCON_ROW_LANGUAGE(language);
    // The page from init() was built before the row's language was taken up, so the caption is
    // checked on a second page built afterwards.
    auto* shown = h->build<EjectorProfile>();
    shown->show();
    auto* picture = shown->findChild<QLabel*>(QStringLiteral("information_label"));
    // One pixel in the middle, 12 above the lower edge, gives the colour of the empty band. The
    // check then treats pixels of exactly this colour as free ground, so the sample point must
    // stay clear of arrows and text.
    const QColor ground = picture->grab().toImage().pixelColor(picture->width() / 2, picture->height() - 12);
    const auto empty = [&](const QColor& c) { return c == ground; };
    // Indexed by the loop variable: false picks the caption with no mode set, true the one with
    // all three.
    const char* const english[2] = {"Normal", "Partially fw. + Oscillation\nStay in front"};
    for (bool all : {false, true}) {
        shown->findChild<QCheckBox*>(QStringLiteral("mivoCheckBoxOscill"))->setChecked(all);
        shown->findChild<QCheckBox*>(QStringLiteral("mivoCheckBoxPartial"))->setChecked(all);
        // The third mode is written straight to the store, and ChangeFrameVisible() then draws the
        // caption from the three modes together.
        h->store()->setValue(std::string("MSEj_StFrn"), all);
        shown->ChangeFrameVisible();
        const QString fault = PressconTest::pictureLabelFault(
            picture, shown->findChild<QLabel*>(QStringLiteral("informationCaption")), QString::fromUtf8(english[all]),
            language, empty);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        PageHarness::saveScreen(shown, QStringLiteral("EjectorProfile-caption-%1-%2")
                                           .arg(QLatin1String(QTest::currentDataTag()))
                                           .arg(all ? QStringLiteral("all") : QStringLiteral("normal")));
    }
}

void TestEjectorProfile::stayInFrontFromTheTabPage()
{
    // The tab page's signal arrives after its check box wrote the mode.
    page->ChangeFrameVisible();
    QVERIFY(samePicture(w<QLabel>("information_label"), ":/Normal.png"));
    QVERIFY(w("frame_7")->isHidden());
    // Does by hand what the tab page does: the variable is written first, then the slot runs. The
    // other way round the slot would still read the old mode.
    h->store()->setValue(std::string("MSEj_StFrn"), true);
    page->ChangeFrameVisible();
    QVERIFY(samePicture(w<QLabel>("information_label"), ":/Stayinfront.png"));
    // Each show draws the picture again from the store.
    h->store()->setValue(std::string("MSEj_StFrn"), false);
    reshow();
    QVERIFY(samePicture(w<QLabel>("information_label"), ":/Normal.png"));
}

void TestEjectorProfile::mouldOpenGuard_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("entered"); // on the keypad, in mm
    QTest::addColumn<int>("kept");        // stored and in the controller afterwards
    QTest::addColumn<QString>("user");    // signed in, or "" for nobody
    // The limit is 30000 raw, 300.00 mm. Reaching it exactly is allowed; anything above is set to
    // one unit below it. So 300 stays 30000, while 300.01 (30001), 305 and 450 all end at 29999,
    // which is 299.99 mm.
    QTest::newRow("end position at the mould-open position") << QByteArray("PosEnd") << "300" << 30000 << "";
    QTest::newRow("end position above") << QByteArray("PosEnd") << "300.01" << 29999 << "";
    // The signed-in user makes it visible that the correction is booked under that name with the
    // derived mark added.
    QTest::newRow("switch position 1 above") << QByteArray("PosS1") << "450" << 29999 << "anna";
    QTest::newRow("switch position 0 below") << QByteArray("PosS0") << "10" << 1000 << "";
    QTest::newRow("switch position 0 above") << QByteArray("PosS0") << "305" << 29999 << "";
}

void TestEjectorProfile::mouldOpenGuard()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, entered);
    QFETCH(int, kept);
    QFETCH(QString, user);
    if (!user.isEmpty()) {
        PanelState::currentUser = user;
        PanelState::currentAccessLevel = 2;
    }
    // The limit has to be in the store before the entry, because the guard acts on the entry
    // itself.
    setController("PosClOp", 30000);
    auto* edit = w<Mivo::Widgets::EditInteger>(field.constData());
    const std::string variable = edit->variableName().toStdString();
    // Read before the keypad writes, since the history lines are expected to start from this
    // value.
    const int before = h->store()->getValueAsInt(variable);
    PressconTest::KeypadEntry keypad(page);
    QVERIFY(keypad.enter(edit, entered));
    QCOMPARE(h->store()->getValueAsInt(variable), kept);
    QTRY_COMPARE(h->controllerInt(variable), kept);
    // The history books what the controller took. The operator's entry has its line from the
    // keypad; the guard's correction one more, from the entered value to the kept one; an entry
    // the correction replaced before the controller took it books nothing, and the correction
    // then goes from the value before.
    const QString entry = QString::number(entered.toDouble(), 'f', 2);
    const QString was = QString::number(before / 100.0, 'f', 2);
    // Rounding is needed because the product is a floating-point number: 300.01 * 100 need not be
    // exactly 30001. Entered 10 gives 1000 and equals the kept value, so no correction is
    // expected; 305 gives 30500 against 29999, so one is.
    const bool corrected = kept != qRound(entered.toDouble() * 100);
    // The history follows the controller's answers, so reading it before the writes are answered
    // could miss a line.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QTest::qWait(400); // the keypad books its line a moment later
    const QStringList lines = PageHarness::historyLinesOf(QString::fromStdString(variable));
    QStringList typed, guard;
    // A history line is split at tabs: field 1 is the user, and fields from 4 on are the old and
    // the new value. The ending of the user field tells the guard's line from the operator's.
    for (const QString& line : lines)
        (line.split('\t').value(1).endsWith(QStringLiteral(" (derived)")) ? guard : typed) = line.split('\t');
    // Each kind may occur once at most. A second line of the same kind would overwrite the first
    // in the loop above, and this count is what reveals it.
    QCOMPARE(lines.size(), typed.isEmpty() || guard.isEmpty() ? 1 : 2);
    if (!corrected) {
        QCOMPARE(typed.mid(4), (QStringList{was, entry}));
        QVERIFY(guard.isEmpty());
    } else {
        QCOMPARE(guard.value(1), PanelState::currentUser + QStringLiteral(" (derived)"));
        // For 300.01 with both lines present the guard's line runs from 300.01 to 299.99. If the
        // entry was replaced before it was taken, the line starts from the earlier value instead.
        QCOMPARE(guard.mid(4), (QStringList{typed.isEmpty() ? was : entry, QString::number(kept / 100.0, 'f', 2)}));
        if (!typed.isEmpty())
            QCOMPARE(typed.mid(4), (QStringList{was, entry}));
    }
}

void TestEjectorProfile::controllerPositionsStay_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("raw");
    // The same 30001 entered on the keypad would be corrected to 29999; coming from the controller
    // it has to stay.
    QTest::newRow("end position above") << QByteArray("PosEjFw") << 30001;
    QTest::newRow("switch position 1 above") << QByteArray("PosSEjFw1") << 45000;
    QTest::newRow("switch position 0 above") << QByteArray("PosSEjFw0") << 30500;
    // A limit of 0 puts the three positions above it at once, and none of them may be pulled down.
    QTest::newRow("mould-open position below the positions") << QByteArray("PosClOp") << 0;
}

void TestEjectorProfile::controllerPositionsStay()
{
    // Values that come from the controller are the machine's own: the panel writes nothing.
    QFETCH(QByteArray, variable);
    QFETCH(int, raw);
    // The starting values keep to the rule, with 100, 200 and 250 mm below the limit of 300 mm, so
    // that the change under test is the one that breaks it.
    setController("PosClOp", 30000);
    setController("PosEjFw", 25000);
    setController("PosSEjFw1", 20000);
    setController("PosSEjFw0", 10000);
    // Counted after the set-up, so the comparison at the end covers just the last change.
    const auto writesBefore = h->controller()->stats().writeRequests;
    setController(variable.constData(), raw);
    // A write that must not happen cannot be polled for, so the test allows a fixed time in which
    // one would show up.
    QTest::qWait(200);
    QCOMPARE(h->store()->getValueAsInt(variable.toStdString()), raw);
    QCOMPARE(h->controllerInt(variable.toStdString()), raw);
    // The other positions are compared too, since a guard set off by one variable could also move
    // its neighbours.
    for (const char* n : {"PosEjFw", "PosSEjFw1", "PosSEjFw0"})
        QCOMPARE(h->controllerInt(n), h->store()->getValueAsInt(n));
    QCOMPARE(h->controller()->stats().writeRequests, writesBefore);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestEjectorProfile::torqueIndicator_data()
{
    QTest::addColumn<int>("position");  // RActPosEj
    QTest::addColumn<int>("reference"); // PosEjBw
    QTest::addColumn<int>("torque");
    QTest::addColumn<QString>("led");   // "" = unchanged (the form's red picture)
    QTest::addColumn<QString>("style"); // "" = unchanged
    // Green needs a position more than 500 raw units from the reference together with a small
    // torque: 1501 - 1000 = 501 is just enough.
    QTest::newRow("away, torque -150: green") << 1501 << 1000 << -150 << ":/led-green.png"
                                             << "background-color: rgb(0, 255, 0);";
    // Here 1500 - 1000 is exactly 500, which does not count as away, and a torque of -10 is too
    // small for amber or red, so the indicator keeps its state.
    QTest::newRow("d 500: no change") << 1500 << 1000 << -10 << "" << "";
    // The rows down to the next position case mark the edges of the torque bands: -1000 changes
    // nothing, -1001 to -2000 is amber, -2001 is red.
    QTest::newRow("-2000: amber") << 1000 << 1000 << -2000 << ":/led-amber.png" << "background-color: yellow;";
    QTest::newRow("-2001: red") << 1000 << 1000 << -2001 << ":/led-red.png" << "background-color: red;";
    QTest::newRow("-1000: no change") << 1000 << 1000 << -1000 << "" << "";
    QTest::newRow("-1001: amber") << 1000 << 1000 << -1001 << ":/led-amber.png" << "background-color: yellow;";
    QTest::newRow("away but -151: amber rule") << 9000 << 1000 << -1500 << ":/led-amber.png"
                                              << "background-color: yellow;";
    // The distance is signed arithmetic: -200 - (-1000) = 800, which is above 500.
    QTest::newRow("negative positions") << -200 << -1000 << -100 << ":/led-green.png"
                                        << "background-color: rgb(0, 255, 0);";
}

void TestEjectorProfile::torqueIndicator()
{
    QFETCH(int, position);
    QFETCH(int, reference);
    QFETCH(int, torque);
    QFETCH(QString, led);
    QFETCH(QString, style);

    auto* torqueDisplay = w<QLabel>("actTorque");
    auto* lamp = w<QLabel>("lbOkEjBack");
    // A show refreshed the indicator with torque 0 at positions 0 and 0: nothing changed.
    QVERIFY(samePicture(lamp, ":/led-red.png"));
    QCOMPARE(torqueDisplay->styleSheet(), QStringLiteral("background-color: rgb(0, 255, 0);"));
    // Clears the style the first show left. It is already the green one, so without this a row
    // that changes nothing would look the same as one that sets green.
    torqueDisplay->setStyleSheet(QString());

    // The torque goes last because its change drives the indicator, which then uses the positions
    // already in the store. In the row with 1500 the position stands far from reference 0 for a
    // moment, and the lamp must not turn green from that.
    setController("RActPosEj", position);
    setController("PosEjBw", reference);
    setController("RActTrqEj", torque);
    // Rows without a change offer nothing to wait for, so a short fixed wait serves every row.
    QTest::qWait(50);
    if (led.isEmpty()) {
        QVERIFY(samePicture(lamp, ":/led-red.png"));
        QCOMPARE(torqueDisplay->styleSheet(), QString());
    } else {
        QVERIFY2(samePicture(lamp, qPrintable(led)), qPrintable(led));
        QCOMPARE(torqueDisplay->styleSheet(), style);
    }
}

void TestEjectorProfile::analogueSetUp()
{
    auto* lamp = w<QLabel>("lbOkEjBack");
    setController("HwCfgEj", 2);
    // The page takes up the position source when it is shown, so the new configuration needs a
    // hide and show.
    reshow();
    QCOMPARE(hidden({"actEjectorADC", "opnTime_2", "lbOkEjBack", "actCurrent", "mivoUnitLabel_32"}),
             (QStringList{"opnTime_2", "lbOkEjBack", "actCurrent", "mivoUnitLabel_32"}));
    // The torque no longer drives the indicator.
    setController("RActTrqEj", -3000);
    QTest::qWait(50);
    QVERIFY(samePicture(lamp, ":/led-red.png"));
    // The lamp was red beforehand and a torque of -3000 would make it red as well, so the
    // unchanged green style is the telling check.
    QCOMPARE(w<QLabel>("actTorque")->styleSheet(), QStringLiteral("background-color: rgb(0, 255, 0);"));

    // Back to the drive: refreshed with torque 0 at the next show, then the torque drives it.
    setController("HwCfgEj", 1);
    setController("RActPosEj", 80000);
    page->hide();
    page->show();
    QCOMPARE(hidden({"actEjectorADC", "opnTime_2", "lbOkEjBack", "actCurrent", "mivoUnitLabel_32"}),
             QStringList{"actEjectorADC"});
    // The store still holds a torque of -3000, which would give red. Green therefore shows that
    // the refresh on show works with torque 0 and the distant position.
    QVERIFY(samePicture(lamp, ":/led-green.png"));
    reshow(); // a second show makes no second connection: one call per change
    setController("RActTrqEj", -1500);
    QTRY_VERIFY(samePicture(lamp, ":/led-amber.png"));
    QCOMPARE(w<QLabel>("actTorque")->styleSheet(), QStringLiteral("background-color: yellow;"));
}

void TestEjectorProfile::storeWithoutActualPosition()
{
    // The old harness goes first. Assigning the new one directly would create it while the old one
    // still existed, with two controllers and stores side by side.
    h.reset();
    page = nullptr;
    h = std::make_unique<PageHarness>(fixture(false), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // Has to be registered before the page is built, because the warning comes during the build.
    // Qt Test also fails the function if the announced message does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("EjectorProfile: no actual ejector position")));
    page = h->build<EjectorProfile>();
    QVERIFY(page->isVisible());
    // No position source: the indicator stays as the form drew it.
    setController("PosEjBw", -90000);
    setController("RActTrqEj", -5000);
    QTest::qWait(50);
    QVERIFY(samePicture(w<QLabel>("lbOkEjBack"), ":/led-red.png"));
    // The rest of the page works.
    setController("NPSpdEjBw", 0);
    QTRY_VERIFY(w("SpeedBw0")->isHidden());
}

void TestEjectorProfile::pictures()
{
    // Narrowed to the shown part of the page; the last picture goes back to the form's full width
    // and includes the widgets from 696 on.
    page->resize(696, 600);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("EjectorProfile")).isEmpty());
    PageHarness::click(w("mivoCheckBoxOscill"));
    setController("RActPosEj", 12000);
    setController("RActTrqEj", -50);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("EjectorProfile-oscillation")).isEmpty());
    page->resize(1587, 600);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("EjectorProfile-whole")).isEmpty());
}

// Supplies main() and runs the private slots as tests. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestEjectorProfile)
#include "tst_ejectorprofile.moc"
