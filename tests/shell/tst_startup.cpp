// Program start: the one-line files of the working folder, the translation box, the
// marker files, secrets kept out of the log, and the main window built in an empty
// working folder.
#include "filewriter.h"
#include "formgeneral.h"
#include "programstart.h"
#include "recordingprocesslauncher.h"
#include "shellsettings.h"
#include "settingsfile.h"
#include "shellfixture.h"
#include "systempaths.h"

#include "formuserlogin.h"
#include "pageharness.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <mivo.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace PanelState;

namespace {

// The main window's widgets by object name.
QStackedWidget* stk(QWidget* w, const char* name) { return w->findChild<QStackedWidget*>(name); }
QPushButton* btn(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
QLabel* lbl(QWidget* w, const char* name) { return w->findChild<QLabel*>(name); }
QWidget* wid(QWidget* w, const char* name) { return w->findChild<QWidget*>(name); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every file under `folder` and beside the settings store, by absolute path, sorted.
QStringList allFiles(const QString& folder, const QString& settings)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).absoluteFilePath();
    for (const QFileInfo& beside : QDir(QFileInfo(settings).absolutePath()).entryInfoList(QDir::Files | QDir::Hidden))
        if (!files.contains(beside.absoluteFilePath()))
            files << beside.absoluteFilePath();
    files.sort();
    return files;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Resets the values main() sets, as before a start.
void resetValues()
{
    dumpRequested = false;
    currentLanguage = 0;
    cloudAddress.clear();
    uniqueJsonCode.clear();
    uniqueJsonCodeTime.clear();
    currentMould = QString();
    currentSetup = QString();
    botToken.clear();
    chatId.clear();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        m_home = QDir::currentPath();
    }

    void cleanup()
    {
        QDir::setCurrent(m_home);
        resetValues();
    }

    // An empty working folder: "curr_language" holding "0", "./production", an empty
    // "reboot_plc"; the missing translation gives its box and start-up goes on.
    void emptyWorkingFolder()
    {
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        ShellTest::BoxRecorder boxes;

        ProgramStart::readWorkingFolder({"presscon"});

        QCOMPARE(readFile("curr_language"), QByteArray("0"));
        QVERIFY(QFileInfo("production").isDir());
        QCOMPARE(readFile("reboot_plc"), QByteArray());
        QCOMPARE(currentLanguage, 0);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, QString("No translations found!"));
        QCOMPARE(boxes.boxes[0].informativeText, QString("Press OK to proceed."));
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
        QVERIFY(!dumpRequested);
        QVERIFY(currentMould.isNull());
        QVERIFY(cloudAddress.endsWith("/api/upload/"));
    }

    // The language file chooses the translation; an index outside 0..4 loads English and
    // stays as read; a line that is no number gives 0.
    void language_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("present");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("boxes");
        QTest::newRow("german") << QByteArray("3\n") << "ger.qm" << 3 << 0;
        QTest::newRow("german file missing") << QByteArray("3") << "eng.qm" << 3 << 1;
        QTest::newRow("nine loads english") << QByteArray("9") << "eng.qm" << 9 << 0;
        QTest::newRow("no number") << QByteArray("abc") << "eng.qm" << 0 << 0;
        QTest::newRow("italian") << QByteArray("4") << "ita.qm" << 4 << 0;
    }

    void language()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, present);
        QFETCH(int, language);
        QFETCH(int, boxes);
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir().mkpath("translations"));
        QVERIFY(ShellTest::writeEmptyTranslation("translations/" + present));
        writeFile("curr_language", content);
        ShellTest::BoxRecorder recorder;

        ProgramStart::readWorkingFolder({"presscon"});
        QCOMPARE(currentLanguage, language);
        QCOMPARE(recorder.boxes.size(), boxes);
        QCOMPARE(readFile("curr_language"), content);
    }

    void oneLineFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mould") << "curr_mould" << QByteArray("MOULD-A\n") << "MOULD-A";
        QTest::newRow("empty mould") << "curr_mould" << QByteArray("") << "???????????????";
        QTest::newRow("setup") << "curr_setup" << QByteArray("SET 7\r\nrest") << "SET 7";
        QTest::newRow("empty setup") << "curr_setup" << QByteArray("\n") << "???????????????";
        QTest::newRow("cloud") << "cloud_addr" << QByteArray("https://x.example/api/upload/\n")
                               << "https://x.example/api/upload/";
        QTest::newRow("unique code") << "unique_json_code" << QByteArray("1700000000_A7") << "1700000000_A7";
        QTest::newRow("empty unique code") << "unique_json_code" << QByteArray("") << "????";
    }

    void oneLineFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        writeFile(file, content);
        ShellTest::BoxRecorder boxes;
        ProgramStart::readWorkingFolder({"presscon"});
        const QString value = file == "curr_mould" ? currentMould
            : file == "curr_setup"                  ? currentSetup
            : file == "cloud_addr"                  ? cloudAddress
                                                    : uniqueJsonCode;
        QCOMPARE(value, expected);
    }

    void uniqueCodeTime()
    {
        const QString expected = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)
                                     .toLocalTime()
                                     .toString("[yyyy/MM/dd-hh:mm:ss]");
        QCOMPARE(ProgramStart::uniqueCodeTime("1700000000_A7"), expected);
        QCOMPARE(ProgramStart::uniqueCodeTime("1700000000"), expected);
        QCOMPARE(ProgramStart::uniqueCodeTime("code_1700000000"),
                 QDateTime::fromSecsSinceEpoch(0, Qt::UTC).toLocalTime().toString("[yyyy/MM/dd-hh:mm:ss]"));
    }

    // A start removes only what the panel's own saves left when they were ended midway: a
    // person's copies beside every kind of the panel's files, in every folder the start looks
    // at (the web folder's job files and recipe list too), stay, and so do names like
    // QSaveFile's temporaries ("<file>.XXXXXX"), which another program's or a person's file
    // may carry as well.
    void startRemovesOnlyWhatItsSavesLeft()
    {
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        SystemPaths::set(SystemPaths::WebJsonFolder, work.filePath("web/jsons/"));
        const auto defaultWebFolder = qScopeGuard([] {
            QSettings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon")).remove("paths/webJsonFolder");
        });
        const QString settings = SettingsFile::path();
        const QStringList own = {
            ".mb_bzds", "curr_language", "curr_mould", "curr_setup", "cloud_addr", "unique_json_code",
            "bot_token", "chat_id", "reboot_plc", "shutdown", "AlarmsHistory.txt",
            "AlarmsHistory.txt.unreadable-20240506", "badProductMemo.txt", "modificationHistory.csv",
            "QHISTORY", "QHISTORY.clear", "telegram.log",
            "recipes/RA.MOULD", "recipes/RA.SETUP", "recipes/RA.DRIVES", "recipes/RA.MOULD.txt",
            "recipes/notes.txt", "recipes/RA.png", "recipes/RB.jpg", "recipes/RC.jpeg", "recipes/RD.bmp",
            "production/1700000000.json", "production/1700000000.rep", "production/1700000001.sending",
            "SPCdata/20240506_100000_production.csv", "SPCdata/spc.xml", "SPCdata/spc.rep",
            "graphs/curve.csv",
            "screen_capture/2024-05-06/10-00-00-Scheda.pdf", "screen_capture/2024-05-06/10-00-00-Scheda.png",
            "opcua/server_cert.der", "opcua/private/server_key.der",
            "web/jsons/Recipes-list-0.0.1.json", "web/jsons/JOB7_20240506.json", settings,
        };
        // The settings folder is this process's: what is there stays, the copies go after.
        QStringList kept = allFiles(work.path(), settings);
        const auto removeCopies = qScopeGuard([&] {
            for (const QFileInfo& f : QDir(QFileInfo(settings).absolutePath()).entryInfoList(QDir::Files | QDir::Hidden))
                if (f.fileName().startsWith(QFileInfo(settings).fileName() + QLatin1Char('.')))
                    QFile::remove(f.filePath());
        });
        for (const QString& file : own) {
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            if (file != settings)
                writeFile(file, "the panel's");
            else if (!QFileInfo::exists(settings))
                writeFile(file, "[General]\n");
            kept << file;
            for (const char* copy : {".backup", ".before", ".bprcaa"}) {
                writeFile(file + QLatin1String(copy), "a person's copy");
                kept << file + QLatin1String(copy);
            }
        }
        QVERIFY(QDir().mkpath(QStringLiteral("recipes/K4.MOULD.AbCdEf")));

        // The panel killed while it saves every one of them.
        const int before = allFiles(work.path(), settings).size();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (const QString& file : own) {
                auto* save = new FileWriter::SaveFile(file);
                save->open();
                save->write("half of the new ");
            }
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        const int leftByTheKill = allFiles(work.path(), settings).size() - before;

        ShellTest::BoxRecorder boxes;
        ProgramStart::readWorkingFolder({"presscon"});

        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        for (const QString& file : kept)
            if (file.endsWith(QLatin1String(".backup")) || file.endsWith(QLatin1String(".before")))
                QCOMPARE(readFile(file), QByteArray("a person's copy"));
        QVERIFY(QFileInfo(QStringLiteral("recipes/K4.MOULD.AbCdEf")).isDir());
        // Every save killed had its temporary there, and nothing of them is left.
        QCOMPARE(leftByTheKill, own.size());
        QStringList expected;
        for (const QString& file : kept)
            expected << QFileInfo(file).absoluteFilePath();
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(allFiles(work.path(), settings), expected);
    }

    // A kill while the job report sheet (or a page) is printed as a PDF leaves the printer's
    // scratch file beside the sheets: the start removes those of its own making, in its
    // capture folder's day folders, and leaves every other file.
    void startRemovesWhatAKilledPdfLeft()
    {
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        // What the printer has written of a sheet when the kill comes: the start of a PDF.
        QByteArray pdf;
        {
            QPrinter printer(QPrinter::ScreenResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(work.filePath(QStringLiteral("whole.pdf")));
            QPainter painter(&printer);
            painter.fillRect(QRect(0, 0, 200, 100), Qt::red);
        }
        pdf = readFile(work.filePath(QStringLiteral("whole.pdf")));
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(QFile::remove(work.filePath(QStringLiteral("whole.pdf"))));
        const QByteArray half = pdf.left(pdf.size() / 2);
        const QStringList removed{"screen_capture/2024-05-06/10-00-00-Scheda_lavoro-K7.pdf.part",
                                  "screen_capture/2024-05-07/23-59-59-Production.pdf.part"};
        const QMap<QString, QByteArray> stay{
            {"screen_capture/2024-05-06/10-00-00-Scheda_lavoro-K7.pdf", pdf},
            {"screen_capture/2024-05-06/09-00-00-notes.pdf.part", "a person's notes"},
            {"screen_capture/2024-05-06/sheet.pdf.part", half},
            {"screen_capture/2024-05-06/10-00-00-Scheda.png.part", half},
            {"screen_capture/old/10-00-00-Scheda.pdf.part", half},
            {"screen_capture/10-00-00-Scheda.pdf.part", half},
            {"10-00-00-Scheda.pdf.part", half},
        };
        QVERIFY(QDir().mkpath(QStringLiteral("screen_capture/2024-05-06")));
        QVERIFY(QDir().mkpath(QStringLiteral("screen_capture/2024-05-07")));
        QVERIFY(QDir().mkpath(QStringLiteral("screen_capture/old")));
        writeFile(removed.at(0), half);
        writeFile(removed.at(1), QByteArray()); // killed as the printer opened it
        for (auto it = stay.cbegin(); it != stay.cend(); ++it)
            writeFile(it.key(), it.value());
        QVERIFY(QFile::link(QStringLiteral("../../10-00-00-Scheda.pdf.part"),
                            QStringLiteral("screen_capture/2024-05-06/11-00-00-Link.pdf.part")));

        ShellTest::BoxRecorder boxes;
        ProgramStart::readWorkingFolder({"presscon"});

        for (const QString& file : removed)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (auto it = stay.cbegin(); it != stay.cend(); ++it)
            QCOMPARE(readFile(it.key()), it.value());
        QVERIFY(QFileInfo(QStringLiteral("screen_capture/2024-05-06/11-00-00-Link.pdf.part")).isSymLink());
    }

    // Only the first argument asks for the dump; "reboot_plc" is emptied.
    void dumpArgumentAndMarker()
    {
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        writeFile("reboot_plc", "pending");
        ShellTest::BoxRecorder boxes;
        ProgramStart::readWorkingFolder({"presscon", "-x", "dump_req"});
        QVERIFY(!dumpRequested);
        QCOMPARE(readFile("reboot_plc"), QByteArray());
        ProgramStart::readWorkingFolder({"presscon", "dump_req"});
        QVERIFY(dumpRequested);
    }

    // The bot token and the chat id are read, never logged, and their files are narrowed
    // to the owner.
    void secretsStayOutOfTheLog()
    {
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        writeFile("bot_token", "123456:SECRET-TOKEN-XYZ\n");
        writeFile("chat_id", "-100987654321\n");
        QFile::setPermissions("bot_token", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                               | QFile::ReadOther);
        ShellTest::BoxRecorder boxes;
        ShellTest::LogCapture log;
        ProgramStart::readWorkingFolder({"presscon"});
        QCOMPARE(botToken, QString("123456:SECRET-TOKEN-XYZ"));
        QCOMPARE(chatId, QString("-100987654321"));
        QVERIFY(!log.text().contains("SECRET-TOKEN"));
        QVERIFY(!log.text().contains("987654321"));
        QCOMPARE(QFile::permissions("bot_token") & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // The main window built in an empty working folder (the database lies in the program
    // folder): the marker files go, "AlarmsHistory.txt" appears, the window shows the
    // header, the side menu and the version line.
    void mainWindowInEmptyFolder()
    {
        PressconTest::PageHarness program(ShellTest::dbFixture(),
                                          PressconTest::PageHarness::WithController
                                              | PressconTest::PageHarness::KeepDirectory);
        QVERIFY2(program.isReady(), qPrintable(program.error()));
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        writeFile("shutdown", "");
        writeFile("language", "1");
        ShellTest::BoxRecorder boxes;
        RecordingProcessLauncher launcher;
        ProgramStart::readWorkingFolder({"presscon"});
        applicationDir = program.dir();
        currentLanguage = 2;

        auto* window = new formGeneral;
        window->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(window->pagesLoaded, 15000);

        QVERIFY(!QFile::exists("shutdown"));
        QVERIFY(!QFile::exists("language"));
        QCOMPARE(readFile("AlarmsHistory.txt"), QByteArray());
        QVERIFY(QFile::exists(".mb_bzds"));
        QCOMPARE(lbl(window, "labelVersion")->text(), QString("TAVISK 2.0.63-OpcUA-2025-11-19"));
        QVERIFY(wid(window, "topFrame")->isVisible());
        QVERIFY(wid(window, "frameButtonPages")->isVisible());
        QVERIFY(btn(window, "comButton01")->isVisible());
        QVERIFY(window->loginOverlay->isVisible());
        QCOMPARE(window->dataStore->getValueAsInt("Language"), 2);
        QCOMPARE(shownLanguage, 2);
        QVERIFY(developmentInstall);

        // Header values come from the controller.
        QVERIFY(program.waitOnline());
        QVERIFY(program.setControllerInt("RActPosCl", 12345));
        QTRY_COMPARE(lbl(window, "actClamp")->text(), QString("123.45"));
        PressconTest::PageHarness::saveScreen(window, "formGeneral_start");
        window->loginOverlay->hide();
        PressconTest::PageHarness::saveScreen(window, "formGeneral_startWithoutOverlay");
        delete window;
    }

    // The user manager page reads the users only once the built-in accounts check is
    // done. The check here runs only when the panel first needs the users: a page built
    // before it would miss the built-in accounts and take the stored "root" back with its
    // old password and level.
    void userPageAfterTheAccountsCheck()
    {
        PressconTest::PageHarness program(ShellTest::dbFixture(),
                                          PressconTest::PageHarness::WithController
                                              | PressconTest::PageHarness::KeepDirectory);
        QVERIFY2(program.isReady(), qPrintable(program.error()));
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        ShellTest::BoxRecorder boxes;
        RecordingProcessLauncher launcher;
        {
            Mivo::UserManager stored;
            QVERIFY(stored.addUser(Mivo::User("root", "old-root-pw", 4)));
            QVERIFY(stored.addUser(Mivo::User("alice", "alice-pw", 2)));
            QVERIFY(stored.save(".mb_bzds"));
        }
        applicationDir = program.dir();

        formGeneral::accountsCheckLaunch = std::launch::deferred;
        auto* window = new formGeneral;
        formGeneral::accountsCheckLaunch = std::launch::async;
        window->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        window->refreshTimer->stop();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (int tick = 0; tick < 200 && !window->userManagerPage; ++tick)
            window->showTime();
        QVERIFY(window->userManagerPage);

        QStringList names;
        auto* list = window->userManagerPage->findChild<QListWidget*>("listUsers");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        for (const QString& name : {ShellSettings::builderAccount().name, ShellSettings::serviceAccount().name,
                                    QStringLiteral("root"), ShellSettings::supportAccount().name,
                                    QStringLiteral("alice")})
            QVERIFY2(names.count(name) == 1, qPrintable(name + ": " + names.join(", ")));
        const auto root = window->dataStore->userManager().findUser("root");
        QVERIFY(root);
        QCOMPARE(root->accessLevel(), 100);
        QVERIFY(root->checkPassword(ShellSettings::rootAccount().password.toStdString()));
        QVERIFY(!root->checkPassword("old-root-pw"));
        delete window;
    }

    // Only the panel's five languages reach the controller's Language variable.
    void languageOutsideRangeIsNotWritten()
    {
        PressconTest::PageHarness program(ShellTest::dbFixture(),
                                          PressconTest::PageHarness::WithController
                                              | PressconTest::PageHarness::KeepDirectory);
        QVERIFY2(program.isReady(), qPrintable(program.error()));
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        ShellTest::BoxRecorder boxes;
        RecordingProcessLauncher launcher;
        applicationDir = program.dir();
        currentLanguage = 5;
        shownLanguage = 0;
        auto* window = new formGeneral;
        QCOMPARE(window->dataStore->getValueAsInt("Language"), 0);
        QCOMPARE(shownLanguage, 0);
        delete window;
    }

private:
    ShellTest::IsolatedSettings m_settings;
    QString m_home;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
