#pragma once
// The parsed variable database, as DbConfigParser hands it to the store.
#include "variableblock.h"
#include "variabledescr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Mivo {

struct DbConnection {
    std::string name;
    std::string host;
    int port = 502;
    int unitId = 1;
    int line = 0;
};

struct DbConfig {
    std::string fileName;
    std::map<std::string, DbConnection> connections;
    std::map<int, std::shared_ptr<VariableBlock>> blocks;
    std::vector<std::shared_ptr<VariableDescr>> variables; // index order
    std::vector<std::string> cstringDefaults;               // per index, C strings only
};

} // namespace Mivo
