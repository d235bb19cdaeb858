// Coil and register watch page on the shipped drive fragment and the controller stand-in:
// the form's widgets and design bindings, an address arriving in a field rebinding the
// field's LED or label (kind and group play no part, the lowest store index wins, local and
// half-remote variables never match, unknown addresses change nothing), a direct call, two
// fields with one address, the rebound widgets following the controller, and a picture.
#include "formcheckcr.h"

#include "pageharness.h"
#include "shippeddb.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>

#include <QDir>
#include <QFile>
#include <QtTest>

using PressconTest::PageHarness;
using Mivo::Widgets::EditInteger;
using Mivo::Widgets::LED;

namespace {

// Design bindings of one LED column from top to bottom. The position also fixes the address in
// head(): ID04 at position 3 gets 31003, which the "input address" row relies on.
const char* const kInputs[8] = {"IDSftMdFDr", "ID02", "ID03", "ID04",
                                "IDSftMdInj", "IDSftMdEmg", "IDEmgBtFrnP", "IDEmgBtReaP"};

// Variables other fragments declare, and a few to watch: CoilA (lower index) and RegA
// share address 22100 on two connections.
QString head()
{
    // CoilA has to stay ahead of RegA, or the expected winner of address 22100 would change.
    // LocalA and HalfRemote are declared without a remote part; init fills in what makes them near
    // misses.
    QString text = QStringLiteral("connection aux host=@PLC_HOST@ port=@PLC_PORT@ unit=5\n"
                                  "var RActSpdInj int dec=1 remote=plc addr=10010\n"
                                  "var RActPosCl int dec=2 remote=plc addr=10000\n"
                                  "var CoilA bool regs=1 remote=aux addr=22100\n"
                                  "var LocalA int\n"
                                  "var HalfRemote int\n"
                                  "var RegA int remote=plc addr=22100\n"
                                  "var RegB int remote=plc addr=7000\n"
                                  "var Wide int remote=plc addr=7002\n");
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("var %1 bool regs=1 remote=plc addr=%2\n").arg(QLatin1String(kInputs[i])).arg(31000 + i);
    return text;
}

} // namespace

// Addresses are set in the controller and reach the page through its fields. Most checks then
// compare the variable names bound to the LEDs and labels, not the values shown.
class TestFormCheckCR : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void addressRebinds_data();
    void addressRebinds();
    void directCallChangesNothing();
    void twoFieldsOneAddress();
    void reboundWidgetsFollowTheController();
    void picture();

private:
    // Finds a child by object name and gives null if there is none. Callers use the result
    // unchecked, so a renamed widget ends the test with a crash rather than a message.
    template <class W>
    W* w(const QString& name) const
    {
        return page->findChild<W*>(name);
    }
    // Writes the address field's variable in the controller and waits until the field
    // shows it.
    void typeAddress(int field, int address);
    QStringList bindings() const;

    // Rebuilt for each test. page points at what the harness built, so it must not be used once h
    // is reset.
    std::unique_ptr<PageHarness> h;
    formCheckCR* page = nullptr;
};

void TestFormCheckCR::initTestCase()
{
    // The panel's application font, as the program sets it at start.
    QApplication::setFont(QFont(QStringLiteral("Ubuntu"), 9));
}

// Qt Test runs this before each test function and each data row, so a rebinding made in one row
// cannot reach the next.
void TestFormCheckCR::init()
{
    h = std::make_unique<PageHarness>(PressconTest::fragmentFixture({QStringLiteral("91-drives.cfg")}, head()),
                                      PageHarness::WithController);
    // If a check fails here, Qt Test does not run the test function, which would otherwise work
    // with a page that was not built.
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // A local variable with an address, and one flagged remote without a link name.
    auto& local = h->store()->getDescription("LocalA");
    local.remoteInfo.registerAddress = 500;
    auto& half = h->store()->getDescription("HalfRemote");
    half.remoteInfo.remote = true;
    half.remoteInfo.host = "127.0.0.1";
    half.remoteInfo.registerAddress = 501;
    // The LEDs name their pictures as ./image/..., so the two files have to lie in an image folder
    // of the harness directory.
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    // QFile::copy does not overwrite and fails on an existing target, so this counts on a fresh
    // directory for each harness.
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
    // Built last, when the changed descriptions and the pictures are in place.
    page = h->build<formCheckCR>(nullptr);
}

void TestFormCheckCR::cleanup()
{
    h.reset();
    page = nullptr;
}

// Fields 0 to 23 belong to DbgAddCoil01 to 24 and fields 24 to 39 to DbgAddReg01 to 16: field 5 is
// DbgAddCoil06, field 24 is DbgAddReg01. A failed check returns from this helper but not from the
// caller, which carries on.
void TestFormCheckCR::typeAddress(int field, int address)
{
    const QString var = field < 24 ? QStringLiteral("DbgAddCoil%1").arg(field + 1, 2, 10, QLatin1Char('0'))
                                   : QStringLiteral("DbgAddReg%1").arg(field - 23, 2, 10, QLatin1Char('0'));
    QVERIFY(h->setControllerInt(var.toStdString(), address));
    // The callers compare bindings straight afterwards, so they count on the rebinding being done
    // by the time the field shows the address.
    QTRY_COMPARE(w<EditInteger>(QStringLiteral("mivoEI%1").arg(field))->text(), QString::number(address));
}

// Positions 0 to 23 are the LEDs and 24 to 39 the labels, so a position equals the number of the
// address field that rebinds that widget.
QStringList TestFormCheckCR::bindings() const
{
    QStringList out;
    for (int k = 1; k <= 24; ++k)
        out << w<LED>(QStringLiteral("mivoLED%1").arg(k))->variableName();
    for (int k = 1; k <= 16; ++k)
        out << w<Mivo::Widgets::Label>(QStringLiteral("mivoLabel%1").arg(k))->variableName();
    return out;
}

void TestFormCheckCR::form()
{
    QCOMPARE(page->objectName(), QStringLiteral("formCheckCR"));
    QCOMPARE(page->size(), QSize(696, 300));
    // Counts descendants at any depth, so any widget added to the form, even a plain container,
    // changes this number.
    QCOMPARE(page->findChildren<QWidget*>().size(), 87);
    QCOMPARE(w<QLabel>("label")->text(), QStringLiteral("Check CR"));
    QVERIFY(w<QLabel>("label_43")->text().contains(QLatin1String("Digital")));
    QVERIFY(w<QLabel>("label_44")->text().contains(QLatin1String("Analog")));
    for (int n = 0; n < 40; ++n) {
        auto* field = w<EditInteger>(QStringLiteral("mivoEI%1").arg(n));
        // Coil fields stand in three columns of eight and register fields in two, 30 pixels apart:
        // field 17 is in row 1 at y 35, field 39 in row 7 at y 215.
        const int row = n < 24 ? n % 8 : (n - 24) % 8;
        QCOMPARE(field->y(), 5 + 30 * row);
        QCOMPARE(field->variableName(), n < 24 ? QStringLiteral("DbgAddCoil%1").arg(n + 1, 2, 10, QLatin1Char('0'))
                                               : QStringLiteral("DbgAddReg%1").arg(n - 23, 2, 10, QLatin1Char('0')));
    }
    // Each column of LEDs shows the same eight inputs; every value label RActPosCl.
    for (int k = 1; k <= 24; ++k) {
        auto* led = w<LED>(QStringLiteral("mivoLED%1").arg(k));
        // LEDs count from 1, hence the k - 1: LED 9 starts the second column and shows the first
        // input again.
        QCOMPARE(led->variableName(), QString::fromLatin1(kInputs[(k - 1) % 8]));
        QCOMPARE(led->choices(), (QStringList{"0:./image/led_circle_black.svg", "1:./image/led_circle_lime.svg"}));
        // LED and its address field share a row.
        const int n = k - 1;
        // Centres are compared because the LEDs differ slightly in height above the row, y 10 for
        // LED 1 and 9 for LED 9; 4 pixels are allowed.
        QVERIFY(qAbs(led->geometry().center().y() - w<EditInteger>(QStringLiteral("mivoEI%1").arg(n))->geometry().center().y()) <= 4);
    }
    for (int k = 1; k <= 16; ++k)
        QCOMPARE(w<Mivo::Widgets::Label>(QStringLiteral("mivoLabel%1").arg(k))->variableName(), QStringLiteral("RActPosCl"));
    QCOMPARE(w<LED>("mivoLED1")->pos(), QPoint(12, 10));
    QCOMPARE(w<LED>("mivoLED9")->pos(), QPoint(115, 9));
    QCOMPARE(w<EditInteger>("mivoEI23")->pos(), QPoint(250, 215));
    QCOMPARE(w<Mivo::Widgets::Label>("mivoLabel16")->pos(), QPoint(600, 215));
}

// In the last three rows the expected variable is the widget's design binding, which means that
// nothing may change.
void TestFormCheckCR::addressRebinds_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("widget"); // position in bindings()
    QTest::addColumn<QString>("variable");
    // CoilA and RegA both have 22100; this row and the register field below must both end at
    // CoilA, whatever the kind of field.
    QTest::newRow("coil field, lowest index wins") << 0 << 22100 << 0 << "CoilA";
    QTest::newRow("coil field takes a register") << 5 << 7000 << 5 << "RegB";
    QTest::newRow("register field takes the coil") << 24 << 22100 << 24 << "CoilA";
    QTest::newRow("last coil field") << 23 << 7002 << 23 << "Wide";
    QTest::newRow("last register field") << 39 << 7002 << 39 << "Wide";
    QTest::newRow("input address") << 30 << 31003 << 30 << "ID04";
    QTest::newRow("unknown address") << 30 << 12345 << 30 << "RActPosCl";
    QTest::newRow("local variable never matches") << 1 << 500 << 1 << "ID02";
    QTest::newRow("remote flag without link") << 2 << 501 << 2 << "ID03";
}

// The expected list is the one before the address with a single entry replaced. Comparing the
// whole list also proves that the other 39 widgets kept their variables.
void TestFormCheckCR::addressRebinds()
{
    QFETCH(int, field);
    QFETCH(int, address);
    QFETCH(int, widget);
    QFETCH(QString, variable);
    QStringList expected = bindings();
    expected[widget] = variable;
    typeAddress(field, address);
    QCOMPARE(bindings(), expected);
}

// 7000 is RegB's address, so the bindings do not stay the same merely because the address is
// unknown.
void TestFormCheckCR::directCallChangesNothing()
{
    const QStringList before = bindings();
    page->addressChanged(7000);
    QCOMPARE(bindings(), before);
}

// Fields 3 and 4 belong to LED 4 and LED 5. The second use of an address must not take the
// variable from the first.
void TestFormCheckCR::twoFieldsOneAddress()
{
    typeAddress(3, 7000);
    typeAddress(4, 7000);
    QCOMPARE(w<LED>("mivoLED4")->variableName(), QStringLiteral("RegB"));
    QCOMPARE(w<LED>("mivoLED5")->variableName(), QStringLiteral("RegB"));
    // A later address rebinds again; an unknown one keeps the last binding.
    typeAddress(3, 7002);
    QCOMPARE(w<LED>("mivoLED4")->variableName(), QStringLiteral("Wide"));
    typeAddress(3, 9);
    QCOMPARE(w<LED>("mivoLED4")->variableName(), QStringLiteral("Wide"));
}

// Goes beyond the names: after rebinding, a change in the controller has to reach the label and
// the LED that now show the variable.
void TestFormCheckCR::reboundWidgetsFollowTheController()
{
    typeAddress(24, 7000);
    QVERIFY(h->setControllerInt("RegB", 4321));
    QTRY_COMPARE(w<Mivo::Widgets::Label>("mivoLabel1")->text(), QStringLiteral("4321"));

    // The LED's choices map 0 to the black and 1 to the lime picture. Both directions are checked,
    // so a picture that was there from the start cannot pass for an update.
    typeAddress(0, 22100);
    QVERIFY(h->setControllerBool("CoilA", true));
    QTRY_COMPARE(w<LED>("mivoLED1")->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    QVERIFY(h->setControllerBool("CoilA", false));
    QTRY_COMPARE(w<LED>("mivoLED1")->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
}

// Two waits come before the picture: label 1 for the rebound register and LED 4 for ID04, its
// design binding. Without them the shot could show old values.
void TestFormCheckCR::picture()
{
    QVERIFY(h->setControllerBool("IDSftMdFDr", true));
    QVERIFY(h->setControllerBool("ID04", true));
    QVERIFY(h->setControllerInt("RActPosCl", 12345));
    typeAddress(24, 7000);
    QVERIFY(h->setControllerInt("RegB", 77));
    QTRY_COMPARE(w<Mivo::Widgets::Label>("mivoLabel1")->text(), QStringLiteral("77"));
    QTRY_COMPARE(w<LED>("mivoLED4")->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formCheckCR")).isEmpty());
}

QTEST_MAIN(TestFormCheckCR)
#include "tst_formcheckcr.moc"
