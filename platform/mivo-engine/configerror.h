#pragma once
// An error in the variable database (db.cfg): carries the file, the line (1-based,
// 0 when the error concerns the file as a whole) and the variable concerned ("" when none).
// what() is "<file>:<line>: <variable>: <message>".
#include <stdexcept>
#include <string>

namespace Mivo {

class ConfigError : public std::runtime_error {
public:
    ConfigError(const std::string& file, int line, const std::string& variable,
                const std::string& message);

    const std::string& file() const { return m_file; }
    int line() const { return m_line; }
    const std::string& variable() const { return m_variable; }
    const std::string& message() const { return m_message; }

private:
    std::string m_file;
    int m_line;
    std::string m_variable;
    std::string m_message;
};

} // namespace Mivo
