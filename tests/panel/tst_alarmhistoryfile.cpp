// The alarm history file: rewritten whole and atomically in UTF-8 whatever the locale's
// encoding, failures reported as -1.
#include "alarmhistoryfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <unistd.h>

class TestAlarmHistoryFile : public QObject {
    Q_OBJECT

    static QByteArray contents(const QString& path)
    {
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
        QTextCodec* before = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        QTemporaryDir dir;
        const QString path = dir.filePath("AlarmsHistory.txt");
        const QStringList lines = {QStringLiteral("ON  01.02.2026 10:00:00 AlrPr1_X00 Temperatur \u00fcber 250 \u00b0C"),
                                   QStringLiteral("ON  01.02.2026 10:00:01 AlrPr1_X01 \uc628\ub3c4")};
        QCOMPARE(AlarmHistoryFile::save(lines, path), 0);
        QCOMPARE(contents(path), lines.join('\n').toUtf8());
        QCOMPARE(AlarmHistoryFile::load(path), lines);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("OFF 01.02.2026 10:05:00 AlrPr1_X00 Temperatur \xfc" "ber 250");
        }
        QCOMPARE(AlarmHistoryFile::load(path),
                 QStringList({QStringLiteral("OFF 01.02.2026 10:05:00 AlrPr1_X00 Temperatur \u00fcber 250")}));
        QTextCodec::setCodecForLocale(before);
    }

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
        if (kind == "missing") {
            path = dir.filePath("no/such/folder/AlarmsHistory.txt");
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("AlarmsHistory.txt"));
        } else {
            if (geteuid() == 0)
                QSKIP("file permissions do not stop the superuser");
            QCOMPARE(AlarmHistoryFile::save({"old", "history"}, path), 0);
            before = contents(path);
            if (kind == "readonly-file")
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            else
                QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        QCOMPARE(AlarmHistoryFile::save({"new"}, path), -1);
        if (!before.isEmpty()) {
            QCOMPARE(contents(path), before);
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
};

QTEST_GUILESS_MAIN(TestAlarmHistoryFile)
#include "tst_alarmhistoryfile.moc"
