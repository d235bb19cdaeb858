// The numeric keypad on a real store: entries, key rules, keys of a keyboard, writes, history
// lines, closing.
#include "operatorentry.h"
#include "panelstate.h"
#include "tinputvalue.h"

#include <pageharness.h>

#include "datastore.h"
#include <mivo/widgets/editinteger.h>

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using PressconTest::PageHarness;

namespace {

const char* const kDb = R"(
var Dummy int
var PosClOp int dec=2 unit=mm min=0 max=600 default=120 descr="Clamp open position"
var TestInt int min=0 max=100 default=7 descr="Plain integer"
var TestPos int dec=1 min=-50 max=250 default=12.3 descr="Signed position"
var TestSmall int min=0 max=50 default=5 descr="Small integer"
var TestLevel int min=0 max=100 default=1 level=3 descr="Needs level 3"
)";

// Host window with one bound field per variable, as a page would have them.
struct Host : QWidget {
    explicit Host(const QStringList& names)
    {
        resize(768, 200);
        int y = 0;
        for (const QString& name : names) {
            auto* edit = new Mivo::Widgets::EditInteger(this);
            edit->setObjectName(name);
            edit->setGeometry(10, y, 200, 30);
            edit->setVariableName(name);
            y += 35;
        }
    }
    Mivo::Widgets::EditInteger* field(const QString& name) const
    {
        return findChild<Mivo::Widgets::EditInteger*>(name);
    }
};

QString historyFile()
{
    return QStringLiteral("./history/") + QDate::currentDate().toString(QStringLiteral("yyyy-"))
        + QString::number(QDate::currentDate().weekNumber()) + QStringLiteral(".txt");
}

QStringList historyLines()
{
    return PageHarness::historyLines();
}

}

class TestTInputValue : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void keyRules();
    void minusAndPointKeys();
    void limitThatIsNoNumber();
    void acceptWritesAndStays();
    void writeIsTheOperatorsEntry();
    void enterWritesAndCloses();
    void historyLineComes200msLater();
    void twoQuickWritesGiveTwoLinesInOrder();
    void pasteGoesThroughTheCheck();
    void engineRefusalRecordsNothing();
    void closeRule();
    void closingNeverWrites_data();
    void closingNeverWrites();
    void keysOfAKeyboard_data();
    void keysOfAKeyboard();
    void disabledKeyTouchKeepsItOpen();
    void keyHeldAcrossItsOwnClose();
    void storeChangeWhileTyping();
    void modeKeyAndArrows();
    void picture();

private:
    QPushButton* key(const char* name) const { return m_keypad->findChild<QPushButton*>(name); }
    // Fills and shows the keypad for a field, as the main window's refresh cycle does.
    void open(const QString& name, const QString& maxOverride = QString());
    void press(const char* name) { PageHarness::click(key(name)); }
    int raw(const char* name) const { return m_h->store()->getValueAsInt(name); }

    std::unique_ptr<PageHarness> m_h;
    Host* m_host = nullptr;
    TInputValue* m_keypad = nullptr;
};

void TestTInputValue::init()
{
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 2;
    m_host = m_h->build<Host>(QStringList { "PosClOp", "TestInt", "TestPos", "TestSmall", "TestLevel" });
    m_keypad = new TInputValue(m_host);
    m_keypad->accept();   // created closed, as at start-up
    m_keypad->setCloseInterval(60000);
    // The first showing after start-up is special; tests of the close rule make their own.
    m_keypad->show();
    m_keypad->accept();
}

void TestTInputValue::cleanup()
{
    m_h.reset();   // deletes the host and with it the keypad
    m_keypad = nullptr;
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

void TestTInputValue::open(const QString& name, const QString& maxOverride)
{
    Mivo::Widgets::EditInteger* field = m_host->field(name);
    QVERIFY(field);
    const int index = field->variableIndex();
    const QString minText = QString::fromStdString(m_h->store()->getMinDecimalRepr(index));
    const QString maxText = maxOverride.isNull()
        ? QString::fromStdString(m_h->store()->getMaxDecimalRepr(index)) : maxOverride;
    m_keypad->minimum = minText.toFloat();
    m_keypad->maximum = maxText.toFloat();
    m_keypad->currentValue = field->text().toFloat();
    m_keypad->labelMin->setText(QStringLiteral("min=") + minText);
    m_keypad->labelMax->setText(QStringLiteral("max=") + maxText);
    m_keypad->labelAct->setText(field->text());
    m_keypad->mivoEditOldVal->setDisplayUnit(field->displayUnit());
    m_keypad->mivoEditOldVal->setVariableName(field->variableName());
    m_keypad->labelTitolo->setText(name + QStringLiteral(" ") + field->variableDescr().trDescription()
                                   + QStringLiteral(" CIM=") + QString::number(index * 2));
    m_keypad->mySelectAll();
    if (m_keypad->isHidden())
        m_keypad->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_keypad));
}

void TestTInputValue::entries_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("keys");       // typed on the keypad; "" keeps the shown value
    QTest::addColumn<QString>("maxLabel");   // a maximum shown instead of the variable's
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("raw");            // stored raw value afterwards

    QTest::newRow("in range") << "TestInt" << "42" << QString() << true << 42;
    QTest::newRow("maximum included") << "TestInt" << "100" << QString() << true << 100;
    QTest::newRow("minimum included") << "TestPos" << "-50" << QString() << true << -500;
    QTest::newRow("negative minimum") << "TestPos" << "-12.5" << QString() << true << -125;
    QTest::newRow("decimals") << "TestPos" << "12.4" << QString() << true << 124;
    QTest::newRow("decimals with unit") << "PosClOp" << "45.67" << QString() << true << 4567;
    QTest::newRow("trailing point") << "TestPos" << "5." << QString() << true << 50;
    QTest::newRow("leading point") << "TestPos" << ".5" << QString() << true << 5;
    QTest::newRow("below minimum") << "TestPos" << "-60" << QString() << false << 123;
    QTest::newRow("above maximum") << "TestInt" << "" << "5" << false << 7;
    QTest::newRow("minus alone") << "TestPos" << "-" << QString() << false << 123;
    QTest::newRow("point alone") << "TestPos" << "." << QString() << false << 123;
    QTest::newRow("minus point") << "TestPos" << "-." << QString() << false << 123;
}

void TestTInputValue::entries()
{
    QFETCH(QString, variable);
    QFETCH(QString, keys);
    QFETCH(QString, maxLabel);
    QFETCH(bool, written);
    QFETCH(int, raw);

    QSignalSpy modified(m_keypad, &TInputValue::fieldModified);
    open(variable, maxLabel);
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, keys, false));
    press("pbEnter");

    QCOMPARE(m_h->store()->getValueAsInt(variable.toStdString()), raw);
    if (written) {
        QVERIFY(m_keypad->isHidden());
        QVERIFY(m_keypad->notice().isEmpty());
        QTRY_COMPARE(modified.count(), 1);
        QCOMPARE(historyLines().size(), 1);
    } else {
        // Nothing written; the keypad stays open and says why.
        QVERIFY(m_keypad->isVisible());
        QVERIFY(!m_keypad->notice().isEmpty());
        QVERIFY(!m_keypad->labelTitolo->isVisible());
        QTest::qWait(300);
        QCOMPARE(modified.count(), 0);
        QVERIFY(!QFile::exists(historyFile()));
        QCOMPARE(m_keypad->pendingHistoryLines(), 0);
    }
}

void TestTInputValue::keyRules()
{
    open("TestInt");   // 0 .. 100, shows 7
    QCOMPARE(m_keypad->lineEditSet->text(), QString("7"));
    QCOMPARE(m_keypad->lineEditSet->selectedText(), QString("7"));

    // The first key replaces the shown value; a leading zero is replaced by the next digit.
    press("pb0");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("0"));
    press("pb5");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("5"));

    // With the maximum 100 and the entry "10": 1 to 9 would exceed it, 0 would not.
    press("pbDelete");
    press("pb1");
    press("pb0");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("10"));
    QVERIFY(key("pb0")->isEnabled());
    for (const char* name : { "pb1", "pb2", "pb3", "pb4", "pb5", "pb6", "pb7", "pb8", "pb9" })
        QVERIFY2(!key(name)->isEnabled(), name);
    press("pb0");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("100"));
    for (const char* name : { "pb0", "pb1", "pb2", "pb3", "pb4", "pb5", "pb6", "pb7", "pb8", "pb9" })
        QVERIFY2(!key(name)->isEnabled(), name);

    // Backspace and C update the rules; "1." keeps every digit enabled.
    press("pbBackspace");
    press("pbBackspace");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("1"));
    press("pbDot");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("1."));
    for (const char* name : { "pb0", "pb1", "pb5", "pb9" })
        QVERIFY2(key(name)->isEnabled(), name);
    QVERIFY(!key("pbDot")->isEnabled());

    // "0" then "." gives "0.".
    press("pbDelete");
    press("pb0");
    press("pbDot");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("0."));

    // Esc restores the shown value, selected.
    press("pbEsc");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("7"));
    QCOMPARE(m_keypad->lineEditSet->selectedText(), QString("7"));
}

void TestTInputValue::minusAndPointKeys()
{
    open("TestInt");   // minimum 0: minus never enabled
    QVERIFY(!key("pbMinus")->isEnabled());
    press("pbDelete");
    QVERIFY(!key("pbMinus")->isEnabled());

    open("TestPos");   // minimum -50: minus enabled only on an empty entry
    QVERIFY(key("pbMinus")->isEnabled());
    press("pbMinus");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("-"));
    QVERIFY(!key("pbMinus")->isEnabled());
    press("pb0");
    press("pb7");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("-7"));   // "-0" then 7
    QVERIFY(!key("pbMinus")->isEnabled());
    press("pbDot");
    QVERIFY(!key("pbDot")->isEnabled());
    press("pbDelete");
    QVERIFY(key("pbMinus")->isEnabled());
    QVERIFY(key("pbDot")->isEnabled());
}

void TestTInputValue::limitThatIsNoNumber()
{
    open("TestInt", QStringLiteral("abc"));
    press("pbDelete");
    QVERIFY(key("pb0")->isEnabled());
    for (const char* name : { "pb1", "pb2", "pb5", "pb9" })
        QVERIFY2(!key(name)->isEnabled(), name);
}

void TestTInputValue::acceptWritesAndStays()
{
    QSignalSpy accepted(m_keypad, &QDialog::accepted);
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "64", false));
    press("pbAccept");
    QCOMPARE(raw("TestInt"), 64);
    QVERIFY(m_keypad->isVisible());
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(m_keypad->findChild<QLineEdit*>("lineEditMem")->text(), QString("64"));
    QCOMPARE(m_keypad->lineEditSet->selectedText(), QString("64"));
    QCOMPARE(m_keypad->currentValue, 64.0f);
    QCOMPARE(m_keypad->findChild<QProgressBar*>("progressBar")->value(), 64);
}

void TestTInputValue::writeIsTheOperatorsEntry()
{
    // A page reacting to the change sees the keypad's write as the operator's entry; a
    // program's write is not.
    const int index = m_h->store()->indexOf("TestInt");
    QList<bool> seen;
    QObject page;
    connect(m_h->store()->notifier(), &Mivo::StoreNotifier::valueChanged, &page,
            [&](int changed) { seen << OperatorEntry::isWriting(changed); });
    m_h->store()->setValue(index, 12);
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "34", true));
    QCOMPARE(raw("TestInt"), 34);
    QCOMPARE(seen, (QList<bool>{false, true}));
    QVERIFY(!OperatorEntry::isWriting(index));
}

void TestTInputValue::enterWritesAndCloses()
{
    QSignalSpy accepted(m_keypad, &QDialog::accepted);
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "33", true));
    QCOMPARE(raw("TestInt"), 33);
    QVERIFY(m_keypad->isHidden());
    QCOMPARE(accepted.count(), 1);

    // An empty entry writes nothing, and Enter still closes.
    open("TestInt");
    press("pbDelete");
    press("pbEnter");
    QVERIFY(m_keypad->isHidden());
    QCOMPARE(raw("TestInt"), 33);
    QTRY_COMPARE(historyLines().size(), 1);
}

void TestTInputValue::historyLineComes200msLater()
{
    QSignalSpy modified(m_keypad, &TInputValue::fieldModified);
    open("PosClOp");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "45.5", true));
    QCOMPARE(raw("PosClOp"), 4550);
    // Not yet: the line follows 200 ms after the write, also with the keypad closed.
    QCOMPARE(modified.count(), 0);
    QVERIFY(historyLines().isEmpty());
    QTest::qWait(100);
    QCOMPARE(modified.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(modified.count(), 1, 1000);

    const QString line = modified.at(0).at(0).toString();
    const QStringList fields = line.split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 6);
    QVERIFY(QDateTime::fromString(fields[0], "dd.MM.yyyy hh:mm:ss").isValid());
    QCOMPARE(fields[1], QString("anna"));
    QCOMPARE(fields[2], QString("PosClOp"));
    QCOMPARE(fields[3], QString("Clamp open position"));
    // The controller's old value and the value stored, as the field shows them (not the
    // typed text).
    QCOMPARE(fields[4], QString("120.00"));
    QCOMPARE(fields[5], QString("45.50"));
    QCOMPARE(historyLines(), QStringList { line });
}

void TestTInputValue::twoQuickWritesGiveTwoLinesInOrder()
{
    QSignalSpy modified(m_keypad, &TInputValue::fieldModified);
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "10", false));
    press("pbAccept");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "20", false));
    press("pbAccept");
    QCOMPARE(raw("TestInt"), 20);
    QTRY_COMPARE(modified.count(), 2);
    const QStringList lines = historyLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].split('\t').mid(4), QStringList({ "7", "10" }));
    QCOMPARE(lines[1].split('\t').mid(4), QStringList({ "10", "20" }));
    QCOMPARE(modified.at(0).at(0).toString(), lines[0]);
    QCOMPARE(modified.at(1).at(0).toString(), lines[1]);
}

void TestTInputValue::pasteGoesThroughTheCheck()
{
    QSignalSpy modified(m_keypad, &TInputValue::fieldModified);
    // Paste with an empty copy box does nothing.
    open("TestSmall");
    press("pbMem");
    QCOMPARE(raw("TestSmall"), 5);

    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "90", false));
    press("pbAccept");
    QCOMPARE(raw("TestInt"), 90);

    // 90 is above the small field's maximum 50: refused.
    open("TestSmall");
    press("pbMem");
    QCOMPARE(raw("TestSmall"), 5);
    QVERIFY(!m_keypad->notice().isEmpty());

    // Within the limits it is written, with the field's old value and the value stored.
    open("TestPos");
    press("pbMem");
    QCOMPARE(raw("TestPos"), 900);
    QTRY_COMPARE(modified.count(), 2);
    QCOMPARE(historyLines().last().split('\t').mid(2),
             QStringList({ "TestPos", "Signed position", "12.3", "90.0" }));
}

void TestTInputValue::engineRefusalRecordsNothing()
{
    // The write gate refuses the write (edit level 3 above the current level 0): no history
    // line; level 0 writes nothing even where no edit level is declared.
    QSignalSpy modified(m_keypad, &TInputValue::fieldModified);
    m_h->store()->accessLevel(0);
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "9", true));
    QCOMPARE(raw("TestInt"), 7);
    QVERIFY(m_keypad->notice().contains(QStringLiteral("access level 1")));
    open("TestLevel");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "9", true));
    QCOMPARE(raw("TestLevel"), 1);
    QVERIFY(m_keypad->isVisible());
    QVERIFY(!m_keypad->notice().isEmpty());
    m_h->store()->accessLevel(2);
    press("pbEnter");
    QCOMPARE(raw("TestLevel"), 1);
    QVERIFY(m_keypad->notice().contains(QStringLiteral("access level 3")));
    QTest::qWait(300);
    QCOMPARE(modified.count(), 0);

    m_h->store()->accessLevel(3);
    press("pbEnter");
    QCOMPARE(raw("TestLevel"), 9);
    QTRY_COMPARE(modified.count(), 1);
}

void TestTInputValue::closeRule()
{
    auto* keypad = new TInputValue(m_host);
    keypad->accept();
    QCOMPARE(keypad->closeInterval(), 5000);
    keypad->setCloseInterval(400);
    keypad->labelMax->setText("max=100");
    QTimer* timer = keypad->closeTimer();
    auto key = [keypad](const char* name) { PageHarness::click(keypad->findChild<QPushButton*>(name)); };

    // First showing after construction: stays open until a key is used.
    keypad->mySelectAll();
    keypad->show();
    QVERIFY(QTest::qWaitForWindowExposed(keypad));
    QVERIFY(!timer->isActive());
    QTest::qWait(600);
    QVERIFY(keypad->isVisible());
    key("pbKeyUp");
    QVERIFY(timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(keypad->isHidden(), 2000);

    // Later showings close by themselves, 5 s (here 400 ms) after the show or the last key.
    keypad->mySelectAll();
    keypad->show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 400);
    QTest::qWait(200);
    key("pbKeyLeft");
    QVERIFY(timer->remainingTime() > 300);   // restarted by the key
    QTRY_VERIFY_WITH_TIMEOUT(keypad->isHidden(), 2000);
    QVERIFY(!timer->isActive());

    // The mode and handle keys do not restart it.
    keypad->mySelectAll();
    keypad->show();
    QTest::qWait(200);
    key("pbMode");
    key("pbHandle");
    QVERIFY(!timer->isActive() || timer->remainingTime() < 300);
    QTRY_VERIFY_WITH_TIMEOUT(keypad->isHidden(), 2000);

    // An entry the operator typed (digits, C, Backspace) holds it open until it is written,
    // given up with Esc or replaced by a new value of the variable.
    keypad->mySelectAll();
    keypad->show();
    key("pb2");
    QVERIFY(!timer->isActive());
    key("pbBackspace");
    key("pbDelete");
    QVERIFY(!timer->isActive());
    QTest::qWait(600);
    QVERIFY(keypad->isVisible());
    key("pbEsc");
    QVERIFY(timer->isActive());
    key("pb7");
    QVERIFY(!timer->isActive());
    keypad->mySelectAll();   // as a new value of the variable does
    QVERIFY(timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(keypad->isHidden(), 2000);
    delete keypad;
}

void TestTInputValue::closingNeverWrites_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close key") << "pbClose";
    QTest::newRow("touch on a label") << "labelMin";
    QTest::newRow("touch on the old value") << "mivoEditOldVal";
    QTest::newRow("touch on the background") << "";
    QTest::newRow("other key press") << "F5";
    QTest::newRow("time-out") << "timeout";
}

void TestTInputValue::closingNeverWrites()
{
    QFETCH(QString, how);
    QSignalSpy modified(m_keypad, &TInputValue::fieldModified);
    QSignalSpy accepted(m_keypad, &QDialog::accepted);
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "55", false));

    if (how == "F5") {
        QTest::keyClick(m_keypad, Qt::Key_F5);
    } else if (how == "timeout") {
        // The typed entry holds the keypad open; given up, it closes by itself.
        m_keypad->setCloseInterval(100);
        press("pbEsc");
    } else if (how.isEmpty()) {
        QTest::mouseClick(m_keypad, Qt::LeftButton, Qt::NoModifier, QPoint(5, 560));
    } else if (auto* button = m_keypad->findChild<QPushButton*>(how)) {
        PageHarness::click(button);
    } else {
        QWidget* target = m_keypad->findChild<QWidget*>(how);
        QVERIFY(target);
        PageHarness::click(target);
    }
    QTRY_VERIFY(m_keypad->isHidden());
    QVERIFY(accepted.count() >= 1);
    QTest::qWait(300);
    QCOMPARE(raw("TestInt"), 7);
    QCOMPARE(modified.count(), 0);
    QVERIFY(!QFile::exists(historyFile()));
}

void TestTInputValue::keysOfAKeyboard_data()
{
    QTest::addColumn<int>("modifiers"); // of the digits
    QTest::addColumn<int>("last");      // the key after them
    QTest::addColumn<int>("stored");    // raw value afterwards
    QTest::addColumn<bool>("open");     // the keypad afterwards
    QTest::newRow("digits, Return") << int(Qt::NoModifier) << int(Qt::Key_Return) << 34 << false;
    QTest::newRow("number block, its Enter (Accept)") << int(Qt::KeypadModifier) << int(Qt::Key_Enter) << 34 << true;
    QTest::newRow("digits, Shift alone") << int(Qt::NoModifier) << int(Qt::Key_Shift) << 7 << true;
    QTest::newRow("digits, Backspace, Return") << int(Qt::NoModifier) << int(Qt::Key_Backspace) << 3 << false;
}

// Keys of a keyboard at the keypad act as its keys: Return is Enter, the number block's
// Enter is Accept, a modifier alone does nothing.
void TestTInputValue::keysOfAKeyboard()
{
    QFETCH(int, modifiers);
    QFETCH(int, last);
    QFETCH(int, stored);
    QFETCH(bool, open);
    this->open("TestInt");
    // A key's shortcut clicks it a moment later.
    QTest::keyClicks(m_keypad, QStringLiteral("34"), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(m_keypad->lineEditSet->text(), QStringLiteral("34"));
    QTest::keyClick(m_keypad, Qt::Key(last));
    if (last == Qt::Key_Backspace) {
        QTRY_COMPARE(m_keypad->lineEditSet->text(), QStringLiteral("3"));
        QTest::keyClick(m_keypad, Qt::Key_Return);
    }
    QTRY_COMPARE(raw("TestInt"), stored);
    QTest::qWait(300);
    QCOMPARE(raw("TestInt"), stored);
    QCOMPARE(m_keypad->isVisible(), open);
}

void TestTInputValue::disabledKeyTouchKeepsItOpen()
{
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "100", false));
    QVERIFY(!key("pb5")->isEnabled());
    press("pb5");
    QVERIFY(m_keypad->isVisible());
    QCOMPARE(m_keypad->lineEditSet->text(), QString("100"));
    PageHarness::click(m_keypad->lineEditSet);
    QVERIFY(m_keypad->isVisible());
}

void TestTInputValue::keyHeldAcrossItsOwnClose()
{
    open("TestInt");
    m_keypad->setCloseInterval(150);
    m_keypad->mySelectAll();   // the time-out counts from here
    QVERIFY(QTest::qWaitForWindowExposed(m_keypad));
    // A finger comes down on a key just before the time-out and is lifted after it.
    QPushButton* five = key("pb5");
    const QPoint at = five->mapTo(m_keypad, five->rect().center());
    QTest::mousePress(m_keypad->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(five->isDown());
    QTRY_VERIFY(m_keypad->isHidden());
    QVERIFY(m_keypad->holdsTouches());
    QTest::mouseRelease(m_keypad->windowHandle(), Qt::LeftButton, {}, at);
    // The key did nothing: no entry in the closed keypad, no key left down.
    QVERIFY(!five->isDown());
    QCOMPARE(m_keypad->lineEditSet->text(), QString("7"));
    QTRY_VERIFY(!m_keypad->holdsTouches());
}

void TestTInputValue::storeChangeWhileTyping()
{
    open("TestInt");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "12", false));
    m_h->store()->setValue("TestInt", 88);
    QCOMPARE(m_keypad->lineEditSet->text(), QString("88"));
    QCOMPARE(m_keypad->lineEditSet->selectedText(), QString("88"));
    QCOMPARE(m_keypad->labelAct->text(), QString("88"));
    for (const char* name : { "pb0", "pb1", "pb5", "pb9", "pbDot" })
        QVERIFY2(key(name)->isEnabled(), name);
}

void TestTInputValue::modeKeyAndArrows()
{
    QSignalSpy tabs(m_keypad, &TInputValue::myTabPressed);
    QList<int> codes;
    connect(m_keypad, &TInputValue::myTabPressed, this,
            [&codes](QKeyEvent* e) { codes << e->key(); });
    open("TestInt");
    press("pbKeyLeft");
    press("pbKeyUp");
    press("pbKeyRight");
    press("pbKeyDown");
    QCOMPARE(codes, QList<int>({ Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down }));

    // While Mode is down, C and the arrows do nothing; Backspace still works.
    press("pbDelete");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "42", false));
    press("pbMode");
    QVERIFY(key("pbMode")->isChecked());
    press("pbDelete");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("42"));
    press("pbKeyLeft");
    QCOMPARE(tabs.count(), 4);
    press("pbBackspace");
    QCOMPARE(m_keypad->lineEditSet->text(), QString("4"));

    // A new showing releases Mode.
    press("pbClose");
    open("TestInt");
    QVERIFY(!key("pbMode")->isChecked());
}

void TestTInputValue::picture()
{
    open("TestPos");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "-12.5", false));
    QCOMPARE(m_keypad->size(), QSize(440, 565));
    QVERIFY(!PageHarness::saveScreen(m_keypad, "TInputValue").isEmpty());
    press("pbAccept");
    QVERIFY(PageHarness::typeOnKeypad(m_keypad, "-60", false));
    press("pbAccept");
    QVERIFY(!m_keypad->notice().isEmpty());
    QVERIFY(!PageHarness::saveScreen(m_keypad, "TInputValue_refused").isEmpty());
}

QTEST_MAIN(TestTInputValue)
#include "tst_tinputvalue.moc"
