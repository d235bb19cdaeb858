/*
 * Writes set-points for a page through ModHistoryLog and holds the checks and texts that go with
 * them. setValue() looks at neither the access level nor the limits, so a caller that needs them
 * uses entryAllowed() or withinLimits() first. Values stay raw integers; only shownValue() and the
 * refusal texts convert them to the shown unit.
 */
#include "pagewrite.h"

#include "modhistorylog.h"
#include "panelstate.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The unit the variable's fields show by default: the default display unit of its kind,
// else its native unit.
std::shared_ptr<Mivo::DisplayUnit> shownUnit(const Mivo::VariableDescr& d)
{
    if (!d.nativeUnit)
        return nullptr;
    if (d.unitKind() != 0)
        if (auto unit = Mivo::DisplayUnitManager::GetDefaultDisplayUnit(d.unitKind()))
            return unit;
    return d.nativeUnit;
}

} // namespace

QString PageWrite::ownUser()
{
    return ModHistoryLog::automaticUser();
}

QString PageWrite::systemUser()
{
    return QStringLiteral("system");
}

QString PageWrite::operatorUser()
{
    return PanelState::currentUser;
}

QString PageWrite::shownValue(const Mivo::DataStore& store, int index, int value)
{
    const Mivo::VariableDescr d = store.getDescriptionCopy(index);
    Mivo::VariableValue raw = d.defaultValue;
    raw.set(value);
    return QString::fromStdString(raw.reprDecimal(d, d.nativeUnit, shownUnit(d)));
}

bool PageWrite::setValue(Mivo::DataStore& store, int index, int value, const QString& user)
{
    // The index test comes first because the store is read in the same condition; an equal value
    // ends here without a history line.
    if (index < 0 || index >= int(store.getNVariables()) || store.getValueAsInt(index) == value)
        return false;
    const int old = store.getValueAsInt(index);
    ModHistoryLog::logWrite(
        store, index, [&] { store.setValue(index, value); return true; }, ModHistoryLog::defaultFolder(),
        user.isEmpty() ? systemUser() : user);
    // The lambda reports true whatever the store did, so the result is read back: a value the
    // store did not take gives false.
    return store.getValueAsInt(index) != old;
}

int PageWrite::withinLimits(const Mivo::DataStore& store, int index, int value)
{
    if (store.hasUpperLimit(index))
        value = std::min(value, store.upperLimit(index).asInt());
    // The lower limit is applied last and wins if the two cross: with lower 20 and upper 10, 15
    // becomes 10, then 20.
    if (store.hasLowerLimit(index))
        value = std::max(value, store.lowerLimit(index).asInt());
    return value;
}

bool PageWrite::entryAllowed(const Mivo::DataStore& store, int index, int value, QString* why)
{
    if (index < 0 || index >= int(store.getNVariables())) {
        if (why)
            *why = QCoreApplication::translate("PageWrite", "No variable to write!");
        return false;
    }
    const Mivo::VariableDescr d = store.getDescriptionCopy(index);
    if (store.accessLevel() < d.editLevel()) {
        if (why)
            *why = QCoreApplication::translate("PageWrite", "%1: access level %2 needed!").arg(QString::fromStdString(d.name)).arg(d.editLevel());
        return false;
    }
    // Both limits are themselves allowed: with 0 and 100, 100 passes and 101 is refused. A limit
    // that is not set refuses nothing.
    const bool below = store.hasLowerLimit(index) && value < store.lowerLimit(index).asInt();
    const bool above = store.hasUpperLimit(index) && value > store.upperLimit(index).asInt();
    if (below || above) {
        // One arg() call with all four texts keeps a percent sign in a name from being read as a
        // marker.
        if (why)
            *why = QCoreApplication::translate("PageWrite", "%1: %2 is out of range (%3 ... %4)!")
                       .arg(QString::fromStdString(d.name), shownValue(store, index, value),
                            store.hasLowerLimit(index) ? QString::fromStdString(store.getMinDecimalRepr(index, shownUnit(d)))
                                                       : QStringLiteral("-"),
                            store.hasUpperLimit(index) ? QString::fromStdString(store.getMaxDecimalRepr(index, shownUnit(d)))
                                                       : QStringLiteral("-"));
        return false;
    }
    return true;
}
