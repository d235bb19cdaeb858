// Drive parameter explorer against a Modbus TCP drive server on loopback: the form and the
// title or chooser by drive index, connecting and releasing, the window of every group
// (addresses, unit, values, descriptions), attribute formats, the offset rules, the 500 ms
// refresh of the internal values and a failing read, the shared reads that other pages
// make, and a picture.
#include "formkevraexp.h"

#include "drivemodbusserver.h"
#include "driveregisterlink.h"
#include "pageharness.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;
using Request = DriveModbusServer::Request;

namespace {

// The engine reads RActSpdInj at register 100 over the same drive server as the page. That address
// is how reads() tells the two apart.
const char* const kFixture = R"(connection drive host=127.0.0.1 port=@DRIVE_PORT@ unit=2
block 5 refresh=-1 count=-1
var Dummy int
var RActSpdInj int dec=1 remote=drive addr=100 block=5
)";

// Port 0 lets the system pick a free port. It is closed again before use, so a connection to it
// finds no listener.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Pages with index 0 use the process-wide shared link. The tests look at the requests that reach
// the server as well as at the texts on the page.
class TestFormKevraExp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void titleOrChooser_data();
    void titleOrChooser();
    void connectAndRelease();
    void connectionFailure();
    void windowOfEachGroup_data();
    void windowOfEachGroup();
    void coilOffsetMovesValuesAndDescriptions();
    void valueText_data();
    void valueText();
    void attributeBlocksFromTheDrive();
    void attributeReadFailureShowsSignedValues();
    void offsetRules();
    void chooserOffReadsNothing();
    void fixedPagesReadTheirOwnUnit();
    void groupChoiceWhileDisconnectedOnlyConnects();
    void internalValuesRefreshAndAFailedRead();
    void refreshRestsWhileHidden();
    void sharedReads();
    void sharedReadsWithTheServerDown();
    void picture();

private:
    void makeHarness(int port);
    formKevraExp* makePage(int index);
    // Rows count from 1 to 50; other numbers give null, which form() checks.
    QLabel* val(int r) const { return page->findChild<QLabel*>(QStringLiteral("lbVal%1").arg(r)); }
    QLabel* descr(int r) const { return page->findChild<QLabel*>(QStringLiteral("lbDescr%1").arg(r)); }
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
    QComboBox* combo(const char* name) const { return page->findChild<QComboBox*>(name); }
    QSpinBox* offset() const { return page->findChild<QSpinBox*>("sbPar1"); }
    // Found by type alone, so the page must keep a single timer for this to be unambiguous.
    QTimer* refreshTimer() const { return page->findChild<QTimer*>(); }
    // The reads of the drive server, less the engine's own link (register 100).
    std::vector<Request> reads() const;
    void connectPage();
    void fillUnit(int unit);
    // Until the page's connect or read has been answered (they run in the link's worker).
    void settle(formKevraExp* p = nullptr);

    // Declared ahead of h so that it is destroyed after it: the harness has a connection to this
    // server.
    std::unique_ptr<DriveModbusServer> drive;
    std::unique_ptr<PageHarness> h;
    formKevraExp* page = nullptr;
};

void TestFormKevraExp::initTestCase()
{
    // The panel's application font, as the program sets it at start.
    QApplication::setFont(QFont(QStringLiteral("Ubuntu"), 9));
}

// The shared link outlives the single test, so it has to be released and idle before a new server
// and page start; otherwise a connection from the test before could carry over.
void TestFormKevraExp::init()
{
    DriveRegisterLink::shared().disconnect();
    // Releasing runs in the link's worker, so the state has to be waited for rather than read at
    // once.
    QTRY_VERIFY(!DriveRegisterLink::shared().isConnected() && !DriveRegisterLink::shared().busy());
    drive = std::make_unique<DriveModbusServer>();
    QVERIFY(drive->start());
    // The server has to be running first, since its port goes into the fixture text.
    makeHarness(drive->port());
    page = makePage(0);
}

// Also called with a closed port by the tests that need a server that is down.
void TestFormKevraExp::makeHarness(int port)
{
    QString text = QString::fromUtf8(kFixture);
    text.replace(QLatin1String("@DRIVE_PORT@"), QString::number(port));
    h = std::make_unique<PageHarness>(text);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
}

// Index 0 is the page with the chooser on the shared link; other indexes make pages tied to one
// drive, each on a link of its own.
formKevraExp* TestFormKevraExp::makePage(int index)
{
    auto* p = h->build<formKevraExp>(nullptr, index);
    p->resize(696, 900);
    return p;
}

// The harness goes before the server, so neither page nor engine is still alive when the server
// ends.
void TestFormKevraExp::cleanup()
{
    DriveRegisterLink::shared().disconnect();
    h.reset();
    drive.reset();
    page = nullptr;
}

// Drops each request that starts at address 100. A P window with offset 100 would be dropped too,
// so the tests use other offsets.
std::vector<Request> TestFormKevraExp::reads() const
{
    std::vector<Request> out;
    for (const Request& r : drive->requests())
        if (r.address != 100)
            out.push_back(r);
    return out;
}

// Needs a page that is not connected: the button toggles, and a second press would release the
// link. Drive choice 0 is still set in most callers, so connecting brings no read with it.
void TestFormKevraExp::connectPage()
{
    PageHarness::click(button("btnConnect"));
    settle();
    QVERIFY(page->isConnected());
}

// Waits for the page and for its link, as a click merely starts the work. Without an argument it
// looks at page; a second page has to be passed in.
void TestFormKevraExp::settle(formKevraExp* p)
{
    formKevraExp* q = p ? p : page;
    QTRY_VERIFY(!q->isConnecting() && !q->isReading() && !q->link().busy());
}

// Every register reads its own address, every third coil is on; attributes stay 0.
void TestFormKevraExp::fillUnit(int unit)
{
    for (int a = 0; a < 1100; ++a)
        drive->setRegister(unit, a, uint16_t(a));
    // The extended E group starts at 8192, so this range serves its windows up to the one that
    // starts at 9043 and ends at 9092.
    for (int a = 8192; a < 9100; ++a)
        drive->setRegister(unit, a, uint16_t(a));
    // Covers 1324 to 2323, the format blocks of the P group. A format of 0 means a plain signed
    // number, so a row shows the register's address unchanged.
    for (int a = 1324; a < 1324 + 4 * 200 + 200; ++a)
        drive->setRegister(unit, a, 0);
    // Coil 768 is on because it divides by 3, 773 is off and 774 is on again.
    for (int a = 700; a < 1000; ++a)
        drive->setCoil(unit, a, a % 3 == 0);
}

void TestFormKevraExp::form()
{
    QVERIFY(page->findChild<QLabel*>("TitleLabel")->isHidden());
    QVERIFY(combo("cbDrives")->isVisible());
    QVERIFY(page->findChild<QWidget*>("mivoLabel")->isHidden());
    QCOMPARE(combo("cbDrives")->count(), 11);
    QCOMPARE(combo("cbDrives")->itemText(0), QStringLiteral("OFF"));
    QCOMPARE(combo("cbDrives")->itemText(4), QStringLiteral("Mold Drive"));
    QCOMPARE(combo("cbDrives")->itemText(10), QStringLiteral("Injection Unit"));
    QCOMPARE(combo("cbPar1")->count(), 8);
    QCOMPARE(combo("cbPar1")->currentText(), QStringLiteral("Parameters P00 - P199"));
    QCOMPARE(combo("cbPar1")->itemText(7), QStringLiteral("Application Logical Output functions O32-O63"));
    // This is the value before a read; once a P window has been read the largest offset is 150, as
    // offsetRules shows.
    QCOMPARE(offset()->maximum(), 200);
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Connect"));
    QVERIFY(!button("btnRead")->isEnabled());
    // The timer exists from the start but rests until the D group is read.
    QVERIFY(refreshTimer() && !refreshTimer()->isActive());

    // Rows 1-25 on the left, 26-50 on the right; exactly one label per name.
    auto* grid = page->findChild<QGridLayout*>("gridLayout");
    // Returns the column as x and the row as y, the reverse of the order in which the grid reports
    // them.
    auto cell = [grid](QWidget* w) {
        int row, col, rs, cs;
        grid->getItemPosition(grid->indexOf(w), &row, &col, &rs, &cs);
        return QPoint(col, row);
    };
    // Row r sits in grid row r + 2, and from row 26 on in r - 23: row 25 and row 50 both end in
    // grid row 27. Values take columns 0 and 3, descriptions 1 and 4.
    QCOMPARE(cell(val(1)), QPoint(0, 3));
    QCOMPARE(cell(descr(1)), QPoint(1, 3));
    QCOMPARE(cell(val(26)), QPoint(3, 3));
    QCOMPARE(cell(descr(26)), QPoint(4, 3));
    QCOMPARE(cell(val(25)), QPoint(0, 27));
    QCOMPARE(cell(val(50)), QPoint(3, 27));
    QVERIFY(!val(0) && !val(51) && !descr(0) && !descr(51));
    for (int r = 1; r <= 50; ++r) {
        // findChild would return the first of two labels with one name and hide the other, so the
        // number of matches is checked.
        QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("lbVal%1").arg(r)).size(), 1);
        // Nothing read yet: empty rows, no designer placeholders.
        QCOMPARE(val(r)->text(), QString());
        QCOMPARE(descr(r)->text(), QString());
        QCOMPARE(val(r)->size(), QSize(51, 31));
        QCOMPARE(descr(r)->size(), QSize(281, 31));
    }
}

// Index 5 is not 0 and still has no title, so the chooser shows there as well; the choice depends
// on whether a title exists.
void TestFormKevraExp::titleOrChooser_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title"); // empty: the chooser shows
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << "Mold Drive";
    QTest::newRow("2") << 2 << "Injection Drive";
    QTest::newRow("3") << 3 << "Dosing Drive";
    QTest::newRow("4") << 4 << "Ejector Drive";
    QTest::newRow("5") << 5 << QString();
    QTest::newRow("7") << 7 << "Pump Injector Unit Drive";
    QTest::newRow("10") << 10 << "Injector Unit Drive";
}

void TestFormKevraExp::titleOrChooser()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    // init has already made the page with index 0, so it is replaced by the one under test.
    h->destroy(page);
    page = makePage(index);
    QCOMPARE(page->drive(), index);
    auto* label = page->findChild<QLabel*>("TitleLabel");
    QCOMPARE(label->isVisible(), !title.isEmpty());
    QCOMPARE(combo("cbDrives")->isVisible(), title.isEmpty());
    if (!title.isEmpty())
        QCOMPARE(label->text(), title);
}

// Covers one full cycle on the shared link, then a second page whose link must leave the shared
// one untouched.
void TestFormKevraExp::connectAndRelease()
{
    PageHarness::click(button("btnConnect"));
    // Connecting: the button waits for the answer.
    QVERIFY(page->isConnecting());
    QVERIFY(!button("btnConnect")->isEnabled());
    settle();
    QVERIFY(page->isConnected());
    QVERIFY(DriveRegisterLink::shared().isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Disconnect"));
    QVERIFY(button("btnConnect")->isEnabled());
    QVERIFY(button("btnRead")->isEnabled());

    PageHarness::click(button("btnConnect"));
    // The page changes state at once, while the link itself is released later in its worker, hence
    // the retrying check below it.
    QVERIFY(!page->isConnected());
    QTRY_VERIFY(!DriveRegisterLink::shared().isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Connect"));
    QVERIFY(!button("btnRead")->isEnabled());

    // Another page owns a link of its own.
    auto* other = makePage(2);
    PageHarness::click(other->findChild<QPushButton*>("btnConnect"));
    settle(other);
    QVERIFY(other->isConnected());
    QVERIFY(!DriveRegisterLink::shared().isConnected());
    QVERIFY(!page->isConnected());
}

// The page and harness from init are replaced, in that order, by a pair that points at a port
// without a listener.
void TestFormKevraExp::connectionFailure()
{
    h->destroy(page);
    h.reset();
    makeHarness(closedPort());
    page = makePage(0);
    // Must be set before the click. It also acts as a check: the test fails if the message does
    // not appear.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Connection failed: "));
    PageHarness::click(button("btnConnect"));
    settle();
    QVERIFY(!page->isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Connect"));
    QVERIFY(!button("btnRead")->isEnabled());
}

// A window's address is the group's base plus the offset. The bases are 0 for P, 200 for C, 300
// for E00, 8192 for E100, 896 for D, and 768, 800 and 832 for the coil groups. Function 3 reads
// holding registers, function 1 coils.
void TestFormKevraExp::windowOfEachGroup_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("address");
    QTest::addColumn<QList<int>>("attributeReads");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("P 0") << 0 << 0 << 3 << 0 << QList<int>{1324, 1424}
                         << "P00 - Quick start application digital speed reference" << "P49 - Motor leakage inductance";
    // P attributes take four registers each from 1324: offset 150 gives 1324 + 600 = 1924, and the
    // second read follows 100 further on.
    QTest::newRow("P 150") << 0 << 150 << 3 << 150 << QList<int>{1924, 2024} << "P150 - Positive software limit (Low)"
                           << "P199 - Minimum command pulse duration";
    QTest::newRow("C 0") << 1 << 0 << 3 << 200 << QList<int>{} << "C00 - Speed sensor" << "C49 - Analog output 1 type";
    // E00 attributes take five registers each from 3328: offset 50 gives 3328 + 250 = 3578.
    QTest::newRow("E00 50") << 2 << 50 << 3 << 350 << QList<int>{3578, 3678} << "E50 - "
                            << "E99 - Init Parameters From Master OK (0= Start-up)";
    // The group ends at E901, so row 1 is E900 and the rows from 3 on have no description.
    QTest::newRow("E100 800") << 3 << 800 << 3 << 8992 << QList<int>{} << "E900 - Transmitter CAN2 Address" << "";
    QTest::newRow("E100 851") << 3 << 851 << 3 << 9043 << QList<int>{} << "" << "";
    // 78 is the largest offset of the D group. D99 then stands in row 22, and the rows after it
    // have an empty description although registers are still read.
    QTest::newRow("D 78") << 4 << 78 << 3 << 974 << QList<int>{} << "D78 - Maximum application cycle time" << "";
    QTest::newRow("D 50") << 4 << 50 << 3 << 946 << QList<int>{} << "D50 - Switching frequency" << "D99 - ";
    // A coil window has 32 entries, so row 50 shows the filler text and not an empty description.
    QTest::newRow("I 0") << 5 << 0 << 1 << 768 << QList<int>{} << "I00 ID_RUN Run command" << " DOES NOT EXIST ";
    QTest::newRow("O00 0") << 6 << 0 << 1 << 800 << QList<int>{} << "O00 Drive ready" << " DOES NOT EXIST ";
    QTest::newRow("O32 0") << 7 << 0 << 1 << 832 << QList<int>{} << "O32 OD_bTgtReached Target Reached"
                           << " DOES NOT EXIST ";
}

// Reads one window of unit 3 and checks the requests first, then the rows. Drive and group are
// chosen beforehand, and those choices read on their own.
void TestFormKevraExp::windowOfEachGroup()
{
    QFETCH(int, group);
    QFETCH(int, start);
    QFETCH(int, function);
    QFETCH(int, address);
    QFETCH(QList<int>, attributeReads);
    QFETCH(QString, first);
    QFETCH(QString, last);
    fillUnit(3);
    connectPage();
    combo("cbDrives")->setCurrentIndex(3);
    settle();
    combo("cbPar1")->setCurrentIndex(group);
    settle();
    // The group has to be set before the offset: the spin box cuts values at its maximum, and 800
    // passes just because the E100 group has raised it.
    offset()->setValue(start);
    // Drops the reads caused by the choices above, so the count below belongs to the button alone.
    drive->clearRequests();
    PageHarness::click(button("btnRead"));
    settle();

    const std::vector<Request> r = reads();
    // Stops the test on a wrong count, so the indexing below stays within the list.
    QCOMPARE(int(r.size()), 1 + attributeReads.size());
    QCOMPARE(r[0].unit, 3);
    QCOMPARE(r[0].function, function);
    QCOMPARE(r[0].address, address);
    QCOMPARE(r[0].count, function == 1 ? 32 : 50);
    for (int k = 0; k < attributeReads.size(); ++k) {
        QCOMPARE(r[size_t(k + 1)].address, attributeReads[k]);
        QCOMPARE(r[size_t(k + 1)].count, 100);
    }

    QCOMPARE(descr(1)->text(), first);
    QCOMPARE(descr(50)->text(), last);
    if (function == 3) {
        // fillUnit stored each register's own address, so a window shifted by one would show in
        // each row.
        for (int row = 1; row <= 50; ++row)
            QCOMPARE(val(row)->text(), QString::number(address + row - 1));
    } else {
        for (int row = 1; row <= 32; ++row)
            QCOMPARE(val(row)->text(), (address + row - 1) % 3 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(val(33)->text(), QStringLiteral("???"));
        QCOMPARE(descr(33)->text(), QStringLiteral(" DOES NOT EXIST "));
    }
    QCOMPARE(page->isConnected(), true);
}

// Offset 5 must move coil values and descriptions together: 768 + 5 = 773 is read, and row 32 then
// belongs to I36.
void TestFormKevraExp::coilOffsetMovesValuesAndDescriptions()
{
    fillUnit(2);
    connectPage();
    combo("cbDrives")->setCurrentIndex(2);
    settle();
    combo("cbPar1")->setCurrentIndex(5);
    settle();
    offset()->setValue(5);
    drive->clearRequests();
    PageHarness::click(button("btnRead"));
    settle();
    QCOMPARE(reads().front().address, 773);
    QCOMPARE(val(1)->text(), QStringLiteral("0")); // coil 773
    QCOMPARE(val(2)->text(), QStringLiteral("1")); // coil 774
    QCOMPARE(descr(1)->text(), QStringLiteral("I05 ID_RESET Alarm reset"));
    QCOMPARE(descr(32)->text(), QStringLiteral("I36"));

    combo("cbPar1")->setCurrentIndex(7);
    settle();
    // 5 also fits the new group, so it is kept and the read starts at 832 + 5 = 837.
    QCOMPARE(offset()->value(), 5);
    QCOMPARE(reads().back().address, 837);
    QCOMPARE(descr(1)->text(), QStringLiteral("O37 OD_bSwOver Switch-over Done"));
    // This group describes outputs from 32 on: row 1 is O37, row 27 is O37 + 26 = O63, and row 28
    // lies past the table.
    QCOMPARE(descr(27)->text(), QStringLiteral("O63"));
    QCOMPARE(descr(28)->text(), QString());
}

// Kinds as the rows show them: 0 is a plain signed number, 1 is value * 100 / divisor, 2 is value
// / divisor and 3 is a plain unsigned number. The low digit of the format gives the decimals for
// kinds 1 and 2.
void TestFormKevraExp::valueText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("attributes");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<QString>("text");
    // The format says kind 3, but without attributes it is not used, so 65535 shows as signed -1.
    QTest::newRow("no attributes") << 65535 << false << 0x0300 << 1 << "-1";
    QTest::newRow("kind 0") << 65535 << true << 0x0000 << 1 << "-1";
    // 40000 - 65536 = -25536. The bits set in 0xF0F0 do not change the kind, and the divisor 7
    // plays no part.
    QTest::newRow("kind 0, other bits ignored") << 40000 << true << 0xF0F0 << 7 << "-25536";
    // 1234 * 100 / 1000 = 123.4, written with two decimals.
    QTest::newRow("kind 1, 2 decimals") << 1234 << true << 0x0102 << 1000 << "123.40";
    // The value counts as unsigned here: 65535 * 100 / 65535 = 100, which a value of -1 could not
    // give.
    QTest::newRow("kind 1, unsigned") << 65535 << true << 0x0100 << 65535 << "100";
    QTest::newRow("kind 2, 1 decimal") << 500 << true << 0x0201 << 4 << "125.0";
    QTest::newRow("kind 2, 3 decimals") << 1 << true << 0x0203 << 3 << "0.333";
    QTest::newRow("kind 3") << 65535 << true << 0x0300 << 0 << "65535";
    // A divisor of 0 gives question marks for kinds 1 and 2, even for 0 over 0; kinds 0 and 3 do
    // not divide and show their number.
    QTest::newRow("kind 2, divisor 0") << 7 << true << 0x0201 << 0 << "??????";
    QTest::newRow("kind 2, 0 over 0") << 0 << true << 0x0201 << 0 << "??????";
    QTest::newRow("kind 1, divisor 0") << 7 << true << 0x0102 << 0 << "??????";
    QTest::newRow("kind 0, divisor 0 unused") << 7 << true << 0x0001 << 0 << "7";
}

// registerText is static, so this needs no connection and no drive values.
void TestFormKevraExp::valueText()
{
    QFETCH(int, value);
    QFETCH(bool, attributes);
    QFETCH(int, format);
    QFETCH(int, divisor);
    QFETCH(QString, text);
    QCOMPARE(formKevraExp::registerText(uint16_t(value), attributes, uint16_t(format), uint16_t(divisor)), text);
}

// Carries the formats over the wire: values and attributes come from separate reads and must meet
// in the right row.
void TestFormKevraExp::attributeBlocksFromTheDrive()
{
    // P group: block of Pn at 1324 + 4n, format word then the divisor three places on.
    drive->setRegister(2, 0, 1234);
    drive->setRegister(2, 1324, 0x0102);
    drive->setRegister(2, 1327, 1000);
    drive->setRegister(2, 1, 65535);
    drive->setRegister(2, 1328, 0x0300);
    // No format is set for P02, so it shows 65535 as -1 and proves that the format of P01 does not
    // spill over.
    drive->setRegister(2, 2, 65535);
    drive->setRegister(2, 49, 30);
    drive->setRegister(2, 1324 + 4 * 49, 0x0201);
    // 1324 + 196 + 3 = 1523 is the last register of the second attribute read, 1424 to 1523, so
    // this row checks its far end. 30 / 4 gives 7.5.
    drive->setRegister(2, 1324 + 4 * 49 + 3, 4);
    drive->setRegister(2, 48, 30); // a divisor of 0
    drive->setRegister(2, 1324 + 4 * 48, 0x0201);
    drive->setRegister(2, 1324 + 4 * 48 + 3, 0);
    connectPage();
    combo("cbDrives")->setCurrentIndex(2);
    settle();
    QCOMPARE(val(1)->text(), QStringLiteral("123.40"));
    QCOMPARE(val(2)->text(), QStringLiteral("65535"));
    QCOMPARE(val(3)->text(), QStringLiteral("-1"));
    QCOMPARE(val(49)->text(), QStringLiteral("??????"));
    QCOMPARE(val(50)->text(), QStringLiteral("7.5"));

    // E00: the two reads of 100 cover the 5-register blocks of rows 1 to 40 only.
    drive->setRegister(2, 300, 65535);
    drive->setRegister(2, 3328, 0x0300);
    drive->setRegister(2, 339, 65535);
    // Row 40 has its block at 3328 + 195 = 3523, still inside the 200 registers read, which end at
    // 3527.
    drive->setRegister(2, 3328 + 5 * 39, 0x0300);
    drive->setRegister(2, 340, 65535);
    // Row 41 has its block at 3528, just past the reads. The unsigned format set here is not seen,
    // so the row shows -1.
    drive->setRegister(2, 3328 + 5 * 40, 0x0300);
    combo("cbPar1")->setCurrentIndex(2);
    settle();
    QCOMPARE(val(1)->text(), QStringLiteral("65535"));
    QCOMPARE(val(40)->text(), QStringLiteral("65535"));
    QCOMPARE(val(41)->text(), QStringLiteral("-1"));
}

// The first attribute read succeeds and holds the format of P00, yet row 1 shows 1234 and not
// 123.40: attributes count for the window as a whole or not at all. The values, the descriptions
// and the connection stay.
void TestFormKevraExp::attributeReadFailureShowsSignedValues()
{
    drive->setRegister(2, 0, 1234);
    drive->setRegister(2, 1324, 0x0102);
    drive->setRegister(2, 1327, 1000);
    drive->setRegister(2, 1, 65535);
    drive->refuseReadsAt(1424); // the second attribute read
    connectPage();
    combo("cbDrives")->setCurrentIndex(2);
    settle();
    QCOMPARE(val(1)->text(), QStringLiteral("1234"));
    QCOMPARE(val(2)->text(), QStringLiteral("-1"));
    QCOMPARE(descr(1)->text(), QStringLiteral("P00 - Quick start application digital speed reference"));
    QVERIFY(page->isConnected());
}

// Follows one page through several groups, as each step depends on the offset that the step before
// left behind.
void TestFormKevraExp::offsetRules()
{
    connectPage();
    combo("cbDrives")->setCurrentIndex(1);
    settle();
    offset()->setValue(150);
    PageHarness::click(button("btnRead"));
    settle();
    // 200 entries less a window of 50 rows.
    QCOMPARE(offset()->maximum(), 150);
    QCOMPARE(descr(1)->text(), QStringLiteral("P150 - Positive software limit (Low)"));

    // Past the new group's largest offset: back to 0, not to the largest.
    combo("cbPar1")->setCurrentIndex(1);
    settle();
    QCOMPARE(offset()->value(), 0);
    QCOMPARE(offset()->maximum(), 50);
    QCOMPARE(reads().back().address, 200);

    // Within it: carried over.
    offset()->setValue(50);
    combo("cbPar1")->setCurrentIndex(2);
    settle();
    QCOMPARE(offset()->value(), 50);
    // The last request is the second attribute read of the window: 3328 + 5 * 50 + 100 = 3678.
    QCOMPARE(reads().back().address, 3678);
    combo("cbPar1")->setCurrentIndex(4);
    settle();
    QCOMPARE(offset()->value(), 50);
    // Larger than the 50 that a full window would allow, so a D window may run past D99.
    QCOMPARE(offset()->maximum(), 78);
    QCOMPARE(reads().back().address, 946);

    // Finishing the offset field reads at once.
    offset()->setValue(60);
    // setValue does not send editingFinished, so the end of typing is imitated by hand.
    emit offset()->editingFinished();
    settle();
    // 896 + 60 = 956.
    QCOMPARE(reads().back().address, 956);
}

// With the chooser at OFF there is no unit to ask, so neither the button nor a group choice sends
// a read, even though the link is up.
void TestFormKevraExp::chooserOffReadsNothing()
{
    fillUnit(3);
    connectPage();
    drive->clearRequests();
    PageHarness::click(button("btnRead"));
    settle();
    combo("cbPar1")->setCurrentIndex(1);
    settle();
    QVERIFY(reads().empty());
    QCOMPARE(val(1)->text(), QString());

    // Naming a drive reads at once, in the group chosen meanwhile: C starts at 200 and has no
    // attributes, hence a single read.
    combo("cbDrives")->setCurrentIndex(3);
    settle();
    QCOMPARE(int(reads().size()), 1);
    QCOMPARE(reads().front().unit, 3);
    QCOMPARE(val(1)->text(), QStringLiteral("200"));
}

void TestFormKevraExp::fixedPagesReadTheirOwnUnit()
{
    h->destroy(page);
    // 1 has a title and 5 shows the chooser, yet both must read their own unit whatever the
    // chooser says.
    for (int index : {1, 5}) {
        page = makePage(index);
        connectPage();
        combo("cbDrives")->setCurrentIndex(3); // ignored
        settle();
        drive->clearRequests();
        PageHarness::click(button("btnRead"));
        settle();
        QVERIFY(!reads().empty());
        for (const Request& r : reads())
            QCOMPARE(r.unit, index);
        h->destroy(page);
    }
    page = nullptr;
}

// The group choice connects without reading. Had the drive choice connected already, the group
// choice would have read its window, and the list of reads would not be empty.
void TestFormKevraExp::groupChoiceWhileDisconnectedOnlyConnects()
{
    combo("cbDrives")->setCurrentIndex(2);
    settle();
    combo("cbPar1")->setCurrentIndex(4);
    settle();
    QVERIFY(page->isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Disconnect"));
    QVERIFY(reads().empty());
    // The D group is selected, but its refresh does not start before a window has been read.
    QVERIFY(!refreshTimer()->isActive());
    QCOMPARE(val(1)->text(), QString());
}

// Takes one page through the life of the refresh: running, idle while released, resumed, stopped
// by another group, and ended by a failing read.
void TestFormKevraExp::internalValuesRefreshAndAFailedRead()
{
    fillUnit(4);
    connectPage();
    combo("cbDrives")->setCurrentIndex(4);
    settle();
    combo("cbPar1")->setCurrentIndex(4);
    settle();
    QVERIFY(refreshTimer()->isActive());
    QCOMPARE(refreshTimer()->interval(), 500);
    QCOMPARE(val(1)->text(), QStringLiteral("896"));
    QCOMPARE(descr(1)->text(), QStringLiteral("D00 - Software version"));

    // The drive's value changes: the next refresh shows it without a press.
    drive->setRegister(4, 896, 4242);
    QTRY_COMPARE(val(1)->text(), QStringLiteral("4242"));

    // Releasing the link leaves the refresh running idle; it resumes once connected again.
    PageHarness::click(button("btnConnect"));
    QVERIFY(refreshTimer()->isActive());
    drive->setRegister(4, 896, 5151);
    drive->clearRequests();
    // Two more ticks without a request show that the timer still runs and that each tick finds no
    // connection to read from.
    QSignalSpy ticks(refreshTimer(), &QTimer::timeout);
    QTRY_VERIFY(ticks.count() >= 2);
    QVERIFY(reads().empty());
    QCOMPARE(val(1)->text(), QStringLiteral("4242"));
    PageHarness::click(button("btnConnect"));
    settle();
    // The new value comes without a press of the read button: a tick after connecting fetches it.
    QTRY_COMPARE(val(1)->text(), QStringLiteral("5151"));

    // Another group stops the refresh.
    combo("cbPar1")->setCurrentIndex(1);
    settle();
    QVERIFY(!refreshTimer()->isActive());

    // A failing read while refreshing: "!Err!" in the first two rows, the refresh stops and
    // the link is released; the other rows keep their texts.
    combo("cbPar1")->setCurrentIndex(4);
    settle();
    QVERIFY(refreshTimer()->isActive());
    drive->refuseAllReads(true);
    QTRY_COMPARE(val(1)->text(), QStringLiteral("!Err!"));
    QCOMPARE(val(2)->text(), QStringLiteral("!Err!"));
    // Row 3 is register 898 and still holds the text of the last good read.
    QCOMPARE(val(3)->text(), QStringLiteral("898"));
    QVERIFY(!refreshTimer()->isActive());
    QVERIFY(!page->isConnected());
    // The page drops its state at once, the link follows in its worker.
    QTRY_VERIFY(!DriveRegisterLink::shared().isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Connect"));
    QVERIFY(!button("btnRead")->isEnabled());
}

// Hiding stops the timer itself, unlike a release of the link, which leaves it running idle.
void TestFormKevraExp::refreshRestsWhileHidden()
{
    fillUnit(4);
    connectPage();
    combo("cbDrives")->setCurrentIndex(4);
    settle();
    combo("cbPar1")->setCurrentIndex(4);
    settle();
    QVERIFY(refreshTimer()->isActive());
    QCOMPARE(val(1)->text(), QStringLiteral("896"));

    // Hidden: no reads; shown again: read at once and refreshed on.
    page->hide();
    QVERIFY(!refreshTimer()->isActive());
    drive->setRegister(4, 896, 4242);
    drive->clearRequests();
    // More than two refresh intervals of 500 ms, so a refresh still running would have sent a read
    // by now.
    QTest::qWait(1200);
    QVERIFY(reads().empty());
    QCOMPARE(val(1)->text(), QStringLiteral("896"));
    page->show();
    QTRY_COMPARE(val(1)->text(), QStringLiteral("4242"));
    QVERIFY(refreshTimer()->isActive());
    QCOMPARE(refreshTimer()->interval(), 500);
    drive->setRegister(4, 896, 4343);
    QTRY_COMPARE(val(1)->text(), QStringLiteral("4343"));

    // A group without refresh chosen while shown: hiding and showing does not bring it back.
    combo("cbPar1")->setCurrentIndex(1);
    settle();
    QVERIFY(!refreshTimer()->isActive());
    page->hide();
    page->show();
    QVERIFY(!refreshTimer()->isActive());

    // The D group chosen while the page is hidden starts its refresh only when shown.
    page->hide();
    combo("cbPar1")->setCurrentIndex(4);
    settle();
    QVERIFY(!refreshTimer()->isActive());
    page->show();
    QVERIFY(refreshTimer()->isActive());
}

// The other pages' reads through the shared link: each names its drive, a released link
// connects again (the page follows), a refused read does not end the connection.
void TestFormKevraExp::sharedReads()
{
    // The same address holds a different value in each unit: 9092 reads 92 in unit 2, 1092 in unit
    // 3 and 2092 in unit 4. A value therefore tells which drive answered.
    for (int a = 9092; a < 9092 + 125; ++a) {
        drive->setRegister(2, a, uint16_t(a - 9000));
        drive->setRegister(3, a, uint16_t(a - 8000));
        drive->setRegister(4, a, uint16_t(a - 7000));
    }
    DriveRegisterLink& link = DriveRegisterLink::shared();
    // Turns the callback into a plain call: it waits until the answer is in and returns it. A
    // request that is turned down returns an empty result at once.
    auto read = [&](std::vector<DriveRegisterLink::Read> reads) {
        DriveRegisterLink::Result got;
        bool answered = false;
        if (!link.request(std::move(reads), 3000, page, {}, [&](const DriveRegisterLink::Result& r) {
                got = r;
                answered = true;
            }))
            return got;
        PageHarness::waitUntil([&] { return answered; }, 5000);
        return got;
    };

    // On a released link: connects (the page's buttons follow) and reads unit 2.
    DriveRegisterLink::Result r = read({{false, 2, 9092, 120}});
    QVERIFY(r.complete(1));
    QCOMPARE(r.data[0][0], uint16_t(92));
    // The 120th register is 9211, and 9211 - 9000 = 211.
    QCOMPARE(r.data[0][119], uint16_t(211));
    QTRY_COMPARE(button("btnConnect")->text(), QStringLiteral("Disconnect"));
    QVERIFY(button("btnRead")->isEnabled());
    QCOMPARE(reads().back().unit, 2);

    // More than one read may carry: refused before it goes out; the link stays up.
    r = read({{false, 2, 9092, 126}});
    QCOMPARE(r.done, 0);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(link.isConnected());

    // Each read names its drive: the unit of another read never carries over.
    r = read({{false, 4, 9092, 1}, {false, 2, 9092, 1}});
    QVERIFY(r.complete(2));
    QCOMPARE(r.data[0][0], uint16_t(2092));
    QCOMPARE(r.data[1][0], uint16_t(92));
    QCOMPARE(reads().back().unit, 2);

    // After the page's window read from unit 3 the injection drive's read still reads unit 2.
    combo("cbDrives")->setCurrentIndex(3);
    settle();
    QCOMPARE(reads().back().unit, 3);
    r = read({{false, 2, 9092, 1}});
    QCOMPARE(r.data[0][0], uint16_t(92));
    QCOMPARE(reads().back().unit, 2);

    // A refused read: it stops the request, the link stays connected.
    drive->refuseReadsAt(9100);
    r = read({{false, 2, 9100, 5}, {false, 2, 9092, 1}});
    // done counts the reads completed. The first one is refused, so it stays 0, and the second
    // read, good in itself, is not tried.
    QCOMPARE(r.done, 0);
    QVERIFY(r.connected);
    QVERIFY(link.isConnected());
    QVERIFY(page->isConnected());

    // A released link connects again and the page shows it.
    PageHarness::click(button("btnConnect"));
    QVERIFY(!page->isConnected());
    r = read({{false, 2, 9092, 120}});
    QVERIFY(r.complete(1));
    QCOMPARE(r.data[0][0], uint16_t(92));
    // The request connected the link without the page's button; the page learns of it a little
    // later, hence the wait.
    QTRY_VERIFY(page->isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Disconnect"));
}

// The request is accepted even though the server is down. The failure comes later through the
// callback, with connected false and no read done.
void TestFormKevraExp::sharedReadsWithTheServerDown()
{
    h->destroy(page);
    h.reset();
    makeHarness(closedPort());
    page = makePage(0);
    DriveRegisterLink::Result got;
    bool answered = false;
    QVERIFY(DriveRegisterLink::shared().request({{false, 2, 9092, 10}}, 3000, page, {},
                                                [&](const DriveRegisterLink::Result& r) {
                                                    got = r;
                                                    answered = true;
                                                }));
    QTRY_VERIFY(answered);
    QVERIFY(!got.connected);
    QCOMPARE(got.done, 0);
    QVERIFY(!page->isConnected());
    QCOMPARE(button("btnConnect")->text(), QStringLiteral("Connect"));
}

// Two pictures: the chooser page with one formatted value, and the page tied to drive 4 showing
// logical inputs.
void TestFormKevraExp::picture()
{
    fillUnit(2);
    // After fillUnit, which clears the P formats; the other way round the format would be lost and
    // row 1 would show 1234.
    drive->setRegister(2, 0, 1234);
    drive->setRegister(2, 1324, 0x0102);
    drive->setRegister(2, 1327, 1000);
    connectPage();
    combo("cbDrives")->setCurrentIndex(2);
    settle();
    QCOMPARE(val(1)->text(), QStringLiteral("123.40"));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formKevraExp")).isEmpty());

    auto* fixed = makePage(4);
    fixed->resize(696, 600);
    PageHarness::click(fixed->findChild<QPushButton*>("btnConnect"));
    // The second page has its own link, so it is this one that has to be waited for, not page.
    settle(fixed);
    fixed->findChild<QComboBox*>("cbPar1")->setCurrentIndex(5);
    settle(fixed);
    PageHarness::click(fixed->findChild<QPushButton*>("btnRead"));
    settle(fixed);
    QVERIFY(!PageHarness::saveScreen(fixed, QStringLiteral("formKevraExp-EjectorDrive")).isEmpty());
}

QTEST_MAIN(TestFormKevraExp)
#include "tst_formkevraexp.moc"
