/*
 * Checks and carries out writes to the controller's variables for operators, pages, recipes, OPC
 * UA clients and panel rules. A Batch goes through run(), which first checks each change (access,
 * level, link, kind, choices, limits, transform) and starts storing only when none is refused.
 * Each stored change gets a ticket for its fate at the controller and a Booking that finds the
 * right old value for its history line. Signals take a shorter way through sendSignal(), with
 * fewer checks and no history. Results go back to the caller, and a shared notifier tells the rest
 * of the panel.
 */
#include "writegate.h"

#include "modhistorylog.h"
#include "operatorentry.h"
#include "panelstate.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "variabledescr.h"
#include <mivo/widgets/boundwidget.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

QString nameOf(const Mivo::VariableDescr& d)
{
    return QString::fromStdString(d.name);
}

// The variable as the operator knows it: its description in the panel's language (as the
// keypad shows it), the name only where it has none.
QString operatorWords(const Mivo::VariableDescr& d)
{
    if (d.description.empty())
        return nameOf(d);
    // The variable's name goes in as tr's disambiguation, so two variables with the same
    // description can still be translated differently.
    return QObject::tr(d.description.c_str(), d.name.c_str());
}

// The unit the variable's fields show by default: the default display unit of its kind,
// else its native unit.
std::shared_ptr<Mivo::DisplayUnit> shownUnit(const Mivo::VariableDescr& d)
{
    // A null unit means there is nothing to convert to; shown() passes it on beside the equally
    // null native unit.
    if (!d.nativeUnit)
        return nullptr;
    if (d.unitKind() != 0)
        if (auto unit = Mivo::DisplayUnitManager::GetDefaultDisplayUnit(d.unitKind()))
            return unit;
    return d.nativeUnit;
}

QString shown(const Mivo::VariableDescr& d, double raw)
{
    // Converted to the variable's kind first, so that the choice lookup and the text both work on
    // a value as the variable would hold it, not on the raw number.
    const Mivo::VariableValue v = Mivo::VariableValue::fromNumber(d.kind, raw);
    // A choice by its text, as the combo box shows it (untranslated, like the description).
    const int choice = d.choiceIndex(v);
    if (choice >= 0)
        return QString::fromStdString(d.choices[size_t(choice)].text);
    return QString::fromStdString(v.reprDecimal(d, d.nativeUnit, shownUnit(d)));
}

// The text of a string variable or C string as its fields show it.
QString storedText(const Mivo::DataStore& store, const Mivo::VariableDescr& d)
{
    if (d.isCString()) {
        const std::string bytes = store.getCString(d.index);
        // Cut at the first zero byte, or at the end of the buffer if it has none. "AB" in a buffer
        // padded with zeros gives two characters; with the padding left in, comparing it with a
        // new "AB" would report a difference and cause a needless write.
        return QString::fromUtf8(bytes.c_str(), int(strnlen(bytes.c_str(), bytes.size())));
    }
    return QString::fromStdString(store.getValueAsString(d.index));
}

bool isTextVariable(const Mivo::VariableDescr& d)
{
    return d.isCString() || d.kind == Mivo::PLC_STRING;
}

std::mutex& checksMutex()
{
    // Function-local statics, here and for the map below, are built on first use, so a check can
    // be registered during static initialisation too. Hold this mutex whenever transformChecks()
    // is read or changed.
    static std::mutex m;
    return m;
}

std::map<std::string, WriteGate::TransformCheck>& transformChecks()
{
    static std::map<std::string, WriteGate::TransformCheck> checks;
    return checks;
}

// The link to the controller that holds the variable is up.
bool linkUp(Mivo::DataStore& store, const Mivo::VariableDescr& d)
{
    // A missing connection counts as down, the same as one that is offline.
    const auto connection = store.getModbusConnection(d.index, d.access, false);
    return connection && connection->online();
}

// Writes of the gate under way in this thread: a page's reaction to one is made within it.
thread_local int t_writing = 0;

// Counts a write of the gate while the store makes it.
struct Writing {
    // A counter and not a flag, because a reaction to a write can write through the gate again.
    // The destructor takes the count back on every way out of the scope.
    Writing() { ++t_writing; }
    ~Writing() { --t_writing; }
};

bool inGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread to tell apart, so any thread counts as
    // it.
    return !app || app->thread() == QThread::currentThread();
}

// What a one-value call answers: whether the gate took it, and the refusal when asked.
bool answer(const WriteGate::Result& r, QString* why)
{
    // Overwritten on success too, with an empty text, so a refusal left over from an earlier call
    // does not survive.
    if (why)
        *why = r.refusal;
    return r.ok;
}

// A request: sent also when the value is unchanged, no history line.
template <typename Key>
WriteGate::Batch requestBatch(const Key& key, double raw)
{
    // The key is an index or a name; overload resolution picks the matching Batch::set. The flag
    // goes on the change just added, so it must follow that call.
    WriteGate::Batch batch;
    batch.set(key, raw);
    batch.changes.back().momentary = true;
    return batch;
}

// The words of a key's caption: the arrows and signs drawn around them ("⇑ Copy  ⇑", "▶\nStart")
// are not part of its name.
QString captionWords(const QString& caption)
{
    const auto drawing = [](QChar c) { return c.isSpace() || c.isSymbol(); };
    // Two indexes close in from both ends, so signs between words stay. A caption of signs alone,
    // such as "+", drives first past last (1 and 0) and comes back trimmed but whole, which keeps
    // the refusal from naming nothing. An empty caption stays empty.
    int first = 0;
    int last = caption.size() - 1;
    while (first <= last && drawing(caption.at(first)))
        ++first;
    while (last >= first && drawing(caption.at(last)))
        --last;
    return first <= last ? caption.mid(first, last - first + 1) : caption.trimmed();
}

QString levelRefusal(const QString& what, int needed)
{
    return WriteGate::tr("%1: access level %2 needed!").arg(captionWords(what)).arg(needed);
}

QString readOnlyRefusal(const QString& what)
{
    return WriteGate::tr("%1 is read only: nothing written!").arg(what);
}

// The level an operator's entry into the variable needs: its edit level, at least 1.
int entryLevel(const Mivo::VariableDescr& d)
{
    // Even a variable with edit level 0 needs level 1 here, so nobody enters values at level 0.
    return std::max(1, d.editLevel());
}

// The number is one the variable's kind can hold.
bool fitsKind(const Mivo::VariableDescr& d, double v)
{
    // NaN and infinity go first: they fit no kind, and the range tests below are meant for finite
    // numbers.
    if (!std::isfinite(v))
        return false;
    if (d.kind == Mivo::PLC_BOOL)
        return v == 0.0 || v == 1.0;
    // Half a unit of slack at each end: -0.4 passes for a PLC_UINT32 and -0.6 does not,
    // 4294967295.4 passes and 4294967295.5 does not. The signed range below follows the same
    // pattern.
    if (d.kind == Mivo::PLC_UINT32)
        return v >= -0.5 && v < 4294967295.5;
    // Kinds other than the ones named share the signed 32-bit range; a PLC_REAL takes any finite
    // number.
    if (d.kind != Mivo::PLC_REAL)
        return v >= -2147483648.5 && v < 2147483647.5;
    return true;
}

// The store holds the change's value already: writing it would send and change nothing.
bool holdsAlready(const Mivo::DataStore& store, const Mivo::VariableDescr& d, const WriteGate::Change& c)
{
    // A momentary change is meant to be sent again, so it never counts as held. A text for a
    // number variable, or the reverse, cannot be compared, and run() then goes on to its refusal.
    if (c.momentary || isTextVariable(d) != c.isText)
        return false;
    if (c.isText)
        return storedText(store, d) == QString::fromStdString(c.text);
    // fitsKind() comes first so that a number outside the kind's range is not converted and then
    // found equal by chance.
    return fitsKind(d, c.number) && store.getValue(d.index).equals(Mivo::VariableValue::fromNumber(d.kind, c.number));
}

// A rule of the panel: a derived value, whoever is signed in.
WriteGate::Who ruleWriter()
{
    // Derived puts "(derived)" behind the user in the history. panelRule lifts the level test in
    // run(), keeps a refusal out of the refused signal, and in return makes run() refuse while the
    // variable's value is stale.
    WriteGate::Who who;
    who.origin = WriteGate::Origin::Derived;
    who.panelRule = true;
    return who;
}

// One change of a batch with its variable looked up. The index in `change` is resolved, even where
// the caller gave a name. `differs` stays false until the checks find something to write, and the
// write loop skips entries left that way.
struct Planned {
    Mivo::VariableDescr d;
    WriteGate::Change change;
    bool differs = false;
};

} // namespace

// ---- batches ---------------------------------------------------------------------------

WriteGate::Batch& WriteGate::Batch::set(int index, double raw)
{
    // Changes are kept in the order they are added, and set() returns the batch so calls can be
    // chained. Setting the same variable twice keeps both changes.
    Change c;
    c.index = index;
    c.number = raw;
    changes.push_back(c);
    return *this;
}

WriteGate::Batch& WriteGate::Batch::set(const std::string& name, double raw)
{
    set(-1, raw);
    // The index -1 stored by the call above tells run() to look the variable up by this name.
    changes.back().name = name;
    return *this;
}

WriteGate::Batch& WriteGate::Batch::setText(int index, const std::string& utf8)
{
    // Sizes and limits for text count UTF-8 bytes, not characters; run() checks the length against
    // the variable.
    Change c;
    c.index = index;
    c.isText = true;
    c.text = utf8;
    changes.push_back(c);
    return *this;
}

WriteGate::Batch& WriteGate::Batch::setText(const std::string& name, const std::string& utf8)
{
    setText(-1, utf8);
    changes.back().name = name;
    return *this;
}

// ---- helpers ---------------------------------------------------------------------------

WriteGateNotifier* WriteGate::notifier()
{
    // Created once, on the first call from whichever thread comes first, and never deleted. If
    // that is a worker thread, the object is moved to the application's thread, so its home does
    // not depend on who asked first. Qt lets an object be pushed only from the thread it lives in,
    // which holds here since it was just created.
    static WriteGateNotifier* n = [] {
        auto* created = new WriteGateNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            if (created->thread() != app->thread())
                created->moveToThread(app->thread());
        return created;
    }();
    return n;
}

QString WriteGate::operatorName(const Mivo::DataStore& store, int index)
{
    const auto d = store.getDescriptionPtr(index);
    // An index without a description is shown as its number, so a message still names something.
    return d ? ::operatorWords(*d) : QString::number(index);
}

QString WriteGate::userText(const QString& user, Origin origin)
{
    // An operator's own entry carries the bare name; other origins add a suffix, so "user1"
    // becomes "user1 (job)". The return after the switch covers a value outside the enumeration.
    switch (origin) {
    case Origin::Operator:
        return user;
    case Origin::Recipe:
        return user + QStringLiteral(" (recipe)");
    case Origin::Job:
        return user + QStringLiteral(" (job)");
    case Origin::Preset:
        return user + QStringLiteral(" (preset)");
    case Origin::Derived:
        return user + QStringLiteral(" (derived)");
    case Origin::OpcUa:
        return user + QStringLiteral(" (OPC UA)");
    }
    return user;
}

QString WriteGate::shownValue(const Mivo::DataStore& store, int index, double raw)
{
    // An empty text for an index out of range, checked here because the description is copied
    // without a further test.
    if (index < 0 || index >= int(store.getNVariables()))
        return QString();
    return shown(store.getDescriptionCopy(index), raw);
}

double WriteGate::withinLimits(const Mivo::DataStore& store, int index, double raw)
{
    // The lower limit is applied last and so wins if the two cross: with an upper limit of 5 and a
    // lower one of 10, a raw 7 becomes 5 and then 10.
    if (store.hasUpperLimit(index))
        raw = std::min(raw, store.upperLimit(index).asDouble());
    if (store.hasLowerLimit(index))
        raw = std::max(raw, store.lowerLimit(index).asDouble());
    return raw;
}

void WriteGate::setTransformCheck(const std::string& transformName, TransformCheck check)
{
    // An empty function removes the check for that name, another one replaces it. run() copies the
    // check out under this same mutex, so a call already under way finishes with the one it
    // copied.
    std::lock_guard<std::mutex> lock(checksMutex());
    if (check)
        transformChecks()[transformName] = std::move(check);
    else
        transformChecks().erase(transformName);
}

// ---- the gate --------------------------------------------------------------------------

WriteGate::Result WriteGate::write(Mivo::DataStore& store, const Batch& batch, Origin origin)
{
    // Level and user stay at their defaults here, so run() takes them from the store and the
    // panel's current user.
    Who who;
    who.origin = origin;
    return write(store, batch, who);
}

WriteGate::Result WriteGate::check(Mivo::DataStore& store, const Batch& batch, const Who& who)
{
    // A dry run goes through the same checks as a write and stops before the first store call. Its
    // refusals are neither logged nor signalled; checkAndTell() does that for callers who want it.
    return run(store, batch, who, false, true);
}

WriteGate::Result WriteGate::write(Mivo::DataStore& store, const Batch& batch, const Who& who, bool log)
{
    return run(store, batch, who, log, false);
}

// A change of a variable waiting for the controller to take its write. Its line starts from
// the value the controller held before it: a change before it that the controller did not
// take (replaced before it went out, refused, lost) passes that value on and books nothing.
struct WriteGate::Booking {
    // Lets settle() hand out a shared pointer to this booking. bookingOf() sets it right after
    // creation, before any fate can arrive.
    std::weak_ptr<Booking> self;
    std::mutex mutex;
    Mivo::WriteTicketPtr ticket; // set once the write is made
    QString before;              // the value the store held when the write was made
    // Example: the controller holds 10, change A writes 20 and change B then writes 30, with 20 as
    // its `before`. If A is lost, A's `held` is 10 and B takes it over, so B's line reads 10 to
    // 30. If A was taken, B keeps its own 20.
    BookingPtr previous;         // the variable's change before it, until that one is resolved
    bool fateKnown = false;
    bool taken = false;
    bool resolved = false; // its fate and the value the controller held before it are known
    QString held;          // the value the controller held before this write
    // Filled while the booking is unresolved; resolve() empties it, and functions that come later
    // run directly.
    std::vector<std::function<void()>> waiting;

    void setTicket(Mivo::WriteTicketPtr t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ticket = std::move(t);
    }

    bool isResolved()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return resolved;
    }

    // The write's fate: resolved at once, or once the change before it is.
    void settle(bool wasTaken)
    {
        BookingPtr prev;
        {
            // The first fate counts and later calls return at once. `previous` is copied out under
            // the lock, since resolve() clears it.
            std::lock_guard<std::mutex> lock(mutex);
            if (fateKnown)
                return;
            fateKnown = true;
            taken = wasTaken;
            prev = previous;
        }
        if (!prev) {
            resolve(nullptr);
            return;
        }
        // The shared pointer in the callback keeps this booking alive while it waits in the
        // earlier one's list. Called without holding the mutex, because the callback may run at
        // once and resolve() locks it again.
        prev->whenResolved([me = self.lock()](Booking& before) { me->resolve(&before); });
    }

    // Runs `f` once this change is resolved: at once when it is.
    void whenResolved(std::function<void(Booking&)> f)
    {
        {
            // The test and the queueing share one lock; otherwise resolve() could empty the list
            // in between and `f` would never run.
            std::lock_guard<std::mutex> lock(mutex);
            if (!resolved) {
                // A plain `this` is enough: the list belongs to this object and is run from its
                // own resolve().
                waiting.push_back([this, f] { f(*this); });
                return;
            }
        }
        f(*this);
    }

private:
    void resolve(Booking* prev)
    {
        // The two mutexes are taken one after the other, never together, so a chain of bookings
        // cannot lock in opposite orders. The values read from `prev` are final, because it is
        // resolved before this is called.
        QString heldBefore = before;
        if (prev) {
            std::lock_guard<std::mutex> lock(prev->mutex);
            if (!prev->taken)
                heldBefore = prev->held;
        }
        std::vector<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = heldBefore;
            // Letting go of the earlier booking keeps a long run of changes to one variable from
            // holding on to its whole past.
            previous.reset();
            resolved = true;
            run.swap(waiting);
        }
        // Run after the mutex is released: a waiting function may resolve the next booking, which
        // locks this one's mutex again to read `taken` and `held`. The mutex is not recursive, so
        // that would deadlock inside the lock.
        for (auto& f : run)
            f();
    }
};

WriteGate::Result WriteGate::run(Mivo::DataStore& store, const Batch& batch, const Who& who, bool log, bool dryRun)
{
    // Works in two passes: the first looks up and checks each change, the second stores. One
    // refusal in the first pass therefore leaves the store untouched, even for changes checked
    // before it.
    Result result;
    const int level = who.level >= 0 ? who.level : store.accessLevel();
    const QString user = who.user.isEmpty() ? PanelState::currentUser : who.user;
    // Set ahead of each test below, so that refuse(), which captures it by reference, reports the
    // right reason. A new test needs its own kind set before it.
    Refusal kind = Refusal::Value;
    QString variable; // the refused variable's name, for the log
    auto refuse = [&](const QString& why) {
        result.ok = false;
        result.why = kind;
        result.refusal = why;
        // A refused dry run returns silently. Otherwise the refusal is logged with the variable's
        // own name, and signalled except for a panel rule, which runs without an operator asking
        // for it.
        if (dryRun)
            return result;
        qWarning().noquote() << QStringLiteral("write refused (%1): %2%3")
                                    .arg(userText(user, who.origin), why,
                                         variable.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(variable));
        if (!who.panelRule)
            emit notifier()->refused(why);
        return result;
    };

    // The batch's own values, for limits that refer to a variable of the batch.
    std::map<int, double> batchValues;
    std::vector<Planned> planned;
    planned.reserve(batch.changes.size());
    for (const Change& c : batch.changes) {
        // A valid index wins; the name is looked up only when the index is negative.
        const int index = c.index >= 0 ? c.index : store.indexOf(c.name);
        kind = Refusal::Unknown;
        if (index < 0 || index >= int(store.getNVariables()))
            return refuse(tr("Unknown variable %1: nothing written!")
                              .arg(QString::fromStdString(c.index >= 0 ? std::to_string(c.index) : c.name)));
        Planned p;
        p.d = store.getDescriptionCopy(index);
        p.change = c;
        p.change.index = index;
        if (!c.isText)
            batchValues[index] = c.number;
        planned.push_back(std::move(p));
    }

    for (Planned& p : planned) {
        const Mivo::VariableDescr& d = p.d;
        const Change& c = p.change;
        // Refusals name the variable in the operator's words.
        variable = nameOf(d);
        const QString name = operatorWords(d);
        kind = Refusal::ReadOnly;
        if (!(d.access & 2))
            return refuse(readOnlyRefusal(name));

        kind = Refusal::Level;
        // A derived value needs level 1 and not the variable's edit level. Panel rules and
        // take-backs skip the level test altogether.
        const int needed = who.origin == Origin::Derived ? 1 : entryLevel(d);
        if (!who.panelRule && !c.takeBack && level < needed) {
            // A value the variable holds already changes nothing: no write, no refusal.
            if (holdsAlready(store, d, c))
                continue;
            return refuse(levelRefusal(name, needed));
        }

        kind = Refusal::Link;
        // Local variables have no link to test. A take-back is let through even with the link
        // down.
        if (d.isRemote() && store.hasRemoteVariables() && !c.takeBack) {
            if (!linkUp(store, d))
                return refuse(tr("No connection to the controller: %1 not written!").arg(name));
            // A panel rule does not act on a value that may no longer be the controller's.
            if (!store.hasControllerValue(d.index) || (who.panelRule && store.isStale(d.index)))
                return refuse(tr("%1 not read from the controller yet: not written!").arg(name));
        }
        kind = Refusal::Value;

        if (isTextVariable(d) != c.isText)
            return refuse(tr("%1: a %2 is expected!").arg(name, c.isText ? tr("number") : tr("text")));
        if (c.isText) {
            // One byte is kept for the closing zero: a length of 10 takes 9 bytes. A character
            // such as "°" counts as two in UTF-8.
            if (d.isCString() && int(c.text.size()) > d.cStringLength() - 1)
                return refuse(tr("%1: the text is too long (%2 bytes, at most %3)!")
                                  .arg(name)
                                  .arg(c.text.size())
                                  .arg(d.cStringLength() - 1));
            p.differs = c.momentary || storedText(store, d) != QString::fromStdString(c.text);
            continue;
        }

        const double v = c.number;
        if (!fitsKind(d, v))
            return refuse(tr("%1: %2 does not fit the variable!").arg(name, QString::number(v)));
        const Mivo::VariableValue value = Mivo::VariableValue::fromNumber(d.kind, v);
        // An unchanged value leaves before the choice, limit and transform tests, so a stored
        // value that lies outside its present limits does not block the rest of a batch. A
        // momentary change counts as different and is tested in full.
        p.differs = c.momentary || !store.getValue(d.index).equals(value);
        if (!p.differs)
            continue;

        if (!d.choices.empty()) {
            const bool listed = std::any_of(d.choices.begin(), d.choices.end(),
                                            [&](const Mivo::VariableDescr::choice_t& ch) { return ch.value.equals(value); });
            if (!listed)
                return refuse(tr("%1: %2 is not one of its choices!").arg(name, shown(d, v)));
        }

        // Limits in force; a limit variable of the same batch counts with its new value.
        auto limit = [&](bool upper, double& out) {
            // Example: the stored maximum is 50 and the batch sets its limit variable to 80 and
            // this one to 75. The 75 is held against 80 and passes. Without a batch value for the
            // reference, the store's present limit applies.
            if (!(upper ? d.hasMax : d.hasMin))
                return false;
            // The maximum's reference is used when the variable has no decimals or names the
            // reference in maxRefName; otherwise -1 skips the batch and the store answers. The
            // minimum has no such condition.
            const int ref = upper ? ((d.maxRef >= 0 && (d.decimals <= 0 || !d.maxRefName.empty())) ? d.maxRef : -1)
                                  : d.minRef;
            const auto it = ref >= 0 ? batchValues.find(ref) : batchValues.end();
            out = it != batchValues.end() ? it->second
                                          : (upper ? store.upperLimit(d.index) : store.lowerLimit(d.index)).asDouble();
            return true;
        };
        double lo = 0.0, hi = 0.0;
        const bool hasLo = limit(false, lo);
        const bool hasHi = limit(true, hi);
        // The value after conversion to the variable's kind is compared, not the raw number. Both
        // limits are inclusive, and a missing one appears as "-" in the refusal.
        const double stored = value.asDouble();
        if ((hasLo && stored < lo) || (hasHi && stored > hi))
            return refuse(tr("%1: %2 is out of range (%3 ... %4)!")
                              .arg(name, shown(d, stored), hasLo ? shown(d, lo) : QStringLiteral("-"),
                                   hasHi ? shown(d, hi) : QStringLiteral("-")));

        if (!d.transformName.empty()) {
            // Copied out so that the check runs without the mutex: it may take time or call
            // setTransformCheck() itself, which would deadlock under the lock.
            TransformCheck check;
            {
                std::lock_guard<std::mutex> lock(checksMutex());
                const auto it = transformChecks().find(d.transformName);
                if (it != transformChecks().end())
                    check = it->second;
            }
            QString why;
            if (check && !check(value.asInt(), &why))
                return refuse(tr("%1: %2 cannot be written: %3").arg(name, shown(d, stored), why));
        }
    }

    // Everything checked: write.
    result.ok = true;
    if (dryRun)
        return result;
    const bool gui = inGuiThread();
    // A client's write is answered within the link's response time: it is sent again no
    // longer than that, unless the writer says otherwise.
    const int retryMs = who.retryMs >= 0 ? who.retryMs
        : who.origin == Origin::OpcUa    ? store.connector().responseTimeout()
                                         : -1;
    // Numbers written as one: stored and sent together here, booked one by one below.
    struct AsOne {
        QString before;
        BookingPtr booking;
        bool stored = false;
        Mivo::WriteTicketPtr ticket;
    };
    // Keyed by position in `planned`, so the loop below finds what was already stored here and
    // does not store it again.
    std::map<size_t, AsOne> asOne;
    if (batch.together) {
        std::vector<std::pair<int, Mivo::VariableValue>> values;
        for (size_t k = 0; k < planned.size(); ++k) {
            const Planned& p = planned[k];
            // Text and take-backs use other store calls, so they are written one at a time in the
            // loop below even in a batch marked as together.
            if (!p.differs || p.change.isText || p.change.takeBack)
                continue;
            AsOne& one = asOne[k];
            one.before = shown(p.d, store.getValue(p.d.index).asDouble());
            // The old value and the booking are fixed before setValues(), because a reaction
            // during that call may write the same variable and must queue behind this change.
            one.booking = bookingOf(store, p.d.index, one.before);
            values.push_back({p.d.index, Mivo::VariableValue::fromNumber(p.d.kind, p.change.number)});
        }
        Mivo::WriteScope scope(retryMs);
        const Writing writing;
        const bool stored = store.setValues(values);
        // The map runs in the same order in which `values` was filled, so the j-th entry belongs
        // to the j-th ticket. If changes 1 and 3 qualify, they take tickets 0 and 1. One without a
        // ticket keeps null.
        size_t j = 0;
        for (auto& kv : asOne) {
            kv.second.stored = stored;
            kv.second.ticket = j < scope.all().size() ? scope.all()[j] : nullptr;
            ++j;
        }
    }
    for (size_t k = 0; k < planned.size(); ++k) {
        const Planned& p = planned[k];
        if (!p.differs)
            continue;
        const Mivo::VariableDescr& d = p.d;
        const Change& c = p.change;
        const bool text = c.isText;
        const Mivo::VariableValue value = Mivo::VariableValue::fromNumber(d.kind, c.number);
        QString before;
        BookingPtr booking;
        bool stored = false;
        Mivo::WriteTicketPtr ticket;
        const auto one = asOne.find(k);
        if (one != asOne.end()) {
            before = one->second.before;
            booking = one->second.booking;
            stored = one->second.stored;
            ticket = one->second.ticket;
        } else {
            before = text ? storedText(store, d) : shown(d, store.getValue(d.index).asDouble());
            // Known before the write: a page's change in reaction to it comes after it.
            booking = bookingOf(store, d.index, before);
            // A page that reacts to the change sees the operator's own entry.
            std::unique_ptr<OperatorEntry> entry;
            // Exists during the store call alone, and just for an operator's write in the GUI
            // thread; it ends with this block, before the signals and the history.
            if (gui && who.origin == Origin::Operator)
                entry.reset(new OperatorEntry(d.index));
            Mivo::WriteScope scope(retryMs);
            // While this counter is up, a gate write made in reaction, in this thread, does not
            // hand its ticket to the scope above.
            const Writing writing;
            if (text && d.isCString())
                stored = store.setCString(d.index, c.text);
            else if (text)
                stored = store.setValue(d.index, c.text);
            else if (c.takeBack)
                stored = store.takeBack(d.index, value);
            else
                stored = store.setValue(d.index, value);
            ticket = scope.last();
        }
        if (!stored) {
            // Settled as not taken, so that a later change of the same variable does not wait for
            // this one and inherits the older value.
            booking->settle(false);
            continue;
        }
        emit notifier()->stored(store.notifier(), d.index);
        // A take-back is owed to the controller until it holds it (DataStore::takeBack).
        if (!ticket)
            ticket = Mivo::WriteTicket::settled(Mivo::WriteTicket::Fate::Taken);
        keepForCaller(ticket);
        result.tickets << ticket;
        booking->setTicket(ticket);
        // The callback holds the booking by shared pointer, so it outlives this call until the
        // fate is known. Setting the ticket and the callback comes after the store call, since the
        // ticket does not exist before it.
        ticket->whenDone([booking](Mivo::WriteTicket::Fate fate) {
            booking->settle(fate == Mivo::WriteTicket::Fate::Taken);
        });
        if (c.momentary)
            continue;
        // The value this write stored (a page's reaction to it may have changed it since,
        // with a line of its own).
        const QString after = text ? QString::fromStdString(c.text) : shown(d, value.asDouble());
        // Compared as shown, not as stored: if old and new value both read "1.00", there is no
        // line and the change is not counted.
        if (after == before)
            continue;
        ++result.changed;
        ModHistoryLog::Entry entry{QDateTime::currentDateTime(), userText(user, who.origin), nameOf(d),
                                   QString::fromStdString(d.description), before, after};
        // The caller books for itself: entries, bookings and lines grow together, so equal
        // positions belong together and can be passed on to appendWhenTaken().
        if (!log) {
            result.entries << entry;
            result.bookings << booking;
            result.lines << ModHistoryLog::formatLine(entry);
            continue;
        }
        // The line of such a change is missing from result.lines; it arrives later through the
        // notifier's written signal.
        if (!booking->isResolved()) {
            appendWhenTaken(entry, booking); // booked once the controller took it
            continue;
        }
        // Taken at once (nothing waits for the controller), or not at all.
        QString line;
        if (heldEntry(*booking, entry) && ModHistoryLog::append(entry, &line)) {
            result.lines << line;
            emit notifier()->written(line);
        }
    }
    return result;
}

WriteGate::BookingPtr WriteGate::bookingOf(const Mivo::DataStore& store, int index, const QString& before)
{
    static std::mutex mutex;
    // Keyed by the store's notifier and the index, so two stores with the same index do not mix.
    // The weak pointers let a booking go once its ticket, its successor and its callers have
    // dropped it.
    static std::map<std::pair<const void*, int>, std::weak_ptr<Booking>> latest;
    auto booking = std::make_shared<Booking>();
    booking->self = booking;
    booking->before = before;
    std::lock_guard<std::mutex> lock(mutex);
    auto& last = latest[{store.notifier(), index}];
    // A resolved predecessor is not linked: its fate is known, and the value read from the store
    // serves as the start of the new line.
    if (const BookingPtr previous = last.lock())
        if (!previous->isResolved())
            booking->previous = previous;
    last = booking; // one entry a variable ever written: the map stays small
    return booking;
}

bool WriteGate::heldEntry(const Booking& booking, ModHistoryLog::Entry& entry)
{
    // Reads the booking without its mutex, so call it just for a resolved one, whose `taken` and
    // `held` no longer change.
    if (!booking.taken)
        return false;
    // The old value comes from the controller's side, which can remove the change: with 10 held, a
    // lost write of 20 and then a taken write of 10, the line would read 10 to 10 and is dropped.
    entry.oldValue = booking.held;
    return entry.oldValue != entry.newValue;
}

void WriteGate::appendWhenTaken(ModHistoryLog::Entry entry, const BookingPtr& booking,
                                std::function<void(const QString& line)> booked)
{
    auto book = [booked](ModHistoryLog::Entry& e) {
        // Stamped anew, so the line carries the time it was booked and not the time of the entry.
        // With a `booked` callback the line goes there instead of to the written signal; if the
        // append fails, neither hears of it.
        e.time = QDateTime::currentDateTime();
        QString line;
        if (!ModHistoryLog::append(e, &line))
            return;
        if (booked)
            booked(line);
        else
            emit notifier()->written(line);
    };
    // Without a booking there is no fate to wait for, so the entry is appended at once with the
    // old value it came with.
    if (!booking) {
        book(entry);
        return;
    }
    // May run long after this call returns, in whichever thread settles the write, so the entry
    // and the callback are captured by copy.
    booking->whenResolved([entry, book](Booking& resolved) mutable {
        if (heldEntry(resolved, entry))
            book(entry);
    });
}

Mivo::WriteTicket::Fate WriteGate::waitTaken(const Result& result, int ms, int* exception)
{
    // One deadline for all tickets together: with 500 ms, a first ticket that takes 300 leaves 200
    // for the second. Past the deadline the rest are still asked, with a wait of 0. The steady
    // clock keeps changes of the system time out of it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
    for (const Mivo::WriteTicketPtr& ticket : result.tickets) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const Mivo::WriteTicket::Fate fate = ticket->wait(std::max(0, int(left.count())));
        // The first ticket not taken decides the answer, and `exception` is written in that case
        // alone. A result without tickets counts as taken.
        if (fate != Mivo::WriteTicket::Fate::Taken) {
            if (exception)
                *exception = ticket->exception();
            return fate;
        }
    }
    return Mivo::WriteTicket::Fate::Taken;
}

bool WriteGate::set(Mivo::DataStore& store, int index, double raw, Origin origin, QString* why)
{
    Batch batch;
    batch.set(index, raw);
    // Goes through the full checks of run() and is booked in the history if the value changes.
    return answer(write(store, batch, origin), why);
}

bool WriteGate::set(Mivo::DataStore& store, const std::string& name, double raw, Origin origin, QString* why)
{
    Batch batch;
    batch.set(name, raw);
    return answer(write(store, batch, origin), why);
}

bool WriteGate::setText(Mivo::DataStore& store, int index, const std::string& utf8, Origin origin, QString* why)
{
    Batch batch;
    batch.setText(index, utf8);
    return answer(write(store, batch, origin), why);
}

bool WriteGate::signal(Mivo::DataStore& store, const std::string& name, double raw, QString* why)
{
    // Skips a value the variable already holds; signalEachTime() sends it regardless.
    return sendSignal(store, name, raw, false, why);
}

bool WriteGate::signal(Mivo::DataStore& store, int index, double raw, QString* why)
{
    return answer(sendSignal(store, index, raw, false), why);
}

bool WriteGate::signalEachTime(Mivo::DataStore& store, const std::string& name, double raw, QString* why)
{
    return sendSignal(store, name, raw, true, why);
}

bool WriteGate::sendSignal(Mivo::DataStore& store, const std::string& name, double raw, bool eachTime, QString* why)
{
    // Looked up before the call below so that the refusal can quote the name instead of the index
    // -1.
    const int index = store.indexOf(name);
    if (index < 0) {
        if (why)
            *why = tr("Unknown variable %1: nothing written!").arg(QString::fromStdString(name));
        return false;
    }
    return answer(sendSignal(store, index, raw, eachTime), why);
}

void WriteGate::keepForCaller(const Mivo::WriteTicketPtr& ticket)
{
    // Not for a write made in reaction to another one of the gate: that one's scope keeps
    // its own ticket.
    if (t_writing > 0)
        return;
    // Called after the gate's own scope has closed, so that the current scope is the one of the
    // caller, who can then follow the write like one made directly on the store.
    if (Mivo::WriteScope* outer = Mivo::WriteScope::current())
        outer->keep(ticket);
}

WriteGate::Result WriteGate::sendSignal(Mivo::DataStore& store, int index, double raw, bool eachTime, int retryMs)
{
    Result result;
    // Just fills the result: unlike in run(), the refusal is neither logged nor signalled, and
    // telling anyone is up to the caller.
    auto refuse = [&](Refusal kind, const QString& reason) {
        result.why = kind;
        result.refusal = reason;
        return result;
    };
    if (index < 0 || index >= int(store.getNVariables()))
        return refuse(Refusal::Unknown, tr("Unknown variable %1: nothing written!").arg(index));
    const Mivo::VariableDescr d = store.getDescriptionCopy(index);
    if (isTextVariable(d) || !std::isfinite(raw))
        return refuse(Refusal::Value, tr("%1: %2 does not fit the variable!").arg(nameOf(d), QString::number(raw)));
    if (d.isRemote() && store.hasRemoteVariables()) {
        if (!linkUp(store, d))
            return refuse(Refusal::Link, tr("No connection to the controller: %1 not written!").arg(nameOf(d)));
        // Nor while its value is stale: it may no longer be the controller's.
        if (!store.hasControllerValue(index) || store.isStale(index))
            return refuse(Refusal::Link, tr("%1 not read from the controller yet: not written!").arg(nameOf(d)));
    }
    const Mivo::VariableValue value = Mivo::VariableValue::fromNumber(d.kind, raw);
    result.ok = true;
    // Already there: answered as ok, with no ticket, since nothing was sent.
    if (!eachTime && store.getValue(index).equals(value))
        return result;
    Mivo::WriteTicketPtr ticket;
    {
        Mivo::WriteScope scope(retryMs);
        const Writing writing;
        // If the store declines, the answer is false with an empty refusal text, so a caller
        // should not take an empty text for success.
        result.ok = store.setValue(index, value);
        ticket = scope.last();
    }
    if (result.ok) {
        if (ticket) {
            keepForCaller(ticket);
            result.tickets << ticket;
        }
        emit notifier()->stored(store.notifier(), index);
    }
    return result;
}

bool WriteGate::request(Mivo::DataStore& store, const std::string& name, double raw, QString* why)
{
    // Runs the full checks with the present user and level, sends even an unchanged value and
    // leaves no history line.
    return answer(write(store, requestBatch(name, raw), Who()), why);
}

bool WriteGate::request(Mivo::DataStore& store, int index, double raw, QString* why)
{
    return answer(write(store, requestBatch(index, raw), Who()), why);
}

WriteGate::Result WriteGate::request(Mivo::DataStore& store, const std::string& name, double raw, const Who& who)
{
    return write(store, requestBatch(name, raw), who);
}

bool WriteGate::mayRequest(Mivo::DataStore& store, const std::string& name, double raw, QString* why)
{
    return answer(checkAndTell(store, requestBatch(name, raw), QStringLiteral("request")), why);
}

bool WriteGate::mayWrite(Mivo::DataStore& store, const std::string& name, double raw, QString* why)
{
    Batch batch;
    batch.set(name, raw);
    return answer(checkAndTell(store, batch, QStringLiteral("write")), why);
}

WriteGate::Result WriteGate::checkAndTell(Mivo::DataStore& store, const Batch& batch, const QString& what)
{
    const Who who;
    const Result r = check(store, batch, who);
    // A dry run is silent about its refusal, so it is told here; an accepted check says nothing.
    if (!r.ok)
        tell(what, r.refusal);
    return r;
}

void WriteGate::tell(const QString& what, const QString& refusal)
{
    qWarning().noquote() << QStringLiteral("%1 refused (%2): %3")
                                .arg(what, userText(PanelState::currentUser, Origin::Operator), refusal);
    emit notifier()->refused(refusal);
}

bool WriteGate::mayEnter(Mivo::DataStore& store, int index, QString* why)
{
    // An index out of range is denied without a message, and `why` is left as it was.
    if (index < 0 || index >= int(store.getNVariables()))
        return false;
    const Mivo::VariableDescr d = store.getDescriptionCopy(index);
    QString refusal;
    // Read-only is tested before the level, so nobody is told to sign in higher for a variable
    // that no level can write. The link is not looked at here; run() does that when the value is
    // written.
    if (!(d.access & 2))
        refusal = readOnlyRefusal(operatorWords(d));
    else if (store.accessLevel() < entryLevel(d))
        refusal = levelRefusal(operatorWords(d), entryLevel(d));
    if (why)
        *why = refusal;
    if (refusal.isEmpty())
        return true;
    tell(QStringLiteral("entry"), refusal);
    return false;
}

bool WriteGate::panelRule(Mivo::DataStore& store, const std::string& name, double raw, QString* why)
{
    Batch batch;
    batch.set(name, raw);
    // A refusal reaches the log and `why`, but not the operator.
    return answer(write(store, batch, ruleWriter()), why);
}

WriteGate::Result WriteGate::ruleWrite(Mivo::DataStore& store, int index, double raw, RuleWrite how)
{
    const int retryMs = ruleRetryMs(store);
    // The two signal kinds bypass run() and its history; a PanelRule write takes the full way as a
    // derived value. Both get the same retry time.
    if (how != RuleWrite::PanelRule)
        return sendSignal(store, index, raw, how == RuleWrite::SignalEachTime, retryMs);
    Batch batch;
    batch.set(index, raw);
    Who who = ruleWriter();
    who.retryMs = retryMs;
    return write(store, batch, who);
}

int WriteGate::ruleRetryMs(Mivo::DataStore&)
{
    return 0;
}

bool WriteGate::levelReaches(int level, int needed, const QString& what, QString* why)
{
    // `why` is left untouched when the level is enough, unlike in answer(), which clears it.
    if (level >= needed)
        return true;
    const QString refusal = levelRefusal(what, needed);
    if (why)
        *why = refusal;
    qWarning().noquote() << QStringLiteral("change refused (%1): %2").arg(PanelState::currentUser, refusal);
    emit notifier()->refused(refusal);
    return false;
}

bool WriteGate::mayChange(const Mivo::DataStore& store, const QString& what, int needed, QString* why)
{
    // A needed level of 0 is raised to 1, in line with entryLevel().
    return levelReaches(store.accessLevel(), std::max(1, needed), what, why);
}

void WriteGate::installForWidgets()
{
    // Creates the notifier now, before the first widget writes.
    notifier();
    Mivo::Widgets::setOperatorWriteHandler([](const Mivo::Widgets::OperatorWrite& w) {
        // Entries without a store or an index are turned down before the gate, with no log and no
        // signal.
        if (!w.store || w.index < 0)
            return false;
        Batch batch;
        if (w.isText)
            batch.setText(w.index, w.text);
        else
            batch.set(w.index, w.number);
        // The flags go on the change just added, whichever branch added it, so this must follow
        // the calls above.
        batch.changes.back().momentary = w.momentary;
        batch.changes.back().takeBack = w.takeBack;
        return write(*w.store, batch, Origin::Operator).ok;
    });
    Mivo::Widgets::setOperatorEntryCheck([](const Mivo::Widgets::OperatorWrite& w) {
        // Asked about an entry, not a value, so limits and choices wait until the write handler
        // above gets the number.
        return w.store && mayEnter(*w.store, w.index);
    });
}
