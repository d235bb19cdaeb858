#pragma once
// Named interpolation parameters of a data set; the only key used is "t".
#include <map>
#include <string>

namespace Mivo {
namespace Widgets {
namespace Plot {

class InterpolatorParameters {
public:
    InterpolatorParameters() = default;
    InterpolatorParameters(const std::string& name, double value) { m_values[name] = value; }
    InterpolatorParameters(const InterpolatorParameters&) = default;
    InterpolatorParameters& operator=(const InterpolatorParameters&) = default;
    virtual ~InterpolatorParameters() = default;

    std::map<std::string, double>& values() { return m_values; }
    const std::map<std::string, double>& values() const { return m_values; }
    // The value of name, or fallback when it is not set.
    double get(const std::string& name, double fallback) const
    {
        auto it = m_values.find(name);
        return it == m_values.end() ? fallback : it->second;
    }
    double& operator[](const std::string& name) { return m_values[name]; }

private:
    std::map<std::string, double> m_values;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
