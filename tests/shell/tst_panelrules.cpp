// Rules of the panel that write by themselves at an edge or within a time window, through the
// main window against the controller stand-in, when the value they write is not the
// controller's at that moment (the controller refuses its read, is busy, or the link is down):
// the manual by-pass requests cleared as automatic operation starts, the weekly clock's stop,
// the mould position, the machine state, the screen-capture mode at a log-out and the energy
// of a cycle each reach the controller once the values are read again; the by-pass requests
// not when automatic operation has ended by then.
#include "mainwindowfixture.h"

#include "formtabweekly.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstring>

using PressconTest::PageHarness;
using ControllerSim::PlcSimServer;

namespace {

// How the rule's value stops being the controller's for a while.
enum Cause { RefusedRead, Busy, LinkDrop };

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
        // Every day the heating on from 00:00, with no stop chosen yet; requested now.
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
        QVERIFY2(build(machine), qPrintable(f->error));
        auto* weekly = f->w->findChild<formTabWeekly*>();
        QVERIFY(weekly);
        // The clock's minutes by hand from here.
        auto* clock = weekly->findChild<QTimer*>(QStringLiteral("weeklyClockTimer"));
        QVERIFY(clock);
        clock->stop();
        weekly->timer1min();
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

    // Other rules of the panel, each while the value it writes is refused by the controller
    // at that moment: the value reaches the controller once read again.
    void otherRulesOnceRead_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("expected");
        QTest::newRow("the mould moves") << "mould" << "RActPosClMP" << 100.0 << 12345.0;
        QTest::newRow("the machine state moves") << "state" << "RStatVexo" << 3.0 << 1.0;
        QTest::newRow("a log-out") << "logout" << "ScrCaptMode" << 2.0 << 0.0;
        QTest::newRow("a cycle ends") << "cycle" << "TotalKWhCons" << 0.0 << 0.001;
    }

    void otherRulesOnceRead()
    {
        QFETCH(QString, rule);
        QFETCH(QString, variable);
        QFETCH(double, before);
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

        QVERIFY(readAgain(RefusedRead, target.c_str()));
        QVERIFY2(f->tickUntil([&] { return qAbs(controllerValue(target.c_str()) - expected) < 1e-6; }, 10000),
                 qPrintable(QString::number(controllerValue(target.c_str()))));
    }
};

QTEST_MAIN(TestPanelRules)
#include "tst_panelrules.moc"
