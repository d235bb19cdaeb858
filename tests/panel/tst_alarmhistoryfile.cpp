// The alarm history file: rewritten whole and atomically in UTF-8 whatever the locale's
// encoding, failures reported as -1.
#include "alarmhistoryfile.h"
#include "filesystemfull.h"
#include "filewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <unistd.h>

// Round-trips lists of lines through save and load on real files and compares the raw bytes on
// disk, so that an encoding or line-break error cannot cancel itself out between writer and
// reader. Each test works in its own temporary folder and shares nothing with the others except
// the locale codec, which one test swaps and puts back. The damage tests depend on order: load
// comes first and tries to put the original bytes aside, and a later save goes ahead only once
// that copy exists. The failure tests force a save to return -1.
class TestAlarmHistoryFile : public QObject {
    Q_OBJECT

    static QByteArray contents(const QString& path)
    {
        // The marker keeps a file that cannot be opened apart from an empty one; without it the
        // "empty list" row would also pass if save wrote no file.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void writesLinesJoinedWithoutFinalBreak_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty list") << QStringList() << QByteArray();
        QTest::newRow("one line") << QStringList {"01.02.2026 10:00:00\tA01_0 Alarm"}
                                  << QByteArray("01.02.2026 10:00:00\tA01_0 Alarm");
        QTest::newRow("three lines") << QStringList {"a", "b", "c"} << QByteArray("a\nb\nc");
        // Line breaks stand only between lines, so three entries give two breaks, and an empty
        // middle entry shows as two breaks in a row that load must turn back into an empty line.
        QTest::newRow("empty parts kept") << QStringList {"a", "", "c"} << QByteArray("a\n\nc");
    }
    void writesLinesJoinedWithoutFinalBreak()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        QCOMPARE(AlarmHistoryFile::save(lines, path), 0);
        QCOMPARE(contents(path), expected);
        // The loader gives the same lines back (an empty file is an empty list).
        QCOMPARE(AlarmHistoryFile::load(path), lines);
    }

    // In a locale whose encoding is not UTF-8 the file is still UTF-8; a history that an
    // earlier version wrote in the locale's encoding is still read.
    void utf8WhateverTheLocale()
    {
        // The locale codec belongs to the whole process, so the old one is kept here and put back
        // after the last check.
        QTextCodec* before = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        // ISO-8859-1 has the u-umlaut and the degree sign but no Hangul, so the second line would
        // be lost if save went through the locale's codec.
        const QStringList lines = {QStringLiteral("ON  01.02.2026 10:00:00 AlrPr1_X00 Temperatur \u00fcber 250 \u00b0C"),
                                   QStringLiteral("ON  01.02.2026 10:00:01 AlrPr1_X01 \uc628\ub3c4")};
        QCOMPARE(AlarmHistoryFile::save(lines, path), 0);
        QCOMPARE(contents(path), lines.join('\n').toUtf8());
        QCOMPARE(AlarmHistoryFile::load(path), lines);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The lone byte 0xfc is the u-umlaut in ISO-8859-1 but invalid as UTF-8, which is how
            // load can tell that this file needs the locale's codec. The literal is split because
            // a hex escape would otherwise swallow the "be" that follows.
            old.write("OFF 01.02.2026 10:05:00 AlrPr1_X00 Temperatur \xfc" "ber 250");
        }
        QCOMPARE(AlarmHistoryFile::load(path),
                 QStringList({QStringLiteral("OFF 01.02.2026 10:05:00 AlrPr1_X00 Temperatur \u00fcber 250")}));
        QTextCodec::setCodecForLocale(before);
    }

    // A damaged history (bytes of another encoding, NUL bytes) is kept whole beside the file
    // before the panel ever rewrites it; every line stays readable, also after a NUL.
    void damagedHistoryIsKeptWholeBeforeARewrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        // Two kinds of damage: an invalid UTF-8 byte in line one and two NULs in line three. The
        // split after the NULs keeps the digits "00" from being read as part of an octal escape.
        static const char raw[] = "ON  01.02.2026 10:00:00 Oil temperature \xfc" "ber limit\n"
                                  "OFF 01.02.2026 10:01:00 Door open\n"
                                  "ON  01.02.2026 10:02:\0\0" "00 Motor\n"
                                  "ON  01.02.2026 10:03:00 \xe2\x82\xac line after the NUL";
        // The explicit length carries the bytes past the embedded NULs, where a plain C string
        // would end; the minus one drops the literal's own terminator.
        const QByteArray damaged(raw, sizeof raw - 1);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        const QStringList lines = AlarmHistoryFile::load(path);
        QCOMPARE(lines.size(), 4);
        // Only the text before the bad byte is compared. The euro sign in line four must still
        // read as one character, so one bad byte may not change how the valid UTF-8 elsewhere is
        // decoded.
        QVERIFY(lines.at(0).startsWith("ON  01.02.2026 10:00:00 Oil temperature "));
        QCOMPARE(lines.at(1), QStringLiteral("OFF 01.02.2026 10:01:00 Door open"));
        QCOMPARE(lines.at(2), QStringLiteral("ON  01.02.2026 10:02:00 Motor"));
        QCOMPARE(lines.at(3), QStringLiteral("ON  01.02.2026 10:03:00 \u20ac line after the NUL"));
        const QString aside = AlarmHistoryFile::setAsidePath(path);
        QVERIFY(aside.startsWith(path + ".unreadable-"));
        // Checked before any save, which shows that load alone has already made the copy, byte for
        // byte.
        QCOMPARE(contents(aside), damaged);
        // The rewrite keeps every line; the copy stays as found.
        QCOMPARE(AlarmHistoryFile::save(lines + QStringList{"ON  01.02.2026 10:04:00 New"}, path), 0);
        QCOMPARE(AlarmHistoryFile::load(path).size(), 5);
        QCOMPARE(contents(aside), damaged);
    }

    // While the damaged history cannot be set aside (a full disk), it is not replaced.
    void damagedHistoryThatCannotBeKeptIsNotReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        // A single NUL with otherwise plain ASCII text is enough to count as damage.
        static const char raw[] = "ON  01.02.2026 10:00:00 A\0\nON  01.02.2026 10:00:01 B";
        const QByteArray damaged(raw, sizeof raw - 1);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        QStringList lines;
        {
            // The failure is aimed at the name of the copy, not at the history itself, so the -1
            // below means that save refuses to replace the only full record. It ends with this
            // block.
            FileWriter::FailurePoint full(FileWriter::Step::Flush, ".unreadable-");
            lines = AlarmHistoryFile::load(path);
            QCOMPARE(lines.size(), 2);
            QCOMPARE(AlarmHistoryFile::save(lines, path), -1);
            QCOMPARE(contents(path), damaged);
            QVERIFY(AlarmHistoryFile::setAsidePath(path).isEmpty());
        }
        // No second load is needed: save itself makes the outstanding copy first, then writes the
        // lines without the NUL.
        QCOMPARE(AlarmHistoryFile::save(lines, path), 0);
        QCOMPARE(contents(AlarmHistoryFile::setAsidePath(path)), damaged);
        QCOMPARE(contents(path), QByteArray("ON  01.02.2026 10:00:00 A\nON  01.02.2026 10:00:01 B"));
    }

    void fullDiskKeepsTheHistory()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        QStringList lines;
        // Each line has 39 characters, so the history takes 100 * 39 + 99 = 3999 bytes, well above
        // the 1024 given to the full-disk simulation below.
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("ON  01.02.2026 10:00:%1 Alarm number %1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(AlarmHistoryFile::save(lines, path), 0);
        const QByteArray before = contents(path);
        {
            PressconTest::FileSystemFull full(1024);
            QVERIFY(full.isActive());
            QCOMPARE(AlarmHistoryFile::save(lines + QStringList{"ON  01.02.2026 10:01:00 One more"}, path), -1);
        }
        // Compared after the simulation has ended; the old history must be complete, neither cut
        // short nor emptied by the failed attempt.
        QCOMPARE(contents(path), before);
    }

    // Writing over the old file in place without cutting it would leave the tail of the 200 lines
    // behind "after clear".
    void shorterHistoryReplacesLongerOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        QStringList longer;
        for (int i = 0; i < 200; ++i)
            longer << QStringLiteral("line %1 of a long alarm history").arg(i);
        QCOMPARE(AlarmHistoryFile::save(longer, path), 0);
        QCOMPARE(AlarmHistoryFile::save({"after clear"}, path), 0);
        QCOMPARE(contents(path), QByteArray("after clear"));
        // Saving again without a change gives the same file; no temporary file stays.
        QCOMPARE(AlarmHistoryFile::save({"after clear"}, path), 0);
        QCOMPARE(contents(path), QByteArray("after clear"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"AlarmsHistory.txt"});
    }

    void failureIsReportedAndKeepsOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("path is a folder") << "folder";
        QTest::newRow("folder not writable") << "readonly-folder";
        QTest::newRow("file write-protected") << "readonly-file";
    }
    void failureIsReportedAndKeepsOldFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath("AlarmsHistory.txt");
        QByteArray before;
        // Here and in the folder case there is no old file, so "before" stays empty and the checks
        // at the end are skipped. Save must not create the missing folders.
        if (kind == "missing") {
            path = dir.filePath("no/such/folder/AlarmsHistory.txt");
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("AlarmsHistory.txt"));
        } else {
            if (geteuid() == 0)
                QSKIP("file permissions do not stop the superuser");
            QCOMPARE(AlarmHistoryFile::save({"old", "history"}, path), 0);
            before = contents(path);
            // Replacing a file by rename needs write permission on the folder, not on the file, so
            // the two cases differ: a write-protected file in a writable folder must be refused as
            // well. The read-only folder keeps its execute bit so that the file inside can still
            // be read for the comparison.
            if (kind == "readonly-file")
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            else
                QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        QCOMPARE(AlarmHistoryFile::save({"new"}, path), -1);
        if (!before.isEmpty()) {
            QCOMPARE(contents(path), before);
            // Write permission on the folder is needed again before QTemporaryDir can delete what
            // is in it.
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
};

QTEST_GUILESS_MAIN(TestAlarmHistoryFile)
#include "tst_alarmhistoryfile.moc"
