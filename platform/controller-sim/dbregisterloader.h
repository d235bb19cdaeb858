#pragma once
// Fills a PlcSimServer with the holding registers of the remote variables of a variable
// database (db.cfg), each set to the variable's default value in the link's register
// coding (Mivo::DataStore::encodeRegisters).
#include <iosfwd>
#include <memory>
#include <string>

namespace Mivo {
class DataStore;
}

namespace ControllerSim {

class PlcSimServer;

class DbRegisterLoader {
public:
    struct Selection {
        // Serve only the variables of this db.cfg connection (its name or its host);
        // empty: no restriction by connection.
        std::string connection;
        // Serve only the variables on this port; 0: any port.
        int port = 0;
    };

    struct Result {
        int variables = 0; // variables served
        int registers = 0; // registers declared
        int overlaps = 0;  // variables sharing a register with an earlier one
        int port = 0;      // the port of the variables served (0 when they use several)
    };

    // Throws Mivo::ConfigError when the file cannot be loaded.
    static Result load(PlcSimServer& server, const std::string& dbPath, const Selection& sel,
                       std::ostream* log = nullptr);
    static Result load(PlcSimServer& server, const Mivo::DataStore& store, const Selection& sel,
                       std::ostream* log = nullptr);
    // The single port of the selected variables, or 0 when there are none or several.
    static int portOf(const Mivo::DataStore& store, const Selection& sel);
};

} // namespace ControllerSim
