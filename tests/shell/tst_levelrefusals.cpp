// What each level may do, with the whole main window against a controller holding a
// configured machine: a guest ("looking only") who presses a reset of the production counters
// is refused with the gate's message, and no report is removed and no request sent, where an
// operator's confirmed press sends it; so are the guest's taps on the production page's
// machine state, stop and count correction buttons, while the main window's own moves of the
// machine state go on; the guest's typing over the alarm chat's token and
// group changes neither file; the guest's log-out refuses nothing. The panel's own rules
// that change a set-point by themselves (the start-up set-point cleared once its count passed
// it, the screen-capture mode at a log-out) write it whoever is signed in, with a history line
// as a derived change. The answers to the start-up question need what the production page's
// production key needs, and a log-out closes the question unanswered. Digits a guest types
// on a keyboard into a field are refused and put back at once. The vacuum valve's confirmed
// tick shows only once the controller's value was written.
#include "mainwindowfixture.h"

#include "formalarms.h"
#include "plcsimserver.h"
#include "formtabproducounter.h"
#include "formuserlogin.h"
#include "myqlineedit.h"
#include "servicevalues.h"
#include "writegate.h"

#include "datastore.h"

#include <QDateTime>
#include <QStackedWidget>
#include <QTabWidget>
#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

class TestLevelRefusals : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;

    template <class T = QWidget>
    T* child(const char* name) const { return w->findChild<T*>(QLatin1String(name)); }

    void controllerInt(const char* name, int value) { QVERIFY(f.controllerInt(name, value)); }
    void controllerBool(const char* name, bool value) { QVERIFY(f.controllerBool(name, value)); }
    // The production tab page on the tab of `button`, the cloud panel slid open.
    QPushButton* productionButton(const char* button)
    {
        w->menuChoosedPage(QStringLiteral("menuProduction4"));
        formTabProducounter* production = w->tabProducounter;
        auto* b = production->findChild<QPushButton*>(QLatin1String(button));
        if (!b)
            return nullptr;
        QWidget* tab = b;
        while (tab->parentWidget() && production->indexOf(tab) < 0)
            tab = tab->parentWidget();
        production->setCurrentWidget(tab);
        if (production->clavoraPanel->isAncestorOf(b) && production->clavoraPanel->x() != 1) {
            QTest::mouseClick(production->findChild<QPushButton*>(QStringLiteral("pbShowPanel")), Qt::LeftButton);
            if (!PageHarness::waitUntil([production] { return production->clavoraPanel->x() == 1; }))
                return nullptr;
        }
        return PageHarness::waitUntil([b] { return b->isVisible() && b->isEnabled(); }) ? b : nullptr;
    }
    // Signs in through the overlay (both fields empty: the automatic guest at EnAutoLogin).
    void signIn(const QString& name, const QString& password) { QVERIFY(f.signInAtOverlay(name, password)); }
    void guest()
    {
        controllerInt("EnAutoLogin", 0);
        signIn(QString(), QString());
        QCOMPARE(currentUser, QStringLiteral("guest"));
        QCOMPARE(currentAccessLevel, 0);
    }
    // The message bar's warning line, where a refusal is said.
    QString messageLine() const { return w->labelWarning->text(); }
    // The header's captions and values over which something else is drawn.
    QStringList headerCovered() const
    {
        QStringList covered;
        QWidget* header = child("topFrame");
        for (QLabel* label : header->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty())
                continue;
            QWidget* seen = w->childAt(label->mapTo(w, label->rect().center()));
            if (seen != header && !header->isAncestorOf(seen))
                covered << label->objectName() + QStringLiteral(" under ") + (seen ? seen->objectName() : QString());
        }
        return covered;
    }
    // A guest's tap on `button` (a box that asks is answered Yes): refused with the gate's
    // message, told once in the message bar's warning line (nothing drawn over the header),
    // before any box opens.
    void guestTapRefused(QAbstractButton* button, const QSignalSpy& refused)
    {
        f.boxes->clear();
        f.boxes->answer = QMessageBox::Yes;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(refused.count(), 1);
        const QString told = refused.at(0).at(0).toString();
        QVERIFY2(told.contains(QStringLiteral("access level 1 needed")), qPrintable(told));
        QCOMPARE(messageLine(), told);
        QCOMPARE(headerCovered(), QStringList());
        QVERIFY(f.boxes->boxes.isEmpty());
    }
    // The machine in automatic or semi-automatic operation (the status bit from `source`), or
    // in neither.
    void operation(const char* source, int bit)
    {
        for (const char* name : {"HMI_StsAut", "HMI_StsS_A"})
            QVERIFY(f.harness->setControllerBool(name, source && qstrcmp(name, source) == 0));
        QVERIFY(f.tickUntil([bit] { return (statusFlags & (StatusAutomatic | StatusSemiAutomatic)) == (bit ? 1 << bit : 0); }));
    }
    // The start-up question in the main window, asked by the housekeeping run.
    QFrame* startupQuestion()
    {
        auto* question = child<QFrame>("frameComandi");
        // The production page shows the controller's state (start-up).
        w->menuChoosedPage(QStringLiteral("menuProduction4"));
        if (w->tabProducounter->machineState != 2)
            return nullptr;
        w->switchPage(0, 0, 0);
        w->timer1min();
        return question && question->isVisible() ? question : nullptr;
    }
    // The tabs that lead to `x` on its page chosen.
    static void reveal(QWidget* x)
    {
        for (QWidget* p = x; p; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                tabs->setCurrentWidget(p);
        }
        QCoreApplication::processEvents();
    }
    QByteArray fileText(const char* name) const
    {
        QFile file(f.harness->filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        QVERIFY(w->dataStore->userManager().addUser(Mivo::User("anna", "anna-pw", 1)));
        // A configured machine, not the database's defaults.
        controllerInt("IDJsonApp", 7);
        controllerInt("SCntGodPrd", 5000);
        controllerInt("EjMachineStroke", 15500);
        statusFlags = 0;
    }

    void cleanupTestCase() { f.tearDown(); }
    // A row that failed leaves no automatic operation behind.
    void cleanup()
    {
        if (w->dataStore->getValueAsBool("HMI_StsAut") || w->dataStore->getValueAsBool("HMI_StsS_A"))
            operation(nullptr, 0);
    }

    // Each reset of the product counter page: the guest is refused before anything is asked
    // and sends nothing; the operator's confirmed press sends the request (the general reset
    // also removes the waiting reports).
    void resetsNeedAnOperator_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::newRow("general reset") << "pbTotal" << "HMI_ReqPrdRes";
        QTest::newRow("order counter") << "pbGood" << "HMI_ReqPrdPcsG";
        QTest::newRow("lot counter") << "pbResLot" << "HMI_ReqLotRes";
        QTest::newRow("bad pieces") << "pbWaste" << "HMI_ReqPrdPcsW";
        QTest::newRow("cycle counter") << "pbCycles" << "HMI_Req33";
    }
    void resetsNeedAnOperator()
    {
        QFETCH(QString, button);
        QFETCH(QString, request);
        const std::string variable = request.toStdString();
        QDir production(f.harness->filePath(QStringLiteral("production")));
        QVERIFY(production.mkpath(QStringLiteral(".")));
        for (int i = 0; i < 15; ++i)
            writeFile(production.filePath(QStringLiteral("report_%1.json").arg(i)), "{}");
        controllerInt(variable.c_str(), 0);
        uniqueJsonCode = QStringLiteral("JOB-4711");

        guest();
        w->switchPage(17, 15, 19);
        auto* reset = child<QPushButton>(qPrintable(button));
        QVERIFY(reset && reset->isVisible() && reset->isEnabled());
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        guestTapRefused(reset, refused);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(300);
        QCOMPARE(production.entryList(QDir::Files).size(), 15);
        QCOMPARE(uniqueJsonCode, QStringLiteral("JOB-4711"));
        QCOMPARE(w->dataStore->getValueAsInt(variable), 0);
        QCOMPARE(f.harness->controllerInt(variable), 0);

        // An operator confirms the same press: the request goes out.
        signIn(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        QCOMPARE(currentAccessLevel, 1);
        w->switchPage(17, 15, 19);
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(f.boxes->boxes.size(), 1);
        QTRY_COMPARE(f.harness->controllerInt(variable), 1);
        const bool general = button == QLatin1String("pbTotal");
        QCOMPARE(production.entryList(QDir::Files).size(), general ? 0 : 15);
        QCOMPARE(uniqueJsonCode.isEmpty(), general);
        QCOMPARE(refused.count(), 1);
        f.boxes->answer = QMessageBox::Ok;
        production.removeRecursively();
        QVERIFY(PageHarness::historyLinesOf(request).isEmpty());
    }

    // The production page's commands - the machine state for the cloud service, the stop
    // timing, the count correction - are an operator's: a guest's tap is refused with the
    // gate's message before it acts (nothing reaches the controller, the buttons stay as
    // they were, no question is asked), where an operator's tap sends it.
    void productionCommandsNeedAnOperator_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("after");
        QTest::newRow("start-up") << "pbAvviamento" << 3 << "RStatVexo" << 2;
        QTest::newRow("order closed") << "pbInattivita" << 3 << "RStatVexo" << 5;
        QTest::newRow("counts corrected") << "pbConfirmReal" << 5 << "RvPrdPcsG" << 118;
        QTest::newRow("counts kept") << "pbAnnulla" << 5 << "RealGood" << 120;
        QTest::newRow("stop begins") << "startButton" << 3 << "TotStopTimer12" << 1800000000;
        QTest::newRow("stop ends") << "stopButton" << 3 << "TotStopTimer12" << 1800000090;
    }
    void productionCommandsNeedAnOperator()
    {
        QFETCH(QString, button);
        QFETCH(int, state);
        QFETCH(QString, variable);
        QFETCH(int, after);
        const std::string name = variable.toStdString();
        formTabProducounter* production = w->tabProducounter;
        production->closeRunningStop();
        qint64 now = 1800000000;
        production->wallClock = [&now] { return QDateTime::fromSecsSinceEpoch(now); };
        statusFlags = 0;
        controllerBool("RAbCloud", true);
        controllerBool("EnJsonApp", true);
        controllerInt("RStatVexo", state);
        controllerInt("RvPrdPcsG", 120);
        controllerInt("RvPrdPcsW", 4);
        controllerInt("SStartupCC", 0);
        controllerInt("TotStopTimer12", 0);
        if (button == QLatin1String("stopButton")) {
            // An operator began the stop; a guest signed in since.
            signIn(QStringLiteral("anna"), QStringLiteral("anna-pw"));
            QPushButton* start = productionButton("startButton");
            QVERIFY(start);
            QTest::mouseClick(start, Qt::LeftButton);
            QTRY_COMPARE(f.harness->controllerInt("TotStopTimer12"), 1800000000);
            now += 90;
        }
        guest();
        if (state == 5) // the order closed: the correction panel is open
            production->findChild<QFrame*>(QStringLiteral("frameConferma"))->show();
        QPushButton* pressed = productionButton(qPrintable(button));
        QVERIFY(pressed);
        // The correction an operator typed, once the page's own values reached the controller.
        QTRY_COMPARE(f.harness->controllerInt("RealGood"), w->dataStore->getValueAsInt("RealGood"));
        controllerInt("RealGood", 118);
        const int before = f.harness->controllerInt(name);
        QCOMPARE(production->machineState, state);
        QList<bool> checked;
        for (QPushButton* b : production->stateButtons)
            checked << b->isChecked();
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        guestTapRefused(pressed, refused);
        if (QTest::currentTestFailed())
            return;
        if (button == QLatin1String("pbAvviamento"))
            PageHarness::saveScreen(w, QStringLiteral("levels_guestMachineState"));
        QTest::qWait(300);
        QCOMPARE(f.harness->controllerInt(name), before);
        QCOMPARE(production->machineState, state);
        QList<bool> checkedAfter;
        for (QPushButton* b : production->stateButtons)
            checkedAfter << b->isChecked();
        QCOMPARE(checkedAfter, checked);
        QCOMPARE(production->stopRunning(), button == QLatin1String("stopButton"));

        // The operator's tap sends it.
        signIn(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        pressed = productionButton(qPrintable(button));
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTRY_COMPARE(f.harness->controllerInt(name), after);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(f.boxes->boxes.size(), button == QLatin1String("pbConfirmReal") ? 1 : 0);
        f.boxes->answer = QMessageBox::Ok;
        production->closeRunningStop();
        production->wallClock = [] { return QDateTime::currentDateTime(); };
        w->switchPage(0, 0, 0);
    }

    // The main window moves the machine state by itself whoever is signed in: the machine
    // starts in automatic with a guest at the panel, and the page goes into start-up.
    void automaticStateMovesForAGuest()
    {
        statusFlags = 0;
        controllerBool("HMI_StsAut", false);
        controllerBool("RAbCloud", true);
        controllerBool("EnJsonApp", true);
        controllerInt("RStatVexo", 5);
        controllerInt("RvPrdPcsG", 0);
        controllerInt("SStartupCC", 0);
        guest();
        w->menuChoosedPage(QStringLiteral("menuProduction4"));
        formTabProducounter* production = w->tabProducounter;
        QCOMPARE(production->machineState, 5);
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        QVERIFY(f.harness->setControllerBool("HMI_StsAut", true));
        QVERIFY(f.tickUntil([production] { return production->machineState == 2; }));
        QVERIFY(production->pbAvviamento->isChecked());
        QTRY_COMPARE(f.harness->controllerInt("RStatVexo"), 2);
        QTRY_COMPARE(f.harness->controllerInt("SStartupCC"), 10);
        QCOMPARE(refused.count(), 0);
        QVERIFY(f.harness->setControllerBool("HMI_StsAut", false));
        QVERIFY(f.tickUntil([] { return (statusFlags & StatusAutomatic) == 0; }));
        controllerBool("RAbCloud", false);
        w->switchPage(0, 0, 0);
    }

    // The alarm chat's token and group are the engineer's, like the tunnel ports beside
    // them: locked for a guest who opens the page, refused for one who finds them open (the
    // engineer's session ended on the page), and taken from an engineer.
    void alarmChatSecretsNeedAnEngineer()
    {
        writeFile(f.harness->filePath(QStringLiteral("bot_token")), "123:PLANT");
        writeFile(f.harness->filePath(QStringLiteral("chat_id")), "-1001");
        botToken = QStringLiteral("123:PLANT");
        chatId = QStringLiteral("-1001");
        auto* token = w->tabProducounter->findChild<QLineEdit*>(QStringLiteral("bot_token"));
        auto* group = w->tabProducounter->findChild<QLineEdit*>(QStringLiteral("chat_id"));
        QVERIFY(token && group);

        guest();
        w->switchPage(17, 15, 19);
        w->tabProducounter->setCurrentIndex(4);
        QVERIFY(token->isVisible());
        QVERIFY(!token->isEnabled());
        QVERIFY(!group->isEnabled());
        PageHarness::saveScreen(w, QStringLiteral("levels_guestTelegram"));

        // The service user opens the page; the level drops while the page stays shown (as
        // the automatic log-out leaves it).
        signIn(QStringLiteral("root"), QStringLiteral("mivo-root"));
        w->switchPage(17, 15, 19);
        w->tabProducounter->setCurrentIndex(4);
        QVERIFY(token->isEnabled() && group->isEnabled());
        f.signIn(QStringLiteral("guest"), 0);
        QVERIFY(token->isVisible());
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        PageHarness::typeInto(token, QStringLiteral("GUEST"));
        PageHarness::typeInto(group, QStringLiteral("999"));
        QCOMPARE(refused.count(), 2);
        QVERIFY2(refused.at(0).at(0).toString().contains(QStringLiteral("access level 9 needed")),
                 qPrintable(refused.at(0).at(0).toString()));
        QCOMPARE(fileText("bot_token"), QByteArray("123:PLANT"));
        QCOMPARE(fileText("chat_id"), QByteArray("-1001"));
        QCOMPARE(botToken, QStringLiteral("123:PLANT"));
        QCOMPARE(chatId, QStringLiteral("-1001"));
        QCOMPARE(token->text(), QStringLiteral("123:PLANT"));
        QCOMPARE(group->text(), QStringLiteral("-1001"));

        // An engineer's new group is taken.
        signIn(QStringLiteral("root"), QStringLiteral("mivo-root"));
        w->switchPage(17, 15, 19);
        w->tabProducounter->setCurrentIndex(4);
        PageHarness::typeInto(group, QStringLiteral("-2002"));
        QCOMPARE(fileText("chat_id"), QByteArray("-2002"));
        QCOMPARE(fileText("bot_token"), QByteArray("123:PLANT"));
        QCOMPARE(refused.count(), 2);
        w->switchPage(0, 0, 0);
    }

    // A refusal takes the warning line for its time only: the alarm it showed comes back, as
    // it was; an alarm that comes meanwhile takes the line at once.
    void refusalGivesTheLineBack()
    {
        guest();
        w->switchPage(17, 15, 19);
        auto* reset = child<QPushButton>("pbTotal");
        QVERIFY(reset && reset->isVisible() && reset->isEnabled());
        emit w->alarmsPage->warningChanged(QStringLiteral("Emergency stop"), true);
        const QString alarmStyle = w->labelWarning->styleSheet();
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        f.boxes->clear();
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(messageLine(), refused.at(0).at(0).toString());
        QCOMPARE(headerCovered(), QStringList());
        PageHarness::saveScreen(w, QStringLiteral("refusal_messageLine"));
        w->refusalTimer->start(0);
        QTRY_COMPARE(messageLine(), QStringLiteral("Emergency stop"));
        QCOMPARE(w->labelWarning->styleSheet(), alarmStyle);

        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(refused.count(), 2);
        emit w->alarmsPage->warningChanged(QStringLiteral("Lubrication low"), true);
        w->refusalTimer->start(0);
        QTRY_VERIFY(!w->refusalTimer->isActive());
        QCOMPARE(messageLine(), QStringLiteral("Lubrication low"));
        emit w->alarmsPage->warningChanged(QString(), false);
    }

    // A guest's log-out refuses nothing: the screen-capture mode is cleared by the panel,
    // with a line only when it was not 0 already.
    void guestLogOutRefusesNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0 already") << 0;
        QTest::newRow("mode set by an engineer") << 1;
    }
    void guestLogOutRefusesNothing()
    {
        QFETCH(int, mode);
        controllerInt("ScrCaptMode", mode);
        guest();
        const int lines = PageHarness::historyLinesOf(QStringLiteral("ScrCaptMode")).size();
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        QTest::mouseClick(child<QPushButton>("comButton13"), Qt::LeftButton);
        QCOMPARE(w->loginOverlay->pbLogin->text(), QStringLiteral("Logout ?"));
        QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(w->dataStore->getValueAsInt("ScrCaptMode"), 0);
        QTRY_COMPARE(f.harness->controllerInt("ScrCaptMode"), 0);
        QVERIFY(PageHarness::writesAnswered(*w->dataStore));
        const QStringList after = PageHarness::historyLinesOf(QStringLiteral("ScrCaptMode"));
        QCOMPARE(after.size(), lines + (mode != 0 ? 1 : 0));
        if (mode != 0)
            QCOMPARE(after.last().split('\t').mid(1),
                     (QStringList{"guest (derived)", "ScrCaptMode", "Screen capture mode", "Page groups", "Self-timer"}));
    }

    // The start-up set-point is cleared once its count passed it, whoever is signed in, and
    // the change has its history line.
    void startupSetpointResetIsLogged()
    {
        guest();
        controllerInt("SStartupCC", 5);
        controllerInt("RvStartupCC", 6);
        const int lines = PageHarness::historyLinesOf(QStringLiteral("SStartupCC")).size();
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        w->timer1min();
        QCOMPARE(w->dataStore->getValueAsInt("SStartupCC"), 0);
        QTRY_COMPARE(f.harness->controllerInt("SStartupCC"), 0);
        QVERIFY(PageHarness::writesAnswered(*w->dataStore));
        const QStringList after = PageHarness::historyLinesOf(QStringLiteral("SStartupCC"));
        QCOMPARE(after.size(), lines + 1);
        QCOMPARE(after.last().split('\t').mid(1), (QStringList{"guest (derived)", "SStartupCC", "Start-up cycles", "5", "0"}));
        QCOMPARE(refused.count(), 0);
        // Reached but not passed: nothing changes.
        controllerInt("SStartupCC", 6);
        w->timer1min();
        QTest::qWait(200);
        QCOMPARE(f.harness->controllerInt("SStartupCC"), 6);
        QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("SStartupCC")).size(), lines + 1);
        controllerInt("RvStartupCC", 0);
    }

    // The answers to the start-up question decide the production state: a guest's answer is
    // refused with the message of the production page's own state keys, before it acts (the
    // question stays, nothing reaches the controller); an operator's goes through.
    void startupQuestionNeedsAnOperator_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("after");
        QTest::newRow("yes, in automatic") << "pbCommSI085" << "HMI_StsAut" << 3 << "RStatVexo" << 3;
        QTest::newRow("no, in semi-automatic") << "pbCommNO086" << "HMI_StsS_A" << 4 << "SStartupCC" << 10;
    }
    void startupQuestionNeedsAnOperator()
    {
        QFETCH(QString, answer);
        QFETCH(QString, source);
        QFETCH(int, bit);
        QFETCH(QString, variable);
        QFETCH(int, after);
        const std::string name = variable.toStdString();
        controllerBool("RAbCloud", false);
        controllerInt("RStatVexo", 2);
        controllerInt("SStartupCC", 5);
        controllerInt("RvStartupCC", 4);
        guest();
        operation(qPrintable(source), bit);
        QFrame* question = startupQuestion();
        QVERIFY(question);
        auto* key = question->findChild<QPushButton*>(answer);
        QVERIFY(key && key->isVisible() && key->isEnabled());
        const size_t requests = f.harness->controller()->writeRequests().size();

        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        guestTapRefused(key, refused);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("Machine state for the cloud service: access level 1 needed!"));
        QTest::qWait(300);
        QVERIFY(question->isVisible());
        QCOMPARE(w->tabProducounter->machineState, 2);
        QVERIFY(!w->tabProducounter->pbProduzione->isChecked());
        QCOMPARE(f.harness->controllerInt("RStatVexo"), 2);
        QCOMPARE(f.harness->controllerInt("SStartupCC"), 5);
        QCOMPARE(f.harness->controller()->writeRequests().size(), requests);

        // The operator's answer goes through.
        signIn(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        question = startupQuestion();
        QVERIFY(question);
        QTest::mouseClick(key, Qt::LeftButton);
        QTRY_COMPARE(f.harness->controllerInt(name), after);
        QVERIFY(question->isHidden());
        QCOMPARE(refused.count(), 1);
        controllerInt("RvStartupCC", 0);
    }

    // A log-out closes the start-up question unanswered: nothing is written, and the next
    // user is not left an answer of the one before.
    void logOutClosesTheStartupQuestion()
    {
        controllerBool("RAbCloud", false);
        controllerInt("RStatVexo", 2);
        controllerInt("SStartupCC", 5);
        controllerInt("RvStartupCC", 4);
        signIn(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        operation("HMI_StsS_A", 4);
        QFrame* question = startupQuestion();
        QVERIFY(question);
        const size_t requests = f.harness->controller()->writeRequests().size();
        QTest::mouseClick(child<QPushButton>("comButton13"), Qt::LeftButton);
        QCOMPARE(w->loginOverlay->pbLogin->text(), QStringLiteral("Logout ?"));
        QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        QCOMPARE(currentAccessLevel, 0);
        QVERIFY(question->isHidden());
        QTest::qWait(300);
        QCOMPARE(w->tabProducounter->machineState, 2);
        QCOMPARE(f.harness->controllerInt("RStatVexo"), 2);
        QCOMPARE(f.harness->controllerInt("SStartupCC"), 5);
        QCOMPARE(f.harness->controller()->writeRequests().size(), requests);
        controllerInt("RvStartupCC", 0);
    }

    // Keys of a keyboard typed into a numeric field the guest may not change: each edit is
    // refused with the gate's message, told in the warning line, and the field shows the
    // controller's value again at once; nothing reaches the controller.
    void typingNeedsTheFieldsLevel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("edits");
        QTest::newRow("digits") << "55" << 2;
        QTest::newRow("a deletion") << QString() << 1;
    }
    void typingNeedsTheFieldsLevel()
    {
        QFETCH(QString, typed);
        QFETCH(int, edits);
        controllerInt("SpdClOp9", 4000);
        guest();
        w->menuChoosedPage(QStringLiteral("menuMold0"));
        Mivo::Widgets::EditInteger* field = f.touchableField(QStringLiteral("SpdClOp9"));
        QVERIFY(field && field->isEnabled());
        const QString shown = field->text();
        QVERIFY(!shown.isEmpty());
        const size_t requests = f.harness->controller()->writeRequests().size();
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        field->end(false);
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(refused.count(), edits);
        const QString told = refused.last().at(0).toString();
        QVERIFY2(told.endsWith(QStringLiteral(": access level 1 needed!")), qPrintable(told));
        QCOMPARE(messageLine(), told);
        QTest::qWait(300);
        QCOMPARE(w->dataStore->getValueAsInt("SpdClOp9"), 4000);
        QCOMPARE(f.harness->controllerInt("SpdClOp9"), 4000);
        QCOMPARE(f.harness->controller()->writeRequests().size(), requests);
        w->switchPage(0, 0, 0);
    }

    // The vacuum valve's enable on the ejector's and on the air blows' page, each after its
    // safety question answered Yes: a refused tick (a guest's) never shows, an accepted one
    // shows once the store holds the value.
    void vacuumTickFollowsTheWrite_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("ejector");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("accepted");
        for (bool accepted : {false, true}) {
            const char* who = accepted ? "an operator's tick" : "a guest's tick";
            QTest::newRow(qPrintable(QStringLiteral("ejector page, %1").arg(QLatin1String(who))))
                << "menuEjector2" << true << "mivoCheckBox_16" << accepted;
            QTest::newRow(qPrintable(QStringLiteral("air blows page, %1").arg(QLatin1String(who))))
                << "menuCore2" << false << "mivoCheckBox_15" << accepted;
        }
    }
    void vacuumTickFollowsTheWrite()
    {
        QFETCH(QString, menu);
        QFETCH(bool, ejector);
        QFETCH(QString, box);
        QFETCH(bool, accepted);
        controllerInt("MSEnVacuum", 0);
        if (accepted)
            signIn(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        else
            guest();
        w->menuChoosedPage(menu);
        QWidget* page = ejector ? static_cast<QWidget*>(w->tabEjector) : w->tabAirUnscrew;
        auto* vacuum = page->findChild<Mivo::Widgets::CheckBox*>(box);
        QVERIFY(vacuum);
        reveal(vacuum);
        QVERIFY(vacuum->isVisible() && vacuum->isEnabled());
        QVERIFY(!vacuum->isChecked());
        // Each tick shown, with what the store held as it showed.
        QList<QPair<bool, bool>> shown;
        const QMetaObject::Connection watch = connect(vacuum, &QAbstractButton::toggled, this, [&](bool on) {
            shown << qMakePair(on, w->dataStore->getValueAsBool("MSEnVacuum"));
        });
        f.boxes->clear();
        f.boxes->answer = QMessageBox::Yes;
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        QTest::mouseClick(vacuum, Qt::LeftButton);
        disconnect(watch);
        f.boxes->answer = QMessageBox::Ok;
        QCOMPARE(f.boxes->boxes.size(), 1);
        QCOMPARE(f.boxes->boxes.first().text, QStringLiteral("You are changing a safety configuration! Are you sure?"));
        if (accepted) {
            QCOMPARE(shown, (QList<QPair<bool, bool>>{qMakePair(true, true)}));
            QCOMPARE(refused.count(), 0);
            QTRY_COMPARE(f.harness->controllerInt("MSEnVacuum"), 1);
        } else {
            QCOMPARE(shown, (QList<QPair<bool, bool>>{}));
            QCOMPARE(refused.count(), 1);
            QTest::qWait(300);
            QCOMPARE(f.harness->controllerInt("MSEnVacuum"), 0);
        }
        QCOMPARE(vacuum->isChecked(), accepted);
        w->switchPage(0, 0, 0);
    }
};

QTEST_MAIN(TestLevelRefusals)
#include "tst_levelrefusals.moc"
