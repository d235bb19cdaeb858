/*
 * Builds the text of a configuration error once, in the constructor, and keeps its parts
 * separately.
 */
#include "configerror.h"

namespace Mivo {

namespace {

std::string compose(const std::string& file, int line, const std::string& variable,
                    const std::string& message)
{
    std::string s = file;
    if (line > 0)
        s += ":" + std::to_string(line);
    s += ": ";
    if (!variable.empty())
        s += variable + ": ";
    return s + message;
}

} // namespace

ConfigError::ConfigError(const std::string& file, int line, const std::string& variable,
                         const std::string& message)
    : std::runtime_error(compose(file, line, variable, message))
    , m_file(file)
    , m_line(line)
    , m_variable(variable)
    , m_message(message)
{
}

} // namespace Mivo
