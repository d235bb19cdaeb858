#pragma once
// A rule of the panel that writes by itself at an edge or within a time window (automatic
// operation starts, the weekly clock's stop minute, a cycle ends, a state the panel moves
// to) writes through here rather than through WriteGate::signal, signalEachTime or
// panelRule directly. The write goes to the gate at once; when the gate refuses it because
// the value may not be the controller's (the link down, the value not read yet or stale,
// as while a busy controller leaves it unread), the rule is kept and acts once the link is
// up again and its variable and `inputs` are read and no longer stale, if `due`, asked
// then, still says so: as a StoreWatch rule held back while its values are stale runs once
// they are read again. (Over a link drop that left the values fresh, that is when the link
// is back.) A write the gate sent but the controller did not take because it refused it for
// a moment (busy) or the link lost it is not sent again by the link beyond one answer's time
// (WriteGate::ruleRetryMs): the rule is kept in the same way, and asked again after a pause
// that grows (0.25 s, doubling up to 4 s), on the values read by then.
//
//   // Automatic operation starts: the manual by-pass request ends, also when the
//   // controller's value of it is stale at this moment.
//   PanelRule::signal(this, *store, "HMI_ReqSbpCor2", 0,
//                     [this] { return store->getValueAsBool("HMI_StsAut"); }, {"HMI_StsAut"});
//
// A kept rule goes when it has acted, when `due` says no, when its owner goes, when a later
// rule writes the same variable through here (it replaces it), when the gate stores the
// variable otherwise (an operator's entry, a recipe, a client, another rule) and when the
// controller's value of it, once known, changes (the controller changed it itself): what
// came since says otherwise. A `due` asks whether the rule's moment still holds on the
// values read again (the plan it followed, the same job), not on those it was kept with. A refusal of another kind (kind, limits) is not kept. Nothing is
// written but what a rule asked for; the kept rule acts no earlier than the gate would take
// it.
//
// GUI thread only.
#include "writegate.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace Mivo {
class DataStore;
}

class PanelRule {
public:
    // Whether a kept rule still acts, asked on the values read again; none: it does.
    using Due = std::function<bool()>;

    // WriteGate::signal: true when the gate took the value (or the controller holds it).
    static bool signal(QObject* owner, Mivo::DataStore& store, const std::string& name, double raw, Due due = {},
                       const std::vector<std::string>& inputs = {});
    static bool signal(QObject* owner, Mivo::DataStore& store, int index, double raw, Due due = {},
                       const std::vector<std::string>& inputs = {});
    // WriteGate::signalEachTime.
    static bool signalEachTime(QObject* owner, Mivo::DataStore& store, const std::string& name, double raw,
                               Due due = {}, const std::vector<std::string>& inputs = {});
    // WriteGate::panelRule (a derived value with its history line).
    static bool panelRule(QObject* owner, Mivo::DataStore& store, const std::string& name, double raw, Due due = {},
                          const std::vector<std::string>& inputs = {});

    // A rule of the variable is kept, not written yet; `raw` gets its value.
    static bool kept(const Mivo::DataStore& store, int index, double* raw = nullptr);
    static bool kept(const Mivo::DataStore& store, const std::string& name, double* raw = nullptr);

private:
    static bool write(WriteGate::RuleWrite how, QObject* owner, Mivo::DataStore& store, int index, double raw,
                      Due due, const std::vector<std::string>& inputs);
};
