#include "panelrule.h"

#include "datastore.h"
#include "storenotifier.h"
#include "variabledescr.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

struct Kept {
    QPointer<QObject> owner;
    WriteGate::RuleWrite how = WriteGate::RuleWrite::Signal;
    int index = -1;
    double raw = 0.0;
    PanelRule::Due due;
    std::vector<int> watched; // the variable and the rule's inputs
    bool known = false;       // the store held the controller's value of the variable
    int pauseMs = 0;          // refused for a moment: the pause before it is asked again
};

// A rule's write the controller refused for a moment: asked again after this, doubling.
constexpr int kRefusedFirstPauseMs = 250;
constexpr int kRefusedMaxPauseMs = 4000;

// One per store, a child of its notifier: the rules the gate refused until their values
// are read again, one per variable.
class PanelRuleKeeper : public QObject {
public:
    explicit PanelRuleKeeper(Mivo::DataStore& store)
        : QObject(store.notifier())
        , m_store(store)
    {
        setObjectName(QStringLiteral("PanelRuleKeeper"));
        Mivo::StoreNotifier* n = store.notifier();
        connect(n, &Mivo::StoreNotifier::staleChanged, this, [this](int index, bool stale) {
            if (!stale)
                readAgain(index);
        });
        connect(n, &Mivo::StoreNotifier::controllerValueKnown, this, [this](int index) {
            // The first value read is no change of the controller's.
            const auto it = m_kept.find(index);
            if (it != m_kept.end())
                it->second.known = true;
            readAgain(index);
        });
        connect(n, &Mivo::StoreNotifier::valueChanged, this, [this](int index) {
            // The controller changed the variable itself since: the kept rule no longer stands.
            const auto it = m_kept.find(index);
            if (it != m_kept.end() && it->second.known)
                m_kept.erase(it);
            readAgain(index);
        });
        connect(n, &Mivo::StoreNotifier::onlineChanged, this, [this](bool online) {
            if (online && !m_kept.empty())
                schedule();
        });
        // Stored otherwise since: the kept rule no longer stands, nor one whose write waits.
        connect(WriteGate::notifier(), &WriteGateNotifier::stored, this,
                [this](Mivo::StoreNotifier* store, int index) {
                    if (store == m_store.notifier()) {
                        m_kept.erase(index);
                        ++m_stores[index];
                    }
                });
    }

    static PanelRuleKeeper* find(const Mivo::DataStore& store)
    {
        for (QObject* child : store.notifier()->children())
            if (auto* keeper = dynamic_cast<PanelRuleKeeper*>(child))
                return keeper;
        return nullptr;
    }

    static PanelRuleKeeper& of(Mivo::DataStore& store)
    {
        PanelRuleKeeper* keeper = find(store);
        return keeper ? *keeper : *new PanelRuleKeeper(store);
    }

    // Writes the rule now; refused for the link or a stale value, it is kept. A write the
    // controller refuses for a moment (or the link loses) is not sent again as it was: the
    // rule is kept, and asked again after a pause on the values read then.
    bool attempt(Kept rule)
    {
        m_kept.erase(rule.index);
        const WriteGate::Result r = WriteGate::ruleWrite(m_store, rule.index, rule.raw, rule.how);
        if (!r.ok && r.why == WriteGate::Refusal::Link) {
            rule.known = m_store.hasControllerValue(rule.index);
            m_kept[rule.index] = std::move(rule);
        }
        if (r.ok && !r.tickets.isEmpty() && !r.tickets.last()->done()) {
            const int index = rule.index;
            const int stores = m_stores[index]; // the rule's own write counted
            const QPointer<PanelRuleKeeper> self(this);
            r.tickets.last()->whenDone([self, rule, index, stores](Mivo::WriteTicket::Fate fate) mutable {
                if (!self || (fate != Mivo::WriteTicket::Fate::Busy && fate != Mivo::WriteTicket::Fate::Lost))
                    return;
                // Stored since (another rule of it, an entry, a client): that stands.
                if (self->m_stores[index] != stores || self->m_kept.count(index))
                    return;
                self->keepRefused(std::move(rule));
            });
        }
        return r.ok;
    }

    const Kept* kept(int index) const
    {
        const auto it = m_kept.find(index);
        return it != m_kept.end() && it->second.owner ? &it->second : nullptr;
    }

private:
    void keepRefused(Kept rule)
    {
        rule.known = m_store.hasControllerValue(rule.index);
        rule.pauseMs = rule.pauseMs > 0 ? std::min(2 * rule.pauseMs, kRefusedMaxPauseMs) : kRefusedFirstPauseMs;
        const int pause = rule.pauseMs;
        m_kept[rule.index] = std::move(rule);
        QTimer::singleShot(pause, this, [this] { schedule(); });
    }

    void readAgain(int index)
    {
        for (const auto& entry : m_kept) {
            const std::vector<int>& watched = entry.second.watched;
            if (std::find(watched.begin(), watched.end(), index) != watched.end()) {
                schedule();
                return;
            }
        }
    }

    // After the reports the link queued with the change: a stale value read again arrives
    // right behind the mark going.
    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scheduled = false;
                retry();
            },
            Qt::QueuedConnection);
    }

    // The controller's value of the variable is read and current, over a link that is up.
    bool readable(int index)
    {
        const Mivo::VariableDescr& d = m_store.getDescription(index);
        if (!d.isRemote() || !m_store.hasRemoteVariables())
            return true;
        const auto connection = m_store.getModbusConnection(index, d.access, false);
        return connection && connection->online() && m_store.hasControllerValue(index) && !m_store.isStale(index);
    }

    void retry()
    {
        std::vector<int> indices;
        for (const auto& entry : m_kept)
            indices.push_back(entry.first);
        for (int index : indices) {
            const auto it = m_kept.find(index);
            if (it == m_kept.end())
                continue;
            if (!it->second.owner) {
                m_kept.erase(it);
                continue;
            }
            const std::vector<int>& watched = it->second.watched;
            if (!std::all_of(watched.begin(), watched.end(), [this](int i) { return readable(i); }))
                continue;
            Kept rule = std::move(it->second);
            m_kept.erase(it);
            if (!rule.due || rule.due())
                attempt(std::move(rule));
        }
    }

    Mivo::DataStore& m_store;
    std::map<int, Kept> m_kept;
    std::map<int, int> m_stores; // the gate's stores of each variable, to tell a later one
    bool m_scheduled = false;
};

} // namespace

bool PanelRule::write(WriteGate::RuleWrite how, QObject* owner, Mivo::DataStore& store, int index, double raw,
                      Due due, const std::vector<std::string>& inputs)
{
    if (index < 0 || index >= int(store.getNVariables()))
        return false;
    Kept rule;
    rule.owner = owner;
    rule.how = how;
    rule.index = index;
    rule.raw = raw;
    rule.due = std::move(due);
    rule.watched.push_back(index);
    for (const std::string& name : inputs) {
        const int i = store.indexOf(name);
        if (i >= 0 && i != index)
            rule.watched.push_back(i);
    }
    return PanelRuleKeeper::of(store).attempt(std::move(rule));
}

bool PanelRule::signal(QObject* owner, Mivo::DataStore& store, const std::string& name, double raw, Due due,
                       const std::vector<std::string>& inputs)
{
    const int index = store.indexOf(name);
    if (index < 0)
        return WriteGate::signal(store, name, raw);
    return write(WriteGate::RuleWrite::Signal, owner, store, index, raw, std::move(due), inputs);
}

bool PanelRule::signal(QObject* owner, Mivo::DataStore& store, int index, double raw, Due due,
                       const std::vector<std::string>& inputs)
{
    return write(WriteGate::RuleWrite::Signal, owner, store, index, raw, std::move(due), inputs);
}

bool PanelRule::signalEachTime(QObject* owner, Mivo::DataStore& store, const std::string& name, double raw, Due due,
                               const std::vector<std::string>& inputs)
{
    const int index = store.indexOf(name);
    if (index < 0)
        return WriteGate::signalEachTime(store, name, raw);
    return write(WriteGate::RuleWrite::SignalEachTime, owner, store, index, raw, std::move(due), inputs);
}

bool PanelRule::panelRule(QObject* owner, Mivo::DataStore& store, const std::string& name, double raw, Due due,
                          const std::vector<std::string>& inputs)
{
    const int index = store.indexOf(name);
    if (index < 0)
        return WriteGate::panelRule(store, name, raw);
    return write(WriteGate::RuleWrite::PanelRule, owner, store, index, raw, std::move(due), inputs);
}

bool PanelRule::kept(const Mivo::DataStore& store, int index, double* raw)
{
    const PanelRuleKeeper* keeper = PanelRuleKeeper::find(store);
    const Kept* rule = keeper ? keeper->kept(index) : nullptr;
    if (rule && raw)
        *raw = rule->raw;
    return rule != nullptr;
}

bool PanelRule::kept(const Mivo::DataStore& store, const std::string& name, double* raw)
{
    return kept(store, store.indexOf(name), raw);
}
