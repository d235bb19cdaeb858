#pragma once
// Parser of the variable database (db.cfg). The format is described in DBCFG.md.
// Every error throws ConfigError naming the file, the line and the variable.
#include "configerror.h"
#include "dbconfig.h"

#include <string>

namespace Mivo {

class DbConfigParser {
public:
    static DbConfig parseFile(const std::string& path);
    static DbConfig parseText(const std::string& text, const std::string& fileName);
};

} // namespace Mivo
