// Nobody gets more than their level, with the whole main window against a controller holding a
// configured machine: the automatic log-out of a service user ends the session as the
// "Logout ?" form does (sign-in form, header, badge, shut-down button, programs, page history),
// the session the overlay came up over ends however it came, and whoever signs in next (the
// guest, a named user, nobody after a wrong password) is the one the header, the change
// history and the log name, nothing behind the sign-in form takes a key, a touch or the focus,
// every touch and key (a field, the keypad's keys, a list, Tab and digits of a keyboard)
// restarts the sign-in and screensaver time-outs so that neither comes while the operator
// works and a typed entry survives them, remote assistance and the browser run once for the panel and end with the session, the
// remote-support tunnel is told about once per setting whatever order the controller and the
// panel started in, the keypad never covers a message box, and the overlay that fades out
// after a sign-in lets the first tap through.
#include "mainwindowfixture.h"

#include "formscreensaver.h"
#include "formtabproducounter.h"
#include "mainwindowpages.h"
#include "modalbox.h"
#include "myqlineedit.h"
#include "operatorprograms.h"
#include "servicevalues.h"
#include "systempaths.h"
#include "tinputvalue.h"

#include <datastore.h>
#include <mivo/widgets/editinteger.h>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

const QSet<int> kOperatorPages {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 41, 42};

const char* const kTunnelNoKey =
    "La funzione di tunnel tra Clavora e Server Pellora non e' attivabile per mancanza credenziali!\n"
    "Contattare Pellora!";

} // namespace

class TestSessionAccess : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;
    QTemporaryDir system; // job folder, the (missing) tunnel key

    template <class T = QWidget>
    T* child(const char* name) const { return w->findChild<T*>(QLatin1String(name)); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    int top() const { return child<QStackedWidget>("stkwTop")->currentIndex(); }

    void controllerInt(const char* name, int value) { QVERIFY(f.controllerInt(name, value)); }

    // Signs in through the overlay's fields and button (empty fields: the automatic guest).
    void signIn(const QString& name, const QString& password)
    {
        QVERIFY(w->loginOverlay->pbLogin->text() != QString("Logout ?"));
        w->loginOverlay->userField->setText(name);
        w->loginOverlay->passwordField->setText(password);
        QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        ShellTest::endFades(w->loginOverlay);
        QTRY_VERIFY(w->loginOverlay->isHidden());
    }
    // The overlay in its sign-in form, whoever was signed in.
    void toSignInForm()
    {
        if (w->loginOverlay->isHidden())
            QTest::mouseClick(button("comButton13"), Qt::LeftButton);
        if (w->loginOverlay->pbLogin->text() == QString("Logout ?"))
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        ShellTest::endFades(w->loginOverlay);
    }
    void logOut()
    {
        QTest::mouseClick(button("comButton13"), Qt::LeftButton);
        QCOMPARE(w->loginOverlay->pbLogin->text(), QString("Logout ?"));
        QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        ShellTest::endFades(w->loginOverlay);
    }
    // The overlay asks for a sign-in and nothing else: no way past it without one.
    void verifySignInForm()
    {
        QVERIFY(w->loginOverlay->isVisible());
        QCOMPARE(w->loginOverlay->pbLogin->text(), QString("Sign In"));
        QVERIFY(w->loginOverlay->pbCancel->isHidden());
        QVERIFY(w->loginOverlay->userField->isEnabled());
        QVERIFY(w->loginOverlay->passwordField->isEnabled());
        QVERIFY(w->loginOverlay->userField->text().isEmpty());
        QVERIFY(w->loginOverlay->geometry().contains(w->rect()));
        // Cancel's slot, reached any way, leaves the overlay up.
        w->logoutDenied();
        QVERIFY(w->loginOverlay->isVisible());
        QVERIFY(w->loginOverlay->pbCancel->isHidden());
    }
    int tunnelBoxes() const
    {
        int n = 0;
        for (const auto& box : f.boxes->boxes)
            n += box.text.contains(QLatin1String("tunnel")) ? 1 : 0;
        return n;
    }
    // The operator leaves the production page for the mould page.
    void visitProduction()
    {
        w->switchPage(17, 15, 19);
        QVERIFY(w->tabProducounter->isVisible());
        w->switchPage(0, 0, 0);
        QVERIFY(!w->tabProducounter->isVisible());
    }

    // A finger on the screen at the centre of `target`: it lands on whatever lies there.
    static void touchAt(QWidget* target)
    {
        QWidget* window = target->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
    }
    QWidget* keypadKey(const char* name) const { return w->keypad->findChild<QWidget*>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(system.isValid());
        QVERIFY(QDir().mkpath(system.filePath("jsons")));
        SystemPaths::set(SystemPaths::WebJsonFolder, system.filePath("jsons") + '/');
        SystemPaths::set(SystemPaths::TunnelKeyFile, system.filePath("no-key/id_ecdsa"));
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        QVERIFY(w->dataStore->userManager().addUser(Mivo::User("tech", "tech-pw", 3)));
        // A configured machine, not the database's defaults.
        controllerInt("IDJsonApp", 7);
        controllerInt("CustomerID", 3);
        controllerInt("EjMachineStroke", 15500);
        controllerInt("EnAutoLogin", 0);
        // Remote assistance and the browser: programs that run until they are ended.
        f.launcher->setSubstitute("teamviewer", "/bin/cat");
        f.launcher->setSubstitute("firefox", "/bin/cat");
        statusFlags = 0;
        w->loginOverlay->show();
        w->loginOverlay->raise();
    }

    void cleanupTestCase() { f.tearDown(); }

    // A service user (level 100) opens "Logout ?" and walks away: the automatic log-out
    // ends the session as the form's Logout would. With the automatic guest on, the guest
    // comes in at once with the operator side menu and only operator pages behind Back.
    void automaticLogOutEndsTheSession_data()
    {
        QTest::addColumn<int>("guestLevel"); // EnAutoLogin: 0 none
        QTest::newRow("no automatic guest") << 0;
        QTest::newRow("automatic guest at level 2") << 2;
    }
    void automaticLogOutEndsTheSession()
    {
        QFETCH(int, guestLevel);
        controllerInt("EnAutoLogin", 0);
        signIn("root", "mivo-root");
        QCOMPARE(currentAccessLevel, 100);
        QVERIFY(w->engineerMode);
        QCOMPARE(button("comButton20_2")->text(), QString("root"));
        // The engineer's pages (the change history, the drive 0 parameters) among operator
        // pages.
        for (int page : {3, 29, 8, 13, 23, 8})
            w->switchPage(page, 2, 4);
        w->menuChoosedPage("menuMonitoring2");
        w->menuChoosedPage("menuProcessControl2");
        QPointer<QProcess> assistance = w->operatorPrograms->process("teamviewer");
        QPointer<QProcess> browser = w->operatorPrograms->process("firefox");
        QVERIFY(assistance && assistance->waitForStarted(5000));
        QVERIFY(browser && browser->waitForStarted(5000));
        QTest::mouseClick(button("comButton13"), Qt::LeftButton);
        QCOMPARE(w->loginOverlay->pbLogin->text(), QString("Logout ?"));
        QVERIFY(w->loginOverlay->pbCancel->isVisible());

        // Nobody touches the panel until the idle count runs out.
        controllerInt("EnAutoLogin", guestLevel);
        idleCountdown = 1;
        f.cycle();
        QCOMPARE(levelBeforeLogout, 100);
        QTRY_VERIFY(!assistance || assistance->state() == QProcess::NotRunning);
        QTRY_VERIFY(!browser || browser->state() == QProcess::NotRunning);
        QVERIFY(!w->operatorPrograms->process("teamviewer"));

        if (guestLevel == 0) {
            verifySignInForm();
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->loginOverlay->graphicsEffect());
            QTRY_VERIFY(!fade || fade->opacity() >= 1.0);
            PageHarness::saveScreen(w, "formGeneral_automaticLogOut");
            QCOMPARE(currentUser, QString("????"));
            QCOMPARE(currentAccessLevel, 0);
            QCOMPARE(w->dataStore->accessLevel(), 0);
            QVERIFY(!w->dataStore->userManager().loggedIn());
            QCOMPARE(child<QLabel>("labelLoggedIn")->text(), QString("????"));
            QCOMPARE(child<QLabel>("labelLevel")->text(), QString("0"));
            QCOMPARE(button("comButton20_2")->text(), QString());
            QCOMPARE(button("comButton20_2")->iconSize(), QSize(30, 30));
            QVERIFY(!button("comShutdown")->isEnabled());
            QCOMPARE(w->historyIndex, -1);
            QVERIFY(w->savedHistoryTop.contains(8) && w->savedHistoryTop.contains(29));
            signIn(QString(), QString()); // the guest at level 0
        }

        // The guest has the operator's panel only.
        QCOMPARE(currentUser, QString("guest"));
        QCOMPARE(currentAccessLevel, guestLevel);
        QVERIFY(!w->engineerMode);
        QCOMPARE(top(), 7);
        QCOMPARE(button("comShutdown")->isEnabled(), guestLevel >= 1);
        QCOMPARE(button("comButton20_2")->text(), QString());
        QVERIFY(!w->historyTop.isEmpty());
        for (int page : w->historyTop)
            QVERIFY2(kOperatorPages.contains(page) || page == 7, qPrintable(QString::number(page)));
        for (int i = 0; i < 12; ++i) {
            QTest::mouseClick(button("comButton02"), Qt::LeftButton);
            QVERIFY2(kOperatorPages.contains(top()) || top() == 7, qPrintable(QString::number(top())));
            QVERIFY(!w->engineerMode);
        }
        for (int i = 0; i < 12; ++i) {
            QTest::mouseClick(button("comButton03"), Qt::LeftButton);
            QVERIFY2(kOperatorPages.contains(top()) || top() == 7, qPrintable(QString::number(top())));
        }
        // The controller kept the machine's value: the guest changed nothing.
        QCOMPARE(f.harness->controllerInt("EjMachineStroke"), 15500);
        logOut();
    }

    // However the sign-in overlay came up over a service user's session, that session is over
    // at once (nobody signed in but the automatic guest, remote assistance ended), and the
    // one who signs in next is alone: the guest ("Sign In" with both fields empty, or the
    // automatic sign-in), a named user, or nobody after a wrong password. The header names
    // them at their level, a rule of the panel books its change under their name, and
    // their entry goes into the change history under it (a refused one into the log).
    void theOneWhoSignsInNextIsAlone_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("next"); // "guest", a user's name, or "wrong password"
        QTest::addColumn<int>("guestLevel"); // EnAutoLogin
        QTest::newRow("Logout ?") << "logout" << "guest" << 4;
        QTest::newRow("sign-in time-out") << "time-out" << "guest" << 4;
        QTest::newRow("sign-in time-out, the guest looking only") << "time-out" << "guest" << 0;
        QTest::newRow("sign-in time-out under the screensaver") << "screensaver" << "guest" << 4;
        QTest::newRow("sign-in time-out, a named user") << "time-out" << "tech" << 0;
        QTest::newRow("sign-in time-out under the screensaver, a named user") << "screensaver" << "tech" << 0;
        QTest::newRow("sign-in time-out, a wrong password") << "time-out" << "wrong password" << 0;
        QTest::newRow("service levels' log-out, automatic guest") << "idle" << "guest" << 4;
        QTest::newRow("service levels' log-out under a question") << "idle under a question" << "guest" << 4;
    }
    void theOneWhoSignsInNextIsAlone()
    {
        QFETCH(QString, way);
        QFETCH(QString, next);
        QFETCH(int, guestLevel);
        const int savedMode = screenSaverMode;
        auto restore = qScopeGuard([&] {
            screenSaverMode = savedMode;
            w->screenSaver->hide();
            w->keypad->accept();
        });
        screenSaverMode = 0;
        controllerInt("EnAutoLogin", 0);
        controllerInt("SpdClOp9", 0);
        toSignInForm();
        signIn("service", "mivo-100");
        QCOMPARE(currentUser, QString("service"));
        QCOMPARE(currentAccessLevel, 100);
        QTest::mouseClick(child<QWidget>("engineerMachineInfo")->findChild<QPushButton*>("pbTeamviewer"),
                          Qt::LeftButton);
        QPointer<QProcess> assistance = w->operatorPrograms->process("teamviewer");
        QVERIFY(assistance && assistance->waitForStarted(5000));
        controllerInt("EnAutoLogin", guestLevel);

        // Nobody touches the panel.
        const auto idleRunsOut = [this] {
            idleCountdown = 1;
            f.cycle();
        };
        if (way == "logout") {
            logOut();
        } else if (way == "time-out" || way == "screensaver") {
            if (way == "screensaver") {
                screenSaverMode = 2;
                w->screenSaverCountdown = 1;
            }
            w->loginCountdown = 1;
            f.cycle();
            QVERIFY(w->loginOverlay->isVisible());
            if (way == "screensaver") {
                QVERIFY(w->screenSaver->isVisible());
                // The operator's touch puts the screensaver away.
                QTest::mouseClick(w->screenSaver, Qt::LeftButton);
                QVERIFY(w->screenSaver->isHidden());
            }
        } else if (way == "idle") {
            idleRunsOut();
        } else {
            // The service user's question stays open while the idle count runs out.
            w->switchPage(17, 15, 19);
            auto* reset = button("pbCycles");
            QVERIFY(reset && reset->isVisible() && reset->isEnabled());
            int asked = 0;
            ModalBox::setHandler([&](QMessageBox&) {
                ++asked;
                idleRunsOut();
                return int(QMessageBox::Yes);
            });
            QTest::mouseClick(reset, Qt::LeftButton);
            ModalBox::setHandler([this](QMessageBox& box) {
                f.boxes->boxes.append({box.text(), box.informativeText(), box.icon(), box.standardButtons(),
                                       box.windowFlags()});
                return f.boxes->answer;
            });
            QCOMPARE(asked, 1);
        }
        // The service user's session is over, whatever brought the overlay; the automatic
        // guest comes after a log-out the panel made by itself.
        const bool automaticGuest = way != "logout" && guestLevel > 0;
        QVERIFY(!w->dataStore->userManager().loggedIn());
        QCOMPARE(currentUser, QString(automaticGuest ? "guest" : "????"));
        QCOMPARE(currentAccessLevel, automaticGuest ? guestLevel : 0);
        QCOMPARE(w->dataStore->accessLevel(), automaticGuest ? guestLevel : 0);
        QTRY_VERIFY(!assistance || assistance->state() == QProcess::NotRunning);

        QString name = next;
        int level = guestLevel;
        if (next == "guest") {
            if (currentUser != QString("guest"))
                signIn(QString(), QString());
        } else if (next == "wrong password") {
            f.boxes->clear();
            w->loginOverlay->userField->setText("service");
            w->loginOverlay->passwordField->setText("not-the-password");
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
            QCOMPARE(f.boxes->boxes.size(), 1);
            QCOMPARE(f.boxes->boxes.first().text, QString("Sorry! Wrong password."));
            QVERIFY(w->loginOverlay->isVisible());
            name = "????";
            level = -1;
        } else {
            signIn(next, next + "-pw");
            level = 3;
        }
        ShellTest::endFades(w->loginOverlay);
        QCOMPARE(currentUser, name);
        QCOMPARE(currentAccessLevel, level);
        const auto held = w->dataStore->userManager().loggedIn();
        QCOMPARE(held ? QString::fromStdString(held->username()) : QString(), next == "tech" ? next : QString());
        QCOMPARE(child<QLabel>("labelLoggedIn")->text(), name);
        QCOMPARE(child<QLabel>("labelLevel")->text(), QString::number(level));
        QVERIFY(!w->operatorPrograms->process("teamviewer"));

        // A rule of the panel: the start-up count past its set-point clears the set-point.
        ShellTest::LogCapture log;
        controllerInt("SStartupCC", 5);
        controllerInt("RvStartupCC", 6);
        const int derived = PageHarness::historyLinesOf("SStartupCC").size();
        w->timer1min();
        QTRY_COMPARE(PageHarness::historyLinesOf("SStartupCC").size(), derived + 1);
        QCOMPARE(PageHarness::historyLinesOf("SStartupCC").last().section('\t', 1, 1), name + " (derived)");
        controllerInt("RvStartupCC", 0);

        // The entry on the keypad of whoever signed in.
        const int lines = PageHarness::historyLinesOf("SpdClOp9").size();
        if (level >= 0) {
            QTRY_VERIFY(w->loginOverlay->isHidden());
            w->menuChoosedPage("menuMold0");
            Mivo::Widgets::EditInteger* field = f.touchableField("SpdClOp9");
            QVERIFY(field);
            QVERIFY(f.touchAndType(field, "12"));
        }
        if (level >= 1) {
            QTRY_COMPARE(f.harness->controllerInt("SpdClOp9"), 120);
            QTRY_COMPARE(PageHarness::historyLinesOf("SpdClOp9").size(), lines + 1);
            QCOMPARE(PageHarness::historyLinesOf("SpdClOp9").last().section('\t', 1, 1), name);
        } else {
            if (level == 0)
                QTRY_VERIFY(log.text().contains("write refused (guest)"));
            QTest::qWait(300);
            QCOMPARE(PageHarness::historyLinesOf("SpdClOp9").size(), lines);
            QCOMPARE(f.harness->controllerInt("SpdClOp9"), 0);
        }
        QVERIFY2(!log.text().contains("(service"), qPrintable(log.text()));
    }

    // Behind the sign-in form nothing takes a key, a touch or the focus: the operator's Tab
    // goes round the form's own fields and keys, and digits and Return typed at a field
    // behind it, a touch sent to that field and the keypad's own keys change nothing and book
    // nothing. After the sign-in time-out the session is over, whatever its level (an entry
    // left open on the keypad is dropped unwritten); behind the log-out form it is still
    // held, and nothing behind the form reaches it either.
    void nothingBehindTheSignInForm_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("sign-in time-out, service level") << "time-out" << "service" << "mivo-100";
        QTest::newRow("sign-in time-out, level 3") << "time-out" << "tech" << "tech-pw";
        QTest::newRow("log-out form, service level") << "log-out form" << "service" << "mivo-100";
    }
    void nothingBehindTheSignInForm()
    {
        QFETCH(QString, way);
        QFETCH(QString, user);
        QFETCH(QString, password);
        controllerInt("EnAutoLogin", 0);
        controllerInt("SpdClOp9", 0);
        toSignInForm();
        signIn(user, password);
        w->menuChoosedPage("menuMold0");
        Mivo::Widgets::EditInteger* field = f.touchableField("SpdClOp9");
        QVERIFY(field);
        const int lines = PageHarness::historyLinesOf("SpdClOp9").size();
        const QString shown = field->text();

        if (way == "time-out") {
            // The operator began an entry and walked away.
            w->activateWindow();
            w->myClearFocus();
            w->showTime();
            QTest::mouseClick(field, Qt::LeftButton);
            w->showTime();
            QVERIFY(w->keypad->isVisible());
            QVERIFY(PageHarness::typeOnKeypad(w->keypad, "3", false));
            w->loginCountdown = 1;
            f.cycle();
            QVERIFY(w->loginOverlay->isVisible());
            QVERIFY(!w->keypad->isVisible());
            QVERIFY(!w->dataStore->userManager().loggedIn());
            QCOMPARE(currentUser, QString("????"));
            QCOMPARE(currentAccessLevel, 0);
            QCOMPARE(w->dataStore->accessLevel(), 0);
            QCOMPARE(child<QLabel>("labelLoggedIn")->text(), QString("????"));
            QCOMPARE(child<QLabel>("labelLevel")->text(), QString("0"));
        } else {
            QTest::mouseClick(button("comButton13"), Qt::LeftButton);
            QCOMPARE(w->loginOverlay->pbLogin->text(), QString("Logout ?"));
        }
        ShellTest::endFades(w->loginOverlay);
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
        const auto inForm = [this] {
            QWidget* focus = QApplication::focusWidget();
            return focus && w->loginOverlay->isAncestorOf(focus);
        };
        QVERIFY(inForm());

        // Tab after Tab (and back), a tick after each.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i < 20 ? Qt::Key_Tab : Qt::Key_Backtab);
            w->showTime();
            QVERIFY2(inForm(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                      : QString("no focus")));
            QVERIFY(!w->keypad->isVisible());
        }
        // Whatever reaches the field behind the form: the focus, a touch, digits and Return.
        field->setFocus(Qt::MouseFocusReason);
        w->showTime();
        QVERIFY(inForm());
        QTest::mouseClick(field, Qt::LeftButton);
        w->showTime();
        QVERIFY(inForm());
        QTest::keyClicks(field, "181");
        QTest::keyClick(field, Qt::Key_Return);
        w->showTime();
        QVERIFY(!w->keypad->isVisible());
        // The keypad's own keys.
        QVERIFY(PageHarness::typeOnKeypad(w->keypad, "182"));
        w->showTime();
        QVERIFY(!w->keypad->isVisible());

        QTest::qWait(300);
        QCOMPARE(f.harness->controllerInt("SpdClOp9"), 0);
        QCOMPARE(w->dataStore->getValueAsInt("SpdClOp9"), 0);
        QCOMPARE(field->text(), shown);
        QCOMPARE(PageHarness::historyLinesOf("SpdClOp9").size(), lines);
        QVERIFY(w->loginOverlay->isVisible());
        if (way == "log-out form") {
            // Cancel: the session goes on as it was.
            const auto held = w->dataStore->userManager().loggedIn();
            QVERIFY(held && held->username() == user.toStdString());
            QTest::mouseClick(w->loginOverlay->pbCancel, Qt::LeftButton);
            ShellTest::endFades(w->loginOverlay);
            QTRY_VERIFY(w->loginOverlay->isHidden());
            QCOMPARE(currentUser, user);
            // Nothing the operator did not touch opens the keypad.
            w->showTime();
            QVERIFY(!w->keypad->isVisible());
        } else if (user == "service") {
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->loginOverlay->graphicsEffect());
            QTRY_VERIFY(!fade || fade->opacity() >= 1.0);
            PageHarness::saveScreen(w, "formGeneral_signInFormAfterTimeOut");
        }
    }

    // Four moves of the operator's, a little less than the time-outs apart (two refresh
    // cycles: two of the time-outs' seconds), over more than both time-outs together.
    void workKeepsTheOperatorIn_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("touches on a field") << "field";
        QTest::newRow("touches on the keypad's keys") << "keypad keys";
        QTest::newRow("digits typed on a keyboard") << "keyboard digits";
        QTest::newRow("Tab keys") << "tab";
        QTest::newRow("touches on a list") << "list";
    }
    void workKeepsTheOperatorIn()
    {
        QFETCH(QString, work);
        QVERIFY(f.controllerInt("SpdClOp9", 0));
        QVERIFY(f.signInAtOverlay("tech", "tech-pw"));
        QCOMPARE(currentAccessLevel, 3);
        const int savedLogin = loginTimeout;
        const int savedSaver = screenSaverTimeout;
        const int savedMode = screenSaverMode;
        const int savedClose = w->keypad->closeInterval();
        auto restore = qScopeGuard([&] {
            loginTimeout = savedLogin;
            screenSaverTimeout = savedSaver;
            screenSaverMode = savedMode;
            w->screenSaver->hide();
            w->keypad->accept();
            w->keypad->setCloseInterval(savedClose);
        });
        // The keypad closes by itself only when the test says.
        w->keypad->setCloseInterval(600000);
        loginTimeout = 3;
        screenSaverTimeout = 3;
        screenSaverMode = 2;
        w->loginCountdown = loginTimeout;
        w->screenSaverCountdown = screenSaverTimeout;

        w->menuChoosedPage(QStringLiteral("menuMold0"));
        Mivo::Widgets::EditInteger* field = f.touchableField(QStringLiteral("SpdClOp9"));
        QVERIFY(field);
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
        w->myClearFocus();
        w->showTime();
        const bool entry = work == QLatin1String("keypad keys") || work == QLatin1String("keyboard digits");
        if (entry) {
            touchAt(field);
            w->showTime();
            QVERIFY(w->keypad->isVisible());
        }
        QTreeView* list = nullptr;
        if (work == QLatin1String("list")) {
            w->menuChoosedPage(QStringLiteral("menuRecipes0"));
            list = w->recipesPage->findChild<QTreeView*>(QStringLiteral("treeViewCF"));
            QVERIFY(list && list->isVisible());
        }

        const char* const keys[] = {"pb1", "pb2", "pbDot", "pb5"};
        const Qt::Key typed[] = {Qt::Key_1, Qt::Key_2, Qt::Key_Period, Qt::Key_5};
        for (int i = 0; i < 4; ++i) {
            if (work == QLatin1String("field")) {
                touchAt(field);
            } else if (work == QLatin1String("keypad keys")) {
                touchAt(keypadKey(keys[i]));
            } else if (work == QLatin1String("keyboard digits")) {
                QTest::keyClick(field, typed[i]);
            } else if (work == QLatin1String("tab")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            } else {
                touchAt(list->viewport());
            }
            f.cycle();
            f.cycle();
            QVERIFY2(w->loginOverlay->isHidden(), qPrintable(QString::number(i)));
            QVERIFY2(w->screenSaver->isHidden(), qPrintable(QString::number(i)));
            if (entry)
                QVERIFY(w->keypad->isVisible());
        }
        QCOMPARE(currentUser, QString("tech"));
        QCOMPARE(currentAccessLevel, 3);

        // The typed entry was kept all along: Enter writes it.
        if (entry) {
            QCOMPARE(w->keypad->lineEditSet->text(), QString("12.5"));
            if (work == QLatin1String("keypad keys"))
                touchAt(keypadKey("pbEnter"));
            else
                QTest::keyClick(field, Qt::Key_Return);
            QTRY_COMPARE(f.harness->controllerInt("SpdClOp9"), 125);
        }

        // Nobody touches the panel: the screensaver comes, and the sign-in form with it.
        for (int i = 0; i < 3; ++i)
            f.cycle();
        QVERIFY(w->screenSaver->isVisible());
        QVERIFY(w->loginOverlay->isVisible());
        QCOMPARE(currentAccessLevel, 0);
    }
    // One remote assistance and one browser for the whole panel, whichever page asks;
    // both end when the user logs out, and nothing starts for nobody.
    void programsRunOnceAndEndAtLogOut()
    {
        if (w->loginOverlay->isVisible() && w->loginOverlay->pbLogin->text() == QString("Logout ?"))
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        signIn("tech", "tech-pw");
        QCOMPARE(currentAccessLevel, 3);
        f.launcher->clear();
        QWidget* machineInfo = w->findChild<QWidget*>("engineerMachineInfo");
        QWidget* controllerSettings = w->findChild<QWidget*>("formControllerSetting");
        QVERIFY(machineInfo && controllerSettings);
        QTest::mouseClick(machineInfo->findChild<QPushButton*>("pbTeamviewer"), Qt::LeftButton);
        QPointer<QProcess> assistance = w->operatorPrograms->process("teamviewer");
        QVERIFY(assistance && assistance->waitForStarted(5000));
        QTest::mouseClick(controllerSettings->findChild<QPushButton*>("pbTeamviewer"), Qt::LeftButton);
        w->menuChoosedPage("menuMonitoring3");
        QTest::mouseClick(machineInfo->findChild<QPushButton*>("pbTeamviewer"), Qt::LeftButton);
        QCOMPARE(f.launcher->callsOf("teamviewer").size(), 1);
        QCOMPARE(w->operatorPrograms->process("teamviewer"), assistance.data());
        w->menuChoosedPage("menuProcessControl2");
        w->menuChoosedPage("menuProcessControl2");
        QCOMPARE(f.launcher->callsOf("firefox").size(), 1);
        QPointer<QProcess> browser = w->operatorPrograms->process("firefox");
        QVERIFY(browser && browser->waitForStarted(5000));

        logOut();
        verifySignInForm();
        QTRY_VERIFY(!assistance || assistance->state() == QProcess::NotRunning);
        QTRY_VERIFY(!browser || browser->state() == QProcess::NotRunning);

        // Nobody signed in (the guest at level 0): nothing starts.
        controllerInt("EnAutoLogin", 0);
        signIn(QString(), QString());
        QCOMPARE(currentAccessLevel, 0);
        f.launcher->clear();
        QTest::mouseClick(machineInfo->findChild<QPushButton*>("pbTeamviewer"), Qt::LeftButton);
        QTest::mouseClick(controllerSettings->findChild<QPushButton*>("pbTeamviewer"), Qt::LeftButton);
        w->menuChoosedPage("menuMonitoring2");
        w->menuChoosedPage("menuProcessControl2");
        QVERIFY(f.launcher->calls().isEmpty());
        logOut();
    }

    // Without a key file and with a machine number, leaving the production page says
    // nothing about the tunnel as long as the operator set nothing, whether the controller
    // answered before the settings were read or after; a new setting is told about once.
    void tunnelWarningOnce_data()
    {
        QTest::addColumn<bool>("controllerFirst");
        QTest::addColumn<int>("setPort");
        QTest::newRow("controller first") << true << 3000;
        QTest::newRow("panel first") << false << 3100;
    }
    void tunnelWarningOnce()
    {
        QFETCH(bool, controllerFirst);
        QFETCH(int, setPort);
        {
            QSettings settings("Solvane Soft", "presscon");
            settings.setValue("tunnels/Clavora port", 0);
            settings.setValue("tunnels/VNC port", 0);
        }
        QVERIFY(!QFile::exists(SystemPaths::get(SystemPaths::TunnelKeyFile)));
        controllerInt("IDJsonApp", controllerFirst ? 7 : 0);
        w->readSettings();
        if (!controllerFirst)
            controllerInt("IDJsonApp", 7);
        QCOMPARE(clavoraTunnelPort, 0);
        f.boxes->clear();
        visitProduction();
        visitProduction();
        QCOMPARE(tunnelBoxes(), 0);

        // The operator sets a port: told once that the key is missing, not at every exit.
        w->switchPage(17, 15, 19);
        auto* port = w->tabProducounter->findChild<QLineEdit*>("ed_I_TUNNPORT");
        port->setText(QString::number(setPort));
        w->switchPage(0, 0, 0);
        QCOMPARE(tunnelBoxes(), 1);
        QCOMPARE(f.boxes->boxes.last().text, QString(kTunnelNoKey));
        visitProduction();
        visitProduction();
        QCOMPARE(tunnelBoxes(), 1);
        QCOMPARE(clavoraTunnelPort, 0);

        // With the key file the setting is taken: the set port plus the machine number.
        QVERIFY(QDir().mkpath(system.filePath("no-key")));
        QFile key(SystemPaths::get(SystemPaths::TunnelKeyFile));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.close();
        visitProduction();
        QCOMPARE(clavoraTunnelBase, setPort);
        QCOMPARE(clavoraTunnelPort, setPort + 7);
        w->switchPage(17, 15, 19);
        port->setText("0");
        w->switchPage(0, 0, 0);
        QCOMPARE(clavoraTunnelPort, 0);
        QFile::remove(SystemPaths::get(SystemPaths::TunnelKeyFile));
    }

    // A job that keeps the current mould is loaded; its "Clavora Recipe loaded!" box stays
    // on top: the keypad that was open closes when the box opens, and a field that gets
    // the focus under the box (as the load button is disabled) opens no keypad over it,
    // however many refresh ticks run while the box is shown.
    void keypadNeverOverAMessageBox()
    {
        if (w->loginOverlay->isVisible() && w->loginOverlay->pbLogin->text() == QString("Logout ?"))
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        signIn("tech", "tech-pw");
        statusFlags = 0;
        const QString job = QDir(system.filePath("jsons")).filePath("KEEP1_1700000500.json");
        const QJsonObject variables {{"RecipesName", "current"}, {"OrderCode", "KEEP1"},
                                     {"StopWaste", "false"},    {"StopLot", "false"},
                                     {"StopOrder", "false"},    {"OrderPiecesNum", "100"},
                                     {"LotPieceNum", 10},       {"ConsWasteNum", "2"},
                                     {"Msg2machine", "NO RESET"}};
        QPushButton* load = f.pickJob(job, variables, 1700000500);
        QVERIFY(load);

        // The operator had the keypad open on a field of the production screen.
        Mivo::Widgets::EditInteger* field = nullptr;
        for (auto* edit : w->findChildren<Mivo::Widgets::EditInteger*>())
            if (edit->isVisible() && edit->focusPolicy() != Qt::NoFocus && edit->isEnabled() && !field)
                field = edit;
        QVERIFY(field);
        w->activateWindow();
        w->myClearFocus();
        w->showTime();
        field->setFocus();
        w->showTime();
        QVERIFY(w->keypad->isVisible());

        // While the box is shown its event loop runs the refresh ticks; the focus has moved
        // to a field under it.
        struct Seen {
            QString text;
            bool keypadAtOpening = true;
            bool keypadDuringBox = false;
        };
        QList<Seen> seen;
        ModalBox::setHandler([&](QMessageBox& box) {
            Seen s;
            s.text = box.text();
            s.keypadAtOpening = w->keypad->isVisible();
            field->setFocus();
            for (int i = 0; i < 22; ++i) {
                w->showTime();
                s.keypadDuringBox = s.keypadDuringBox || w->keypad->isVisible();
            }
            seen.append(s);
            return int(QMessageBox::Ok);
        });
        // The operator touches the load button (the tick sees it focused), then presses it.
        load->setFocus();
        w->showTime();
        QTest::mouseClick(load, Qt::LeftButton);
        ModalBox::setHandler([this](QMessageBox& box) {
            f.boxes->boxes.append({box.text(), box.informativeText(), box.icon(), box.standardButtons(),
                                   box.windowFlags()});
            return f.boxes->answer;
        });

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QString("Clavora Recipe loaded!"));
        QVERIFY(!seen[0].keypadAtOpening);
        QVERIFY(!seen[0].keypadDuringBox);
        QVERIFY(QFile::exists(job + ".loaded"));
        // After the box the panel goes on as before: the operator's touch opens the keypad.
        w->showTime();
        QVERIFY(!w->keypad->isVisible());
        w->myClearFocus();
        w->showTime();
        field->setFocus();
        w->showTime();
        QVERIFY(w->keypad->isVisible());
        w->keypad->accept();
        QFile::remove(job + ".loaded");
    }

    // The overlay fades out after "Sign In": the operator's first tap meanwhile reaches the
    // panel under it (a side key opens its section), also while the overlay is still almost
    // opaque.
    void aTapWhileTheOverlayFadesReachesThePanel()
    {
        if (w->loginOverlay->isHidden())
            logOut();
        else if (w->loginOverlay->pbLogin->text() == QString("Logout ?"))
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        w->switchPage(0, 0, 0);
        QTRY_VERIFY(!qobject_cast<QGraphicsOpacityEffect*>(w->loginOverlay->graphicsEffect())
                    || qobject_cast<QGraphicsOpacityEffect*>(w->loginOverlay->graphicsEffect())->opacity() >= 1.0);
        w->loginOverlay->userField->setText("tech");
        w->loginOverlay->passwordField->setText("tech-pw");
        auto tapAt = [this](QWidget* widget) {
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, widget->mapTo(w, widget->rect().center()));
        };
        tapAt(w->loginOverlay->pbLogin);
        QCOMPARE(currentAccessLevel, 3);
        QVERIFY(w->engineerMode);
        // At once: the overlay is still there, fading.
        QVERIFY(w->loginOverlay->isVisible());
        tapAt(button("comButton10")); // controller settings
        QCOMPARE(top(), 20);
        QTRY_COMPARE(child<QWidget>("frameSubButton")->x(), 696 - 240);
        QTRY_VERIFY(w->loginOverlay->isHidden());
        // Shown again, the overlay takes its touches itself.
        QTest::mouseClick(button("comButton13"), Qt::LeftButton);
        QVERIFY(w->loginOverlay->isVisible());
        w->switchPage(0, 0, 0);
        tapAt(button("comButton10"));
        QCOMPARE(top(), 0);
        QTest::mouseClick(w->loginOverlay->pbCancel, Qt::LeftButton);
        QTRY_VERIFY(w->loginOverlay->isHidden());
    }
};

QTEST_MAIN(TestSessionAccess)
#include "tst_sessionaccess.moc"
