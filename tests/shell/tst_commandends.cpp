// A command ends when the operator lets go, whatever comes between, through the main window
// as the panel runs against a controller stand-in that can pull the cable: a hold key of the
// manual panel and of a page, a request key and a mode key, each while a box opens, a window
// opens, the window loses activation, the link drops, the page changes or the session ends.
// Each command ends with 0 at the controller (after a drop: the first write when the link
// returns) and no 1 after. A request key's 1 stands its whole interval at the controller.
// Two mode requests never stand together. A controller that
// refuses the 0 for a moment (busy, a wrong request, every request busy, some reads busy)
// gets it again until it holds it; one still refused is said in the warning line, and so is
// a mode request given up because the one before was not taken back (naming the one the
// controller holds). A key held longer
// than the sign-in time-out keeps the operator in: the time-out counts from its release.
#include "commandkeys.h"
#include "mainwindowfixture.h"

#include "mancom.h"
#include "modalbox.h"
#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/pushbutton.h>

#include <QMessageBox>
#include <QWindow>
#include <QtTest>

#include <chrono>

using namespace PanelState;
using ControllerSim::PlcSimServer;
using Mivo::Widgets::PushButton;
using PressconTest::PageHarness;

namespace {

const std::pair<const char*, int> kMachine[] = {
    {"TrqClCl8", 2000}, {"SpdClOp9", 4000}, {"ConvUnitSel", 2}, {"MSEnbCor3", 1}, {"EnAutoLogin", 0},
};

// One write request as the controller received it, named.
struct Write {
    std::string name;
    int value;
    std::chrono::steady_clock::time_point at; // when it arrived
};

enum class Kind { Hold, Request };

enum class Between {
    Box,        // a box of the panel opens (ModalBox)
    Window,     // another window opens over the panel, modal: the release never arrives
    Activation, // the panel's window loses activation
    LinkDuring, // the link drops while the command is on; the finger lifts after it returns
    LinkBefore, // the link drops, then the finger lifts (the request runs out) before it returns
    Page,       // the page changes
    LogOut,     // the automatic log-out ends the session
};

// How the controller refuses the 0 that ends a command.
enum class Refuses {
    BusyOnce,         // the 0 answered "busy" once
    BusyFor3s,        // every write answered "busy" for 3 s, from before the release
    EverythingFor3s,  // every read and write answered "busy" for 3 s
    WrongRequestOnce, // the 0 answered "illegal data address" once
    SomeReads,        // 5 % of the reads answered "busy", all along
};

} // namespace

Q_DECLARE_METATYPE(Between)
Q_DECLARE_METATYPE(Refuses)

class TestCommandEnds : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTest::MainWindowFixture> f;
    formGeneral* w = nullptr;
    ShellTest::Finger m_finger;

    PlcSimServer& controller() const { return *f->harness->controller(); }

    static QPoint centreIn(QWidget* key) { return ShellTest::Finger::centreIn(key); }
    void press(QWidget* key) { m_finger.press(key); }
    void lift() { m_finger.lift(); }

    // The write requests from the `from`th on, each named after the variable it wrote.
    std::vector<Write> writesFrom(size_t from) const
    {
        std::vector<Write> out;
        const auto writes = controller().writeRequests();
        const Mivo::DataStore& db = *f->harness->store();
        for (size_t i = from; i < writes.size(); ++i)
            for (const auto& p : db.remotePoints()) {
                const auto& req = writes[i];
                if (req.exception != 0)
                    continue; // refused: the controller holds what it held
                if (p.address < req.address || p.address + p.nRegisters > req.address + req.count)
                    continue;
                int value = 0;
                for (int r = 0; r < p.nRegisters; ++r)
                    value |= req.values[size_t(p.address - req.address + r)];
                out.push_back({db.getDescriptionCopy(p.index).name, value, req.at});
            }
        return out;
    }
    // The values written to `name` from the `from`th request on.
    QList<int> valuesFrom(size_t from, const std::string& name) const
    {
        QList<int> out;
        for (const Write& write : writesOf(from, name))
            out << write.value;
        return out;
    }
    size_t writeCount() const { return controller().writeRequests().size(); }
    // The writes of `name` from the `from`th request on.
    std::vector<Write> writesOf(size_t from, const std::string& name) const
    {
        std::vector<Write> out;
        for (const Write& write : writesFrom(from))
            if (write.name == name)
                out.push_back(write);
        return out;
    }

    void settle(int ms) { QTest::qWait(ms); }

    void dropLink()
    {
        controller().setMode(PlcSimServer::Mode::Drop);
        QTRY_VERIFY(!w->dataStore->isOnline());
    }
    // The link back; the number of write requests before it returned.
    size_t restoreLink()
    {
        const size_t before = writeCount();
        controller().setMode(PlcSimServer::Mode::Serve);
        [&] { QTRY_VERIFY(w->dataStore->isOnline()); }();
        return before;
    }

    // A refusal of the 0 written to the variable, as often as `times` (-1: for `forMs`).
    PlcSimServer::Refusal refusalOfZero(const QString& variable, int exception, long times, int forMs) const
    {
        PlcSimServer::Refusal rule;
        rule.kind = PlcSimServer::Refusal::Writes;
        rule.exception = exception;
        rule.times = times;
        rule.forMs = forMs;
        const Mivo::DataStore& db = *f->harness->store();
        const int index = db.indexOf(variable.toStdString());
        rule.address = -1;
        for (const auto& p : db.remotePoints())
            if (p.index == index) {
                rule.address = p.address;
                rule.count = p.nRegisters;
                rule.values.assign(size_t(p.nRegisters), 0);
            }
        return rule;
    }
    // Refusals added by a test; removed when it ends, passed or not.
    std::vector<int> m_rules;
    int refuse(const PlcSimServer::Refusal& rule)
    {
        m_rules.push_back(controller().addRefusal(rule));
        return m_rules.back();
    }

    PushButton* key(const QString& name) const { return ShellTest::commandKey(w, name); }
    void reach(const QString& name) { ShellTest::reachCommandKey(*f, name); }

    // The key shown and free to touch, its command off at the controller; null (the test
    // failed) otherwise.
    PushButton* reachIdle(const QString& keyName, const std::string& variable)
    {
        reach(keyName);
        PushButton* k = key(keyName);
        [&] {
            QVERIFY2(k && k->isVisible() && k->isEnabled(), qPrintable(keyName));
            // A notice of an earlier row (a refused write) goes after its time.
            QTRY_VERIFY_WITH_TIMEOUT(w->childAt(centreIn(k)) == k, 8000);
            QTRY_COMPARE(f->harness->controllerInt(variable), 0);
        }();
        return QTest::currentTestFailed() ? nullptr : k;
    }

    // "Auto" pressed with both mode requests off at the controller, its request standing
    // there; the key "Man" (null: the test failed), and in `from` the write requests before.
    PushButton* autoStanding(size_t& from)
    {
        reach(QStringLiteral("Auto"));
        PushButton* automatic = key(QStringLiteral("Auto"));
        auto* manual = w->findChild<PushButton*>(QStringLiteral("comManual"));
        [&] {
            QVERIFY(automatic && manual);
            QTRY_COMPARE(f->harness->controllerInt("HMI_ReqSelAut"), 0);
            QTRY_COMPARE(f->harness->controllerInt("HMI_ReqSelMan"), 0);
            from = writeCount();
            press(automatic);
            lift();
            QTRY_COMPARE(f->harness->controllerInt("HMI_ReqSelAut"), 1);
        }();
        return QTest::currentTestFailed() ? nullptr : manual;
    }

private slots:
    void initTestCase()
    {
        f.reset(new ShellTest::MainWindowFixture);
        QVERIFY2(f->setUpHolding(kMachine, false), qPrintable(f->error));
        w = f->w;
    }
    // Nothing of a row that failed goes on into the next one.
    void cleanup()
    {
        for (int id : m_rules)
            controller().removeRefusal(id);
        m_rules.clear();
        controller().setAnswerDelay(0);
        lift();
        for (auto* b : w->findChildren<PushButton*>())
            if (b->isHolding()) {
                b->setEnabled(false);
                b->setEnabled(true);
            }
        controller().setMode(PlcSimServer::Mode::Serve);
        QTRY_VERIFY(w->dataStore->isOnline());
        for (const char* name : {"HMI_MCmdClOp", "HMI_MCmdCor3Fw", "HMI_ReqStrCyc", "HMI_ReqSelAut", "HMI_ReqSelMan"})
            QVERIFY(f->controllerInt(name, 0));
    }
    void cleanupTestCase()
    {
        f->tearDown();
        f.reset();
    }

    void commandEndsWhateverComesBetween_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<Between>("between");
        const struct {
            const char* key;
            const char* variable;
            Kind kind;
        } keys[] = {
            {"Mold open", "HMI_MCmdClOp", Kind::Hold},
            {"Core 3 in", "HMI_MCmdCor3Fw", Kind::Hold},
            {"Start", "HMI_ReqStrCyc", Kind::Request},
            {"Auto", "HMI_ReqSelAut", Kind::Request},
        };
        const struct {
            const char* name;
            Between between;
            bool hold; // only for hold keys
        } events[] = {
            {"a box opens", Between::Box, true},
            {"a window opens", Between::Window, true},
            {"the window loses activation", Between::Activation, true},
            {"the link drops during the hold", Between::LinkDuring, true},
            {"the link drops before the take-back", Between::LinkBefore, false},
            {"the page changes", Between::Page, false},
            {"a log-out", Between::LogOut, false},
        };
        for (const auto& k : keys)
            for (const auto& e : events)
                if (k.kind == Kind::Hold || !e.hold)
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(k.key), QLatin1String(e.name))))
                        << QString::fromLatin1(k.key) << QString::fromLatin1(k.variable) << e.between;
    }

    void commandEndsWhateverComesBetween()
    {
        QFETCH(QString, keyName);
        QFETCH(QString, variable);
        QFETCH(Between, between);
        const std::string name = variable.toStdString();

        PushButton* k = reachIdle(keyName, name);
        QVERIFY(k);
        const bool hold = k->holdToRun();
        QCOMPARE(hold, keyName == QLatin1String("Mold open") || keyName == QLatin1String("Core 3 in"));
        // The request keys' take-back comes after their interval.
        const int interval = k->emitInterval();

        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        if (between == Between::Activation) {
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            w->activateWindow();
            QTRY_VERIFY(w->isActiveWindow());
        }

        // The command goes on.
        press(k);
        if (!hold)
            lift();
        QTRY_COMPARE(f->harness->controllerInt(name), 1);
        settle(hold ? 250 : 100);

        size_t from = writeCount();
        bool linkReturned = false;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Presscon"), QStringLiteral("Do you really want system shutdown?"),
                        QMessageBox::Yes | QMessageBox::No, w);
        switch (between) {
        case Between::Box:
            // The box answers at once here; under a shown one the release never reaches the key.
            ModalBox::exec(box);
            break;
        case Between::Window:
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            if (hold)
                lift(); // lost: the window is blocked
            settle(300);
            box.hide();
            break;
        case Between::Activation:
            other.activateWindow();
            QTRY_VERIFY(!w->isActiveWindow());
            break;
        case Between::LinkDuring:
            dropLink();
            settle(3 * std::max(interval, 100));
            from = restoreLink();
            linkReturned = true;
            settle(300);
            if (hold)
                lift(); // the finger stayed on the key until the link was back
            break;
        case Between::LinkBefore:
            dropLink();
            if (hold)
                lift();
            else
                QTRY_VERIFY(!k->isHolding()); // the request ran out while the link was down
            settle(200);
            from = restoreLink();
            linkReturned = true;
            break;
        case Between::Page:
            w->menuChoosedPage(QStringLiteral("menuMold0"));
            if (hold)
                lift();
            break;
        case Between::LogOut:
            // Nobody touches the panel until the service level's idle count runs out.
            idleCountdown = 1;
            f->cycle();
            QCOMPARE(currentAccessLevel, 0);
            if (hold)
                lift();
            break;
        }

        QTRY_COMPARE_WITH_TIMEOUT(f->harness->controllerInt(name), 0, interval + 5000);
        QVERIFY(!k->isHolding());
        // A hold key's repeats would have come by now.
        settle(hold ? std::max(3 * interval, 600) : 600);
        QCOMPARE(f->harness->controllerInt(name), 0);
        // A repeat already on its way may arrive before the 0; none after it.
        const QList<int> after = valuesFrom(from, name);
        const int ended = after.indexOf(0);
        QVERIFY2(ended >= 0, qPrintable(variable + QStringLiteral(": no 0 written")));
        QVERIFY2(!after.mid(ended).contains(1), qPrintable(QStringLiteral("%1 written after the command ended: %2")
                                                               .arg(variable)
                                                               .arg(QString::number(after.mid(ended).count(1)))));
        if (linkReturned) {
            const std::vector<Write> writes = writesFrom(from);
            QVERIFY2(!writes.empty(), "nothing written when the link returned");
            QCOMPARE(QString::fromStdString(writes.front().name), variable);
            QCOMPARE(writes.front().value, 0);
        }

    }

    void takeBackRefusedForAMoment_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<Refuses>("refuses");
        QTest::addColumn<int>("refusedMs"); // how long after the release the controller refuses
        const struct {
            const char* key;
            const char* variable;
        } keys[] = {
            {"Mold open", "HMI_MCmdClOp"},
            {"Start", "HMI_ReqStrCyc"},
            {"Auto", "HMI_ReqSelAut"},
        };
        const struct {
            const char* name;
            Refuses refuses;
            int ms;
        } refusals[] = {
            {"the 0 answered busy once", Refuses::BusyOnce, 0},
            {"every write busy for 3 s", Refuses::BusyFor3s, 3000},
            {"every request busy for 3 s", Refuses::EverythingFor3s, 3000},
            {"the 0 refused as a wrong request once", Refuses::WrongRequestOnce, 1000},
            {"5 % of the reads busy", Refuses::SomeReads, 0},
        };
        for (const auto& k : keys)
            for (const auto& r : refusals)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(k.key), QLatin1String(r.name))))
                    << QString::fromLatin1(k.key) << QString::fromLatin1(k.variable) << r.refuses << r.ms;
    }

    // The 0 that ends a command, refused by a controller that stays connected, reaches it a
    // moment after it answers again; one still owed after 2 s is said in the warning line
    // in the operator's words until the controller holds it.
    void takeBackRefusedForAMoment()
    {
        QFETCH(QString, keyName);
        QFETCH(QString, variable);
        QFETCH(Refuses, refuses);
        QFETCH(int, refusedMs);
        const std::string name = variable.toStdString();

        PushButton* k = reachIdle(keyName, name);
        QVERIFY(k);
        const bool hold = k->holdToRun();

        // Modbus exceptions: 2 illegal data address, 6 server device busy.
        PlcSimServer::Refusal rule = refusalOfZero(variable, 6, -1, refusedMs);
        QVERIFY(rule.address >= 0);
        switch (refuses) {
        case Refuses::BusyOnce:
        case Refuses::WrongRequestOnce:
            rule.times = 1;
            rule.forMs = -1;
            rule.exception = refuses == Refuses::BusyOnce ? 6 : 2;
            break;
        case Refuses::BusyFor3s:
        case Refuses::EverythingFor3s:
            rule.address = 0;
            rule.count = 65536;
            rule.values.clear();
            break;
        case Refuses::SomeReads:
            rule = PlcSimServer::Refusal();
            rule.share = 0.05;
            break;
        }
        std::vector<int> rules;
        if (refuses == Refuses::SomeReads)
            rules.push_back(refuse(rule));

        press(k);
        if (!hold)
            lift();
        QTRY_COMPARE(f->harness->controllerInt(name), 1);
        const size_t from = writeCount();
        // The refusal begins while the command is on and lasts so long after the release (a
        // request's take-back comes after its interval). One long enough to be said lasts
        // until the warning line said it (a loaded machine may draw the line late), and at
        // least so long.
        const bool said = refusedMs >= 3000;
        if (said)
            rule.forMs = -1;
        if (rule.forMs > 0 && !hold)
            rule.forMs += k->emitInterval();
        if (refuses != Refuses::SomeReads)
            rules.push_back(refuse(rule));
        if (refuses == Refuses::EverythingFor3s) {
            rule.kind = PlcSimServer::Refusal::Reads;
            rules.push_back(refuse(rule));
        }
        QElapsedTimer sinceRefusal;
        sinceRefusal.start();
        if (hold)
            lift();
        QTRY_VERIFY(!k->isHolding());
        QTRY_VERIFY(controller().refusedBy(rules.front()) > 0);

        const QString words = WriteGate::operatorName(*w->dataStore, w->dataStore->indexOf(name));
        if (said) {
            // Still refused after 2 s: said in the operator's words while the controller still
            // holds the 1.
            QTRY_VERIFY_WITH_TIMEOUT(w->labelWarning->text().contains(words), 15000);
            QVERIFY2(w->labelWarning->text().contains(QStringLiteral("still on in the PLC")),
                     qPrintable(w->labelWarning->text()));
            QCOMPARE(f->harness->controllerInt(name), 1);
            if (refuses == Refuses::BusyFor3s)
                QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("commandends_takeback_owed_%1").arg(variable)).isEmpty());
            const qint64 left = refusedMs + (hold ? 0 : k->emitInterval()) - sinceRefusal.elapsed();
            if (left > 0)
                QTest::qWait(int(left));
            for (int id : rules)
                controller().removeRefusal(id);
        }
        // Held a moment after the controller answers again.
        QTRY_COMPARE_WITH_TIMEOUT(f->harness->controllerInt(name), 0, refusedMs + 1500);
        QVERIFY2(sinceRefusal.elapsed() >= (refusedMs * 9) / 10 || refusedMs < 3000, "held while refused");
        QTRY_VERIFY(!w->labelWarning->text().contains(words));
        settle(600);
        QCOMPARE(f->harness->controllerInt(name), 0);
        const QList<int> after = valuesFrom(from, name);
        QVERIFY2(after.contains(0), qPrintable(variable + QStringLiteral(": no 0 held")));
        QVERIFY(!after.mid(after.indexOf(0)).contains(1));
        QCOMPARE(w->dataStore->pendingTakeBacks(), 0);
    }

    // A request key's 1 stands at the controller for the key's interval at least: its 0
    // arrives no sooner after the 1 arrived, also when the 1 waited for a late answer.
    void requestStandsItsInterval_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::newRow("answered at once") << 0;
        QTest::newRow("answered 20 ms late") << 20;
    }

    void requestStandsItsInterval()
    {
        QFETCH(int, answerMs);
        PushButton* k = reachIdle(QStringLiteral("Start"), "HMI_ReqStrCyc");
        QVERIFY(k);
        const int interval = k->emitInterval();
        QCOMPARE(interval, 2000);
        controller().setAnswerDelay(answerMs);
        QStringList stood;
        for (int i = 0; i < 2; ++i) {
            const size_t from = writeCount();
            press(k);
            lift();
            QTRY_VERIFY_WITH_TIMEOUT(!k->isHolding(), interval + 5000);
            QTRY_COMPARE(f->harness->controllerInt("HMI_ReqStrCyc"), 0);
            const std::vector<Write> writes = writesOf(from, "HMI_ReqStrCyc");
            QCOMPARE(writes.size(), size_t(2));
            QCOMPARE(writes[0].value, 1);
            QCOMPARE(writes[1].value, 0);
            const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(writes[1].at - writes[0].at);
            stood << QString::number(ms.count() / 1000.0, 'f', 1);
            QVERIFY2(ms.count() >= interval * 1000LL, qPrintable(stood.join(QStringLiteral(", ")) + " ms"));
        }
    }

    // "Man" pressed while the controller refuses Auto's take-back for longer than the wait:
    // Man's request is given up, and the warning line says it was not sent and why, naming
    // the request the controller still holds (Auto's); once the controller takes Auto's 0,
    // the line no longer says Auto is still on.
    void modeRequestNotSentIsSaid()
    {
        size_t from = 0;
        PushButton* manual = autoStanding(from);
        QVERIFY(manual);
        const int rule = refuse(refusalOfZero(QStringLiteral("HMI_ReqSelAut"), 6, -1, -1));
        press(manual);
        lift();

        const QString held = WriteGate::operatorName(*w->dataStore, w->dataStore->indexOf("HMI_ReqSelAut"));
        const QString pressed = WriteGate::operatorName(*w->dataStore, w->dataStore->indexOf("HMI_ReqSelMan"));
        QTRY_VERIFY_WITH_TIMEOUT(w->labelWarning->text().startsWith(QStringLiteral("Not sent, the PLC still holds the request before")),
                                 10000);
        QCOMPARE(w->labelWarning->text(), QStringLiteral("Not sent, the PLC still holds the request before: ") + held);
        QVERIFY(!w->labelWarning->text().contains(pressed));
        QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("commandends_mode_request_not_sent")).isEmpty());
        QCOMPARE(f->harness->controllerInt("HMI_ReqSelMan"), 0);
        QCOMPARE(f->harness->controllerInt("HMI_ReqSelAut"), 1);
        QVERIFY(controller().refusedBy(rule) > 0);

        controller().removeRefusal(rule);
        QTRY_COMPARE_WITH_TIMEOUT(f->harness->controllerInt("HMI_ReqSelAut"), 0, 5000);
        // The notice runs its time; then nothing says Auto is still on.
        QTRY_VERIFY_WITH_TIMEOUT(!w->labelWarning->text().contains(QStringLiteral("Not sent")), 10000);
        QVERIFY2(!w->labelWarning->text().contains(QStringLiteral("still on in the PLC")),
                 qPrintable(w->labelWarning->text()));
        settle(300);
        QVERIFY(!valuesFrom(from, "HMI_ReqSelMan").contains(1));
        QCOMPARE(f->harness->controllerInt("HMI_ReqSelMan"), 0);
    }

    // A hold key held through more than the sign-in time-out: the sign-in overlay stays away
    // and the movement goes on; once the finger lifts, the time-out runs its whole time. The
    // key's press is activity for the service levels' automatic log-out too: it counts from
    // there.
    void aHeldKeyKeepsTheOperatorIn()
    {
        PushButton* k = reachIdle(QStringLiteral("Mold open"), "HMI_MCmdClOp");
        QVERIFY(k);
        // No field holds the focus (the keypad would open over the key).
        w->myClearFocus();
        f->cycle();
        const int savedTimeout = loginTimeout;
        auto restore = qScopeGuard([&] { loginTimeout = savedTimeout; });
        loginTimeout = 3;
        w->loginCountdown = loginTimeout;
        // The service engineer's last move before the key was a while ago.
        QCOMPARE(currentAccessLevel, 100);
        idleCountdown = 2;

        press(k);
        QTRY_COMPARE(f->harness->controllerInt("HMI_MCmdClOp"), 1);
        // Twice the time-out, a refresh cycle (one slow pass, a second) at a time.
        for (int i = 0; i < 2 * loginTimeout; ++i) {
            f->cycle();
            settle(100);
        }
        QVERIFY(w->loginOverlay->isHidden());
        QCOMPARE(currentAccessLevel, 100);
        QVERIFY(k->isHolding());
        QCOMPARE(f->harness->controllerInt("HMI_MCmdClOp"), 1);

        lift();
        QTRY_COMPARE(f->harness->controllerInt("HMI_MCmdClOp"), 0);
        for (int i = 0; i < loginTimeout - 1; ++i)
            f->cycle();
        QVERIFY(w->loginOverlay->isHidden());
        f->cycle();
        f->cycle();
        QVERIFY(!w->loginOverlay->isHidden());
    }

    // "Auto", then "Man" before Auto's request ran out: Auto's request is taken back first.
    void modeRequestsNeverStandTogether_data()
    {
        QTest::addColumn<bool>("autoTakeBackBusy"); // the controller refuses Auto's 0 for 1.5 s

        QTest::newRow("the controller takes every write") << false;
        QTest::newRow("Auto's take-back answered busy for 1.5 s") << true;
    }

    void modeRequestsNeverStandTogether()
    {
        QFETCH(bool, autoTakeBackBusy);
        size_t from = 0;
        PushButton* manual = autoStanding(from);
        QVERIFY(manual);
        int rule = -1;
        if (autoTakeBackBusy)
            rule = refuse(refusalOfZero(QStringLiteral("HMI_ReqSelAut"), 6, -1, 1500));
        else
            settle(600);
        press(manual);
        lift();
        QTRY_COMPARE_WITH_TIMEOUT(f->harness->controllerInt("HMI_ReqSelMan"), 1, 3000);
        QCOMPARE(f->harness->controllerInt("HMI_ReqSelAut"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(f->harness->controllerInt("HMI_ReqSelMan"), 0, 7000);
        if (rule >= 0)
            QVERIFY(controller().refusedBy(rule) > 0);

        // Replayed as the controller saw them: never both 1.
        int aut = 0, man = 0;
        QStringList seen;
        for (const Write& write : writesFrom(from)) {
            if (write.name == "HMI_ReqSelAut")
                aut = write.value;
            else if (write.name == "HMI_ReqSelMan")
                man = write.value;
            else
                continue;
            seen << QStringLiteral("%1=%2").arg(QString::fromStdString(write.name)).arg(write.value);
            QVERIFY2(!(aut && man), qPrintable(seen.join(QStringLiteral(", "))));
        }
        QCOMPARE(seen, (QStringList{"HMI_ReqSelAut=1", "HMI_ReqSelAut=0", "HMI_ReqSelMan=1", "HMI_ReqSelMan=0"}));
    }
};

QTEST_MAIN(TestCommandEnds)
#include "tst_commandends.moc"
