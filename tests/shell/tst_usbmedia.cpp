// USB media with a temporary media tree, mount table and kernel device folder; the
// outside programs (udisksctl) through the recording launcher.
#include "filewriter.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"
#include "systempaths.h"
#include "updatearchives.h"
#include "usbmedia.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Stands in for the program around UpdateArchives: saving reports success and ending the program
// does nothing, so the test process survives either call. The box is a member, so the pointer
// handed out stays valid as long as the host.
class FakeHost : public UpdateArchives::Host {
public:
    QMessageBox* messageBox() override { return &box; }
    bool saveAlarmsHistory() override { return true; }
    void closeGraphConnection() override {}
    void endProgram(int) override {}
    QMessageBox box;
};

} // namespace

// Each test drives UsbMedia by hand through step() and plays the system's part in between, by
// changing the media tree, the mount table or the kernel device folder. Results are read back from
// signals, recorded launcher calls and recorded boxes, so no real stick or udisksctl is needed.
class TestUsbMedia : public QObject {
    Q_OBJECT

    ShellTest::IsolatedSettings m_settings;
    // Made new by init() and deleted by cleanup() for every test function and data row. The path
    // helpers below go through m_root, so they work only between those two calls.
    QTemporaryDir* m_root = nullptr;
    RecordingProcessLauncher* m_launcher = nullptr;
    ShellTest::BoxRecorder* m_boxes = nullptr;
    FakeHost m_host;
    QMessageBox m_box;

    // Ends in a slash because the tests append folder names directly, as in media() + "stick".
    QString media() const { return m_root->filePath("media") + "/"; }
    QString mtab() const { return m_root->filePath("mtab"); }
    QString proc() const { return m_root->filePath("usb-storage") + "/"; }
    // Replaces the whole table, so a test lists every entry that should remain. A failing QVERIFY
    // in a helper like this one leaves only the helper; the test that called it runs on, already
    // marked as failed.
    void writeMtab(const QStringList& lines)
    {
        QFile f(mtab());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n').toUtf8() + "\n");
    }
    QString line(const QString& device, const QString& folder) const
    {
        QString escaped = media() + folder;
        // Blanks separate the fields of a mount table, so one inside a name is written as octal:
        // "MY STICK" becomes "MY\040STICK". Unescaped, the mount point would end at "MY".
        escaped.replace(" ", "\\040");
        return device + " " + escaped + " vfat rw,nosuid,nodev,relatime,uid=1000 0 0";
    }
    // The entry named 6 stands for a plugged-in device by merely existing; it is left empty.
    void kernelDevice(bool present)
    {
        if (present) {
            QFile f(proc() + "6");
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QFile::remove(proc() + "6");
        }
    }
    // The files under `folder`, by path from it, sorted.
    static QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        // Hidden files are listed too, so a leftover whose name starts with a dot would still show
        // up in the counts.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order, and the result is compared with a sorted list.
        files.sort();
        return files;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a lost file fails a comparison with its
        // expected content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Result of a program that started and ran to its end. Only a non-zero code brings error text,
    // which failedUnmountIsReported() looks for in the signal.
    ProcessLauncher::Result exitCode(int code)
    {
        ProcessLauncher::Result r;
        r.started = r.finished = true;
        r.exitCode = code;
        r.exitStatus = QProcess::NormalExit;
        r.standardError = code ? "Error unmounting /dev/sdc1: target is busy" : "";
        return r;
    }

private slots:
    void initTestCase()
    {
        // A failure here ends the run: Qt Test calls no test function after a failed
        // initTestCase().
        QVERIFY(m_settings.isValid());
    }
    void init()
    {
        m_root = new QTemporaryDir;
        QVERIFY(QDir(m_root->path()).mkpath("media"));
        QVERIFY(QDir(m_root->path()).mkpath("usb-storage"));
        // Has to follow the creation of m_root, from which both paths are built.
        SystemPaths::set(SystemPaths::Mtab, mtab());
        SystemPaths::set(SystemPaths::UsbStorageProc, proc());
        // The default table has no entry below the media folder, so a test begins without a
        // mounted stick.
        writeMtab({"proc /proc proc rw 0 0", "/dev/sda1 / ext4 rw 0 0"});
        m_launcher = new RecordingProcessLauncher;
        m_boxes = new ShellTest::BoxRecorder;
    }
    void cleanup()
    {
        delete m_boxes;
        delete m_launcher;
        // Goes last: deleting the QTemporaryDir removes the tree from disk.
        delete m_root;
    }

    void takesTheMountedStick_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain name") << "stick";
        QTest::newRow("name with blanks") << "MY STICK 2";
    }
    void takesTheMountedStick()
    {
        QFETCH(QString, folder);
        // Three candidates, of which only the middle one may be taken: the first is mounted but
        // holds guest additions, the last exists as a folder but has no entry in the table.
        QVERIFY(QDir(media()).mkpath("VBox_GAs_7.0.10"));
        QVERIFY(QDir(media()).mkpath(folder));
        QVERIFY(QDir(media()).mkpath("zz-not-mounted"));
        writeMtab({"proc /proc proc rw 0 0", line("/dev/sr0", "VBox_GAs_7.0.10"), line("/dev/sdc1", folder)});
        QFile archive(media() + folder + "/zephra.tar.gz");
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write("controller");
        archive.close();

        UpdateArchives updates(&m_host, "127.0.0.1", m_root->path());
        UsbMedia usb(media(), &updates);
        QSignalSpy recipes(&usb, &UsbMedia::recipeUsbFolderChanged);
        QSignalSpy icons(&usb, &UsbMedia::stickIconChanged);
        QCOMPARE(usb.usbFolder(), media() + "no_usb_inserted");
        QVERIFY(usb.step());
        QCOMPARE(usb.usbFolder(), media() + folder + "/");
        QVERIFY(QDir(media() + folder + "/recipes").exists());
        QVERIFY(QDir(media() + folder + "/screen_capture").exists());
        QCOMPARE(recipes.count(), 1);
        // The signal carries the recipe folder without a closing slash, unlike usbFolder().
        QCOMPARE(recipes.at(0).at(0).toString(), media() + folder + "/recipes");
        QCOMPARE(icons.count(), 1);
        QCOMPARE(icons.at(0).at(0).toString(), QString(":/usbON.png"));
        QCOMPARE(updates.usbUpdateState(), 1);
        QCOMPARE(updates.usbUpdateList(), QString("zephra.tar.gz\n"));
        // Still there at the next run: kept, nothing mounted.
        QVERIFY(usb.step());
        QCOMPARE(usb.usbFolder(), media() + folder + "/");
        QCOMPARE(m_launcher->calls().size(), 0);
    }

    void guestAdditionsAloneAreNoStick()
    {
        QVERIFY(QDir(media()).mkpath("VBox_GAs_7.0.10"));
        QVERIFY(QDir(media()).mkpath("VBOXADDITIONS_6.1"));
        // Both folders are mounted, so only their names can rule them out. Finding no stick is a
        // normal run: step() still returns true and the icon goes to off.
        writeMtab({line("/dev/sr0", "VBox_GAs_7.0.10"), line("/dev/sr1", "VBOXADDITIONS_6.1")});
        UsbMedia usb(media(), nullptr);
        QSignalSpy icons(&usb, &UsbMedia::stickIconChanged);
        QVERIFY(usb.step());
        QVERIFY(!usb.stickKnown());
        QCOMPARE(icons.at(0).at(0).toString(), QString(":/usbOFF.png"));
    }

    void unreadableMountTableEndsTheRun()
    {
        QVERIFY(QDir(media()).mkpath("stick"));
        // The folder alone must not count as a stick. Unlike a run that finds no stick, this one
        // returns false and sends no icon.
        QFile::remove(mtab());
        UsbMedia usb(media(), nullptr);
        QSignalSpy icons(&usb, &UsbMedia::stickIconChanged);
        QVERIFY(!usb.step());
        QCOMPARE(icons.count(), 0);
        QVERIFY(!usb.stickKnown());
    }

    void kernelStickIsMounted()
    {
        kernelDevice(true);
        UsbMedia usb(media(), nullptr);
        QVERIFY(usb.step());
        const auto mounts = m_launcher->callsOf("udisksctl");
        QCOMPARE(mounts.size(), 1);
        QCOMPARE(mounts.at(0).mode, RecordingProcessLauncher::Mode::Start);
        // No release has found a device yet, so the mount uses /dev/sdb1;
        // releaseByTheSticksOwnEntry() shows the other case.
        QCOMPARE(mounts.at(0).arguments, (QStringList {"mount", "-b", "/dev/sdb1"}));
    }

    // Follows one stick from mount to replacement. releaseState() stays 0 while udisksctl runs,
    // becomes 1 when it succeeds, 2 once the folder is gone and the box was shown, and returns to
    // 0 when the kernel device disappears.
    void releaseByTheSticksOwnEntry()
    {
        QVERIFY(QDir(media()).mkpath("MY STICK"));
        // The stick's line is not the last one of the table.
        writeMtab({"/dev/sda1 / ext4 rw 0 0", line("/dev/sdc1", "MY STICK"), "/dev/sda3 /boot ext4 rw 0 0",
                   "tmpfs /run/user/1000 tmpfs rw 0 0"});
        kernelDevice(true);
        UpdateArchives updates(&m_host, "127.0.0.1", m_root->path());
        UsbMedia usb(media(), &updates);
        usb.setMessageBox(&m_box);
        QVERIFY(usb.step());
        QVERIFY(usb.stickKnown());
        QSignalSpy released(&usb, &UsbMedia::stickReleased);
        // While udisksctl runs the panel goes on; the press again starts no second unmount,
        // and the release is told only once the program has answered.
        m_launcher->hold("udisksctl");
        QVERIFY(usb.release(true));
        QVERIFY(usb.releasing());
        QVERIFY(!usb.release(true));
        bool served = false;
        // The timer can fire only if the event loop turns, so this proves that release() does not
        // block. It also gives a premature stickReleased the chance to arrive before its count is
        // checked.
        QTimer::singleShot(0, &usb, [&] { served = true; });
        QTRY_VERIFY(served);
        QCOMPARE(released.count(), 0);
        QCOMPARE(usb.releaseState(), 0);
        QVERIFY(m_launcher->release("udisksctl"));
        QTRY_COMPARE(released.count(), 1);
        QVERIFY(!usb.releasing());
        const auto calls = m_launcher->callsOf("udisksctl");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).mode, RecordingProcessLauncher::Mode::Async);
        QCOMPARE(calls.at(0).arguments, (QStringList {"unmount", "-b", "/dev/sdc1"}));
        QCOMPARE(usb.usbDevice(), QString("/dev/sdc1"));
        QCOMPARE(usb.releaseState(), 1);

        // The system takes the folder away: reported once, and the stick left in is not
        // mounted again.
        QVERIFY(QDir(media() + "MY STICK").removeRecursively());
        writeMtab({"/dev/sda1 / ext4 rw 0 0"});
        QVERIFY(usb.step());
        QVERIFY(!usb.stickKnown());
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).text, QString("USB safely removed. You can disconnected!"));
        QCOMPARE(m_boxes->boxes.at(0).informativeText, QString("Press OK to proceed."));
        QCOMPARE(usb.releaseState(), 2);
        // The kernel device is still there and nothing is mounted, which would otherwise call for
        // a mount. State 2 holds that back, so the one recorded call is still the unmount.
        QVERIFY(usb.step());
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_launcher->callsOf("udisksctl").size(), 1);
        // Pulled out, then a stick comes: mounted with the device the release found.
        kernelDevice(false);
        // This run without the device is what resets the state; the next stick is mounted only
        // after it.
        QVERIFY(usb.step());
        QCOMPARE(usb.releaseState(), 0);
        kernelDevice(true);
        QVERIFY(usb.step());
        QCOMPARE(m_launcher->callsOf("udisksctl").size(), 2);
        QCOMPARE(m_launcher->callsOf("udisksctl").at(1).arguments, (QStringList {"mount", "-b", "/dev/sdc1"}));
    }

    void releaseNeedsTheRecipeFolderAndAnEntry_data()
    {
        QTest::addColumn<bool>("recipeFolder");
        QTest::addColumn<QStringList>("table");
        // SELF and @MEDIA@ are placeholders because Qt Test calls the data function before init(),
        // when there is no m_root to build a path from. The test fills them in.
        QTest::newRow("recipe page without USB folder") << false << QStringList {"SELF"};
        QTest::newRow("no entry for the stick") << true << QStringList {"/dev/sdb1 /media/other vfat rw 0 0"};
        // "stick2" begins with "stick", so a match on the start of the mount point would unmount
        // /dev/sdb1, another stick.
        QTest::newRow("prefix of another mount point") << true << QStringList {"/dev/sdb1 @MEDIA@stick2 vfat rw 0 0"};
        // The first field ends up as an argument of udisksctl, where a leading dash would read as
        // an option.
        QTest::newRow("not a block device") << true << QStringList {"-oremove @MEDIA@stick vfat rw 0 0"};
    }
    void releaseNeedsTheRecipeFolderAndAnEntry()
    {
        QFETCH(bool, recipeFolder);
        QFETCH(QStringList, table);
        QVERIFY(QDir(media()).mkpath("stick"));
        writeMtab({line("/dev/sdc1", "stick")});
        UsbMedia usb(media(), nullptr);
        QVERIFY(usb.step());
        QVERIFY(usb.stickKnown());
        // The table changes only after the stick was taken with a good entry, so it is release()
        // that must notice, by reading the table again.
        if (table != QStringList {"SELF"})
            writeMtab(table.replaceInStrings("@MEDIA@", media()));
        QSignalSpy failed(&usb, &UsbMedia::releaseFailed);
        QVERIFY(!usb.release(recipeFolder));
        QCOMPARE(m_launcher->calls().size(), 0);
        QCOMPARE(usb.releaseState(), 0);
        // A missing recipe folder is refused without a signal; a table without a usable entry is
        // reported once.
        QCOMPARE(failed.count(), recipeFolder ? 1 : 0);
    }

    void failedUnmountIsReported()
    {
        QVERIFY(QDir(media()).mkpath("stick"));
        writeMtab({line("/dev/sdc1", "stick")});
        m_launcher->setResult("udisksctl", exitCode(1));
        UsbMedia usb(media(), nullptr);
        usb.setMessageBox(&m_box);
        QVERIFY(usb.step());
        QSignalSpy failed(&usb, &UsbMedia::releaseFailed);
        QSignalSpy released(&usb, &UsbMedia::stickReleased);
        // True means only that the unmount was started. Its failure arrives later through
        // releaseFailed, hence the waiting compare.
        QVERIFY(usb.release(true));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(released.count(), 0);
        QVERIFY(failed.at(0).at(0).toString().contains("target is busy"));
        QCOMPARE(usb.releaseState(), 0);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY(m_boxes->boxes.at(0).text.startsWith("USB stick NOT released!"));
    }

    void stickPulledWithoutReleaseIsForgottenQuietly()
    {
        QVERIFY(QDir(media()).mkpath("stick"));
        writeMtab({line("/dev/sdc1", "stick")});
        UsbMedia usb(media(), nullptr);
        usb.setMessageBox(&m_box);
        QSignalSpy icons(&usb, &UsbMedia::stickIconChanged);
        QSignalSpy recipes(&usb, &UsbMedia::recipeUsbFolderChanged);
        // Takes the stick first, so that the second run has one to forget. As no release was asked
        // for, no box may appear.
        QVERIFY(usb.step());
        QVERIFY(QDir(media() + "stick").removeRecursively());
        QVERIFY(usb.step());
        QCOMPARE(usb.usbFolder(), media() + "no_usb_insert");
        QCOMPARE(recipes.last().at(0).toString(), media() + "no_usb_insert");
        QCOMPARE(icons.last().at(0).toString(), QString(":/usbOFF.png"));
        QCOMPARE(m_boxes->boxes.size(), 0);
    }

    // Saves to the stick that a kill ended (the panel's temporaries beside its recipes and
    // page pictures) are cleared when the stick is next taken; a person's files on it stay,
    // also those named like a temporary of another program or in folders of their own.
    void takenStickLosesWhatKilledSavesLeft()
    {
        const QString stick = media() + "stick/";
        const QStringList own = {"recipes/S.MOULD", "recipes/S.MOULD.txt", "recipes/S.SETUP", "recipes/S.DRIVES",
                                 "screen_capture/2024-05-06/10-00-00-Scheda.pdf",
                                 "screen_capture/2024-05-06/10-00-00.png"};
        QStringList kept;
        for (const QString& file : own) {
            QVERIFY(QDir().mkpath(QFileInfo(stick + file).absolutePath()));
            kept << file;
            // Each of the six files gets two neighbours with similar names, giving 18 files that
            // must survive.
            for (const QString& mine : {file, file + ".backup", file + ".AbCdEf"}) {
                QFile f(stick + mine);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("a person's");
            }
            kept << file + ".backup" << file + ".AbCdEf";
        }
        // Near misses, each wrong in one respect: a folder that is not the panel's, a file type
        // that is not a recipe, a suffix of four letters instead of six, and a recipe name outside
        // the recipe folder.
        for (const char* other : {"photos/cap.png.presscon-save-AbCdEf", "recipes/notes.odt.presscon-save-AbCdEf",
                                  "recipes/S.MOULD.presscon-save-AbCd", "archive.MOULD.presscon-save-AbCdEf"}) {
            QVERIFY(QDir().mkpath(QFileInfo(stick + other).absolutePath()));
            QFile f(stick + other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            kept << QString::fromLatin1(other);
        }
        // The panel killed while it saves each of them to the stick.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (const QString& file : own) {
                // Never deleted or committed, so no destructor can tidy up the temporary; SIGKILL
                // then ends the child without any exit handling. The child makes no QVERIFY, which
                // would return into the test runner as a second process.
                auto* save = new FileWriter::SaveFile(stick + file);
                save->open();
                save->write("half of the new ");
            }
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Shows that the kill really left one temporary per save: 22 files to keep plus 6 make 28.
        // Without this the check after step() could pass with nothing to clear.
        QCOMPARE(filesUnder(stick).size(), kept.size() + own.size());

        writeMtab({line("/dev/sdc1", "stick")});
        UsbMedia usb(media(), nullptr);
        QVERIFY(usb.step());
        QCOMPARE(usb.usbFolder(), stick);
        kept.sort();
        QCOMPARE(filesUnder(stick), kept);
        for (const QString& file : own)
            QCOMPARE(readAll(stick + file), QByteArray("a person's"));
    }

    void mountFieldsAreDecoded_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("blank") << "/media/zp4000/MY\\040STICK" << "/media/zp4000/MY STICK";
        QTest::newRow("tab and newline") << "a\\011b\\012c" << "a\tb\nc";
        QTest::newRow("backslash") << "a\\134b" << "a\\b";
        // An escape needs three octal digits. With 9 among them, or with the text ending early as
        // in the next row, the backslash and what follows stay as they are.
        QTest::newRow("not octal") << "a\\09b" << "a\\09b";
        QTest::newRow("short at end") << "a\\04" << "a\\04";
        // \303\251 are the two UTF-8 bytes of one letter, so escapes must be joined as bytes
        // before conversion to text. The same letter standing unescaped earlier in the field must
        // come through unchanged.
        QTest::newRow("utf-8 name") << QString::fromUtf8("/media/\xc3\xa9t\\303\\251") << QString::fromUtf8("/media/\xc3\xa9t\xc3\xa9");
    }
    void mountFieldsAreDecoded()
    {
        QFETCH(QString, field);
        QFETCH(QString, decoded);
        QCOMPARE(UsbMedia::decodeMountField(field), decoded);
    }
};

QTEST_MAIN(TestUsbMedia)
#include "tst_usbmedia.moc"
