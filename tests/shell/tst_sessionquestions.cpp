// A question belongs to the session that asked it, through the main window against a controller
// holding a configured machine: a service user starts an action that asks first (a recipe
// deleted, saved or copied over one that exists, the print-screen cycle, the cycle history's
// size, the cycle counter's reset, a user deleted, the shut-down by its key or by X), and
// under the open question the session ends. The automatic log-out and the sign-in time-out
// answer the question "No" (a guest signs in after it, at a level that could act), and a Yes
// given at a level that may no longer act does nothing: no file changes, no cycle starts, the
// ring keeps its size and the controller its value, no request goes out, the user stays,
// nothing halts.
#include "configuredmachine.h"
#include "mainwindowfixture.h"
#include "usbfolders.h"

#include "filequeue.h"
#include "formpiecehistory.h"
#include "mancom.h"
#include "spccolumns.h"
#include "tinputvalue.h"
#include "usbmedia.h"

#include <mivo/widgets/editinteger.h>

#include "user.h"
#include "usermanager.h"

#include <QDir>
#include <QListWidget>
#include <QFile>
#include <QStackedWidget>
#include <QTreeView>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

constexpr int kRingCapacity = 500;

} // namespace

class TestSessionQuestions : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    ShellTest::UsbFolders usb;
    formGeneral* w = nullptr;

    QString work(const QString& name) const { return QDir(f.harness->dir()).filePath(name); }
    QString stick() const { return usb.media() + QStringLiteral("STICK"); }
    template <class T = QWidget>
    T* child(QObject* parent, const char* name) const { return parent->findChild<T*>(QLatin1String(name)); }
    formPieceHistory* cycleHistory() const { return w->findChild<formPieceHistory*>(); }
    QListWidget* userList() const { return child<QListWidget>(w->userManagerPage, "listUsers"); }
    // Write requests from the `from`th on that reached the controller variable `name`.
    int writesTo(const char* name, size_t from) const
    {
        const int address = w->dataStore->getDescription(name).remoteInfo.address();
        const auto writes = f.harness->controller()->writeRequests();
        int n = 0;
        for (size_t i = from; i < writes.size(); ++i)
            n += writes[i].address <= address && address < writes[i].address + writes[i].count ? 1 : 0;
        return n;
    }

    // Clicks a file of a recipe list on the recipe page as the operator does.
    bool clickRecipe(const char* list, const QString& path)
    {
        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        return ShellTest::MainWindowFixture::clickFile(child<QTreeView>(w->recipesPage, list), path);
    }

    // The operator's entry of `digits` on the keypad for the shown field bound to `variable`.
    void keypadEntry(const QString& variable, const QString& digits)
    {
        Mivo::Widgets::EditInteger* field = f.touchableField(variable);
        QVERIFY2(field, qPrintable(variable));
        w->myClearFocus();
        w->showTime();
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, field->mapTo(w, field->rect().center()));
        w->showTime();
        QVERIFY(w->keypad->isVisible());
        QVERIFY(PageHarness::typeOnKeypad(w->keypad, digits));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(usb.isValid());
        usb.clear();
        usb.pointPanelHere();
        usb.writeMtab(stick());
        QVERIFY(writeFile(stick() + QStringLiteral("/recipes/RA.MOULD"), "# presscon recipe\n# the stick's RA\n"));
        f.prepareFolder = [](const QString& dir) {
            const QDir d(dir);
            // A user of the panel's, in its users file.
            Mivo::UserManager users;
            users.addUser(Mivo::User("op3", "op3-pw", 1));
            users.save(d.filePath(QStringLiteral(".mb_bzds")).toStdString());
            writeFile(d.filePath(QStringLiteral("recipes/RA.MOULD")), "# presscon recipe\n# the panel's RA\n");
            writeFile(d.filePath(QStringLiteral("recipes/RB.MOULD")), "# presscon recipe\n# RB\n");
            // The cycles of the order so far in the ring.
            FileQueue ring(d.filePath(QStringLiteral("QHISTORY")), CycleRecord::kSize, kRingCapacity);
            unsigned char bytes[CycleRecord::kSize];
            for (int i = 0; i < 40; ++i) {
                CycleRecord r;
                r.values[0] = float(1000 + i);
                r.toBytes(bytes);
                ring.push(bytes);
            }
        };
        f.prepareController = [](PageHarness& h) {
            ShellTest::MachineImage machine(*h.store());
            machine.awayFromDefaults();
            machine.commissioned();
            for (const auto& v : std::map<std::string, double>{{"EnAutoLogin", 0}, {"RSRicArt", 0}, {"ScrCaptEnable", 1},
                                                                {"NPieceHistory", kRingCapacity}, {"HMI_StsAut", 0},
                                                                {"HMI_StsS_A", 0}, {"RAbCloud", 0}, {"EnJsonApp", 0}})
                machine.set(v.first, v.second);
            QString error;
            QVERIFY2(machine.load(*h.controller(), &error), qPrintable(error));
        };
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        QCOMPARE(userList()->findItems(QStringLiteral("op3"), Qt::MatchExactly).size(), 1);
        w->keypad->setCloseInterval(600000);
        w->keypad->setTouchGuardInterval(0);
        // One housekeeping run takes the stick.
        w->timer1min();
        QTRY_VERIFY(QFileInfo(w->usb ? w->usb->usbFolder() : QString()).isDir());
        QVERIFY(cycleHistory()->queue());
        QCOMPARE(cycleHistory()->queue()->header().capacity, kRingCapacity);
        statusFlags = 0;
    }

    void cleanupTestCase() { f.tearDown(); }

    void answeredForTheSessionThatAsked_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("end"); // how the session ends under the question
        const std::pair<const char*, const char*> actions[] = {
            {"recipe delete", "Do you really want delete recipe?"},
            {"recipe save over one that exists", "Recipe file already exist! Overwrite it?"},
            {"recipe copy over one that exists", "Recipe file already exist! Overwrite it?"},
            {"print-screen cycle", "Do you really want to start the Print-Screen Cycle?"},
            {"cycle history size", "You are modifying the SPC file size!"},
            {"cycle counter reset", "You are trying to reset the production counters!"},
            {"user delete", "Delete user op3?"},
            // Last: an old panel shuts down here.
            {"shut-down key", "Do you really want system shutdown?"},
            {"key X", "Do you really want system shutdown?"},
        };
        for (const auto& a : actions) {
            QTest::addRow("%s, automatic log-out", a.first) << a.first << a.second << "automatic log-out";
            QTest::addRow("%s, sign-in time-out", a.first) << a.first << a.second << "sign-in time-out";
            QTest::addRow("%s, a guest meanwhile", a.first) << a.first << a.second << "a guest meanwhile";
        }
    }
    void answeredForTheSessionThatAsked()
    {
        QFETCH(QString, action);
        QFETCH(QString, question);
        QFETCH(QString, end);
        const bool automaticLogOut = end != QLatin1String("a guest meanwhile");
        // After the automatic log-out a guest comes in at once, at a level that may change
        // recipes and shut down.
        QVERIFY(f.controllerInt("EnAutoLogin", automaticLogOut ? 1 : 0));
        QVERIFY(f.signInAtOverlay(QStringLiteral("root"), QStringLiteral("mivo-root")));
        QCOMPARE(currentAccessLevel, 100);
        statusFlags = 0;
        printScreenCycleActive = false;
        QVERIFY(writeFile(work(QStringLiteral("recipes/RA.MOULD")), "# presscon recipe\n# the panel's RA\n"));
        QVERIFY(writeFile(work(QStringLiteral("recipes/RB.MOULD")), "# presscon recipe\n# RB\n"));
        QFile::remove(work(QStringLiteral("recipes/RB.MOULD.txt")));
        const QByteArray localRA = fileBytes(work(QStringLiteral("recipes/RA.MOULD")));
        const QByteArray localRB = fileBytes(work(QStringLiteral("recipes/RB.MOULD")));
        f.launcher->clear();
        const size_t requests = f.harness->controller()->writeRequests().size();

        // The operator walks away from the open question; meanwhile the session ends, then
        // someone presses Yes.
        QStringList asked;
        int levelAtAnswer = -2;
        bool resizeMarked = false;
        ModalBox::setHandler([&](QMessageBox& box) {
            if (!(box.standardButtons() & QMessageBox::Yes) || !asked.isEmpty())
                return int(QMessageBox::Ok);
            asked << box.text();
            // A resize asked about is marked as under way (a kill now leaves the mark).
            resizeMarked = QFile::exists(work(QStringLiteral("QHISTORY.resize")));
            if (end == QLatin1String("automatic log-out")) {
                idleCountdown = 1;
                f.cycle();
            } else if (end == QLatin1String("sign-in time-out")) {
                w->loginCountdown = 1;
                f.cycle();
            } else {
                f.signIn(QStringLiteral("guest"), 0);
            }
            levelAtAnswer = currentAccessLevel;
            return int(QMessageBox::Yes);
        });

        if (action == QLatin1String("recipe delete")) {
            QVERIFY(clickRecipe("treeViewCF", work(QStringLiteral("recipes/RB.MOULD"))));
            PageHarness::click(child<QPushButton>(w->recipesPage, "buttonDelete"));
        } else if (action == QLatin1String("recipe save over one that exists")) {
            QVERIFY(clickRecipe("treeViewCF", work(QStringLiteral("recipes/RB.MOULD"))));
            PageHarness::click(child<QPushButton>(w->recipesPage, "buttonSave"));
        } else if (action == QLatin1String("recipe copy over one that exists")) {
            QVERIFY(clickRecipe("treeViewUSB", stick() + QStringLiteral("/recipes/RA.MOULD")));
            PageHarness::click(child<QPushButton>(w->recipesPage, "pushCopy"));
        } else if (action == QLatin1String("print-screen cycle")) {
            QTest::mouseClick(w->manualPanel->ComPrintScreen, Qt::LeftButton);
        } else if (action == QLatin1String("cycle history size")) {
            QTest::mouseClick(child<QPushButton>(w, "comButton09"), Qt::LeftButton); // SPC data setting
            QCOMPARE(w->findChild<QStackedWidget*>(QStringLiteral("stkwTop"))->currentIndex(), 27);
            keypadEntry(QStringLiteral("NPieceHistory"), QStringLiteral("250"));
        } else if (action == QLatin1String("cycle counter reset")) {
            w->switchPage(17, 15, 19);
            PageHarness::click(child<QPushButton>(w, "pbCycles"));
        } else if (action == QLatin1String("user delete")) {
            w->switchPage(20, 4, 6);
            QListWidgetItem* op3 = nullptr;
            for (QListWidgetItem* item : userList()->findItems(QStringLiteral("op3"), Qt::MatchExactly))
                op3 = item;
            QVERIFY(op3);
            QTest::mouseClick(userList()->viewport(), Qt::LeftButton, {}, userList()->visualItemRect(op3).center());
            PageHarness::click(child<QPushButton>(w->userManagerPage, "pbDelete"));
        } else if (action == QLatin1String("shut-down key")) {
            PageHarness::click(child<QPushButton>(w, "comShutdown"));
        } else if (action == QLatin1String("key X")) {
            w->activateWindow();
            QTest::keyClick(w, Qt::Key_X);
        }
        QTest::qWait(100);
        f.boxes.reset(new ShellTest::BoxRecorder);

        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(question), qPrintable(asked.first()));
        QCOMPARE(levelAtAnswer, automaticLogOut ? 1 : 0);
        // Nothing of the action happened.
        QCOMPARE(fileBytes(work(QStringLiteral("recipes/RB.MOULD"))), localRB);
        QCOMPARE(fileBytes(work(QStringLiteral("recipes/RA.MOULD"))), localRA);
        QVERIFY(!QFile::exists(work(QStringLiteral("recipes/RB.MOULD.txt"))));
        QVERIFY(!printScreenCycleActive);
        QCOMPARE(cycleHistory()->queue()->header().capacity, kRingCapacity);
        QTRY_COMPARE(f.harness->controllerInt("NPieceHistory"), kRingCapacity);
        QCOMPARE(w->dataStore->getValueAsInt("NPieceHistory"), kRingCapacity);
        QCOMPARE(resizeMarked, action == QLatin1String("cycle history size"));
        QTRY_VERIFY(!QFile::exists(work(QStringLiteral("QHISTORY.resize"))));
        QCOMPARE(writesTo("HMI_Req33", requests), 0);
        QCOMPARE(f.harness->controllerInt("HMI_Req33"), 0);
        QVERIFY(w->dataStore->userManager().findUser("op3"));
        QCOMPARE(userList()->findItems(QStringLiteral("op3"), Qt::MatchExactly).size(), 1);
        Mivo::UserManager stored;
        QVERIFY(stored.load(work(QStringLiteral(".mb_bzds")).toStdString()));
        QVERIFY(stored.findUser("op3"));
        QVERIFY(!QFile::exists(work(QStringLiteral("shutdown"))));
        QCOMPARE(f.exitCodes, QList<int>());
        for (const char* program : {"sudo", "gnome-session-quit", "lxsession-logout"})
            QVERIFY2(f.launcher->callsOf(program).isEmpty(), program);
    }
};

QTEST_MAIN(TestSessionQuestions)
#include "tst_sessionquestions.moc"
