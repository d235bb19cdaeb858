// The write gate against the controller stand-in: every check that refuses a value (kind,
// choices, limits, length, what a transform can convert, read-only, access level, the link),
// a batch written whole or not at all, one history line per changed value with the
// controller's old value, the stored new value and the origin, the operator's entry marked
// for the pages, a value held already that needs no level, the panel's own signals, the
// operator's requests, the panel's rules, the bound widgets' writes, and a write from another
// thread.
#include "modhistorylog.h"
#include "operatorentry.h"
#include "panelstate.h"
#include "writegate.h"

#include "pageharness.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "storenotifier.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>

#include <QSignalSpy>
#include <QtTest>

#include <thread>

using PressconTest::PageHarness;
using Origin = WriteGate::Origin;

namespace {

const char* const kDb = R"(
connection plc host=@PLC_HOST@ port=@PLC_PORT@
block 9 refresh=-1
var Dummy int
var RMAXTEM int dec=1 unit=°C default=300.0 remote=plc addr=100 descr="Maximum temperature"
var RTSET int dec=1 unit=°C min=0 maxref=RMAXTEM default=220.0 remote=plc addr=102 descr="Set temperature"
var Count int min=-5 max=100 default=7 descr="Plain	count"
var Guarded int min=0 max=100 default=1 level=3 remote=plc addr=104 descr="Needs level 3"
var Mode int default=0 remote=plc addr=106 descr="Mode" choices="Off|On|Auto"
var Flag bool default=0 remote=plc addr=108 regs=1 descr="Flag"
var Code cstring len=8 default="AB" remote=plc addr=110 descr="Code"
var Note string default="n" descr="Note"
var Watched int access=r remote=plc addr=120 descr="Read only"
var Ratio real default=1.5 remote=plc addr=122 descr="Ratio"
var Turned int default=0 transform=tenfold remote=plc addr=124 descr="Converted"
var Unread int default=0 remote=plc addr=126 block=9 descr="Never read"
var HMI_ReqTest int default=0 remote=plc addr=128 descr="Request"
)";

// An OPC UA client's write of one value, from a thread of its own as the server's.
bool writeAsClient(Mivo::DataStore& store, const char* name, double raw)
{
    bool ok = false;
    std::thread client([&] {
        WriteGate::Who mes;
        mes.origin = WriteGate::Origin::OpcUa;
        mes.user = QStringLiteral("mes");
        mes.level = 3;
        WriteGate::Batch b;
        b.set(name, raw);
        ok = WriteGate::write(store, b, mes).ok;
    });
    client.join();
    return ok;
}

// A transform whose check refuses odd values.
void registerTenfold(Mivo::DataStore& store)
{
    store.registerSimpleTransformers("tenfold", [](int v) { return v / 10; }, [](int v) { return v * 10; });
    WriteGate::setTransformCheck("tenfold", [](int raw, QString* why) {
        if (raw % 2 == 0)
            return true;
        *why = QStringLiteral("odd values are beyond the linkage");
        return false;
    });
}

} // namespace

class TestWriteGate : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void levelRefusalNamesTheWords_data();
    void levelRefusalNamesTheWords();
    void batchIsWholeOrNothing();
    void oneLinePerChange();
    void linesBookWhatTheControllerTook_data();
    void linesBookWhatTheControllerTook();
    void refusedWritesAreBookedInTheOrderMade();
    void unchangedValuesAreNotSent();
    void linkDownRefuses();
    void operatorEntryIsMarked();
    void panelSignals();
    void heldValuesNeedNoLevel_data();
    void heldValuesNeedNoLevel();
    void operatorRequests();
    void panelRulesNeedNoLevel();
    void widgetsWriteThroughTheGate();
    void fromAnotherThread();
    void withinLimits();

private:
    int raw(const char* name) const { return h->store()->getValueAsInt(name); }
    std::unique_ptr<PageHarness> h;
};

void TestWriteGate::init()
{
    h = std::make_unique<PageHarness>(QString::fromUtf8(kDb), PageHarness::WithController, registerTenfold);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    PanelState::currentUser = QStringLiteral("anna");
    h->store()->accessLevel(2);
}

void TestWriteGate::cleanup()
{
    h.reset();
    WriteGate::setTransformCheck("tenfold", {});
    PanelState::currentUser = PanelState::noUser();
}

void TestWriteGate::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value"); // a number, or a text
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("why");
    QTest::addColumn<QString>("said");
    using R = WriteGate::Refusal;
    QTest::newRow("level 0 writes nothing") << "Count" << QVariant(8) << 0 << int(R::Level) << "access level 1";
    QTest::newRow("no description") << "Dummy" << QVariant(8) << 0 << int(R::Level) << "Dummy: access level 1";
    QTest::newRow("below the edit level") << "Guarded" << QVariant(5) << 2 << int(R::Level) << "access level 3";
    QTest::newRow("read only") << "Watched" << QVariant(1) << 4 << int(R::ReadOnly) << "read only";
    QTest::newRow("above the maximum") << "Count" << QVariant(101) << 2 << int(R::Value) << "101 is out of range (-5 ... 100)";
    QTest::newRow("below the minimum") << "Count" << QVariant(-6) << 2 << int(R::Value) << "out of range";
    QTest::newRow("above the referred maximum") << "RTSET" << QVariant(3001) << 2 << int(R::Value)
                                                << "300.1 is out of range (0.0 ... 300.0)";
    QTest::newRow("no choice") << "Mode" << QVariant(7) << 2 << int(R::Value) << "not one of its choices";
    QTest::newRow("no flag") << "Flag" << QVariant(2) << 2 << int(R::Value) << "does not fit";
    QTest::newRow("not a whole number") << "Count" << QVariant(std::nan("")) << 2 << int(R::Value) << "does not fit";
    QTest::newRow("text too long") << "Code" << QVariant(QStringLiteral("ABCDEFGH")) << 2 << int(R::Value)
                                   << "too long (8 bytes, at most 7)";
    QTest::newRow("a number for a text") << "Code" << QVariant(5) << 2 << int(R::Value) << "a text is expected";
    QTest::newRow("beyond the transform") << "Turned" << QVariant(3) << 2 << int(R::Value) << "beyond the linkage";
    QTest::newRow("never read") << "Unread" << QVariant(3) << 2 << int(R::Link) << "not read from the controller";
    QTest::newRow("unknown") << "Nowhere" << QVariant(1) << 2 << int(R::Unknown) << "Unknown variable";
}

void TestWriteGate::refusals()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, level);
    QFETCH(int, why);
    QFETCH(QString, said);
    h->store()->accessLevel(level);
    const std::string variable = name.toStdString();
    const std::string before = h->store()->getValueAsString(variable);
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    WriteGate::Batch batch;
    if (value.type() == QVariant::String)
        batch.setText(variable, value.toString().toStdString());
    else
        batch.set(variable, value.toDouble());
    const WriteGate::Result r = WriteGate::write(*h->store(), batch, Origin::Operator);
    QVERIFY(!r.ok);
    QCOMPARE(int(r.why), why);
    QVERIFY2(r.refusal.contains(said), qPrintable(r.refusal));
    // The variable in the operator's words: its description, its name only without one.
    if (why != int(WriteGate::Refusal::Unknown)) {
        const QString described = QString::fromStdString(h->store()->getDescription(variable).description);
        QVERIFY2(r.refusal.contains(described.isEmpty() ? name : described), qPrintable(r.refusal));
        if (!described.isEmpty() && described != name)
            QVERIFY2(!r.refusal.contains(name), qPrintable(r.refusal));
    }
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toString(), r.refusal);
    QCOMPARE(h->store()->getValueAsString(variable), before);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

// A refusal names a key by its words, not by the arrows and signs drawn around them.
void TestWriteGate::levelRefusalNamesTheWords_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("said");
    QTest::newRow("copy key") << QStringLiteral("⇑ Copy  ⇑") << QStringLiteral("Copy: access level 1 needed!");
    QTest::newRow("down arrows") << QStringLiteral("⇩ Copy ⇩") << QStringLiteral("Copy: access level 1 needed!");
    QTest::newRow("start key") << QStringLiteral("▶\nStart") << QStringLiteral("Start: access level 1 needed!");
    QTest::newRow("reset key") << QStringLiteral("⚠\nReset") << QStringLiteral("Reset: access level 1 needed!");
    QTest::newRow("words only") << QStringLiteral("Machine ID Number/Code") << QStringLiteral("Machine ID Number/Code: access level 1 needed!");
    QTest::newRow("short form") << QStringLiteral(" Inj. Delay ") << QStringLiteral("Inj. Delay: access level 1 needed!");
}

void TestWriteGate::levelRefusalNamesTheWords()
{
    QFETCH(QString, caption);
    QFETCH(QString, said);
    h->store()->accessLevel(0);
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    QString why;
    QVERIFY(!WriteGate::mayChange(*h->store(), caption, 1, &why));
    QCOMPARE(why, said);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toString(), said);
}

void TestWriteGate::batchIsWholeOrNothing()
{
    // One refused value: nothing of the batch is written.
    WriteGate::Batch bad;
    bad.set("Count", 50).set("Mode", 2).set("Guarded", 5);
    const WriteGate::Result refused = WriteGate::write(*h->store(), bad, Origin::Recipe);
    QVERIFY(!refused.ok);
    QVERIFY(refused.refusal.contains(QStringLiteral("Needs level 3")));
    QCOMPARE(raw("Count"), 7);
    QCOMPARE(raw("Mode"), 0);
    QVERIFY(PageHarness::historyLines().isEmpty());
    // A limit that the batch raises counts with its new value.
    WriteGate::Batch raised;
    raised.set("RMAXTEM", 3500).set("RTSET", 3200);
    QVERIFY(WriteGate::write(*h->store(), raised, Origin::Recipe).ok);
    QCOMPARE(raw("RTSET"), 3200);
    QTRY_COMPARE(h->controllerInt("RTSET"), 3200);
    QTRY_COMPARE(h->controllerInt("RMAXTEM"), 3500);
}

void TestWriteGate::oneLinePerChange()
{
    // Each origin: the user of the line, the controller's old value and the value stored,
    // as the fields show them (a choice by its text).
    QVERIFY(WriteGate::set(*h->store(), "RTSET", 2105, Origin::Operator));
    QVERIFY(WriteGate::set(*h->store(), "Mode", 2, Origin::Derived));
    QVERIFY(WriteGate::set(*h->store(), "Count", 9, Origin::Preset));
    WriteGate::Batch text;
    text.setText("Code", "XY");
    QVERIFY(WriteGate::write(*h->store(), text, Origin::Job).ok);
    WriteGate::Who mes;
    mes.origin = Origin::OpcUa;
    mes.user = QStringLiteral("mes");
    mes.level = 3;
    WriteGate::Batch guarded;
    guarded.set("Guarded", 40);
    QVERIFY(WriteGate::write(*h->store(), guarded, mes).ok);
    // Each is booked once the controller took it (a local variable's at once).
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QStringList fields;
    for (const QString& line : PageHarness::historyLines())
        fields << line.split('\t').mid(1).join('|');
    fields.sort();
    QCOMPARE(fields, (QStringList{"anna (derived)|Mode|Mode|Off|Auto", "anna (job)|Code|Code|AB|XY",
                                  "anna (preset)|Count|Plain count|7|9", "anna|RTSET|Set temperature|220.0|210.5",
                                  "mes (OPC UA)|Guarded|Needs level 3|1|40"}));
    QTRY_COMPARE(h->controllerInt("Guarded"), 40);
    QTRY_COMPARE(QByteArray(h->controllerCString("Code").c_str()), QByteArray("XY"));
}

// How the operator's write of 50.0 meets the controller before a client writes 90.0.
enum class Meets { Taken, ReplacedWhileAReadIsAnswered, ReplacedAfterABusyRefusal };

void TestWriteGate::linesBookWhatTheControllerTook_data()
{
    QTest::addColumn<int>("meets");
    QTest::addColumn<QStringList>("lines"); // user|old|new of each line, in order
    QTest::newRow("taken, then the client's")
        << int(Meets::Taken) << QStringList{"service|20.0|50.0", "mes (OPC UA)|50.0|90.0"};
    QTest::newRow("replaced by the client's while a late read is answered")
        << int(Meets::ReplacedWhileAReadIsAnswered) << QStringList{"mes (OPC UA)|20.0|90.0"};
    QTest::newRow("refused busy, then replaced by the client's")
        << int(Meets::ReplacedAfterABusyRefusal) << QStringList{"mes (OPC UA)|20.0|90.0"};
}

void TestWriteGate::linesBookWhatTheControllerTook()
{
    // The history books each write the controller took, from the value it held before: a
    // write a later one replaced before the controller took it books nothing.
    QFETCH(int, meets);
    QFETCH(QStringList, lines);
    ControllerSim::PlcSimServer& plc = *h->controller();
    QVERIFY(h->setControllerInt("RTSET", 200));
    QVERIFY(h->waitForStoreInt("RTSET", 200));
    int address = -1;
    for (const auto& p : h->store()->remotePoints())
        if (p.index == h->store()->indexOf("RTSET"))
            address = p.address;
    QVERIFY(address >= 0);
    int refusal = -1;
    if (Meets(meets) == Meets::ReplacedAfterABusyRefusal) {
        ControllerSim::PlcSimServer::Refusal busy;
        busy.kind = ControllerSim::PlcSimServer::Refusal::Writes;
        busy.address = address;
        busy.count = 2;
        busy.exception = 6;
        busy.values = {0, 500};
        refusal = plc.addRefusal(busy);
    }
    plc.resetStats();

    WriteGate::Who service;
    service.user = QStringLiteral("service");
    service.level = 100;
    WriteGate::Batch fifty;
    fifty.set("RTSET", 500);
    if (Meets(meets) == Meets::ReplacedWhileAReadIsAnswered) {
        // The link is waiting for the answer of a read when both writes are made.
        plc.setAnswerDelay(300);
        const long reads = plc.stats().readRequests;
        QVERIFY(PageHarness::waitUntil([&] { return plc.stats().readRequests > reads; }, 5000));
    }
    QVERIFY(WriteGate::write(*h->store(), fifty, service).ok);
    if (Meets(meets) == Meets::Taken)
        QVERIFY(PageHarness::writesAnswered(*h->store()));
    if (refusal >= 0)
        QVERIFY(PageHarness::waitUntil([&] { return plc.refusedBy(refusal) > 0; }, 5000));

    // The client writes from the server's thread; the store forwards its write in this one.
    QVERIFY(writeAsClient(*h->store(), "RTSET", 900));
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    plc.setAnswerDelay(0);
    QTRY_COMPARE(h->controllerInt("RTSET"), 900);

    QStringList took;
    for (const auto& w : plc.writeRequests())
        if (w.address == address && w.exception == 0 && w.values.size() == 2)
            took << QString::number(w.values[1]);
    QCOMPARE(took, Meets(meets) == Meets::Taken ? (QStringList{"500", "900"}) : QStringList{"900"});
    QStringList booked;
    for (const QString& line : PageHarness::historyLinesOf(QStringLiteral("RTSET"))) {
        const QStringList fields = line.split('\t');
        booked << QStringList{fields.value(1), fields.value(4), fields.value(5)}.join('|');
    }
    QCOMPARE(booked, lines);
}

void TestWriteGate::refusedWritesAreBookedInTheOrderMade()
{
    // Entries on five fields while the controller answers every write busy: they reach the
    // controller, and the history books them, in the order they were made.
    ControllerSim::PlcSimServer& plc = *h->controller();
    ControllerSim::PlcSimServer::Refusal busy;
    busy.kind = ControllerSim::PlcSimServer::Refusal::Writes;
    busy.exception = 6;
    busy.forMs = 900;
    plc.resetStats();
    plc.addRefusal(busy);
    WriteGate::Who service;
    service.user = QStringLiteral("service");
    service.level = 100;
    const std::vector<std::pair<const char*, double>> entries{
        {"RMAXTEM", 3500}, {"RTSET", 3200}, {"Guarded", 42}, {"Mode", 2}, {"Flag", 1}};
    for (const auto& e : entries) {
        WriteGate::Batch b;
        b.set(e.first, e.second);
        QVERIFY(WriteGate::write(*h->store(), b, service).ok);
        QTest::qWait(60);
    }
    QVERIFY(PageHarness::writesAnswered(*h->store(), 8000));
    QStringList made;
    for (const auto& e : entries)
        made << QString::fromLatin1(e.first);
    QStringList landed;
    for (const auto& w : plc.writeRequests())
        if (w.exception == 0)
            for (const auto& p : h->store()->remotePoints())
                if (p.address == w.address)
                    landed << QString::fromStdString(h->store()->getDescriptionCopy(p.index).name);
    QCOMPARE(landed, made);
    QStringList booked;
    for (const QString& line : PageHarness::historyLines())
        booked << line.split('\t').value(2);
    QCOMPARE(booked.mid(booked.size() - int(entries.size())), made);
}

void TestWriteGate::unchangedValuesAreNotSent()
{
    // The value the controller holds already: no write goes out and no line is written.
    h->controller()->resetStats();
    QVERIFY(WriteGate::set(*h->store(), "RTSET", 2200, Origin::Operator));
    WriteGate::Batch same;
    same.setText("Code", "AB").set("Mode", 0);
    QVERIFY(WriteGate::write(*h->store(), same, Origin::Recipe).ok);
    QTest::qWait(100);
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestWriteGate::linkDownRefuses()
{
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Drop);
    QVERIFY(PageHarness::waitUntil([this] { return !h->store()->isOnline(); }, 10000));
    QString why;
    QVERIFY(!WriteGate::set(*h->store(), "RTSET", 2000, Origin::Operator, &why));
    QVERIFY2(why.contains(QStringLiteral("No connection")), qPrintable(why));
    QCOMPARE(raw("RTSET"), 2200);
    QVERIFY(!WriteGate::signal(*h->store(), "HMI_ReqTest", 1, &why));
    // The panel's local values are written all the same.
    QVERIFY(WriteGate::set(*h->store(), "Count", 8, Origin::Operator));
    QCOMPARE(PageHarness::historyLines().size(), 1);
    // Back online, the field's value is the controller's, not a value the link dropped.
    h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
    QVERIFY(h->waitOnline(10000));
    QCOMPARE(h->controllerInt("RTSET"), 2200);
    QVERIFY(WriteGate::set(*h->store(), "RTSET", 2000, Origin::Operator));
    QTRY_COMPARE(h->controllerInt("RTSET"), 2000);
}

void TestWriteGate::operatorEntryIsMarked()
{
    // A page that reacts to a change tells the operator's entry from every other write.
    const int index = h->store()->indexOf("Count");
    QList<bool> seen;
    connect(h->store()->notifier(), &Mivo::StoreNotifier::valueChanged, this, [&](int i) {
        if (i == index)
            seen << OperatorEntry::isWriting(index);
    });
    QVERIFY(WriteGate::set(*h->store(), "Count", 10, Origin::Operator));
    for (Origin o : {Origin::Derived, Origin::Recipe, Origin::Job, Origin::Preset})
        QVERIFY(WriteGate::set(*h->store(), "Count", 11 + int(o), o));
    QCOMPARE(seen, (QList<bool>{true, false, false, false, false}));
}

void TestWriteGate::panelSignals()
{
    // A signal of the panel: at any level, without a line, sent only when it changes the
    // controller's value.
    h->store()->accessLevel(0);
    h->controller()->resetStats();
    QVERIFY(WriteGate::signal(*h->store(), "HMI_ReqTest", 1));
    QTRY_COMPARE(h->controller()->stats().writeRequests, 1L);
    QCOMPARE(h->controllerInt("HMI_ReqTest"), 1);
    QVERIFY(WriteGate::signal(*h->store(), "HMI_ReqTest", 1));
    QVERIFY(WriteGate::signal(*h->store(), h->store()->indexOf("HMI_ReqTest"), 1));
    QTest::qWait(100);
    QCOMPARE(h->controller()->stats().writeRequests, 1L);
    // The controller changed it meanwhile: the same signal is a change again.
    QVERIFY(h->setControllerInt("HMI_ReqTest", 0));
    QTRY_COMPARE(raw("HMI_ReqTest"), 0);
    QVERIFY(WriteGate::signal(*h->store(), "HMI_ReqTest", 1));
    QTRY_COMPARE(h->controller()->stats().writeRequests, 2L);
    QCOMPARE(h->controllerInt("HMI_ReqTest"), 1);
    // A request the controller takes at each write: sent also when it holds it already.
    QVERIFY(WriteGate::signalEachTime(*h->store(), "HMI_ReqTest", 1));
    QTRY_COMPARE(h->controller()->stats().writeRequests, 3L);
    QVERIFY(PageHarness::historyLines().isEmpty());
    // Whether a value the controller was never asked for would change it, nobody knows:
    // refused, and nothing goes out.
    QString why;
    QVERIFY(!WriteGate::signal(*h->store(), "Unread", 5, &why));
    QVERIFY2(why.contains(QStringLiteral("not read from the controller")), qPrintable(why));
    QVERIFY(!WriteGate::signal(*h->store(), "Code", 1, &why));
    QTest::qWait(100);
    QCOMPARE(h->controller()->stats().writeRequests, 3L);
    QCOMPARE(h->controllerInt("Unread"), 0);
}

void TestWriteGate::heldValuesNeedNoLevel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value"); // a number, or a text
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("origin");
    QTest::newRow("derived, level 0") << "Count" << QVariant(7) << 0 << int(Origin::Derived);
    QTest::newRow("a choice, level 0") << "Mode" << QVariant(0) << 0 << int(Origin::Operator);
    QTest::newRow("a text, level 0") << "Code" << QVariant(QStringLiteral("AB")) << 0 << int(Origin::Recipe);
    QTest::newRow("below the edit level") << "Guarded" << QVariant(1) << 2 << int(Origin::Operator);
}

void TestWriteGate::heldValuesNeedNoLevel()
{
    // The value is there already: nothing would change, so nothing is refused, sent or logged.
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, level);
    QFETCH(int, origin);
    h->store()->accessLevel(level);
    h->controller()->resetStats();
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    const std::string variable = name.toStdString();
    WriteGate::Batch batch;
    if (value.type() == QVariant::String)
        batch.setText(variable, value.toString().toStdString());
    else
        batch.set(variable, value.toDouble());
    const WriteGate::Result r = WriteGate::write(*h->store(), batch, Origin(origin));
    QVERIFY2(r.ok, qPrintable(r.refusal));
    QCOMPARE(r.changed, 0);
    QCOMPARE(refused.size(), 0);
    // Another value, or the same sent as a request, is a change: the level holds.
    WriteGate::Batch other = batch;
    other.changes.back().momentary = true;
    QCOMPARE(int(WriteGate::write(*h->store(), other, Origin(origin)).why), int(WriteGate::Refusal::Level));
    QCOMPARE(refused.size(), 1);
    QTest::qWait(100);
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestWriteGate::operatorRequests()
{
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    h->controller()->resetStats();
    // A guest only looks: asked or sent, the request is refused and told, nothing goes out.
    h->store()->accessLevel(0);
    QString why;
    QVERIFY(!WriteGate::mayRequest(*h->store(), "HMI_ReqTest", 1, &why));
    QVERIFY2(why.contains(QStringLiteral("Request: access level 1 needed")), qPrintable(why));
    QVERIFY(!WriteGate::request(*h->store(), "HMI_ReqTest", 1, &why));
    QCOMPARE(refused.size(), 2);
    QCOMPARE(refused.at(1).at(0).toString(), why);
    QTest::qWait(100);
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QCOMPARE(raw("HMI_ReqTest"), 0);

    // The operator's: sent each time, unchanged or not, without a history line.
    h->store()->accessLevel(1);
    QVERIFY(WriteGate::mayRequest(*h->store(), "HMI_ReqTest", 1));
    QTest::qWait(100);
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
    QVERIFY(WriteGate::request(*h->store(), "HMI_ReqTest", 1));
    QTRY_COMPARE(h->controller()->stats().writeRequests, 1L);
    QVERIFY(WriteGate::request(*h->store(), h->store()->indexOf("HMI_ReqTest"), 1));
    QTRY_COMPARE(h->controller()->stats().writeRequests, 2L);
    QCOMPARE(h->controllerInt("HMI_ReqTest"), 1);
    // The variable's own edit level holds for its requests too.
    h->store()->accessLevel(2);
    QVERIFY(!WriteGate::request(*h->store(), "Guarded", 1, &why));
    QVERIFY2(why.contains(QStringLiteral("access level 3")), qPrintable(why));
    // An OPC UA client's request carries its user's level.
    WriteGate::Who mes;
    mes.origin = Origin::OpcUa;
    mes.user = QStringLiteral("mes");
    mes.level = 0;
    QCOMPARE(int(WriteGate::request(*h->store(), "HMI_ReqTest", 1, mes).why), int(WriteGate::Refusal::Level));
    mes.level = 3;
    QVERIFY(WriteGate::request(*h->store(), "HMI_ReqTest", 1, mes).ok);
    QTRY_COMPARE(h->controller()->stats().writeRequests, 3L);
    QCOMPARE(refused.size(), 4);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestWriteGate::panelRulesNeedNoLevel()
{
    // A rule of the panel changes a set-point whoever is signed in, with its line.
    h->store()->accessLevel(0);
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    QVERIFY(WriteGate::panelRule(*h->store(), "Guarded", 0));
    QCOMPARE(raw("Guarded"), 0);
    QTRY_COMPARE(h->controllerInt("Guarded"), 0);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split('\t').mid(1), (QStringList{"anna (derived)", "Guarded", "Needs level 3", "1", "0"}));
    // Every other check holds; its refusal is logged, not told: the operator did nothing.
    QString why;
    QVERIFY(!WriteGate::panelRule(*h->store(), "Guarded", 500, &why));
    QVERIFY2(why.contains(QStringLiteral("out of range")), qPrintable(why));
    QCOMPARE(raw("Guarded"), 0);
    QCOMPARE(refused.size(), 0);
    QCOMPARE(PageHarness::historyLines().size(), 1);
}

void TestWriteGate::widgetsWriteThroughTheGate()
{
    // The harness installed the gate for the bound widgets, as the main window does.
    QWidget host;
    host.resize(300, 120);
    auto* box = new Mivo::Widgets::CheckBox(&host);
    box->setGeometry(10, 10, 200, 30);
    box->setVariableName(QStringLiteral("Flag"));
    auto* combo = new Mivo::Widgets::ComboBox(&host);
    combo->setGeometry(10, 50, 200, 30);
    combo->setVariableName(QStringLiteral("Mode"));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // Quick taps, without the focus tracking of the main window: a line for each change the
    // controller took. A tap whose write a later one replaced before it went out books
    // nothing, so the lines chain from the value before the first tap to the last.
    const QString before = WriteGate::shownValue(*h->store(), h->store()->indexOf("Flag"), raw("Flag"));
    for (int i = 0; i < 20; ++i)
        PageHarness::click(box);
    QCOMPARE(raw("Flag"), 0);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList flag = PageHarness::historyLinesOf(QStringLiteral("Flag"));
    QVERIFY(!flag.isEmpty() && flag.size() <= 20);
    QString held = before;
    for (const QString& line : flag) {
        const QStringList fields = line.split('\t');
        QCOMPARE(fields.value(4), held);
        QVERIFY2(fields.value(5) != held, qPrintable(line));
        held = fields.value(5);
    }
    QCOMPARE(held, before);
    PageHarness::choose(combo, 1);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QCOMPARE(raw("Mode"), 1);
    const QStringList mode = PageHarness::historyLinesOf(QStringLiteral("Mode"));
    QCOMPARE(mode.size(), 1);
    QCOMPARE(mode.first().split('\t').mid(1), (QStringList{"anna", "Mode", "Mode", "Off", "On"}));
    // Level 0: refused, and the widgets show the stored value again.
    h->store()->accessLevel(0);
    PageHarness::click(box);
    QCOMPARE(raw("Flag"), 0);
    QVERIFY(!box->isChecked());
    PageHarness::choose(combo, 2);
    QCOMPARE(raw("Mode"), 1);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(PageHarness::historyLines().size(), flag.size() + 1);
}

void TestWriteGate::fromAnotherThread()
{
    // An OPC UA client writes from the server's thread: the store, the line, and the notice in
    // the GUI thread.
    QSignalSpy written(WriteGate::notifier(), &WriteGateNotifier::written);
    QVERIFY(writeAsClient(*h->store(), "RTSET", 1500));
    QTRY_COMPARE(written.size(), 1);
    QCOMPARE(raw("RTSET"), 1500);
    QTRY_COMPARE(h->controllerInt("RTSET"), 1500);
    QCOMPARE(PageHarness::historyLines().size(), 1);
}

void TestWriteGate::withinLimits()
{
    const Mivo::DataStore& s = *h->store();
    QCOMPARE(WriteGate::withinLimits(s, s.indexOf("Count"), -6), -5.0);
    QCOMPARE(WriteGate::withinLimits(s, s.indexOf("Count"), 101), 100.0);
    QCOMPARE(WriteGate::withinLimits(s, s.indexOf("Count"), 50), 50.0);
    QCOMPARE(WriteGate::withinLimits(s, s.indexOf("RTSET"), 3500), 3000.0);
    QCOMPARE(WriteGate::withinLimits(s, s.indexOf("RMAXTEM"), -3500), -3500.0);
}

QTEST_MAIN(TestWriteGate)
#include "tst_writegate.moc"
