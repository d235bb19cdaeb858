// Start-up checks of the main window: installation kind, update files left in the working
// folder, and the built-in accounts of the users file.
#include "shellsettings.h"
#include "startupchecks.h"
#include "systempaths.h"

#include <mivo.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList capturedWarnings;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedWarnings.append(text);
}

} // namespace

class TestStartupChecks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void installationKind_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("production");
        QTest::addColumn<QString>("media");
        QTest::newRow("large model") << "/home/zp4000/presscon/db.cfg" << true << "/media/zp4000/";
        QTest::newRow("small model") << "/home/zp400/presscon/db.cfg" << true << "/media/zp400/";
        QTest::newRow("velmark") << "/home/zp4000/velmark/db.cfg" << false << "/media/zp4000/";
        QTest::newRow("anywhere else") << "/opt/panel/db.cfg" << false << "/media/mivo/";
        QTest::newRow("capitals") << "/home/ZP4000/PRESSCON/db.cfg" << false << "/media/mivo/";
    }

    void installationKind()
    {
        QFETCH(QString, path);
        QFETCH(bool, production);
        QFETCH(QString, media);
        const StartupChecks::Installation kind = StartupChecks::installationKind(path);
        QCOMPARE(kind.production, production);
        QCOMPARE(kind.usbMediaDir, media);
    }

    // An archive in the working folder is measured and moved aside; a second start finds
    // it in the download folder, records the same size and moves nothing.
    void updateArchivesMovedAside()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("panel"));
        QVERIFY(QDir(root.path()).mkpath("Downloads"));
        const QString work = root.filePath("panel");
        writeFile(work + "/presscon", QByteArray(1234, 'p'));
        writeFile(work + "/presscon.new", "new");
        writeFile(work + "/presscon.tar.gz", QByteArray(777, 'a'));

        auto sizes = StartupChecks::handleUpdateFiles(work);
        QCOMPARE(sizes[StartupChecks::ProgramFile], qint64(1234));
        QCOMPARE(sizes[StartupChecks::ProgramArchive], qint64(777));
        QCOMPARE(sizes[StartupChecks::WidgetArchive], qint64(0));
        QCOMPARE(sizes[StartupChecks::ControllerArchive], qint64(0));
        QVERIFY(!QFile::exists(work + "/presscon.new"));
        QVERIFY(!QFile::exists(work + "/presscon.tar.gz"));
        QCOMPARE(QFileInfo(root.filePath("Downloads/presscon.tar.gz")).size(), qint64(777));

        sizes = StartupChecks::handleUpdateFiles(work);
        QCOMPARE(sizes[StartupChecks::ProgramArchive], qint64(777));
        QVERIFY(QFile::exists(root.filePath("Downloads/presscon.tar.gz")));
    }

    // The SHA-256 of each reference file is read where its size is: the program, an archive
    // moved aside, one found in the download folder; none where there is no file.
    void installedDigestsFollowTheSizes()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("panel"));
        QVERIFY(QDir(root.path()).mkpath("Downloads"));
        const QString work = root.filePath("panel");
        writeFile(work + "/presscon", "program");
        writeFile(work + "/presscon.tar.gz", "package");
        writeFile(root.filePath("Downloads/Mivo-plugin.tar.bz2"), "plug-in");
        auto sha = [](const QByteArray& data) {
            return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
        };

        std::array<QString, 4> digests;
        const auto sizes = StartupChecks::handleUpdateFiles(work, &digests);
        QCOMPARE(sizes[StartupChecks::ProgramArchive], qint64(7));
        QCOMPARE(digests[StartupChecks::ProgramFile], sha("program"));
        QCOMPARE(digests[StartupChecks::ProgramArchive], sha("package"));
        QCOMPARE(digests[StartupChecks::WidgetArchive], sha("plug-in"));
        QCOMPARE(digests[StartupChecks::ControllerArchive], QString());
        QVERIFY(!QFile::exists(work + "/presscon.tar.gz"));
    }

    // Without "../Downloads" the archives go to "../Scaricati".
    void updateArchivesItalianFolder()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("panel"));
        QVERIFY(QDir(root.path()).mkpath("Scaricati"));
        const QString work = root.filePath("panel");
        writeFile(work + "/zephra.tar.gz", QByteArray(42, 'z'));
        writeFile(root.filePath("Scaricati/Mivo-plugin.tar.bz2"), QByteArray(9, 'm'));

        const auto sizes = StartupChecks::handleUpdateFiles(work);
        QCOMPARE(sizes[StartupChecks::ControllerArchive], qint64(42));
        QCOMPARE(sizes[StartupChecks::WidgetArchive], qint64(9));
        QCOMPARE(sizes[StartupChecks::ProgramFile], qint64(0));
        QVERIFY(QFile::exists(root.filePath("Scaricati/zephra.tar.gz")));
    }

    // A move that cannot be made is reported; the size is recorded all the same.
    void failedMoveIsReported()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("panel"));
        const QString work = root.filePath("panel");
        writeFile(work + "/presscon.tar.gz", QByteArray(5, 'a'));

        capturedWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        const auto sizes = StartupChecks::handleUpdateFiles(work);
        qInstallMessageHandler(previous);

        QCOMPARE(sizes[StartupChecks::ProgramArchive], qint64(5));
        QVERIFY(QFile::exists(work + "/presscon.tar.gz"));
        QVERIFY(capturedWarnings.join('\n').contains("cannot move"));
    }

    // The built-in accounts come back with the passwords of the settings; the builder
    // account keeps its own password; a stored "guest" is removed.
    void builtInAccounts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(".mb_bzds");
        QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
        settings.setValue(ShellSettings::kRootPassword, "root-setting");
        settings.setValue(ShellSettings::kBuilderPassword, "builder-setting");
        settings.sync();

        {
            Mivo::UserManager users;
            QVERIFY(users.addUser(Mivo::User("root", "changed", 2)));
            QVERIFY(users.addUser(Mivo::User(ShellSettings::builderAccount().name.toStdString(),
                                             "builder-own", 98)));
            QVERIFY(users.addUser(Mivo::User("guest", "x", 1)));
            QVERIFY(users.addUser(Mivo::User("anna", "anna-pw", 2)));
            QVERIFY(users.save(file.toStdString()));
        }

        Mivo::UserManager users;
        QVERIFY(StartupChecks::ensureBuiltInAccounts(users, file));
        const auto root = users.findUser("root");
        QVERIFY(root);
        QCOMPARE(root->accessLevel(), 100);
        QVERIFY(root->checkPassword("root-setting"));
        const auto builder = users.findUser(ShellSettings::builderAccount().name.toStdString());
        QVERIFY(builder);
        QVERIFY(builder->checkPassword("builder-own"));
        QCOMPARE(builder->accessLevel(), 98);
        QVERIFY(users.findUser(ShellSettings::serviceAccount().name.toStdString()));
        QCOMPARE(users.findUser(ShellSettings::supportAccount().name.toStdString())->accessLevel(), 99);
        QVERIFY(!users.findUser("guest"));
        QVERIFY(users.findUser("anna"));

        // What was saved holds the same and no password in clear.
        Mivo::UserManager reread;
        QVERIFY(reread.load(file.toStdString()));
        QVERIFY(reread.findUser("root")->checkPassword("root-setting"));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QVERIFY(!text.contains("root-setting"));
        QVERIFY(!text.contains("builder-own"));
    }

    // A users file that cannot be read is reported and left as it is: saving only the
    // built-in accounts would lose every other user.
    void unreadableUsersFileIsKept()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(".mb_bzds");
        writeFile(file, "this is not a users file\n\x01\x02");
        const QByteArray before = [&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        capturedWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        Mivo::UserManager users;
        const bool ok = StartupChecks::ensureBuiltInAccounts(users, file);
        qInstallMessageHandler(previous);

        QVERIFY(!ok);
        QVERIFY(capturedWarnings.join('\n').contains("could not be loaded"));
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        // The service accounts still work for this run.
        QVERIFY(users.findUser("root"));
    }

    // A missing users file is created with the built-in accounts.
    void missingUsersFileIsCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(".mb_bzds");
        Mivo::UserManager users;
        QVERIFY(StartupChecks::ensureBuiltInAccounts(users, file));
        QVERIFY(QFile::exists(file));
        QCOMPARE(users.users().size(), std::size_t(4));
    }

private:
    QTemporaryDir m_settings;
};

QTEST_GUILESS_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
