// The panel's writes to its settings store: QSettings reads back exactly what was stored,
// the rest of the store stays as it was, and a store that cannot be written stays whole.
#include "settingsfile.h"
#include "filesystemfull.h"
#include "filewriter.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Writes go through SettingsFile and are checked through QSettings, so each test compares two
// separate pieces of code working on the same file. The organisation and application names given
// to QSettings must lead to the file that SettingsFile::path() names.
class TestSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A new QSettings for each call, so that the file is checked for changes again rather than
    // answered from an object made before the store.
    QVariant readBack(const QString& key)
    {
        QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
        return s.value(key);
    }
    // A file that cannot be opened looks the same as an empty one here, so callers must check the
    // size before relying on a comparison.
    QByteArray bytes()
    {
        QFile f(SettingsFile::path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // Guards the user's own settings: init() deletes the file at this path, so it must lie in
        // the temporary folder before any test runs.
        QVERIFY(SettingsFile::path().startsWith(m_dir.path()));
    }

    // Runs before every data row too, so rows that share the key x/y do not see each other's
    // values.
    void init() { QFile::remove(SettingsFile::path()); }

    void valuesReadBackAsStored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("plain text") << "tabProducounter/material" << QVariant("Material: PP");
        QTest::newRow("empty") << "tabProducounter/customerName" << QVariant(QString());
        // In the INI format a bare comma makes a list and a semicolon starts a comment, so this
        // text must be quoted to come back whole.
        QTest::newRow("separators") << "tabProducounter/lotIDCode" << QVariant("JobDescription: a, b; c = d");
        QTest::newRow("quotes and backslash") << "x/y" << QVariant("say \"hi\" \\ there");
        QTest::newRow("outer blanks") << "x/y" << QVariant("  padded  ");
        QTest::newRow("line breaks and tab") << "x/y" << QVariant("a\nb\r\tc");
        QTest::newRow("not ASCII") << "x/y" << QVariant(QStringLiteral("M\u00fcller \u6a21\u5177 \u00b0C"));
        // A hex escape takes in the hex digits that follow it: \xe9 followed by a plain "a1" would
        // be read as one longer number, so the next character needs escaping as well.
        QTest::newRow("escape then hex digit") << "x/y" << QVariant(QStringLiteral("\u00e9a1"));
        // QSettings marks typed values with a leading @, so a text that starts with one must be
        // escaped to stay text.
        QTest::newRow("at sign") << "x/y" << QVariant("@ByteArray(not one)");
        QTest::newRow("number") << "tunnels/VNC port" << QVariant(5901);
        QTest::newRow("flag") << "x/on" << QVariant(true);
        QTest::newRow("root key") << "rootKey" << QVariant("r");
        // QSettings keeps keys without a group in the section [General], so a group really called
        // General needs a different section name.
        QTest::newRow("group General") << "General/k" << QVariant("g");
        // The first slash ends the group; the later one is part of the key within it and has to be
        // escaped.
        QTest::newRow("deeper key") << "paths/a/b" << QVariant("/var/www/html");
    }
    void valuesReadBackAsStored()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVERIFY(SettingsFile::store(key, value));
        // Compared as text, because the INI file keeps numbers and flags as text: 5901 comes back
        // as "5901".
        QCOMPARE(readBack(key).toString(), value.toString());
        // Changed again: one entry, the new value.
        QVERIFY(SettingsFile::store(key, QStringLiteral("second")));
        QCOMPARE(readBack(key).toString(), QStringLiteral("second"));
        QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
        QCOMPARE(s.allKeys().count(key), 1);
    }

    void otherKeysStay()
    {
        {
            // The inner scope destroys this QSettings, which writes its values to disk before
            // SettingsFile reads the file.
            QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
            s.setValue(QStringLiteral("accounts/servicePassword"), QStringLiteral("s3cr,et"));
            s.setValue(QStringLiteral("tunnels/Clavora port"), 7000);
            s.setValue(QStringLiteral("geometry"), QByteArray("\x01\x02\xff", 3));
        }
        // Two values in one store: one in a new group, the other joining the tunnels group that
        // already holds a port.
        QVERIFY(SettingsFile::store({{QStringLiteral("tabProducounter/material"), QStringLiteral("Material: ABS")},
                                     {QStringLiteral("tunnels/VNC port"), 5900}}));
        QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
        QCOMPARE(s.value("accounts/servicePassword").toString(), QStringLiteral("s3cr,et"));
        QCOMPARE(s.value("tunnels/Clavora port").toInt(), 7000);
        QCOMPARE(s.value("tunnels/VNC port").toInt(), 5900);
        QCOMPARE(s.value("geometry").toByteArray(), QByteArray("\x01\x02\xff", 3));
        QCOMPARE(s.value("tabProducounter/material").toString(), QStringLiteral("Material: ABS"));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther;
        // The mask keeps the read and write bits of owner, group and others; just the owner's two
        // may remain, since the file holds passwords.
        QCOMPARE(QFile::permissions(SettingsFile::path()) & (owner | others), owner);
    }

    // Values of the same length stored one right after the other leave a file of the same
    // size, often within one tick of the file system's clock: each must still be read back
    // (QSettings re-reads a file only when its size or time changed).
    void quickStoresOfTheSameSizeAreReadBack()
    {
        for (int i = 0; i < 200; ++i) {
            // i % 10 keeps the number at one digit, so the length stays the same while
            // neighbouring values differ, also from 9 back to 0.
            const QString value = QStringLiteral("/tmp/run-%1").arg(i % 10);
            QVERIFY(SettingsFile::store(QStringLiteral("paths/mtab"), value));
            QCOMPARE(readBack(QStringLiteral("paths/mtab")).toString(), value);
        }
    }

    // The store holds the service passwords: a full disk must not cut it short.
    void aStoreThatCannotBeWrittenStaysWhole()
    {
        {
            QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
            // 200 values of 40 characters make at least 8000 bytes, well over the 4096 given to
            // FileSystemFull below.
            for (int i = 0; i < 200; ++i)
                s.setValue(QStringLiteral("accounts/k%1").arg(i), QString(40, QLatin1Char('v')));
        }
        const QByteArray before = bytes();
        QVERIFY(before.size() > 4096);
        {
            PressconTest::FileSystemFull full(4096);
            // Makes sure the limit is in force, so that the refused store below is put down to the
            // right cause.
            QVERIFY(full.isActive());
            QString why;
            QVERIFY(!SettingsFile::store(QStringLiteral("tabProducounter/material"), QStringLiteral("x"), &why));
            QVERIFY(!why.isEmpty());
        }
        QCOMPARE(bytes(), before);
        {
            // Fails at the commit step instead of for lack of space; the old file must survive
            // this as well.
            FileWriter::FailurePoint point(FileWriter::Step::Commit);
            QVERIFY(!SettingsFile::store(QStringLiteral("tabProducounter/material"), QStringLiteral("x")));
        }
        QCOMPARE(bytes(), before);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
