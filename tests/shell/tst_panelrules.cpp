// Rules of the panel that write by themselves at an edge or within a time window, through the
// main window against the controller stand-in, when the value they write is not the
// controller's at that moment (the controller refuses its read, is busy, or the link is down):
// the manual by-pass requests cleared as automatic operation starts, the weekly clock's stop,
// the mould position, the machine state, the screen-capture mode at a log-out and the energy
// of a cycle each reach the controller once the values are read again; the by-pass requests
// not when automatic operation has ended by then, the weekly stop not when the plan read
// again moved it later, the production counts not into the next job, and no rule when the
// controller changed its variable itself meanwhile.
#include "mainwindowfixture.h"

#include "formtabweekly.h"
#include "panelrule.h"
#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstring>

using PressconTest::PageHarness;
using ControllerSim::PlcSimServer;

namespace {

// How the rule's value stops being the controller's for a while, or (WritesBusy) its write
// is refused for a moment while its values stay the controller's.
enum Cause { RefusedRead, Busy, LinkDrop, WritesBusy };

const char* const kDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

} // namespace

class TestPanelRules : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTest::MainWindowFixture> f;

    PlcSimServer& controller() const { return *f->harness->controller(); }
    Mivo::DataStore& store() const { return *f->w->dataStore; }

    bool build(const std::vector<std::pair<const char*, int>>& machine = {})
    {
        f.reset(new ShellTest::MainWindowFixture);
        return f->setUpHolding(machine, false);
    }

    // The controller answers reads of the variable's registers with an exception, or again.
    void refuseReads(const char* name, bool on)
    {
        const int index = store().indexOf(name);
        for (const auto& p : store().remotePoints())
            if (p.index == index)
                controller().refuseReads(p.address, p.nRegisters, on);
    }

    // The controller answers writes of the variable "busy" for so long from now; the rule's id.
    int refuseWrites(const char* name, int forMs)
    {
        const int index = store().indexOf(name);
        for (const auto& p : store().remotePoints())
            if (p.index == index) {
                PlcSimServer::Refusal rule;
                rule.kind = PlcSimServer::Refusal::Writes;
                rule.address = p.address;
                rule.count = p.nRegisters;
                rule.exception = 6;
                rule.forMs = forMs;
                return controller().addRefusal(rule);
            }
        return -1;
    }

    // The variable's value stops being the controller's: its read refused, a busy controller
    // (every value unread), or the link down.
    bool loseValue(Cause cause, const char* name)
    {
        const int index = store().indexOf(name);
        if (cause == RefusedRead)
            refuseReads(name, true);
        else
            controller().setMode(cause == Busy ? PlcSimServer::Mode::Busy : PlcSimServer::Mode::Drop);
        return PageHarness::waitUntil(
            [&] { return cause == LinkDrop ? !store().isOnline() : store().isStale(index); }, 10000);
    }

    // Served again; true once the variable's value is the controller's again.
    bool readAgain(Cause cause, const char* name)
    {
        if (cause == RefusedRead)
            refuseReads(name, false);
        else
            controller().setMode(PlcSimServer::Mode::Serve);
        const int index = store().indexOf(name);
        return f->tickUntil([&] { return store().isOnline() && !store().isStale(index); }, 10000);
    }

    static void causes()
    {
        QTest::addColumn<int>("cause");
        QTest::newRow("its read refused") << int(RefusedRead);
        QTest::newRow("a busy controller") << int(Busy);
        QTest::newRow("a link drop") << int(LinkDrop);
    }

    // The controller's value of a variable as a number.
    double controllerValue(const char* name) const
    {
        return store().getDescription(name).kind == Mivo::PLC_REAL ? double(f->harness->controllerFloat(name))
                                                                   : double(f->harness->controllerInt(name));
    }

    // The controller changes a value itself, whatever the link does at the moment.
    void changeAtController(const std::string& name, double value)
    {
        const int index = store().indexOf(name);
        for (const auto& p : store().remotePoints())
            if (p.index == index) {
                const Mivo::VariableDescr d = store().getDescriptionCopy(index);
                std::vector<uint16_t> regs =
                    Mivo::DataStore::encodeRegisters(d, Mivo::VariableValue::fromNumber(d.kind, value));
                regs.resize(size_t(p.nRegisters), 0);
                controller().setRegisters(p.address, regs);
            }
    }

    // The values the controller took for the variable, from the `from`th write request on.
    QList<int> writtenFrom(size_t from, const std::string& name) const
    {
        QList<int> out;
        const auto writes = controller().writeRequests();
        const int index = store().indexOf(name);
        for (size_t i = from; i < writes.size(); ++i)
            for (const auto& p : store().remotePoints()) {
                const auto& req = writes[i];
                if (p.index != index || req.exception != 0 || p.address < req.address
                    || p.address + p.nRegisters > req.address + req.count)
                    continue;
                int value = 0;
                for (int r = 0; r < p.nRegisters; ++r)
                    value = (value << 16) | req.values[size_t(p.address - req.address + r)];
                out << value;
            }
        return out;
    }

    // Every day the heating on from 00:00 with no stop chosen yet, requested now; the window
    // built on it and its weekly clock evaluated by hand from here. Null if that fails.
    formTabWeekly* buildWeek()
    {
        std::vector<std::string> names;
        std::vector<int> values;
        for (const char* day : kDays)
            for (const auto& field : {std::make_pair("HHRun", 0), std::make_pair("HMRun", 0), std::make_pair("HHOff", 0),
                                      std::make_pair("HMOff", 0), std::make_pair("HSel", 1), std::make_pair("HOSel", 0)}) {
                names.push_back(std::string(day) + field.first);
                values.push_back(field.second);
            }
        names.push_back("HMI_ReqClockHeat");
        values.push_back(1);
        std::vector<std::pair<const char*, int>> machine;
        for (size_t i = 0; i < names.size(); ++i)
            machine.emplace_back(names[i].c_str(), values[i]);
        if (!build(machine))
            return nullptr;
        auto* weekly = f->w->findChild<formTabWeekly*>();
        auto* clock = weekly ? weekly->findChild<QTimer*>(QStringLiteral("weeklyClockTimer")) : nullptr;
        if (!clock)
            return nullptr;
        clock->stop();
        weekly->timer1min();
        return weekly;
    }

private slots:
    void cleanup()
    {
        if (f)
            f->tearDown();
        f.reset();
    }

    // Automatic operation starts while the by-pass request's value is stale: the request
    // goes to 0 once it is read again, as long as automatic operation goes on.
    void byPassRequestClearedOnceRead_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("automaticEnds");
        QTest::newRow("its read refused") << int(RefusedRead) << false;
        QTest::newRow("a busy controller") << int(Busy) << false;
        QTest::newRow("a link drop") << int(LinkDrop) << false;
        QTest::newRow("its read refused, automatic operation ended meanwhile") << int(RefusedRead) << true;
    }

    void byPassRequestClearedOnceRead()
    {
        QFETCH(int, cause);
        QFETCH(bool, automaticEnds);
        QVERIFY2(build({{"HMI_ReqSbpCor2", 1}, {"HMI_StsAut", 0}}), qPrintable(f->error));
        f->cycle();
        // Automatic operation on at the controller, read before a tick mirrors it.
        QVERIFY(f->controllerInt("HMI_StsAut", 1));
        QVERIFY(loseValue(Cause(cause), "HMI_ReqSbpCor2"));
        f->cycle();
        f->cycle();
        QCOMPARE(f->harness->controllerInt("HMI_ReqSbpCor2"), 1);
        if (automaticEnds) {
            QVERIFY(f->controllerInt("HMI_StsAut", 0));
            f->cycle();
        }
        QVERIFY(readAgain(Cause(cause), "HMI_ReqSbpCor2"));
        const int expected = automaticEnds ? 1 : 0;
        QVERIFY(f->tickUntil([&] { return f->harness->controllerInt("HMI_ReqSbpCor2") == expected; }, 10000));
        f->cycle();
        QTest::qWait(200);
        QCOMPARE(f->harness->controllerInt("HMI_ReqSbpCor2"), expected);
    }

    // The weekly clock's stop falls due while the heating request's value is stale: the
    // request goes to 0 once it is read again.
    void weeklyStopOnceRead_data() { causes(); }

    void weeklyStopOnceRead()
    {
        QFETCH(int, cause);
        formTabWeekly* weekly = buildWeek();
        QVERIFY2(weekly, qPrintable(f->error));
        QCOMPARE(f->harness->controllerInt("HMI_ReqClockHeat"), 1);

        // The stop at 00:00 chosen for every day: the clock evaluates today again at its next
        // minute, with the request's value stale then.
        for (const char* day : kDays)
            QVERIFY(f->controllerInt((std::string(day) + "HOSel").c_str(), 1));
        QVERIFY(loseValue(Cause(cause), "HMI_ReqClockHeat"));
        weekly->timer1min();
        f->cycle();
        QCOMPARE(f->harness->controllerInt("HMI_ReqClockHeat"), 1);

        QVERIFY(readAgain(Cause(cause), "HMI_ReqClockHeat"));
        QVERIFY(f->tickUntil([&] { return f->harness->controllerInt("HMI_ReqClockHeat") == 0; }, 10000));
    }

    // The weekly clock's stop falls due while the heating request's value is stale, and the
    // plan, changed at the controller meanwhile, moves today's stop later: read again, the
    // plan no longer asks for the stop, and the request stays on.
    void weeklyStopNotWhenThePlanMovedIt_data()
    {
        QTest::addColumn<int>("cause");
        QTest::newRow("its read refused") << int(RefusedRead);
        QTest::newRow("a busy controller") << int(Busy);
    }

    void weeklyStopNotWhenThePlanMovedIt()
    {
        QFETCH(int, cause);
        const QTime now = QTime::currentTime();
        if (now.hour() == 23 && now.minute() >= 58)
            QSKIP("no later stop left today");
        formTabWeekly* weekly = buildWeek();
        QVERIFY2(weekly, qPrintable(f->error));
        QCOMPARE(f->harness->controllerInt("HMI_ReqClockHeat"), 1);

        for (const char* day : kDays)
            QVERIFY(f->controllerInt((std::string(day) + "HOSel").c_str(), 1));
        QVERIFY(loseValue(Cause(cause), "HMI_ReqClockHeat"));
        const size_t from = controller().writeRequests().size();
        weekly->timer1min();
        f->cycle();
        QCOMPARE(f->harness->controllerInt("HMI_ReqClockHeat"), 1);

        // Today's stop at 23:59 now.
        const std::string today = kDays[QDate::currentDate().dayOfWeek() - 1];
        changeAtController(today + "HHOff", 23);
        changeAtController(today + "HMOff", 59);
        QVERIFY(readAgain(Cause(cause), "HMI_ReqClockHeat"));
        QVERIFY(f->tickUntil([&] { return store().getValueAsInt(today + "HMOff") == 59
                                          && !store().isStale(store().indexOf(today + "HMOff")); }, 10000));
        f->cycle();
        QTest::qWait(300);
        f->cycle();
        QCOMPARE(f->harness->controllerInt("HMI_ReqClockHeat"), 1);
        QVERIFY2(!writtenFrom(from, "HMI_ReqClockHeat").contains(0), "the stop went out after the plan moved it");
        QVERIFY(!PanelRule::kept(store(), "HMI_ReqClockHeat"));
    }

    // The order closes while the correction fields' values are stale, or while the controller
    // refuses their writes for a moment: they get the counted pieces once read again while
    // the order is still at its end, not once the next job has begun (start-up).
    void countedPiecesOnlyToTheSameJob_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("nextJob");
        QTest::newRow("its read refused, still at the end") << int(RefusedRead) << false;
        QTest::newRow("its read refused, the next job in start-up") << int(RefusedRead) << true;
        QTest::newRow("a busy controller, the next job in start-up") << int(Busy) << true;
        QTest::newRow("its writes busy for a moment, still at the end") << int(WritesBusy) << false;
        QTest::newRow("its writes busy for a moment, the next job in start-up") << int(WritesBusy) << true;
    }

    void countedPiecesOnlyToTheSameJob()
    {
        QFETCH(int, cause);
        QFETCH(bool, nextJob);
        QVERIFY2(build({{"RStatVexo", 3}, {"RvPrdPcsG", 120}, {"RvPrdPcsW", 3}, {"RealGood", 0}, {"RealTrash", 0}}),
                 qPrintable(f->error));
        f->cycle();
        // Writes answered busy for longer than the link sends a rule's write again.
        const int busyMs = 2 * WriteGate::ruleRetryMs(store()) + 500;
        QElapsedTimer busySince;
        int busyRule = -1;
        if (cause == WritesBusy) {
            busySince.start();
            busyRule = refuseWrites("RealGood", busyMs);
            refuseWrites("RealTrash", busyMs);
            QVERIFY(busyRule >= 0);
        } else {
            QVERIFY(loseValue(Cause(cause), "RealGood"));
            if (cause == RefusedRead)
                refuseReads("RealTrash", true);
            QVERIFY(PageHarness::waitUntil([&] { return store().isStale(store().indexOf("RealTrash")); }, 10000));
        }
        const size_t from = controller().writeRequests().size();
        formTabProducounter* production = f->w->tabProducounter;
        production->enterMachineState(5);
        if (cause == WritesBusy)
            QVERIFY(PageHarness::waitUntil([&] { return controller().refusedBy(busyRule) > 0; }, 5000));
        if (nextJob)
            production->enterMachineState(2);
        f->cycle();

        if (cause == WritesBusy) {
            QVERIFY(f->tickUntil([&] { return busySince.elapsed() > busyMs; }, 10000));
        } else {
            if (cause == RefusedRead)
                refuseReads("RealTrash", false);
            QVERIFY(readAgain(Cause(cause), "RealGood"));
            QVERIFY(f->tickUntil([&] { return !store().isStale(store().indexOf("RealTrash")); }, 10000));
        }
        if (!nextJob) {
            QVERIFY(f->tickUntil([&] { return f->harness->controllerInt("RealGood") == 120
                                              && f->harness->controllerInt("RealTrash") == 3; }, 10000));
            return;
        }
        QVERIFY(f->tickUntil([&] { return f->harness->controllerInt("RStatVexo") == 2; }, 10000));
        f->cycle();
        QTest::qWait(300);
        f->cycle();
        QCOMPARE(f->harness->controllerInt("RealGood"), 0);
        QCOMPARE(f->harness->controllerInt("RealTrash"), 0);
        QVERIFY(writtenFrom(from, "RealGood").isEmpty());
        QVERIFY(writtenFrom(from, "RealTrash").isEmpty());
    }

    // Other rules of the panel, each while the value it writes is refused by the controller
    // at that moment: the value reaches the controller once read again, unless the
    // controller changed the variable itself meanwhile (`meanwhile`, -1: not): then the
    // controller's value stands.
    void otherRulesOnceRead_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("meanwhile");
        QTest::addColumn<double>("expected");
        QTest::newRow("the mould moves") << "mould" << "RActPosClMP" << 100.0 << -1.0 << 12345.0;
        QTest::newRow("the machine state moves") << "state" << "RStatVexo" << 3.0 << -1.0 << 1.0;
        QTest::newRow("a log-out") << "logout" << "ScrCaptMode" << 2.0 << -1.0 << 0.0;
        QTest::newRow("a cycle ends") << "cycle" << "TotalKWhCons" << 0.0 << -1.0 << 0.001;
        QTest::newRow("the mould moves, the controller changed it") << "mould" << "RActPosClMP" << 100.0 << 555.0 << 555.0;
        QTest::newRow("the machine state moves, the controller changed it") << "state" << "RStatVexo" << 3.0 << 2.0 << 2.0;
        QTest::newRow("a log-out, the controller changed it") << "logout" << "ScrCaptMode" << 2.0 << 1.0 << 1.0;
    }

    void otherRulesOnceRead()
    {
        QFETCH(QString, rule);
        QFETCH(QString, variable);
        QFETCH(double, before);
        QFETCH(double, meanwhile);
        QFETCH(double, expected);
        const std::string target = variable.toStdString();
        QVERIFY2(build({{"RActPosCl", 100}, {"RActPosClMP", 100}, {"RStatVexo", 3}, {"ScrCaptMode", 2},
                        {"RActInjPoW", 1000}, {"RvPrdMCyCnt", 5}}),
                 qPrintable(f->error));
        QVERIFY(store().userManager().addUser(Mivo::User("tech", "tech-pw", 3)));
        QVERIFY(f->signInAtOverlay(QStringLiteral("tech"), QStringLiteral("tech-pw")));
        QVERIFY(f->controllerInt("ScrCaptMode", 2)); // the sign-in's log-out of the session before cleared it
        f->cycle();
        QVERIFY(loseValue(RefusedRead, target.c_str()));

        if (rule == "mould") {
            QVERIFY(f->controllerInt("RActPosCl", 12345));
        } else if (rule == "state") {
            f->w->tabProducounter->enterMachineState(1);
        } else if (rule == "logout") {
            QTest::mouseClick(f->w->findChild<QPushButton*>(QStringLiteral("comButton13")), Qt::LeftButton);
            QCOMPARE(f->w->loginOverlay->pbLogin->text(), QStringLiteral("Logout ?"));
            QTest::mouseClick(f->w->loginOverlay->pbLogin, Qt::LeftButton);
            QCOMPARE(f->w->loginOverlay->pbLogin->text(), QStringLiteral("Sign In"));
        } else {
            QVERIFY(f->controllerInt("RvPrdMCyCnt", 6));
        }
        f->cycle();
        QTest::qWait(200);
        QCOMPARE(controllerValue(target.c_str()), before);
        if (meanwhile >= 0)
            changeAtController(target, meanwhile);

        QVERIFY(readAgain(RefusedRead, target.c_str()));
        QVERIFY2(f->tickUntil([&] { return qAbs(controllerValue(target.c_str()) - expected) < 1e-6; }, 10000),
                 qPrintable(QString::number(controllerValue(target.c_str()))));
        f->cycle();
        QTest::qWait(300);
        f->cycle();
        QVERIFY2(qAbs(controllerValue(target.c_str()) - expected) < 1e-6,
                 qPrintable(QString::number(controllerValue(target.c_str()))));
        QVERIFY(!PanelRule::kept(store(), target));
    }
};

QTEST_MAIN(TestPanelRules)
#include "tst_panelrules.moc"
