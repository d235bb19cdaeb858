/*
 * Declares the registers of selected remote variables in the server and fills them with encoded
 * default values. The load() that takes a path opens the store and passes it to the other one,
 * which does the work and counts what it served. portOf() applies the same filter as load(), so a
 * caller can learn the port first and then load with it in the selection.
 */
#include "dbregisterloader.h"

#include "plcsimserver.h"

#include <datastore.h>

#include <ostream>
#include <vector>

namespace ControllerSim {

namespace {

bool selected(const Mivo::VariableDescr& d, const DbRegisterLoader::Selection& sel)
{
    const Mivo::VariableRemoteInfo& r = d.remoteInfo;
    if (!r.isRemote())
        return false;
    // The name in the selection may match either the link name or the connection.
    if (!sel.connection.empty() && sel.connection != r.linkName && sel.connection != r.connection())
        return false;
    return sel.port == 0 || sel.port == r.port();
}

} // namespace

DbRegisterLoader::Result DbRegisterLoader::load(PlcSimServer& server, const std::string& dbPath,
                                                const Selection& sel, std::ostream* log)
{
    const std::shared_ptr<Mivo::DataStore> store = Mivo::DataStore::load(dbPath);
    return load(server, *store, sel, log);
}

int DbRegisterLoader::portOf(const Mivo::DataStore& store, const Selection& sel)
{
    int port = 0;
    for (const Mivo::ModbusConnector::Point& p : store.remotePoints()) {
        const Mivo::VariableDescr d = store.getDescriptionCopy(p.index);
        if (!selected(d, sel))
            continue;
        // 0 also means that no selected variable has been seen yet, so only a second, different
        // port ends the search.
        if (port != 0 && port != p.port)
            return 0;
        port = p.port;
    }
    return port;
}

DbRegisterLoader::Result DbRegisterLoader::load(PlcSimServer& server, const Mivo::DataStore& store,
                                                const Selection& sel, std::ostream* log)
{
    Result res;
    std::vector<int> owner(65536, -1); // variable index per register
    bool onePort = true;
    for (const Mivo::ModbusConnector::Point& p : store.remotePoints()) {
        const Mivo::VariableDescr d = store.getDescriptionCopy(p.index);
        if (!selected(d, sel))
            continue;
        std::vector<uint16_t> regs =
            Mivo::DataStore::encodeRegisters(d, d.defaultValue, store.getCString(p.index));
        // Cut or padded with zeros to the point's register count, so exactly the registers walked
        // below are declared.
        regs.resize(size_t(p.nRegisters), 0);
        bool overlap = false;
        for (int a = p.address; a < p.address + p.nRegisters && a < 65536; ++a) {
            // Counted and logged once per variable, at its first shared register. Two-register
            // variables at 10 and 11 give one overlap and three registers.
            if (owner[size_t(a)] >= 0 && !overlap) {
                overlap = true;
                ++res.overlaps;
                if (log)
                    *log << "plcsim: " << d.name << " shares register " << a << " with "
                         << store.getDescriptionCopy(owner[size_t(a)]).name << '\n';
            }
            if (owner[size_t(a)] < 0)
                ++res.registers;
            // The later variable takes the register over, just as its value replaces the earlier
            // one in the server.
            owner[size_t(a)] = p.index;
        }
        server.addRegisters(p.address, regs);
        if (res.variables > 0 && res.port != p.port)
            onePort = false;
        res.port = p.port;
        ++res.variables;
    }
    if (!onePort)
        res.port = 0;
    return res;
}

} // namespace ControllerSim
