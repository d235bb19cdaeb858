/*
 * Supplies one empty string that is never destroyed, so connection() can return a reference for a
 * variable that is not remote.
 */
#include "variableremoteinfo.h"

namespace Mivo {

const std::string& VariableRemoteInfo::emptyText()
{
    static const std::string* empty = new std::string;
    return *empty;
}

} // namespace Mivo
