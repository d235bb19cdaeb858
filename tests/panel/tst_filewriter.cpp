// The panel's one file writer: a write that fails at any step, a full file system and a kill
// in the middle of a save leave the old file whole (never a short one), what a killed save
// leaves is the panel's own and goes at the next start (a person's copies stay), appends are
// all or nothing, and every failure is announced for the panel to show.
#include "filewriter.h"
#include "filesystemfull.h"

#include "datastore.h"
#include "fileoutput.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(FileWriter::Step)

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// Files of the folder other than `keep`: what a failed write left behind.
QStringList leftovers(const QString& folder, const QStringList& keep)
{
    QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& k : keep)
        out.removeAll(k);
    return out;
}

} // namespace

class TestFileWriter : public QObject {
    Q_OBJECT

private slots:
    void writesWholeFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("M1.MOULD");
        QVERIFY(FileWriter::write(path, "first\n"));
        QCOMPARE(contents(path), QByteArray("first\n"));
        QVERIFY(FileWriter::write(path, "second, longer\n"));
        QCOMPARE(contents(path), QByteArray("second, longer\n"));
        QVERIFY(FileWriter::write(path, QByteArray()));
        QCOMPARE(contents(path), QByteArray());
        QCOMPARE(leftovers(dir.path(), {"M1.MOULD"}), QStringList());
    }

    void ownerOnlyFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".mb_bzds");
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(FileWriter::write(path, "users\n", nullptr, mode));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & (mode | others), mode);
    }

    void failureAtEachStepKeepsTheOldFile_data()
    {
        QTest::addColumn<FileWriter::Step>("step");
        QTest::newRow("open") << FileWriter::Step::Open;
        QTest::newRow("write") << FileWriter::Step::Write;
        QTest::newRow("flush") << FileWriter::Step::Flush;
        QTest::newRow("commit") << FileWriter::Step::Commit;
    }
    void failureAtEachStepKeepsTheOldFile()
    {
        QFETCH(FileWriter::Step, step);
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        const QByteArray old(12576, 'o');
        put(path, old);
        QSignalSpy failed(FileWriter::events(), &FileWriterEvents::failed);
        QString why;
        {
            FileWriter::FailurePoint point(step, "AlarmsHistory");
            QVERIFY(!FileWriter::write(path, QByteArray(20000, 'n'), &why));
            QCOMPARE(point.hits(), 1);
        }
        QVERIFY(!why.isEmpty());
        QCOMPARE(contents(path), old);
        QCOMPARE(leftovers(dir.path(), {"AlarmsHistory.txt"}), QStringList());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), path);
        // A point for another file leaves this one alone.
        FileWriter::FailurePoint other(step, "QHISTORY");
        QVERIFY(FileWriter::write(path, "new"));
        QCOMPARE(contents(path), QByteArray("new"));
    }

    // The file system runs full while the new content is written: QSaveFile alone would put a
    // short file in the old one's place and say it succeeded.
    void fullFileSystemKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("M1.MOULD");
        const QByteArray old(3000, 'o');
        put(path, old);
        QSignalSpy failed(FileWriter::events(), &FileWriterEvents::failed);
        {
            PressconTest::FileSystemFull full(4096);
            QVERIFY(full.isActive());
            QString why;
            QVERIFY(!FileWriter::write(path, QByteArray(12576, 'n'), &why));
            QVERIFY(!why.isEmpty());
            // What fits is written.
            QVERIFY(FileWriter::write(dir.filePath("small"), QByteArray(100, 's')));
        }
        QCOMPARE(contents(path), old);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(leftovers(dir.path(), {"M1.MOULD", "small"}), QStringList());
    }

    void appendsAreWholeOrNothing_data()
    {
        QTest::addColumn<int>("step"); // -1: the file system is full
        QTest::newRow("open") << int(FileWriter::Step::Open);
        QTest::newRow("write") << int(FileWriter::Step::Write);
        QTest::newRow("flush") << int(FileWriter::Step::Flush);
        QTest::newRow("file system full") << -1;
    }
    void appendsAreWholeOrNothing()
    {
        QFETCH(int, step);
        QTemporaryDir dir;
        const QString path = dir.filePath("2026-05.txt");
        QVERIFY(FileWriter::append(path, "line 1\n"));
        QVERIFY(FileWriter::append(path, "line 2\n"));
        QCOMPARE(contents(path), QByteArray("line 1\nline 2\n"));
        QSignalSpy failed(FileWriter::events(), &FileWriterEvents::failed);
        const QByteArray line = QByteArray(6000, 'x') + '\n';
        if (step >= 0) {
            FileWriter::FailurePoint point{FileWriter::Step(step)};
            QVERIFY(!FileWriter::append(path, line));
        } else {
            PressconTest::FileSystemFull full(4096);
            QVERIFY(full.isActive());
            QVERIFY(!FileWriter::append(path, line));
        }
        QCOMPARE(contents(path), QByteArray("line 1\nline 2\n"));
        QCOMPARE(failed.count(), 1);
        QVERIFY(FileWriter::append(path, "line 3\n"));
        QCOMPARE(contents(path), QByteArray("line 1\nline 2\nline 3\n"));
    }

    void saveFileInPieces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("export.csv");
        put(path, "old");
        {
            FileWriter::SaveFile f(path);
            QVERIFY(f.open());
            QTextStream out(&f);
            for (int i = 0; i < 1000; ++i)
                out << i << ";" << i * 2 << "\n";
            out.flush();
            FileWriter::FailurePoint point(FileWriter::Step::Flush);
            QVERIFY(!f.commit());
            QVERIFY(!f.failure().isEmpty());
        }
        QCOMPARE(contents(path), QByteArray("old"));
        FileWriter::SaveFile f(path);
        QVERIFY(f.open());
        f.write("a;b\n");
        QVERIFY(f.commit());
        QCOMPARE(contents(path), QByteArray("a;b\n"));
    }

    // The engine's own files (recipes, users) reach the disk through the panel's writer.
    void engineFilesGoThroughTheWriter()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("M1.MOULD").toStdString();
        std::string why;
        QVERIFY(Mivo::writeFile(path, "x=1\n", false, why));
        {
            FileWriter::FailurePoint point(FileWriter::Step::Flush, "M1.MOULD");
            QVERIFY(!Mivo::writeFile(path, "x=2\n", false, why));
            QCOMPARE(point.hits(), 1);
            QVERIFY(!why.empty());
        }
        QCOMPARE(contents(QString::fromStdString(path)), QByteArray("x=1\n"));
    }

    // A save killed midway (the panel's writer, its writer in pieces, the engine's own writer)
    // leaves beside the file at most a temporary that the start's clean-up takes away; a
    // person's copies beside the file stay, one named like QSaveFile's temporaries too.
    void killedSavesLeaveOnlyTheirOwnTemporary_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("whole file") << "whole";
        QTest::newRow("in pieces") << "pieces";
        QTest::newRow("engine's own writer") << "engine";
    }
    void killedSavesLeaveOnlyTheirOwnTemporary()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath("M1.MOULD");
        const QByteArray a(40000, 'a');
        const QByteArray b(52000, 'b');
        put(path, a);
        const QStringList copies = {"M1.MOULD.backup", "M1.MOULD.before", "M1.MOULD.bprcaa", "M1.MOULD.txt.backup"};
        for (const QString& copy : copies)
            put(dir.filePath(copy), "a person's copy");
        const QStringList kept = QStringList{"M1.MOULD"} + copies;
        int leftBehind = 0;
        for (int round = 0; round < 40 && leftBehind < 3; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                if (writer == QLatin1String("engine"))
                    Mivo::setFileOutput({});
                for (int i = 0;; ++i) {
                    const QByteArray& data = (i % 2) ? a : b;
                    if (writer == QLatin1String("whole")) {
                        FileWriter::write(path, data);
                    } else if (writer == QLatin1String("pieces")) {
                        FileWriter::SaveFile file(path);
                        file.open();
                        for (int at = 0; at < data.size(); at += 1000)
                            file.write(data.mid(at, 1000));
                        file.commit();
                    } else {
                        std::string why;
                        Mivo::writeFile(path.toStdString(), data.toStdString(), false, why);
                    }
                }
            }
            usleep(useconds_t(1000 + QRandomGenerator::global()->bounded(20000)));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            const QStringList left = leftovers(dir.path(), kept);
            leftBehind += left.size();
            const QStringList removed = FileWriter::removeUnfinishedSaves(dir.path(), {"*.MOULD", "*.txt"});
            QCOMPARE(removed.size(), left.size());
            QCOMPARE(leftovers(dir.path(), kept), QStringList());
            for (const QString& copy : copies)
                QCOMPARE(contents(dir.filePath(copy)), QByteArray("a person's copy"));
            const QByteArray now = contents(path);
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        }
        // The kills did come in the middle of saves.
        QVERIFY(leftBehind > 0);
    }

    // Killed at a random moment of a save, the file holds the old content or the new one.
    void killDuringSaves()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("M1.MOULD");
        const QByteArray a(40000, 'a');
        const QByteArray b(52000, 'b');
        QVERIFY(FileWriter::write(path, a));
        for (int round = 0; round < 12; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                for (int i = 0;; ++i)
                    FileWriter::write(path, (i % 2) ? a : b);
            }
            usleep(useconds_t(1000 + QRandomGenerator::global()->bounded(20000)));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            const QByteArray now = contents(path);
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
