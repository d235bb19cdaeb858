#pragma once
// The one way the panel changes a controller value. The keypad, the bound widgets (combo
// box, check box, text field, spin box, push button), recipe and job loads, presets, OPC UA
// clients and the values a page derives from an operator's entry all write through here;
// pages never call the store's setValue for a controller variable (the store's own write is
// left to the engine, to this gate and to the panel's local variables).
//
//   WriteGate::Batch batch;
//   batch.set("PosEjFw", 24999);
//   const WriteGate::Result r = WriteGate::write(*store, batch, WriteGate::Origin::Derived);
//   if (!r.ok)
//       showWhy(r.refusal);
//
// A batch is checked whole before anything is written; one refused value writes nothing of
// it and is named in the refusal:
//   - the variable exists, may be written (its access) and the value fits its kind (a
//     number of its range, one of its choices, a text no longer than a C string holds);
//   - its limits in force (a limit that refers to a variable of the same batch takes the
//     batch's value) and what its value transform can convert (setTransformCheck);
//   - the access level: level 0 never writes; a variable needs its edit level, and at
//     least 1 when it declares none (values derived from an operator's entry need 1); a
//     value the variable holds already is no write and needs no level (nothing is refused,
//     nothing sent);
//   - the link: a controller variable is written only while the link is up and once the
//     controller's value of it has been read.
// A take-back (the 0 that ends a command a button raised) is asked neither the level nor
// the link: it ends what the panel started, also after a log-out and over a link drop.
// Every value that changes gets one modification-history line: the controller's old value
// and the value stored, the user and the origin ("anna", "anna (recipe)", "mes (OPC UA)"),
// booked once the controller took the write (its ticket, writeticket.h): a write the
// controller does not take leaves no line (nor one a later change replaced before it went
// out: the later one's line starts from the value the controller held before both).
// An operator's write is marked as such (OperatorEntry) while the store reports it, so a
// page's rule can tell the operator's entry from every other change. Lines and refusals are
// also told through notifier() (queued to the GUI thread).
//
// Thread-safe: OPC UA clients write from the server's thread; all others from the GUI thread.
#include "modhistorylog.h"

#include "storenotifier.h"
#include "writeticket.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Mivo {
class DataStore;
}

class WriteGateNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A history line the gate appended (six TAB-separated fields, no line end).
    void written(const QString& line);
    // A refused write, said for the operator.
    void refused(const QString& why);
    // The gate stored a value of the variable at `index` of the store whose notifier this is
    // (every write it makes, also signals and take-backs).
    void stored(Mivo::StoreNotifier* store, int index);
};

class WriteGate {
    Q_DECLARE_TR_FUNCTIONS(WriteGate)

public:
    enum class Origin {
        Operator, // the operator's entry: keypad, check box, combo box, text field, button
        Recipe,   // a recipe the operator loads
        Job,      // a production job the operator loads
        Preset,   // a preset the operator chooses
        Derived,  // a value a page derives from the operator's entry
        OpcUa,    // an authenticated OPC UA client
    };

    // Who writes. An empty user is the signed-in user; level -1 is the store's access level.
    // A panel rule is a value a rule of the panel derives by itself, whoever is signed in
    // (see panelRule()): no level is asked, and a refusal is logged but not told.
    struct Who {
        Origin origin = Origin::Operator;
        QString user;
        int level = -1;
        bool panelRule = false;
        // How long a write may take to go out and, refused for a moment, is sent again
        // (WriteScope); -1: the origin's time (an OPC UA client's: the link's response time,
        // the link's own for the others).
        int retryMs = -1;
    };

    struct Change {
        int index = -1;
        std::string name;    // used when index is -1
        bool isText = false; // string variables and C strings
        double number = 0.0; // numeric variables: the raw value (stored units, no scaling)
        std::string text;    // the UTF-8 text
        bool momentary = false;
        // The value that ends a command the panel raised (a button's 0): it needs no level
        // (it may come after the session ended) and a link drop does not refuse it: the store
        // keeps it and sends it first when the link returns (DataStore::takeBack).
        bool takeBack = false;
    };

    class Batch {
    public:
        Batch& set(int index, double raw);
        Batch& set(const std::string& name, double raw);
        Batch& setText(int index, const std::string& utf8);
        Batch& setText(const std::string& name, const std::string& utf8);
        // Its numbers written as one (DataStore::setValues): stored together, and those the
        // controller holds side by side sent in one request, taken or refused together (the
        // two limits behind one OPC UA node).
        Batch& asOne()
        {
            together = true;
            return *this;
        }
        bool isEmpty() const { return changes.empty(); }
        std::vector<Change> changes;
        bool together = false;
    };

    // Why a batch was refused.
    enum class Refusal {
        None,
        Unknown,  // no such variable
        ReadOnly, // declared read-only
        Level,    // the access level is too low
        Link,     // the link is down, or the variable not read from the controller yet (or,
                  // for a rule of the panel, stale)
        Value,    // kind, choices, limits, length or what the transform can convert
    };

    // A change waiting for the controller to take its write, to be booked then, from the
    // value the controller held before it: a write the controller did not take (a later
    // change replaced it before it went out, it was refused or lost) books nothing, and the
    // variable's next change is booked from the value the controller held before that one.
    struct Booking;
    using BookingPtr = std::shared_ptr<Booking>;

    struct Result {
        bool ok = false;   // every value accepted (a refusal writes nothing)
        Refusal why = Refusal::None;
        QString refusal;   // names the refused value and why
        int changed = 0;   // values the store now holds otherwise
        QStringList lines; // the history lines of the changes booked already
        QList<ModHistoryLog::Entry> entries; // with log false: the lines still to append
        QList<BookingPtr> bookings; // with log false: the booking of each entry (appendWhenTaken)
        QList<Mivo::WriteTicketPtr> tickets; // every write made: whether the controller took it
                                             // (a WriteScope of the caller keeps the last one too)
    };

    // Checks the batch and writes it. With log false the lines are not appended but given in
    // the result's entries (the caller appends them with ModHistoryLog::append later).
    static Result write(Mivo::DataStore& store, const Batch& batch, const Who& who, bool log = true);
    static Result write(Mivo::DataStore& store, const Batch& batch, Origin origin);
    // The same checks without writing (nothing logged, nothing told): ok when write() would
    // take the batch now.
    static Result check(Mivo::DataStore& store, const Batch& batch, const Who& who);

    // One value; false with the reason in `why` when refused.
    static bool set(Mivo::DataStore& store, int index, double raw, Origin origin, QString* why = nullptr);
    static bool set(Mivo::DataStore& store, const std::string& name, double raw, Origin origin,
                    QString* why = nullptr);
    static bool setText(Mivo::DataStore& store, int index, const std::string& utf8, Origin origin,
                        QString* why = nullptr);

    // A signal the panel owns, sent whoever is signed in (its language, the clocks'
    // requests, the values it computes and keeps in the controller: production state, stop
    // times, energy figures, reminder days, the mould position): kind and link are checked,
    // no level, no history line. It is sent only when it changes the controller's value: a
    // value the controller holds already sends nothing (and is no refusal); before the
    // controller's value has been read, and while it is stale, it is refused, as nobody
    // knows whether it would change it (a rule acting at an edge or within a time window
    // writes through PanelRule, which sends it once the value is read again). Never for what
    // an operator triggers: that is a request().
    static bool signal(Mivo::DataStore& store, const std::string& name, double raw, QString* why = nullptr);
    static bool signal(Mivo::DataStore& store, int index, double raw, QString* why = nullptr);
    // The same, sent also when the controller holds the value already: a request the
    // controller takes at each write (the heater boards' scan request, raised again on
    // every tick of a scan that finds a report).
    static bool signalEachTime(Mivo::DataStore& store, const std::string& name, double raw, QString* why = nullptr);

    // A request or command the operator triggers (a reset, a counter request, a command a
    // button sends): checked as the operator's entry (the variable's edit level and at least
    // 1, the link, the kind and limits), sent also when it is unchanged, no history line. A
    // refusal is logged and told like any other.
    static bool request(Mivo::DataStore& store, const std::string& name, double raw, QString* why = nullptr);
    static bool request(Mivo::DataStore& store, int index, double raw, QString* why = nullptr);
    // The same from another writer (an OPC UA client's method call); the result says why.
    static Result request(Mivo::DataStore& store, const std::string& name, double raw, const Who& who);
    // The checks of request() without sending: a page asks before it acts on its own for the
    // request (removes files, opens a question). A refusal is logged and told as request()
    // tells it.
    static bool mayRequest(Mivo::DataStore& store, const std::string& name, double raw, QString* why = nullptr);

    // The checks of set() for the operator's entry without writing: a page asks before a
    // touch changes a box of its own whose state is the variable's, so that a refused touch
    // changes nothing. A refusal is logged and told as set() tells it.
    static bool mayWrite(Mivo::DataStore& store, const std::string& name, double raw, QString* why = nullptr);

    // The operator's entry into a variable before its value is known (digits typed into a
    // numeric field): the checks that need no value, its access and the operator's level
    // (its edit level, at least 1). A refusal is logged and told as set() tells it.
    static bool mayEnter(Mivo::DataStore& store, int index, QString* why = nullptr);

    // A value a rule of the panel derives by itself, not from an operator's entry (the
    // start-up set-point cleared once its count passed it, the screen-capture mode at a
    // log-out): every check but the level, refused too while the value is stale, one
    // history line as a derived change. A refusal is logged, not told: the operator did
    // nothing.
    static bool panelRule(Mivo::DataStore& store, const std::string& name, double raw, QString* why = nullptr);

    // How a rule of the panel writes: signal(), signalEachTime() or panelRule().
    enum class RuleWrite { Signal, SignalEachTime, PanelRule };
    // That write with the gate's whole result: refused while the value may not be the
    // controller's (the link down, the value not read yet or stale), it is Refusal::Link and
    // passes once the value is read again (PanelRule keeps such a rule until then). The link
    // sends it once (ruleRetryMs()): refused for a moment, its ticket is Busy (PanelRule keeps
    // the rule, and asks whether its moment still holds before it goes again).
    static Result ruleWrite(Mivo::DataStore& store, int index, double raw, RuleWrite how);
    // How long the link sends a rule's write refused for a moment again: not at all (it goes
    // once, however late the controller answers the request under way).
    static int ruleRetryMs(Mivo::DataStore& store);

    // A panel setting that is no controller value (a file, a port) and needs `needed`:
    // true when `level` reaches it; otherwise the gate's refusal "<what>: access level
    // <needed> needed!" is logged and told.
    static bool levelReaches(int level, int needed, const QString& what, QString* why = nullptr);

    // An operator's action on the panel's own data (a file of the working folder, the
    // settings store, a mark, a memo, a history, an export or a capture) or on what the
    // panel runs (a server, the clock, the shut-down): true when the store's access level
    // reaches `needed`, at least 1 (a guest only looks); otherwise refused as levelReaches
    // refuses, before the action changes anything. The panel's own rules never ask.
    static bool mayChange(const Mivo::DataStore& store, const QString& what, int needed = 1, QString* why = nullptr);

    // The bound widgets' writes of the operator's input go through the gate from now on, and
    // their entries ask mayEnter().
    static void installForWidgets();

    // A check of the values a transform converts: false with a reason when the raw value
    // cannot be converted as written (beyond a linkage's reach, parameters not read yet).
    using TransformCheck = std::function<bool(int raw, QString* why)>;
    static void setTransformCheck(const std::string& transformName, TransformCheck check);

    // The variable as the operator knows it: its description in the panel's language, its
    // name where it has none.
    static QString operatorName(const Mivo::DataStore& store, int index);

    // The history line user for a writer and an origin.
    static QString userText(const QString& user, Origin origin);

    // Appends the history line once the controller has taken the write (at once when it has;
    // never when it does not take it), from the value the controller held before it, and
    // tells it through `booked`, or without one through notifier()->written. GUI thread.
    static void appendWhenTaken(ModHistoryLog::Entry entry, const BookingPtr& booking,
                                std::function<void(const QString& line)> booked = {});
    // Waits at most ms (not in the GUI thread: there it does not wait) for the fate of every
    // write of the result: Taken when the controller took them all, else the first other fate
    // (Pending when the time ran out), with the Modbus exception of its refusal.
    static Mivo::WriteTicket::Fate waitTaken(const Result& result, int ms, int* exception = nullptr);

    // The value moved into the variable's limits in force.
    static double withinLimits(const Mivo::DataStore& store, int index, double raw);
    // The raw value as the variable's fields show it (decimals, default display unit).
    static QString shownValue(const Mivo::DataStore& store, int index, double raw);

    // The gate's lines and refusals; lives in the GUI thread.
    static WriteGateNotifier* notifier();

private:
    // check() for the operator's entry; a refusal is logged ("<what> refused") and told.
    static Result checkAndTell(Mivo::DataStore& store, const Batch& batch, const QString& what);
    // Logs "<what> refused" with the refusal and tells it.
    static void tell(const QString& what, const QString& refusal);
    static Result run(Mivo::DataStore& store, const Batch& batch, const Who& who, bool log, bool dryRun);
    static bool sendSignal(Mivo::DataStore& store, const std::string& name, double raw, bool eachTime, QString* why);
    static Result sendSignal(Mivo::DataStore& store, int index, double raw, bool eachTime, int retryMs = -1);
    // The write's ticket for the caller's own scope too (not within another write of the gate).
    static void keepForCaller(const Mivo::WriteTicketPtr& ticket);
    // The booking of a change of the variable about to be written (`before`: the value the
    // store holds), chained to the variable's change before it while that one waits for the
    // controller.
    static BookingPtr bookingOf(const Mivo::DataStore& store, int index, const QString& before);
    // The entry of a resolved change as the history books it: from the value the controller
    // held before; false when it books nothing (not taken, or the controller's value unchanged).
    static bool heldEntry(const Booking& booking, ModHistoryLog::Entry& entry);
};
