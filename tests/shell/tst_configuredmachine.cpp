// The panel against a commissioned machine: the controller stand-in holds a configured machine
// (every writable set-point away from its database default, every pair of values a page
// derives one from the other apart, a model-3 toggle linkage with its positions). The machine
// is in the controller before the panel starts; the panel starts before or after the
// controller, with its refresh and housekeeping timers running, shows every page, goes
// through a link drop and reconnect, and sees every input of a page rule change on the
// controller side: the controller receives no write request but the panel's own signals,
// each by its rule and only when it changes the controller's value, and the write gate
// writes and refuses nothing. Against the shipped defaults (a fresh stand-in) the same holds.
// The inputs of the panel's signals change on the controller: each signal goes out once when
// its rule changes the controller's value, and not at all when the controller holds it. The
// operator's entry of a dosing end position writes it and what it derives, each once, with
// its history line.
#include "configuredmachine.h"
#include "mainwindowfixture.h"

#include "dosingprofile.h"
#include "formtabweekly.h"
#include "tinputvalue.h"
#include "togglegeometry.h"
#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "pollrates.h"
#include "variabledescr.h"

#include <mivo/widgets/editinteger.h>

#include <QDir>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using PressconTest::PageHarness;
using ControllerSim::PlcSimServer;
using namespace ShellTest;

// The parts of the walk through the inputs' changes.
constexpr int kChangeParts = 3;

class TestConfiguredMachine : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTest::MainWindowFixture> f;
    // The controller's registers once the machine is in it, before the panel started.
    Registers baseline;
    // What the write gate wrote (history lines) and refused since the panel started.
    QStringList gateLines;
    QStringList gateRefusals;
    QMetaObject::Connection lineConnection;
    QMetaObject::Connection refusalConnection;

    PlcSimServer& controller() const { return *f->harness->controller(); }
    const Mivo::DataStore& db() const { return *f->harness->store(); }

    Registers registers() const { return controllerRegisters(db(), controller()); }

    QString shownRegisters(int index, const std::vector<uint16_t>& regs) const
    {
        return ShellTest::shownRegisters(db(), index, regs);
    }

    // The registers that differ, the panel's own signals and `expected` left out.
    QStringList changes(const Registers& before, const std::set<std::string>& expected = {}) const
    {
        QStringList out;
        const Registers now = registers();
        for (const auto& entry : before) {
            const std::vector<uint16_t>& after = now.at(entry.first);
            if (after == entry.second)
                continue;
            const std::string name = db().getDescriptionCopy(entry.first).name;
            if (panelSignal(name) || expected.count(name))
                continue;
            out << QStringLiteral("%1: %2 -> %3")
                       .arg(QString::fromStdString(name), shownRegisters(entry.first, entry.second),
                            shownRegisters(entry.first, after));
        }
        return out;
    }

    // The variables of the write requests the controller received from the `from`th on (a
    // write of an unchanged value counts too), each with its number of requests; `expected`
    // left out, and the panel's own signals but where one was sent though the controller
    // held its value already.
    QStringList writeRequests(size_t from = 0, const std::set<std::string>& expected = {}) const
    {
        std::map<QString, int> named;
        const std::vector<PlcSimServer::WriteRequest> writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i) {
            const PlcSimServer::WriteRequest& w = writes[i];
            bool known = false;
            for (const auto& p : db().remotePoints()) {
                if (p.address >= w.address + w.count || p.address + p.nRegisters <= w.address)
                    continue;
                known = true;
                const std::string name = db().getDescriptionCopy(p.index).name;
                if (expected.count(name))
                    continue;
                const PanelSignal* signal = panelSignal(name);
                if (signal && (signal->eachTime || w.values != w.before))
                    continue;
                const QString value = shownRegisters(p.index, controller().registers(p.address, p.nRegisters));
                if (signal)
                    ++named[QStringLiteral("%1 = %2, held already (%3)").arg(QString::fromStdString(name), value,
                                                                              QLatin1String(signal->rule))];
                else
                    ++named[QString::fromStdString(name) + QStringLiteral(" = ") + value];
            }
            if (!known)
                ++named[QStringLiteral("registers %1 to %2").arg(w.address).arg(w.address + w.count - 1)];
        }
        QStringList out;
        for (const auto& entry : named)
            out << QStringLiteral("%1 (%2 write requests)").arg(entry.first).arg(entry.second);
        return out;
    }

    // The panel's signals written from the `from`th request on, each with its number of
    // write requests.
    std::map<std::string, int> signalsWritten(size_t from) const
    {
        std::map<std::string, int> out;
        const std::vector<PlcSimServer::WriteRequest> writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i)
            for (const auto& p : db().remotePoints()) {
                if (p.address >= writes[i].address + writes[i].count || p.address + p.nRegisters <= writes[i].address)
                    continue;
                const std::string name = db().getDescriptionCopy(p.index).name;
                if (panelSignal(name))
                    ++out[name];
            }
        return out;
    }

    // Everything the panel wrote or tried to write by itself since it started.
    QStringList faults(const QString& when) const
    {
        QStringList out;
        for (const QString& change : changes(baseline))
            out << when + QStringLiteral(", register changed: ") + change;
        for (const QString& write : writeRequests())
            out << when + QStringLiteral(", write request: ") + write;
        for (const QString& line : gateLines)
            out << when + QStringLiteral(", history line: ") + line;
        for (const QString& why : gateRefusals)
            out << when + QStringLiteral(", write refused: ") + why;
        return out;
    }

    // Refresh ticks with the link polling in between.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            f->w->showTime();
            QTest::qWait(20);
        }
    }

    // Every page and tab shown once.
    void walkPages()
    {
        for (const char* stackName : {"stkwTop", "stkwMiddle", "stkwBottom"}) {
            auto* stack = f->w->findChild<QStackedWidget*>(QLatin1String(stackName));
            QVERIFY(stack);
            stack->show();
            for (int i = 0; i < stack->count(); ++i) {
                stack->setCurrentIndex(i);
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->widget(i)))
                    for (int t = 0; t < tabs->count(); ++t)
                        tabs->setCurrentIndex(t);
                f->w->showTime();
                QCoreApplication::processEvents();
            }
        }
        f->w->switchPage(7, 2, 4);
    }

    // The panel runs: refresh ticks with the link polling in between, every page shown once,
    // and at least one housekeeping run of its own timer.
    void runPanel()
    {
        QSignalSpy housekeeping(f->w->housekeepingTimer, &QTimer::timeout);
        for (int i = 0; i < 30; ++i) {
            f->w->showTime();
            QTest::qWait(10);
        }
        walkPages();
        for (int i = 0; i < 30; ++i) {
            f->w->showTime();
            QTest::qWait(10);
        }
        QVERIFY(f->w->housekeepingTimer->isActive() && f->w->refreshTimer->isActive());
        QVERIFY(housekeeping.count() > 0 || housekeeping.wait(15000));
    }

    // The machine into the controller and the baseline taken before the panel starts;
    // then the panel, before the controller serves (panelFirst) or after.
    bool build(bool panelFirst, bool configure = true)
    {
        f.reset(new ShellTest::MainWindowFixture);
        f->controllerDown = true;
        f->stopTimers = false;
        f->prepareFolder = [](const QString& dir) { QDir(dir).mkpath(QStringLiteral("recipes")); };
        QString error;
        bool ready = false;
        f->prepareController = [&](PageHarness& h) {
            MachineImage image(*h.store());
            if (configure) {
                image.awayFromDefaults();
                image.commissioned();
            }
            if (!image.load(*h.controller(), &error))
                return;
            baseline.clear();
            for (const auto& p : h.store()->remotePoints())
                baseline[p.index] = h.controller()->registers(p.address, p.nRegisters);
            h.controller()->resetStats();
            if (!panelFirst) {
                h.controller()->setMode(PlcSimServer::Mode::Serve);
                if (!h.waitOnline()) {
                    error = QStringLiteral("controller link not online");
                    return;
                }
            }
            ready = true;
        };
        gateLines.clear();
        gateRefusals.clear();
        lineConnection = connect(WriteGate::notifier(), &WriteGateNotifier::written, this,
                                 [this](const QString& line) { gateLines << line; });
        refusalConnection = connect(WriteGate::notifier(), &WriteGateNotifier::refused, this,
                                    [this](const QString& why) { gateRefusals << why; });
        if (!f->setUp()) {
            qWarning() << f->error;
            return false;
        }
        if (!ready) {
            qWarning() << error;
            return false;
        }
        // Signed in with every right once the pages are built (before, a write would be
        // refused, and a refusal is counted too): nothing the panel does by itself is held
        // back by a level.
        f->signIn(QStringLiteral("anna"), 4);
        return true;
    }

    bool waitOnline(bool online)
    {
        return f->tickUntil([&] { return f->w->dataStore->isOnline() == online; }, 10000);
    }

    void report(const QStringList& found)
    {
        for (const QString& fault : found)
            qWarning().noquote() << fault;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 writes nobody chose").arg(found.size())));
    }

private slots:
    void cleanup()
    {
        disconnect(lineConnection);
        disconnect(refusalConnection);
        if (f)
            f->tearDown();
        f.reset();
    }

    // A fresh controller stand-in and a fresh panel: the shipped database's defaults are one
    // machine, and the panel changes none of them.
    void shippedDefaultsStayAsTheyAre()
    {
        QVERIFY(build(false, false));
        runPanel();
        report(faults(QStringLiteral("shipped defaults")));
    }

    void panelFirstThenLinkDrop()
    {
        QVERIFY(build(true));
        runPanel();
        controller().setMode(PlcSimServer::Mode::Serve);
        QVERIFY(waitOnline(true));
        QVERIFY(f->harness->waitOnline());
        runPanel();
        QStringList found = faults(QStringLiteral("after the first connection"));

        controller().setMode(PlcSimServer::Mode::Drop);
        QVERIFY(waitOnline(false));
        runPanel();
        controller().setMode(PlcSimServer::Mode::Serve);
        QVERIFY(waitOnline(true));
        runPanel();
        if (found.isEmpty())
            found = faults(QStringLiteral("after the reconnection"));
        QCOMPARE(PanelState::currentAccessLevel, 4);
        report(found);
    }

    // The controller first: the panel starts and shows every page; then every input a page
    // derives a set-point from changes on the controller, every page shown after each:
    // only that register changes, and no other register is written. In parts that run side by
    // side: a part shows the pages after its share of the inputs, the inputs before it change
    // in turn with their registers and writes checked all the same.
    void controllerFirstThenItsChanges_data()
    {
        QTest::addColumn<int>("part");
        for (int part = 0; part < kChangeParts; ++part)
            QTest::addRow("inputs %d of %d", part + 1, kChangeParts) << part;
    }

    void controllerFirstThenItsChanges()
    {
        QFETCH(int, part);
        QVERIFY(build(false));
        runPanel();
        QStringList found = faults(QStringLiteral("at the start"));
        QVERIFY(!PageHarness::saveScreen(f->w, QStringLiteral("configuredmachine")).isEmpty());
        const Registers beforeChanges = registers();
        const size_t writesBefore = controller().writeRequests().size();
        const struct {
            const char* name;
            int raw;
        } inputs[] = {
            {"PosClLimOp", 36000}, {"PosEjLimFw", 11000}, {"PosSbkLim", 16000}, {"InjMachineStroke", 14000},
            {"ClampMachineStroke", 34000}, {"EjMachineStroke", 9000}, {"MaxPrsSInj", 1400}, {"RMAXTEM", 2000},
            {"TrqEjFw2", 900}, {"TrqEjBw2", 300}, {"SInjRamp", 3}, {"NPSpdInjFl", 5}, {"NPTrqInjH", 3},
            {"TrqEnInjH", 500}, {"TrqInjH0", 400}, {"SHeatMld", 0}, {"I_RSCCASSO", 5}, {"RSMTEZ1", 3},
            {"MachineModel", 4}, {"RCHLenL2-Z9", 78000}, {"ScrPlDmtInj", 450}, {"InjMachineSpeed", 900},
            {"ClampMachineSpeed", 900}, {"MIMachTons", 2500}, {"SHeatMld", 1}, {"ConvUnitSel", 2},
            {"PosSDos8", 8100}, {"PosSDos7", 7100}, {"PosDos", 9000}, {"PosBkPrDos6", 6300}, {"Cm3SDos8", 88},
            {"DosUnitSel", 1}, {"Cm3SDos7", 71}, {"PosSDos6", 6100}, {"DosUnitSel", 0},
            {"RStatVexo", 2}, {"RStatVexo", 3}, {"RStatVexo", 4}, {"RStatVexo", 1},
        };
        const size_t count = sizeof(inputs) / sizeof(inputs[0]);
        const size_t first = count * size_t(part) / kChangeParts;
        const size_t end = count * size_t(part + 1) / kChangeParts;
        for (size_t i = 0; i < end; ++i) {
            const auto& input = inputs[i];
            const std::string variable = input.name;
            QVERIFY2(db().indexOf(variable) >= 0, input.name);
            const Registers before = registers();
            const size_t writes = controller().writeRequests().size();
            if (!f->harness->setControllerInt(variable, input.raw)
                || !f->tickUntil([&] { return f->w->dataStore->getValueAsInt(variable) == input.raw; })) {
                found << QStringLiteral("%1: the panel did not see the change").arg(input.name);
                continue;
            }
            settle();
            if (i >= first) {
                walkPages();
                settle();
            }
            for (const QString& change : changes(before, {variable}))
                found << QStringLiteral("%1 changed on the controller, register changed: %2").arg(input.name, change);
            for (const QString& write : writeRequests(writes))
                found << QStringLiteral("%1 changed on the controller, write request: %2").arg(input.name, write);
        }
        // Every page shown once more with the changed inputs.
        std::set<std::string> inputNames;
        for (const auto& input : inputs)
            inputNames.insert(input.name);
        runPanel();
        for (const QString& change : changes(beforeChanges, inputNames))
            found << QStringLiteral("after the changes, pages shown, register changed: %1").arg(change);
        for (const QString& write : writeRequests(writesBefore))
            found << QStringLiteral("after the changes, pages shown, write request: %1").arg(write);
        for (const QString& line : gateLines)
            found << QStringLiteral("history line: %1").arg(line);
        for (const QString& why : gateRefusals)
            found << QStringLiteral("write refused: %1").arg(why);
        QCOMPARE(PanelState::currentAccessLevel, 4);
        report(found);
    }

    // The inputs of the panel's signals change on the controller: the mould position, the
    // cycle count (the energy figures), the automatic operation (the by-pass requests) and
    // the weekly clock's week (its requests evaluated again). A signal goes out once when its
    // rule changes the controller's value, and not at all when the controller holds the
    // value already; nothing else is written.
    void signalsFollowTheirRules_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void signalsFollowTheirRules()
    {
        QFETCH(bool, linkAfterPages);
        QVERIFY(build(linkAfterPages));
        if (linkAfterPages) {
            controller().setMode(PlcSimServer::Mode::Serve);
            QVERIFY(waitOnline(true));
        }
        runPanel();
        QStringList found = faults(QStringLiteral("at the start"));
        auto* weekly = f->w->findChild<formTabWeekly*>();
        QVERIFY(weekly);
        const int cycles = f->w->dataStore->getValueAsInt("RvPrdMCyCnt");
        const int week = f->w->dataStore->getValueAsInt("MonHHRun");
        // Controller-side values held before a step's input changes.
        using Held = std::vector<std::pair<const char*, int>>;
        using Writes = std::map<std::string, int>;
        const struct {
            const char* what;
            Held held;
            const char* input;
            int raw;
            bool expectedKnown; // false: the signals whose values change, once each
            Writes expected;
        } steps[] = {
            {"the mould moves", {}, "RActPosCl", 12345, true, {{"RActPosClMP", 1}}},
            {"the mould moves to the position the controller holds for it", {{"RActPosClMP", 23456}}, "RActPosCl",
             23456, true, {}},
            {"a cycle", {}, "RvPrdMCyCnt", cycles + 1, false, {}},
            {"the next cycle, the same figures", {}, "RvPrdMCyCnt", cycles + 2, true, {}},
            {"automatic operation starts, two by-pass requests on",
             {{"HMI_ReqSbpCor2", 1}, {"HMI_ReqSbpUScr1", 1}}, "HMI_StsAut", 1, true,
             {{"HMI_ReqSbpCor2", 1}, {"HMI_ReqSbpUScr1", 1}}},
            {"automatic operation ends", {}, "HMI_StsAut", 0, true, {}},
            {"automatic operation starts, every by-pass request off", {}, "HMI_StsAut", 1, true, {}},
            {"the weekly clock's week changes", {}, "MonHHRun", week == 5 ? 4 : 5, false, {}},
        };
        for (const auto& step : steps) {
            for (const auto& held : step.held)
                QVERIFY2(f->controllerInt(held.first, held.second), held.first);
            settle();
            const Registers before = registers();
            const size_t writes = controller().writeRequests().size();
            QVERIFY2(f->controllerInt(step.input, step.raw), step.input);
            settle();
            weekly->timer1min();
            settle();
            Writes expected = step.expected;
            if (!step.expectedKnown)
                for (const auto& entry : before)
                    if (panelSignal(db().getDescriptionCopy(entry.first).name)
                        && registers().at(entry.first) != entry.second)
                        expected[db().getDescriptionCopy(entry.first).name] = 1;
            const Writes written = signalsWritten(writes);
            if (written != expected) {
                QStringList sent;
                for (const auto& w : written)
                    sent << QStringLiteral("%1 (%2)").arg(QString::fromStdString(w.first)).arg(w.second);
                found << QStringLiteral("%1: the panel's signals sent: %2").arg(QLatin1String(step.what),
                                                                             sent.join(QStringLiteral(", ")));
            }
            for (const QString& write : writeRequests(writes, {step.input}))
                found << QStringLiteral("%1, write request: %2").arg(QLatin1String(step.what), write);
        }
        for (const QString& line : gateLines)
            found << QStringLiteral("history line: %1").arg(line);
        for (const QString& why : gateRefusals)
            found << QStringLiteral("write refused: %1").arg(why);
        report(found);
    }

    // The controller refuses registers of no variable inside the core-pull block (7013 to
    // 7019, between the title bar's values and the movements): the panel still reads every
    // variable of the block, each change within a few periods, without asking for the refused
    // registers again in every cycle, and so clears the by-pass request the controller holds
    // when automatic operation starts.
    void byPassRequestClearedThoughAGapIsRefused()
    {
        QVERIFY(build(false));
        controller().refuseReads(7013, 7);
        runPanel();
        Mivo::DataStore& store = *f->w->dataStore;
        // What the test looks at is no read of the panel's: the block keeps the slow rate
        // the panel gives it once no page shows it.
        auto value = [&](const char* name) {
            Mivo::QuietReads quiet;
            return store.getValueAsInt(name);
        };
        const int request = store.indexOf("HMI_ReqSbpCor2");
        QVERIFY(f->tickUntil([&] { return Mivo::pollRate(store, request) == Mivo::PollRate::Slow; }, 10000));
        // The refused registers are not asked for again in every slow cycle (by the panel's
        // link and the harness's, each of its own).
        const long refusedReads = controller().readsOf(7015);
        QElapsedTimer refusedFor;
        refusedFor.start();
        const std::map<std::string, int> held = {{"MSEnbCor1", 1}, {"HMI_ReqSbpCor2", 1}, {"SMOCor1Fw", 2}};
        for (const auto& entry : held)
            QVERIFY(f->harness->setControllerInt(entry.first, entry.second));
        for (const auto& entry : held)
            QVERIFY2(f->tickUntil([&] { return value(entry.first.c_str()) == entry.second; }), entry.first.c_str());
        QVERIFY(!store.isStale(request));
        const size_t writes = controller().writeRequests().size();
        QVERIFY(f->harness->setControllerInt("HMI_StsAut", 1));
        QVERIFY(f->tickUntil([&] { return value("HMI_ReqSbpCor2") == 0; }));
        settle();
        const int address = db().getDescriptionCopy("HMI_ReqSbpCor2").remoteInfo.address();
        QCOMPARE(controller().registers(address, 1), std::vector<uint16_t>({0}));
        QCOMPARE(signalsWritten(writes), (std::map<std::string, int>{{"HMI_ReqSbpCor2", 1}}));
        f->tickUntil([&] { return refusedFor.elapsed() > 6000; }, 10000);
        QVERIFY2(controller().readsOf(7015) - refusedReads <= 2,
                 qPrintable(QString::number(controller().readsOf(7015) - refusedReads)));
        // The other blocks keep their plans: registers of no variable are still read along.
        std::vector<bool> declared(65536, false);
        for (const auto& p : db().remotePoints())
            for (int a = p.address; a < p.address + p.nRegisters; ++a)
                declared[size_t(a)] = true;
        std::map<int, long> alongBefore;
        for (int a = 0; a < 65536; ++a)
            if (!declared[size_t(a)] && (a < 7012 || a > 7019) && controller().readsOf(a) > 0)
                alongBefore[a] = controller().readsOf(a);
        QVERIFY(!alongBefore.empty());
        f->tickUntil([&] { return refusedFor.elapsed() > 8000; }, 5000);
        QVERIFY(std::any_of(alongBefore.begin(), alongBefore.end(), [&](const std::pair<const int, long>& a) {
            return controller().readsOf(a.first) > a.second;
        }));
    }

    // The operator enters a speed end position of the dosing profile on the keypad: the
    // controller receives that value and the values it derives (the backpressure end
    // position of its column and both volumes), one write request each, and the change
    // log holds one line each, the derived ones marked so.
    void operatorsEndPositionDerivesThroughTheGate()
    {
        QVERIFY(build(false));
        runPanel();
        report(faults(QStringLiteral("at the start")));
        const double radius = double(PanelState::screwRadius);
        QVERIFY(radius > 0.0);
        f->w->switchPage(2, 0, 2);
        auto* page = f->w->findChild<DosingProfile*>();
        QVERIFY(page && page->isVisible());
        auto* field = page->findChild<Mivo::Widgets::EditInteger*>(QStringLiteral("PosS1"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->variableName(), QStringLiteral("PosSDos8"));

        const size_t writes = controller().writeRequests().size();
        f->w->activateWindow();
        f->w->myClearFocus();
        f->w->showTime();
        field->setFocus();
        f->w->showTime();
        QVERIFY(f->w->keypad->isVisible());
        const int before = f->w->dataStore->getValueAsInt("PosSDos8");
        QVERIFY(PageHarness::typeOnKeypad(f->w->keypad, QStringLiteral("72")));
        QCOMPARE(f->w->keypad->notice(), QString());
        const int entered = f->w->dataStore->getValueAsInt("PosSDos8");
        QVERIFY(entered != before);

        const int volume = int(float(std::pow(radius, 2.0) * (float(entered * 0.001) * 3.141592653589793)));
        const std::map<std::string, int> expected{
            {"PosSDos8", entered}, {"PosBkPrDos8", entered}, {"Cm3SDos8", volume}, {"Cm3BkPrDos8", volume}};
        for (const auto& entry : expected)
            QTRY_COMPARE(f->harness->controllerInt(entry.first), entry.second);
        settle();
        QMap<QString, int> requests;
        const std::vector<PlcSimServer::WriteRequest> all = controller().writeRequests();
        for (size_t i = writes; i < all.size(); ++i)
            for (const auto& p : db().remotePoints())
                if (p.address < all[i].address + all[i].count && p.address + p.nRegisters > all[i].address) {
                    const std::string name = db().getDescriptionCopy(p.index).name;
                    if (!panelSignal(name))
                        ++requests[QString::fromStdString(name)];
                }
        const QMap<QString, int> once{{"PosSDos8", 1}, {"PosBkPrDos8", 1}, {"Cm3SDos8", 1}, {"Cm3BkPrDos8", 1}};
        QCOMPARE(requests, once);
        QStringList users;
        QTRY_COMPARE(PageHarness::historyLinesOf(QStringLiteral("PosSDos8")).size(), 1);
        for (const QString& line : PageHarness::historyLines())
            users << line.section(QLatin1Char('\t'), 2, 2) + QLatin1Char('=') + line.section(QLatin1Char('\t'), 1, 1);
        users.sort();
        QCOMPARE(users, (QStringList{"Cm3BkPrDos8=anna (derived)", "Cm3SDos8=anna (derived)",
                                     "PosBkPrDos8=anna (derived)", "PosSDos8=anna"}));
        QCOMPARE(gateRefusals, QStringList());
    }
};

QTEST_MAIN(TestConfiguredMachine)
#include "tst_configuredmachine.moc"
