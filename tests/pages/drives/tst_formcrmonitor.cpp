// Control and status word monitor on the shipped drive fragment and the controller
// stand-in: the bit-row text, the rows before the first show, live rows while shown, no
// work while hidden and a fresh fill on the next show, the sender rules of the slot, and
// a picture.
#include "formcrmonitor.h"

#include "pageharness.h"
#include "shippeddb.h"

#include "datastore.h"

#include <mivo/widgets/label.h>

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The position is the row number on the page, shared by mivoLabel0 to 7 and labelCRM0 to 7.
// Control words stand at even and status words at odd positions.
const char* const kWords[8] = {"OCCtrWInj", "ICStsWInj", "OCCtrWDos", "ICStsWDos",
                               "OCCtrWCl", "ICStsWCl", "OCCtrWEj", "ICStsWEj"};
// The design text has four blanks between the digits throughout, unlike the rows the page writes.
// A row still in its design state can therefore be told from one filled with zero.
const QString kZeros = QStringLiteral("0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0");

// Builds the expected row apart from the page's own formatting. The leftmost digit is bit 15:
// "1000000000000001" stands for 0x8001.
QString bits(const QString& sixteen)
{
    // "1000..." -> the template's spacing: 5 blanks inside a group, 11 between groups.
    QStringList groups;
    for (int g = 0; g < 4; ++g) {
        QStringList digits;
        for (int k = 0; k < 4; ++k)
            digits << sixteen.mid(4 * g + k, 1);
        groups << digits.join(QStringLiteral("     "));
    }
    return groups.join(QStringLiteral("           "));
}

} // namespace

// The page is created but not shown by init, so each test decides when the first show takes place.
class TestFormCRMonitor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bitRow_data();
    void bitRow();
    void form();
    void rowsFollowWhileShown();
    void hiddenPageIdlesAndCatchesUpOnShow();
    void slotTakesTheRowFromTheSender();
    void picture();

private:
    // Bit row r, from 0 to 7; the word label beside it is mivoLabel with the same number.
    QLabel* row(int r) const { return page->findChild<QLabel*>(QStringLiteral("labelCRM%1").arg(r)); }

    std::unique_ptr<PageHarness> h;
    formCRMonitor* page = nullptr;
};

void TestFormCRMonitor::initTestCase()
{
    // The panel's application font, as the program sets it at start.
    QApplication::setFont(QFont(QStringLiteral("Ubuntu"), 9));
}

void TestFormCRMonitor::init()
{
    const QString head = QStringLiteral("var RActSpdInj int dec=1 remote=plc addr=10010\n"
                                        "var RActPosCl int dec=2 remote=plc addr=10000\n");
    h = std::make_unique<PageHarness>(PressconTest::fragmentFixture({QStringLiteral("91-drives.cfg")}, head),
                                      PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // Made here and then handed to the harness. form() needs it not shown yet, since it looks for
    // the design text in the rows.
    page = new formCRMonitor(nullptr);
    h->adopt(page, false);
}

void TestFormCRMonitor::cleanup()
{
    h.reset();
    page = nullptr;
}

// Just the low 16 bits count: -1 gives sixteen ones, and 0x7FFF0000 gives zeros. 0x1234 reads
// group by group as 0001 0010 0011 0100.
void TestFormCRMonitor::bitRow_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x8001") << 0x8001 << bits("1000000000000001");
    QTest::newRow("-1") << -1 << bits("1111111111111111");
    QTest::newRow("0x1234") << 0x1234 << bits("0001001000110100");
    QTest::newRow("high bits ignored") << 0x7FFF0000 << bits("0000000000000000");
    QTest::newRow("0") << 0 << bits("0000000000000000");
}

// Checks the text function alone and then the same text written into row 3 of the page.
void TestFormCRMonitor::bitRow()
{
    QFETCH(int, word);
    QFETCH(QString, text);
    QCOMPARE(formCRMonitor::wordBitsText(word), text);
    page->formatWordBits(3, word);
    QCOMPARE(row(3)->text(), text);
    // Pins the helper itself to the literal spacing, since a wrong gap in bits() would spoil the
    // expected values of the other tests.
    QVERIFY(bits("1000000000000001").startsWith(QLatin1String("1     0     0     0           0")));
}

void TestFormCRMonitor::form()
{
    QCOMPARE(page->objectName(), QStringLiteral("formCRMonitor"));
    QCOMPARE(page->size(), QSize(897, 447));
    // Listed in row order; the label numbers do not follow it, for instance 134 comes before 133.
    const char* titles[8][2] = {{"label_130", "CW Injection"}, {"label_131", "SW Injection"},
                                {"label_134", "CW Dosing"},    {"label_133", "SW Dosing"},
                                {"label_135", "CW Clamp"},     {"label_136", "SW Clamp"},
                                {"label_138", "CW Ejector"},   {"label_137", "SW Ejector"}};
    for (int r = 0; r < 8; ++r) {
        QCOMPARE(page->findChild<QLabel*>(titles[r][0])->text(), QString::fromLatin1(titles[r][1]));
        auto* word = page->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabel%1").arg(r));
        QCOMPARE(word->variableName(), QString::fromLatin1(kWords[r]));
        // Before the first show: the design text.
        QCOMPARE(row(r)->text(), kZeros);
    }
    QCOMPARE(page->findChild<QLabel*>("label")->text(), QStringLiteral("CR Monitor"));
    // Its y of 480 lies beyond the page height of 447.
    QCOMPARE(page->findChild<QLabel*>("label_132")->geometry(), QRect(150, 480, 67, 31));
}

// Values are brought into the store first, so the rows can be checked straight after show()
// without waiting; later changes arrive from the controller and need the retrying compare.
void TestFormCRMonitor::rowsFollowWhileShown()
{
    QVERIFY(h->setControllerInt("OCCtrWInj", 0x8001));
    QVERIFY(h->setControllerInt("ICStsWEj", 0x00F0));
    // The store holds the word signed: 0x8001 arrives as -32767, which is why the expected value
    // is cast.
    QVERIFY(h->waitForStoreInt("OCCtrWInj", int16_t(0x8001)));
    QVERIFY(h->waitForStoreInt("ICStsWEj", 0x00F0));
    page->show();
    QCOMPARE(row(0)->text(), bits("1000000000000001"));
    QCOMPARE(row(7)->text(), bits("0000000011110000"));
    // A word of zero is written too, so the row has left its design text for the spacing of
    // bits().
    QCOMPARE(row(1)->text(), bits("0000000000000000"));

    QVERIFY(h->setControllerInt("OCCtrWCl", 0x0005));
    QTRY_COMPARE(row(4)->text(), bits("0000000000000101"));
    QVERIFY(h->setControllerInt("ICStsWDos", -1));
    QTRY_COMPARE(row(3)->text(), bits("1111111111111111"));
    QCOMPARE(row(0)->text(), bits("1000000000000001"));
}

void TestFormCRMonitor::hiddenPageIdlesAndCatchesUpOnShow()
{
    // Repeated rounds would bring out a connection that survives hide(): the row below would then
    // change while the page is hidden.
    for (int k = 0; k < 3; ++k) {
        page->show();
        page->hide();
    }
    QVERIFY(h->setControllerInt("OCCtrWDos", 0x0003));
    QVERIFY(h->waitForStoreInt("OCCtrWDos", 3));
    // Delivers what is still queued, so that an update the hidden page wrongly takes would show
    // before the check.
    QCoreApplication::processEvents();
    QCOMPARE(row(2)->text(), bits("0000000000000000"));

    page->show();
    QCOMPARE(row(2)->text(), bits("0000000000000011"));
    QVERIFY(h->setControllerInt("OCCtrWDos", 0x0100));
    QTRY_COMPARE(row(2)->text(), bits("0000000100000000"));
}

// Shows the page first, so the rows hold zeros in the page's own spacing and a change can be
// recognised.
void TestFormCRMonitor::slotTakesTheRowFromTheSender()
{
    page->show();
    // A direct call has no sender: nothing changes.
    page->refreshStatusWord(0xFFFF);
    for (int r = 0; r < 8; ++r)
        QCOMPARE(row(r)->text(), bits("0000000000000000"));
    // A label sends: its name's last digit picks the row.
    auto* word = page->findChild<Mivo::Widgets::Label*>("mivoLabel6");
    // Emitted on the label itself, so the label is the sender and row 6 is chosen. 0x4000 is bit
    // 14, the second digit from the left.
    emit word->integerVariableValueChanged(0x4000);
    QCOMPARE(row(6)->text(), bits("0100000000000000"));
}

void TestFormCRMonitor::picture()
{
    QVERIFY(h->setControllerInt("OCCtrWInj", 0x000F));
    QVERIFY(h->setControllerInt("ICStsWInj", 0x8237));
    QVERIFY(h->setControllerInt("OCCtrWCl", 0x0006));
    QVERIFY(h->setControllerInt("ICStsWCl", 0x1637));
    // Waits for the word that was written last before the page is shown and fills its rows.
    QVERIFY(h->waitForStoreInt("ICStsWCl", 0x1637));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formCRMonitor")).isEmpty());
}

QTEST_MAIN(TestFormCRMonitor)
#include "tst_formcrmonitor.moc"
