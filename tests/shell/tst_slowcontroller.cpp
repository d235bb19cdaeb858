// The panel against a controller that answers each request late, as one serving Modbus once
// per cycle does, and against one that refuses writes for a moment or for good, through the
// main window as it runs: a held key's 1 and its 0, and a request key's pulse, reach the
// controller before the next request of the poll pass, however long the pass; an operator's
// entry refused for a moment is held once the controller answers, said while it waits and
// booked once; one refused for good is said, shown as the controller holds it and not booked.
#include "commandkeys.h"
#include "mainwindowfixture.h"

#include "tinputvalue.h"
#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/pushbutton.h>

#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace PanelState;
using ControllerSim::PlcSimServer;
using Mivo::Widgets::PushButton;
using PressconTest::PageHarness;

namespace {

const std::pair<const char*, int> kMachine[] = {
    {"TrqClCl8", 2000}, {"SpdClOp9", 4000}, {"ConvUnitSel", 2}, {"EnAutoLogin", 0},
};

} // namespace

class TestSlowController : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTest::MainWindowFixture> f;
    formGeneral* w = nullptr;
    ShellTest::Finger m_finger;
    std::vector<int> m_rules;

    PlcSimServer& controller() const { return *f->harness->controller(); }
    static QPoint centreIn(QWidget* key) { return ShellTest::Finger::centreIn(key); }
    void lift() { m_finger.lift(); }
    // The variable's registers at the controller.
    Mivo::ModbusConnector::Point pointOf(const std::string& name) const
    {
        const Mivo::DataStore& db = *f->harness->store();
        const int index = db.indexOf(name);
        for (const auto& p : db.remotePoints())
            if (p.index == index)
                return p;
        return {};
    }
    // The first write request of the variable's registers from the `from`th on that the
    // controller took with `value`; null when there is none yet.
    std::unique_ptr<PlcSimServer::WriteRequest> writeOf(size_t from, const std::string& name, int value) const
    {
        const Mivo::ModbusConnector::Point p = pointOf(name);
        const auto writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i) {
            const auto& req = writes[i];
            if (req.exception != 0 || req.address > p.address || req.address + req.count < p.address + p.nRegisters)
                continue;
            int written = 0;
            for (int r = 0; r < p.nRegisters; ++r)
                written = written << 16 | req.values[size_t(p.address - req.address + r)];
            if (written == value)
                return std::make_unique<PlcSimServer::WriteRequest>(req);
        }
        return nullptr;
    }
    // The controller's read requests of each connection when the gate stored the variable's
    // next value.
    struct StoredAt {
        bool seen = false;
        std::map<long, long> reads;
        QMetaObject::Connection c;
        ~StoredAt() { QObject::disconnect(c); }
        // Reads of the write's connection that came between the value stored and the write.
        long readsUntil(const PlcSimServer::WriteRequest& write) const
        {
            const auto it = reads.find(write.client);
            return write.readsBefore - (it == reads.end() ? 0 : it->second);
        }
    };
    void watchStored(StoredAt& at, const std::string& name, int value)
    {
        const int index = f->harness->store()->indexOf(name);
        at.seen = false;
        QObject::disconnect(at.c);
        at.c = connect(WriteGate::notifier(), &WriteGateNotifier::stored, this,
                       [this, &at, index, value](Mivo::StoreNotifier*, int stored) {
                           if (stored == index && !at.seen && w->dataStore->getValueAsInt(index) == value) {
                               at.seen = true;
                               at.reads = controller().readsByClient();
                           }
                       });
    }

    // The field of the variable on the first ejector page that shows it.
    Mivo::Widgets::EditInteger* entryField(const std::string& name)
    {
        for (const char* page : {"menuEjector0", "menuEjector1", "menuEjector2", "menuEjector3"}) {
            w->menuChoosedPage(QString::fromLatin1(page));
            w->showTime();
            if (auto* edit = f->touchableField(QString::fromStdString(name), 0))
                return edit;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        f.reset(new ShellTest::MainWindowFixture);
        QVERIFY2(f->setUpHolding(kMachine, false), qPrintable(f->error));
        w = f->w;
    }
    void cleanup()
    {
        for (int id : m_rules)
            controller().removeRefusal(id);
        m_rules.clear();
        lift();
        controller().setAnswerDelay(0);
        w->keypad->hide();
        for (const char* name : {"HMI_MCmdClOp", "HMI_ReqStrCyc"})
            QVERIFY(f->controllerInt(name, 0));
    }
    void cleanupTestCase()
    {
        f->tearDown();
        f.reset();
    }

    void commandsReachASlowController_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("answerMs");
        for (int ms : {5, 20}) {
            QTest::newRow(qPrintable(QStringLiteral("Mold open, answers %1 ms late").arg(ms)))
                << "Mold open" << "HMI_MCmdClOp" << ms;
            QTest::newRow(qPrintable(QStringLiteral("Start, answers %1 ms late").arg(ms)))
                << "Start" << "HMI_ReqStrCyc" << ms;
        }
    }
    // Ten presses: each 1 and each 0 the key sends reaches the controller before the next
    // request of the pass under way (at most the request under way on its connection came
    // between): a command waits for no whole pass.
    void commandsReachASlowController()
    {
        QFETCH(QString, keyName);
        QFETCH(QString, variable);
        QFETCH(int, answerMs);
        const std::string name = variable.toStdString();
        ShellTest::reachCommandKey(*f, keyName);
        PushButton* k = ShellTest::commandKey(w, keyName);
        QVERIFY(k && k->isVisible() && k->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w->childAt(centreIn(k)) == k, 8000);
        controller().setAnswerDelay(answerMs);
        const bool hold = k->holdToRun();
        StoredAt on, off;
        for (int press = 0; press < 10; ++press) {
            QTRY_COMPARE(f->harness->controllerInt(name), 0);
            QTest::qWait(37 * (press % 5)); // somewhere in a pass
            const size_t from = controller().writeRequests().size();
            watchStored(on, name, 1);
            watchStored(off, name, 0);
            // A held key sends its 1 at the press, a request key at the release.
            m_finger.press(k);
            if (!hold)
                lift();
            std::unique_ptr<PlcSimServer::WriteRequest> one;
            QTRY_VERIFY((one = writeOf(from, name, 1)) != nullptr);
            QVERIFY(on.seen);
            QVERIFY2(on.readsUntil(*one) <= 1,
                     qPrintable(QStringLiteral("press %1: %2 reads before the 1").arg(press).arg(on.readsUntil(*one))));
            // The 0: at the release of a held key, after its interval for a request.
            if (hold) {
                QTest::qWait(150);
                lift();
            }
            std::unique_ptr<PlcSimServer::WriteRequest> zero;
            QTRY_VERIFY((zero = writeOf(from, name, 0)) != nullptr);
            QVERIFY(off.seen);
            QVERIFY2(off.readsUntil(*zero) <= 1,
                     qPrintable(QStringLiteral("press %1: %2 reads before the 0").arg(press).arg(off.readsUntil(*zero))));
        }
    }

    void heldKeyReleasedWhileWritesAreBusy_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::newRow("answers 5 ms late") << 5;
        QTest::newRow("answers 20 ms late") << 20;
    }
    // "Mold open" held while the controller answers its writes busy for a while, and let go:
    // the movement stays released (the held key's 1, sent again while held, never lands after
    // its 0), and nothing is said once the controller holds the 0.
    void heldKeyReleasedWhileWritesAreBusy()
    {
        QFETCH(int, answerMs);
        const std::string name = "HMI_MCmdClOp";
        ShellTest::reachCommandKey(*f, QStringLiteral("Mold open"));
        PushButton* k = ShellTest::commandKey(w, QStringLiteral("Mold open"));
        QVERIFY(k && k->holdToRun());
        QTRY_VERIFY_WITH_TIMEOUT(w->childAt(centreIn(k)) == k, 8000);
        controller().setAnswerDelay(answerMs);
        const Mivo::ModbusConnector::Point p = pointOf(name);
        for (int round = 0; round < 4; ++round) {
            QTRY_COMPARE(f->harness->controllerInt(name), 0);
            const size_t from = controller().writeRequests().size();
            PlcSimServer::Refusal busy;
            busy.kind = PlcSimServer::Refusal::Writes;
            busy.address = p.address;
            busy.count = p.nRegisters;
            busy.exception = 6;
            busy.forMs = 700;
            m_rules.push_back(controller().addRefusal(busy));
            m_finger.press(k);
            QTest::qWait(230 + 41 * round); // the 1 sent again while held, refused
            lift();
            QTest::qWait(1200); // past the refusals: a 1 sent again would land now
            QCOMPARE(f->harness->controllerInt(name), 0);
            const auto writes = controller().writeRequests();
            bool released = false;
            for (size_t i = from; i < writes.size(); ++i) {
                const auto& req = writes[i];
                if (req.address > p.address || req.address + req.count < p.address + p.nRegisters)
                    continue;
                const int value = req.values[size_t(p.address - req.address + p.nRegisters - 1)];
                released = released || value == 0;
                QVERIFY2(!(released && value == 1), qPrintable(QStringLiteral("round %1: a 1 after the 0").arg(round)));
            }
            QVERIFY(released);
            QTRY_COMPARE(w->dataStore->pendingTakeBacks(), 0);
            QTRY_VERIFY(!w->labelWarning->text().contains(QStringLiteral("still on in the PLC")));
        }
    }

    void entryRefusedForAMoment_data()
    {
        QTest::addColumn<int>("exception");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("setMeanwhile"); // the controller sets the value itself meanwhile (0: not)
        QTest::newRow("every write busy for 3 s") << 6 << true << 0;
        QTest::newRow("refused for good") << 2 << false << 0;
        QTest::newRow("busy while the controller sets it itself") << 6 << false << 500;
    }
    // "Air blow 1 delay" typed on the keypad while the controller refuses writes.
    void entryRefusedForAMoment()
    {
        QFETCH(int, exception);
        QFETCH(bool, taken);
        QFETCH(int, setMeanwhile);
        const std::string name = "STDAirB1";
        QVERIFY(f->controllerInt(name.c_str(), 789));
        QVERIFY(f->harness->waitForStoreInt(name, 789));
        w->loginOverlay->hide();
        f->signIn(QStringLiteral("service"), 100);
        Mivo::Widgets::EditInteger* field = entryField(name);
        QVERIFY2(field, "no air blow delay field in view");
        const QString words = WriteGate::operatorName(*w->dataStore, w->dataStore->indexOf(name));
        const int lines = PageHarness::historyLinesOf(QString::fromStdString(name)).size();

        PlcSimServer::Refusal rule;
        rule.kind = PlcSimServer::Refusal::Writes;
        rule.exception = exception;
        if (exception == 6) {
            rule.forMs = 3000;
        } else {
            rule.address = pointOf(name).address;
            rule.count = pointOf(name).nRegisters;
        }
        m_rules.push_back(controller().addRefusal(rule));
        QVERIFY(f->touchAndType(field, "2.22"));
        if (taken) {
            // Waiting: the field holds the entry, the warning line says it in the operator's words.
            QTRY_VERIFY_WITH_TIMEOUT(w->labelWarning->text().contains(words), 5000);
            QVERIFY2(w->labelWarning->text().contains(QStringLiteral("Not taken by the PLC yet")),
                     qPrintable(w->labelWarning->text()));
            QCOMPARE(field->text(), QStringLiteral("2.22"));
            QCOMPARE(f->harness->controllerInt(name), 789);
            QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("slowcontroller_entry_waits")).isEmpty());
            // Held once the controller answers again; the line goes, one history line.
            QTRY_COMPARE_WITH_TIMEOUT(f->harness->controllerInt(name), 222, 8000);
            QTRY_VERIFY(!w->labelWarning->text().contains(words));
            QVERIFY(PageHarness::writesAnswered(*w->dataStore));
            QTRY_COMPARE(PageHarness::historyLinesOf(QString::fromStdString(name)).size(), lines + 1);
            QCOMPARE(PageHarness::historyLinesOf(QString::fromStdString(name)).last().split('\t').mid(4),
                     (QStringList{"7.89", "2.22"}));
            QCOMPARE(field->text(), QStringLiteral("2.22"));
        } else if (setMeanwhile) {
            // The controller's own change ends the wait: said, shown, not overwritten, not booked.
            QTRY_VERIFY_WITH_TIMEOUT(w->dataStore->pendingWrites() > 0, 2000);
            QTest::qWait(200); // refused at least once
            QVERIFY(f->controllerInt(name.c_str(), setMeanwhile));
            QTRY_VERIFY_WITH_TIMEOUT(w->labelWarning->text().contains(QStringLiteral("Not written, the PLC changed it meanwhile")),
                                     5000);
            QVERIFY(w->labelWarning->text().contains(words));
            QTRY_COMPARE(field->text(), QStringLiteral("5.00"));
            QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("slowcontroller_entry_changed")).isEmpty());
            QTest::qWait(3500); // past the refusals
            QCOMPARE(f->harness->controllerInt(name), setMeanwhile);
            QCOMPARE(w->dataStore->getValueAsInt(name), setMeanwhile);
            QCOMPARE(PageHarness::historyLinesOf(QString::fromStdString(name)).size(), lines);
        } else {
            // Not written: said, the field shows the controller's value, nothing booked.
            QTRY_VERIFY_WITH_TIMEOUT(w->labelWarning->text().contains(words), 5000);
            QVERIFY2(w->labelWarning->text().contains(QStringLiteral("Not written, the PLC refused it")),
                     qPrintable(w->labelWarning->text()));
            QTRY_COMPARE(field->text(), QStringLiteral("7.89"));
            QCOMPARE(w->dataStore->getValueAsInt(name), 789);
            QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("slowcontroller_entry_refused")).isEmpty());
            QTest::qWait(500);
            QCOMPARE(f->harness->controllerInt(name), 789);
            QCOMPARE(PageHarness::historyLinesOf(QString::fromStdString(name)).size(), lines);
        }
    }

    void entryAndItsFollowUpNotTaken_data()
    {
        QTest::addColumn<int>("answer"); // PlcSimServer::Refusal::Answer
        QTest::addColumn<QString>("said");
        QTest::newRow("refused") << int(PlcSimServer::Refusal::Exception) << "refused";
        QTest::newRow("unanswered") << int(PlcSimServer::Refusal::Silent) << "no answer";
    }
    // The maximum injection pressure typed on the engineer main page while the controller
    // takes neither it nor the maximum holding pressure the page derives from it: the warning
    // line names the operator's entry, and the follow-up after it.
    void entryAndItsFollowUpNotTaken()
    {
        QFETCH(int, answer);
        QFETCH(QString, said);
        w->loginOverlay->hide();
        f->signIn(QStringLiteral("service"), 100);
        auto* engineer = w->findChild<QPushButton*>(QStringLiteral("comButton12"));
        QVERIFY(engineer);
        if (!w->engineerMode)
            QTest::mouseClick(engineer, Qt::LeftButton);
        QVERIFY(w->engineerMode);
        Mivo::Widgets::EditInteger* field = f->touchableField(QStringLiteral("MaxPrsSInj"));
        QVERIFY2(field, "no maximum injection pressure field in view");
        const QString entry = WriteGate::operatorName(*w->dataStore, w->dataStore->indexOf("MaxPrsSInj"));
        const QString followUp = WriteGate::operatorName(*w->dataStore, w->dataStore->indexOf("MaxHoldPrs"));
        QVERIFY(f->controllerInt("MaxPrsSInj", 1500));
        QVERIFY(f->controllerInt("MaxHoldPrs", 1200));
        // The notice of a test before has gone (one still shown would be named with these).
        QTRY_VERIFY_WITH_TIMEOUT(!w->refusalTimer->isActive(), 6000);
        for (const char* name : {"MaxPrsSInj", "MaxHoldPrs"}) {
            PlcSimServer::Refusal rule;
            rule.kind = PlcSimServer::Refusal::Writes;
            rule.answer = PlcSimServer::Refusal::Answer(answer);
            rule.exception = 2;
            rule.address = pointOf(name).address;
            rule.count = pointOf(name).nRegisters;
            m_rules.push_back(controller().addRefusal(rule));
        }
        QVERIFY(f->touchAndType(field, field->text() == QStringLiteral("100.0") ? "90" : "100"));
        // Every line shown until the follow-up's is: the last names both.
        QStringList shown;
        const bool named = PageHarness::waitUntil(
            [&] {
                const QString text = w->labelWarning->text();
                if (!text.isEmpty() && !shown.contains(text))
                    shown << text;
                return text.contains(followUp);
            },
            15000);
        QVERIFY2(named, qPrintable(shown.join(QStringLiteral(" | "))));
        const QString line = w->labelWarning->text();
        QVERIFY2(line.contains(said, Qt::CaseInsensitive), qPrintable(line));
        QVERIFY2(line.contains(entry) && line.indexOf(entry) < line.indexOf(followUp), qPrintable(line));
        QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("slowcontroller_entry_follow_up_not_taken")).isEmpty());
        QTRY_COMPARE(w->dataStore->getValueAsInt("MaxPrsSInj"), 1500);
        QTRY_COMPARE(w->dataStore->getValueAsInt("MaxHoldPrs"), 1200);
    }
};

QTEST_MAIN(TestSlowController)
#include "tst_slowcontroller.moc"
