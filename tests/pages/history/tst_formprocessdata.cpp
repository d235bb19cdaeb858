// SPC data setting page on its variables and the controller stand-in: the titles it keeps
// for the selected columns, the pending rebuild it marks on every change, the confirmation
// of a new ring-file capacity, its bindings, and a picture.
#include "formprocessdata.h"

#include "historyfixture.h"
#include "writegate.h"

#include "boxrecorder.h"
#include "processvalues.h"
#include "spccolumns.h"

#include <datastore.h>
#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using PanelState::spcColumnTitles;
using PressconTest::PageHarness;

// Each case runs on a fresh harness from init() and builds the page itself, so it can set
// controller variables before the page exists. A change travels from the controller or a clicked
// box through the store to the page, which updates the global PanelState::spcColumnTitles. Slots 1
// to 50 hold the titles of the selected columns and slot 0 holds the rebuild mark. The cases put a
// known text in slot 0 first and then check whether the page replaced it.
class TestFormProcessData : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void titlesAtConstruction();
    void selectionChanges();
    void partialStateCountsAsSelected();
    void resizeConfirmation_data();
    void resizeConfirmation();
    void bindingsAndGrid();
    void pictures();

private:
    // The first box has no number in its object name and the others end in theirs, so 1 gives
    // mivoCheckBox and 40 gives mivoCheckBox_40. The result is null when the page has no such box.
    Mivo::Widgets::CheckBox* box(int n) const
    {
        return page->findChild<Mivo::Widgets::CheckBox*>(n == 1 ? QStringLiteral("mivoCheckBox")
                                                                : QStringLiteral("mivoCheckBox_%1").arg(n));
    }
    // Returns once the store has the value, so a page built afterwards reads it at construction. A
    // failed QVERIFY leaves only this helper; the calling test runs on.
    void setSelection(int n, bool on)
    {
        const std::string name = SpcColumns::selectionVariable(n).toStdString();
        QVERIFY(h->setControllerBool(name, on));
        QVERIFY(h->waitForStoreInt(name, on ? 1 : 0));
    }

    std::unique_ptr<PageHarness> h;
    // Not owned by the test: cleanup() just drops the pointer after the harness is gone.
    formProcessData* page = nullptr;
};

void TestFormProcessData::init()
{
    // The titles are global and outlive a test case, so leftovers from the previous one are wiped,
    // slot 0 included.
    for (QString& t : spcColumnTitles)
        t.clear();
    h = HistoryTest::makeHarness();
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestFormProcessData::cleanup()
{
    h.reset();
    page = nullptr;
}

void TestFormProcessData::titlesAtConstruction()
{
    setSelection(3, true);
    setSelection(17, true);
    setSelection(49, true);
    // Building the page must fill titles without asking for a rebuild, so this text has to
    // survive. The three selections are already in the store, which means the titles come from
    // construction and not from a later change.
    spcColumnTitles[0] = QStringLiteral("unchanged");
    page = h->build<formProcessData>(nullptr);
    QCOMPARE(page->objectName(), QStringLiteral("formProcessData"));
    for (int n = 1; n <= 50; ++n) {
        const QString expected = (n == 3 || n == 17 || n == 49) ? QString::fromLatin1(SpcColumns::titleSource(n)) : QString();
        QVERIFY2(spcColumnTitles[n] == expected, qPrintable(QString::number(n)));
    }
    // The trailing blank belongs to the title.
    QCOMPARE(spcColumnTitles[49], QStringLiteral("Date "));
    QCOMPARE(spcColumnTitles[0], QStringLiteral("unchanged"));
}

void TestFormProcessData::selectionChanges()
{
    page = h->build<formProcessData>(nullptr);
    spcColumnTitles[0] = QStringLiteral("OK");
    // A change made elsewhere (the controller, the history page's panel) is followed.
    setSelection(31, true);
    // Polled, because the change arrives through the event loop. Slot 0 is then compared at once:
    // the mark must be there by the time the title is.
    QTRY_COMPARE(spcColumnTitles[31], QStringLiteral("Total Cycle Time"));
    QCOMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));

    // The operator ticks and unticks a box: titles as before, the rebuild still pending.
    spcColumnTitles[0] = QStringLiteral("OK");
    HistoryTest::clickBox(box(40));
    QTRY_COMPARE(spcColumnTitles[40], QStringLiteral("Text 1"));
    QTRY_VERIFY(h->store()->getValueAsBool("RSPCAddr40"));
    // Slot 0 is set back so that the untick has to mark the rebuild by itself. The store has
    // already taken the tick, so the second click starts from a settled state.
    spcColumnTitles[0] = QStringLiteral("OK");
    HistoryTest::clickBox(box(40));
    QTRY_COMPARE(spcColumnTitles[40], QString());
    QCOMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    QTRY_COMPARE(h->controllerInt("RSPCAddr40"), 0);
}

void TestFormProcessData::partialStateCountsAsSelected()
{
    page = h->build<formProcessData>(nullptr);
    box(5)->setTristate(true);
    // Qt::PartiallyChecked is 1, between Unchecked (0) and Checked (2), so a page that tested for
    // Checked alone would leave the title empty. The compares do not wait: the page must react
    // within this call.
    box(5)->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(spcColumnTitles[5], QStringLiteral("Dosing Time"));
    QCOMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    // A signal from anything but a bound column box changes nothing.
    spcColumnTitles[0] = QStringLiteral("OK");
    // A direct call has no sending box. The argument 2 equals Qt::Checked, so the state alone must
    // not mark a rebuild.
    page->processCfgChanged(2);
    QCOMPARE(spcColumnTitles[0], QStringLiteral("OK"));
}

void TestFormProcessData::resizeConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("emitted");
    // Each row pairs the button pressed with the number of fileQueueResize signals expected.
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
    QTest::newRow("no") << int(QMessageBox::No) << 0;
}

void TestFormProcessData::resizeConfirmation()
{
    QFETCH(int, answer);
    QFETCH(int, emitted);
    PressconTest::BoxRecorder boxes;
    boxes.answer = answer;
    page = h->build<formProcessData>(nullptr);
    QSignalSpy resized(page, &formProcessData::fileQueueResize);
    // A size from the controller is the ring file's business, not a question.
    QVERIFY(h->setControllerInt("NPieceHistory", 900));
    // A box that must not appear cannot be polled for, so a fixed pause gives the change time to
    // reach the page.
    QTest::qWait(200);
    QVERIFY(boxes.boxes.isEmpty());
    // The operator's entry asks first.
    QVERIFY(WriteGate::set(*h->store(), "NPieceHistory", 250, WriteGate::Origin::Operator));
    QTRY_COMPARE(boxes.boxes.size(), 1);
    const auto& b = boxes.boxes.first();
    QCOMPARE(b.text, QStringLiteral("You are modifying the SPC file size!\nDo you confirm the resize operation?\n\n"));
    QCOMPARE(b.informativeText, QStringLiteral("[Yes] to confirm.\n[No] to abort.\n"));
    QCOMPARE(b.icon, QMessageBox::Question);
    QCOMPARE(b.buttons, QMessageBox::Yes | QMessageBox::No);
    // Masked, so other window flags on the box do not matter.
    QCOMPARE(b.flags & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
             Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    QCOMPARE(resized.count(), emitted);
    if (emitted)
        QCOMPARE(resized.first().first().toInt(), 250);
    // Confirmed, the field keeps the entered value; declined, it shows the capacity the ring
    // file keeps again, and that is no new question.
    const int kept = emitted ? 250 : 1000;
    QCOMPARE(h->store()->getValueAsInt("NPieceHistory"), kept);
    QTRY_COMPARE(h->controllerInt("NPieceHistory"), kept);
    // Putting the old capacity back changes the variable again; the pause would let a second box
    // or signal show up.
    QTest::qWait(300);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(resized.count(), emitted);
}

void TestFormProcessData::bindingsAndGrid()
{
    page = h->build<formProcessData>(nullptr);
    auto* contents = page->findChild<QWidget*>(QStringLiteral("scrollAreaWidgetContents"));
    QVERIFY(contents);
    auto* grid = qobject_cast<QGridLayout*>(contents->layout());
    QVERIFY(grid);
    // Collects the bound names; a size of 50 at the end proves that no two boxes share a variable.
    QSet<QString> bound;
    for (int n = 1; n <= 50; ++n) {
        Mivo::Widgets::CheckBox* b = box(n);
        QVERIFY2(b, qPrintable(QString::number(n)));
        QCOMPARE(b->variableName(), SpcColumns::selectionVariable(n));
        QCOMPARE(b->text(), QString::fromLatin1(SpcColumns::titleSource(n)));
        bound.insert(b->variableName());
        int row, column, rs, cs;
        grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
        // Two blocks of 25 rows: box 25 sits in row 24, column 1, and box 26 starts again at row
        // 0, column 3. The number labels fill columns 0 and 2.
        QCOMPARE(row, n <= 25 ? n - 1 : n - 26);
        QCOMPARE(column, n <= 25 ? 1 : 3);
        // The number beside the box tells its column.
        auto* number = qobject_cast<QLabel*>(grid->itemAtPosition(row, column - 1)->widget());
        QVERIFY(number);
        QCOMPARE(number->text(), QString::number(n));
    }
    QCOMPARE(bound.size(), 50);
    auto* field = page->findChild<Mivo::Widgets::EditInteger*>(QStringLiteral("mivoEdPieceNum"));
    QVERIFY(field);
    QCOMPARE(field->variableName(), QStringLiteral("NPieceHistory"));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("labelVal_2"))->text(), QStringLiteral("N° Max Item stored"));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("SPC Data Setting"));
}

void TestFormProcessData::pictures()
{
    // Ticks in both halves of the grid, 1 and 3 on the left and 30 on the right. The test checks
    // that a picture was saved, not what it shows.
    setSelection(1, true);
    setSelection(3, true);
    setSelection(30, true);
    page = h->build<formProcessData>(nullptr);
    page->resize(696, 900);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formProcessData")).isEmpty());
}

QTEST_MAIN(TestFormProcessData)
#include "tst_formprocessdata.moc"
