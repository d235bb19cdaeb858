/*
 * Keeps one shared DisplayUnit per name, plus a default unit for each kind that has one set. The
 * constructor fills the table of convertible units and derives the difference units from it;
 * unit() later adds unfamiliar names as identity units. One mutex guards the units and the
 * defaults, and a change of the defaults is announced through the notifier once the lock is
 * released.
 */
#include "displayunitmanager.h"

#include "displayunitnotifier.h"

#include <QCoreApplication>
#include <QThread>

#include <set>

namespace Mivo {

namespace {

// Physical definitions relative to the base unit of each kind.
constexpr double kMmPerInch = 25.4;
constexpr double kKgcm2PerMPa = 10.19716;
constexpr double kPsiPerMPa = 145.0377;

} // namespace

std::shared_ptr<DisplayUnitManager> DisplayUnitManager::Instance()
{
    // Never destroyed: widgets and stores may still ask for units during exit.
    static const auto* instance =
        new std::shared_ptr<DisplayUnitManager>(std::make_shared<DisplayUnitManager>());
    return *instance;
}

DisplayUnitManager::DisplayUnitManager()
    : m_notifier(new DisplayUnitNotifier)
{
    const auto add = [this](const char* name, DisplayUnitKind kind, double factor, double offset) {
        m_units[name] = std::make_shared<DisplayUnit>(name, kind, factor, offset);
    };
    add("mm", UNIT_LENGTH, 1.0, 0.0);
    add("in", UNIT_LENGTH, kMmPerInch, 0.0);
    add("mm/s", UNIT_SPEED, 1.0, 0.0);
    add("in/s", UNIT_SPEED, kMmPerInch, 0.0);
    add("mm/s2", UNIT_ACCELERATION, 1.0, 0.0);
    add("in/s2", UNIT_ACCELERATION, kMmPerInch, 0.0);
    add("MPa", UNIT_PRESSURE, 1.0, 0.0);
    // The factor leads to MPa, so it is the reciprocal: 10.19716 Kg/cm2 * (1 / 10.19716) = 1 MPa.
    add("Kg/cm2", UNIT_PRESSURE, 1.0 / kKgcm2PerMPa, 0.0);
    add("psi", UNIT_PRESSURE, 1.0 / kPsiPerMPa, 0.0);
    // The literal is split because C is a hex digit and would be read as part of the escape; the
    // same goes for F.
    add("\xC2\xB0"
        "C",
        UNIT_TEMPERATURE, 1.0, 0.0);
    // °C = (°F - 32) * 5/9
    add("\xC2\xB0"
        "F",
        UNIT_TEMPERATURE, 5.0 / 9.0, -32.0 * 5.0 / 9.0);
    // A kind with an offset in it measures differences in units of their own.
    std::set<int> offsetKinds;
    // Kinds are collected first because °C has offset 0 itself and needs a difference unit only on
    // account of °F.
    for (const auto& entry : m_units)
        if (entry.second->offset() != 0.0)
            offsetKinds.insert(entry.second->kind());
    for (const auto& entry : m_units) {
        const DisplayUnit& u = *entry.second;
        if (offsetKinds.count(u.kind()))
            m_differences[entry.first] = std::make_shared<DisplayUnit>(u.name(), u.kind(), u.factor(), 0.0, true);
    }

    // The manager may be first used on a worker thread; the notifier then moves to the
    // application's thread. Without an application object it stays on the creating thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() != QThread::currentThread())
        m_notifier->moveToThread(app->thread());
}

DisplayUnitManager::~DisplayUnitManager()
{
    delete m_notifier;
}

DisplayUnitNotifier* DisplayUnitManager::notifier() const
{
    return m_notifier;
}

// Returns an empty pointer when the kind has no default; DisplayUnit::convert() then leaves values
// as they are.
std::shared_ptr<DisplayUnit> DisplayUnitManager::getDefaultDisplayUnit(int kind) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto it = m_defaults.find(kind);
    return it == m_defaults.end() ? std::shared_ptr<DisplayUnit>() : it->second;
}

void DisplayUnitManager::setDefaultDisplayUnit(int kind, const std::string& name)
{
    // Looked up before locking, since unit() takes the same non-recursive mutex.
    const std::shared_ptr<DisplayUnit> u = unit(name);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = m_defaults.find(kind);
        // An empty name gives no unit and so removes the default.
        if (!u) {
            if (it != m_defaults.end()) {
                m_defaults.erase(it);
                changed = true;
            }
        } else if (it == m_defaults.end() || it->second != u) {
            m_defaults[kind] = u;
            changed = true;
        }
    }
    // Notified outside the lock, so that a directly called listener can read the defaults without
    // a deadlock.
    if (changed)
        m_notifier->notifyDefaultsChanged();
}

void DisplayUnitManager::clearDefaults()
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        changed = !m_defaults.empty();
        m_defaults.clear();
    }
    if (changed)
        m_notifier->notifyDefaultsChanged();
}

// 0 selects metric with MPa, 2 metric with Kg/cm2, any other value inch units with psi.
void DisplayUnitManager::setDefaultsForSystem(int convUnitSel)
{
    const bool metric = convUnitSel == 0 || convUnitSel == 2;
    SetDefaultDisplayUnit(UNIT_LENGTH, metric ? "mm" : "in");
    SetDefaultDisplayUnit(UNIT_TEMPERATURE, metric ? "\xC2\xB0"
                                                     "C"
                                                   : "\xC2\xB0"
                                                     "F");
    SetDefaultDisplayUnit(UNIT_SPEED, metric ? "mm/s" : "in/s");
    SetDefaultDisplayUnit(UNIT_PRESSURE, convUnitSel == 0 ? "MPa" : convUnitSel == 2 ? "Kg/cm2" : "psi");
    SetDefaultDisplayUnit(UNIT_ACCELERATION, metric ? "mm/s2" : "in/s2");
}

std::shared_ptr<DisplayUnit> DisplayUnitManager::unit(const std::string& name)
{
    if (name.empty())
        return {};
    std::lock_guard<std::mutex> lk(m_mutex);
    // An unfamiliar name is stored on first request, so later calls return the same object and
    // comparing pointers compares names.
    auto& slot = m_units[name];
    if (!slot)
        slot = std::make_shared<DisplayUnit>(name, UNIT_NONE);
    return slot;
}

std::shared_ptr<DisplayUnit> DisplayUnitManager::differenceUnit(const std::string& name)
{
    {
        // The inner scope frees the mutex before unit() locks it again.
        std::lock_guard<std::mutex> lk(m_mutex);
        const auto it = m_differences.find(name);
        if (it != m_differences.end())
            return it->second;
    }
    return unit(name);
}

bool DisplayUnitManager::isKnown(const std::string& name) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto it = m_units.find(name);
    // Being in the map is not enough, because unit("Nm") stores an entry of kind UNIT_NONE.
    return it != m_units.end() && it->second->kind() != UNIT_NONE;
}

} // namespace Mivo
