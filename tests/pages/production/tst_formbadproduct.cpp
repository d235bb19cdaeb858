// Bad product page on the controller stand-in: the total of the ten counters, the reset of
// all ten, and the memo kept in its file with the hint that stands for an empty memo; the
// machine stop reasons page beside it (a pure form); pictures of both.
#include "formbadproduct.h"
#include "formstopmachine.h"
#include "panellook.h"
#include "textedit.h"

#include "contexttranslator.h"
#include "pageharness.h"
#include "productionfixture.h"

#include "datastore.h"
#include "writegate.h"

#include <mivo/widgets/label.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextStream>
#include <QtTest>

using PressconTest::PageHarness;

// Runs the bad product page and the stop reasons page against a test controller and compares what
// they show with what the controller and the memo file hold. One harness, made before the first
// test, serves them all, so each test builds its own page and destroys it again. The memo tests
// put the file into a known state first, because the page takes its start text from it when built.
// Saves come late while the page lives, so those compares poll, but a pending save is made at once
// at program end or when the page goes.
class TestFormBadProduct : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void totalAndReset();
    void memoStart_data();
    void memoStart();
    void memoSavedAfterTyping();
    void memoSavedAtExit_data();
    void memoSavedAtExit();
    void hintComesBack();
    void memoIsTheOperators();
    void hintInTheOperatorsLanguage();
    void stopReasonsPage();

private:
    // The path comes from the harness, so it can be asked for only after initTestCase has made
    // one.
    QString memoPath() const { return h->filePath(QStringLiteral("badProductMemo.txt")); }
    bool writeMemo(const QByteArray& content);
    QByteArray readMemo() const;
    // Activates the page and puts the focus in its memo, the whole text selected.
    bool focusMemo(formBadProduct* page);

    std::unique_ptr<PageHarness> h;
};

void TestFormBadProduct::initTestCase()
{
    h.reset(new PageHarness(ProductionTest::fixture(), PageHarness::WithController));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    // Waiting for the connection here lets the tests set controller values straight away.
    QVERIFY(h->waitOnline());
}

void TestFormBadProduct::cleanupTestCase()
{
    h.reset();
}

// Replaces the whole file and reports false when it cannot be opened. The file closes as f goes
// out of scope, so a page built afterwards reads the complete content.
bool TestFormBadProduct::writeMemo(const QByteArray& content)
{
    QFile f(memoPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(content);
    return true;
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file.
// Polling compares call this again and again until the page has made its save.
QByteArray TestFormBadProduct::readMemo() const
{
    QFile f(memoPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A widget gets the keyboard focus only in an active window, so activation comes first, and a
// failure of either step returns false. Selecting the text makes the next key replace it: in
// memoSavedAtExit "last words" takes the place of "old".
bool TestFormBadProduct::focusMemo(formBadProduct* page)
{
    page->activateWindow();
    if (!QTest::qWaitForWindowActive(page))
        return false;
    TextEdit* memo = page->memo();
    memo->setFocus();
    if (!PageHarness::waitUntil([memo] { return memo->hasFocus(); }))
        return false;
    memo->selectAll();
    return true;
}

void TestFormBadProduct::totalAndReset()
{
    // A memo text of its own keeps the hint out of the saved picture.
    writeMemo("shift notes");
    auto* page = h->build<formBadProduct>();
    // Each counter gets its own number, BadProduct01 = 1 up to BadProduct10 = 10, so the sum is 55
    // and a counter k left out of the total would show as 55 - k.
    for (int k = 1; k <= 10; ++k)
        QVERIFY(h->setControllerInt(QStringLiteral("BadProduct%1").arg(k, 2, 10, QLatin1Char('0')).toStdString(), k));
    auto* total = page->findChild<QLabel*>("mivoLabel_11");
    QTRY_COMPARE(total->text(), QString("55"));
    QCOMPARE(page->findChild<QLabel*>("label0_9")->text(), QString("Weld Line"));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formBadProduct")).isEmpty());

    QTest::mouseClick(page->findChild<QPushButton*>("pbReset"), Qt::LeftButton);
    // The zeros are read from the controller, not from the page, so the press must have reset each
    // of the ten counters there. Polling allows for the time the writes need.
    for (int k = 1; k <= 10; ++k)
        QTRY_COMPARE(h->controllerInt(QStringLiteral("BadProduct%1").arg(k, 2, 10, QLatin1Char('0')).toStdString()), 0);
    QTRY_COMPARE(total->text(), QString("0"));
    h->destroy(page);
}

void TestFormBadProduct::memoStart_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("hint");
    QTest::newRow("no file") << false << QByteArray() << "Memo" << true;
    QTest::newRow("hint text") << true << QByteArray("Memo") << "Memo" << true;
    // Only the exact text "Memo" stands for an empty memo. With a line end behind it, it is the
    // operator's own text: it has no hint colour, and the file keeps it as it is.
    QTest::newRow("hint text and a line end") << true << QByteArray("Memo\n") << "Memo\n" << false;
    QTest::newRow("text") << true << QByteArray("mould 3 flashes") << "mould 3 flashes" << false;
}

void TestFormBadProduct::memoStart()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(bool, hint);
    // Removing the file first keeps the content of the row before out of the "no file" row.
    QFile::remove(memoPath());
    if (exists)
        QVERIFY(writeMemo(content));
    auto* page = h->build<formBadProduct>();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page));
    TextEdit* memo = page->memo();
    QCOMPARE(memo->toPlainText(), shown);
    // A cursor reports the format of the character before it, so it moves one step from the start
    // to read the colour of the first character.
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    const QColor colour = cursor.charFormat().foreground().color();
    QCOMPARE(colour == PanelLook::placeholderColour(memo), hint);
    // Only a memo that starts with its hint counts as changed: it is saved as "Memo".
    const QByteArray expected = hint ? QByteArray("Memo") : content;
    // The page saves with a delay, hence the long timeout. In the "no file" row this waits until
    // the page has created the file; in the text rows the file already holds the expected bytes
    // and the compare passes at once.
    QTRY_COMPARE_WITH_TIMEOUT(readMemo(), expected, 15000);
    // Focus on the hint empties the memo; on text it keeps it.
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(memo->toPlainText(), hint ? QString() : shown);
    h->destroy(page);
}

// Typing starts from the hint: focus empties the memo, so the saved text holds the typed lines
// without "Memo" in front. The Return key must come out as a single line feed in the file.
void TestFormBadProduct::memoSavedAfterTyping()
{
    QFile::remove(memoPath());
    auto* page = h->build<formBadProduct>();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page));
    TextEdit* memo = page->memo();
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QTest::keyClicks(memo, QStringLiteral("Short shots"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("on cavity 2"));
    QTRY_COMPARE_WITH_TIMEOUT(readMemo(), QByteArray("Short shots\non cavity 2"), 15000);
    // The next start shows it as ordinary text.
    h->destroy(page);
    page = h->build<formBadProduct>();
    QCOMPARE(page->memo()->toPlainText(), QString("Short shots\non cavity 2"));
    h->destroy(page);
}

void TestFormBadProduct::memoSavedAtExit_data()
{
    QTest::addColumn<bool>("programEnds"); // else the page goes
    QTest::newRow("the program ends") << true;
    QTest::newRow("the page goes") << false;
}

// An edit less than 5 s old when the program ends is saved all the same.
void TestFormBadProduct::memoSavedAtExit()
{
    QFETCH(bool, programEnds);
    QVERIFY(writeMemo("old"));
    auto* page = h->build<formBadProduct>();
    QVERIFY(focusMemo(page));
    QTest::keyClicks(page->memo(), QStringLiteral("last words"));
    // Still the old text: the delayed save has not been made yet, so the compare after the exit
    // below can pass only through a save made there.
    QCOMPARE(readMemo(), QByteArray("old"));
    // Calling the signal by name runs what is connected to it without ending the test program. The
    // page is still alive in this row, so its destruction cannot be what saved the text.
    if (programEnds)
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    else
        h->destroy(page);
    // No polling here: the save must be finished when the signal or the destruction returns.
    QCOMPARE(readMemo(), QByteArray("last words"));
    if (programEnds)
        h->destroy(page);
}

// An emptied memo stays empty while it has the focus. Once the focus moves to the reset button the
// hint returns, and the file gets "Memo" rather than nothing.
void TestFormBadProduct::hintComesBack()
{
    QVERIFY(writeMemo("old"));
    auto* page = h->build<formBadProduct>();
    QVERIFY(focusMemo(page));
    TextEdit* memo = page->memo();
    QTest::keyClick(memo, Qt::Key_Delete);
    QCOMPARE(memo->toPlainText(), QString());
    page->findChild<QPushButton*>("pbReset")->setFocus();
    QTRY_VERIFY(!memo->hasFocus());
    QCOMPARE(memo->toPlainText(), QString("Memo"));
    QTRY_COMPARE_WITH_TIMEOUT(readMemo(), QByteArray("Memo"), 15000);
    h->destroy(page);
}

// A guest's typing into the memo is refused with the gate's message at each key: the memo
// shows what it held, and the file keeps it.
void TestFormBadProduct::memoIsTheOperators()
{
    QVERIFY(writeMemo("shift notes"));
    auto* page = h->build<formBadProduct>();
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    // The level drops after the page is built, so the refusal has to come at the key press and not
    // from how the page was set up.
    h->store()->accessLevel(0);
    QVERIFY(focusMemo(page));
    TextEdit* memo = page->memo();
    QTest::keyClicks(memo, QStringLiteral("guest"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("shift notes"));
    // One refusal for each of the five letters of "guest".
    QCOMPARE(refused.count(), 5);
    for (const QList<QVariant>& why : refused)
        QCOMPARE(why.first().toString(), QStringLiteral("Memo: access level 1 needed!"));
    h->destroy(page); // a save still waiting is made now
    // The store is shared by the tests, so the operator's level is put back.
    h->store()->accessLevel(1);
    QCOMPARE(readMemo(), QByteArray("shift notes"));
}

// The hint reads in the operator's language; the file holds "Memo" for an empty memo in every
// language, and reads back as the empty memo with the hint.
void TestFormBadProduct::hintInTheOperatorsLanguage()
{
    ContextTranslator german;
    german.add(QStringLiteral("formBadProduct"), QStringLiteral("Memo"), QStringLiteral("Notiz"));
    QCoreApplication::installTranslator(&german);
    // A failing check returns from the function early; the guard still takes the translator out,
    // and it does so before the local translator is destroyed.
    auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&german); });
    QFile::remove(memoPath());
    auto* page = h->build<formBadProduct>();
    QCOMPARE(page->memo()->toPlainText(), QString("Notiz"));
    QTRY_COMPARE_WITH_TIMEOUT(readMemo(), QByteArray("Memo"), 15000);
    h->destroy(page);

    // The second page finds "Memo" in the file and must take it for the empty memo: it shows
    // "Notiz" in the hint colour, and focus clears it.
    page = h->build<formBadProduct>();
    TextEdit* memo = page->memo();
    QCOMPARE(memo->toPlainText(), QString("Notiz"));
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(cursor.charFormat().foreground().color(), PanelLook::placeholderColour(memo));
    QVERIFY(focusMemo(page));
    QCOMPARE(memo->toPlainText(), QString());
    page->findChild<QPushButton*>("pbReset")->setFocus();
    QTRY_VERIFY(!memo->hasFocus());
    QCOMPARE(memo->toPlainText(), QString("Notiz"));
    h->destroy(page); // the pending save
    QCOMPARE(readMemo(), QByteArray("Memo"));
}

void TestFormBadProduct::stopReasonsPage()
{
    // Built directly instead of through h->build, so that the list can be seen without a chosen
    // row before adopt hands the page to the harness.
    auto* page = new formStopMachine;
    auto* list = page->findChild<QListWidget*>("listUsers");
    QCOMPARE(list->currentRow(), -1);
    h->adopt(page);
    QCOMPARE(page->objectName(), QString("formStopMachine"));
    QCOMPARE(page->size(), QSize(963, 300));
    QCOMPARE(list->count(), 11);
    QCOMPARE(list->item(2)->text(), QString("Change material"));
    QCOMPARE(page->findChild<QLabel*>("label0_26")->text(), QString("Change material"));
    QCOMPARE(page->findChild<QLabel*>("label0_30")->text(), QString("Mode select"));
    QCOMPARE(page->findChild<QLabel*>("label0_31")->text(), QString("minor total"));
    QCOMPARE(page->findChild<QLabel*>("label0_21")->text(), QString());
    QCOMPARE(page->findChildren<QCheckBox*>().size(), 11);
    // Both labels show the same value; once the first has it, the second is compared without
    // waiting.
    QVERIFY(h->setControllerInt("RvPrd5", 17));
    QTRY_COMPARE(page->findChild<QLabel*>("mivoLabel")->text(), QString("17"));
    QCOMPARE(page->findChild<QLabel*>("mivoLabel_7")->text(), QString("17"));
    list->setCurrentRow(3);
    page->findChild<QCheckBox*>("checkBox_3")->setChecked(true);
    QCOMPARE(page->findChild<QLabel*>("label0_33")->text(), QString("2014. 11. 4    10:30:45"));
    // The picture is taken at a height of 560 instead of the page's own 300.
    page->resize(963, 560);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formStopMachine")).isEmpty());
    h->destroy(page);
}

QTEST_MAIN(TestFormBadProduct)
#include "tst_formbadproduct.moc"
