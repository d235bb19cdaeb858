// The modification-history writer shared by the keypad and the main window.
#include "modhistorylog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

// Checks how modification-history entries become lines in weekly text files: the file name from
// the date, the line from an entry, then appending to a real folder. The tests run on temporary
// folders and pass the folder explicitly. They also pin down what the caller gets back: the line
// as written, or an unchanged string when the write fails.
class TestModHistoryLog : public QObject {
    Q_OBJECT

private slots:
    void weekFileName_data();
    void weekFileName();
    void lineLayout();
    void appendsInOrderAndCreatesTheFolder();
    void failedWriteIsReported();
};

void TestModHistoryLog::weekFileName_data()
{
    // The name joins the calendar year to the ISO week number, so around New Year the two can
    // disagree: 30 December 2024 lies in ISO week 1 of 2025, yet gives 2024-1. The week has no
    // leading zero.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("first week, one digit") << QDate(2025, 1, 1) << "2025-1.txt";
    QTest::newRow("two digits") << QDate(2025, 3, 12) << "2025-11.txt";
    QTest::newRow("late December in week 1") << QDate(2024, 12, 30) << "2024-1.txt";
    QTest::newRow("early January in week 53") << QDate(2021, 1, 2) << "2021-53.txt";
    QTest::newRow("early January in week 52") << QDate(2023, 1, 1) << "2023-52.txt";
}

void TestModHistoryLog::weekFileName()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(ModHistoryLog::fileName(date), name);
}

void TestModHistoryLog::lineLayout()
{
    // Tabs separate the columns, so a tab or newline inside a field has to become a space;
    // otherwise the six columns would shift or the entry would split in two.
    ModHistoryLog::Entry e { QDateTime(QDate(2025, 3, 4), QTime(7, 8, 9)), "????", "PosClOp",
                             "Clamp\topen\nposition", "1.5", "2\t5" };
    const QString line = ModHistoryLog::formatLine(e);
    QCOMPARE(line, QString("04.03.2025 07:08:09\t????\tPosClOp\tClamp open position\t1.5\t2 5"));
    QCOMPARE(line.split('\t').size(), 6);
}

void TestModHistoryLog::appendsInOrderAndCreatesTheFolder()
{
    QTemporaryDir dir;
    // The folder does not exist yet, so the first append has to create it. Both entries share one
    // timestamp and so one file.
    const QString folder = dir.filePath("history/");
    const QDateTime t(QDate(2025, 1, 1), QTime(10, 0, 0));
    QString first, second;
    QVERIFY(ModHistoryLog::append({ t, "anna", "A", "first", "1", "2" }, &first, folder));
    QVERIFY(ModHistoryLog::append({ t, "anna", "B", "second", "3", "4" }, &second, folder));
    QFile f(folder + "2025-1.txt");
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The line handed back carries no newline; the file has one after each entry.
    QCOMPARE(QString::fromLocal8Bit(f.readAll()), first + "\n" + second + "\n");
}

void TestModHistoryLog::failedWriteIsReported()
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be written.
    QFile blocker(dir.filePath("history"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString line = "untouched";
    // Must come before the append: it expects this warning, and the test fails if none arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("history: cannot"));
    QVERIFY(!ModHistoryLog::append({ QDateTime::currentDateTime(), "u", "v", "d", "o", "n" }, &line,
                                   dir.filePath("history/")));
    QCOMPARE(line, QString("untouched"));
}

QTEST_MAIN(TestModHistoryLog)
#include "tst_modhistorylog.moc"
