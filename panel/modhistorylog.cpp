#include "modhistorylog.h"

#include "filewriter.h"

#include "panelstate.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "variabledescr.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QString cleanField(QString field)
{
    field.replace(QLatin1Char('\t'), QLatin1Char(' '));
    field.replace(QLatin1Char('\n'), QLatin1Char(' '));
    field.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return field;
}

// The value as a numeric field shows it: the default display unit of its kind, decimals.
QString shownValue(const Mivo::DataStore& store, int index)
{
    const Mivo::VariableDescr& d = store.getDescription(index);
    std::shared_ptr<Mivo::DisplayUnit> unit = d.nativeUnit;
    if (unit && d.unitKind() != 0)
        if (auto shown = Mivo::DisplayUnitManager::GetDefaultDisplayUnit(d.unitKind()))
            unit = shown;
    return QString::fromStdString(store.getValueDecimalRepr(index, unit));
}

} // namespace

QString ModHistoryLog::defaultFolder()
{
    return QStringLiteral("./history/");
}

QString ModHistoryLog::fileName(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-")) + QString::number(date.weekNumber())
        + QStringLiteral(".txt");
}

QString ModHistoryLog::formatLine(const Entry& entry)
{
    const QStringList fields {
        entry.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
        cleanField(entry.user),
        cleanField(entry.variable),
        cleanField(entry.description),
        cleanField(entry.oldValue),
        cleanField(entry.newValue),
    };
    return fields.join(QLatin1Char('\t'));
}

bool ModHistoryLog::append(const Entry& entry, QString* line, const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        qWarning() << "history: cannot create folder" << folder;
        return false;
    }
    const QString path = dir.filePath(fileName(entry.time.date()));
    const QString text = formatLine(entry);
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    // A line that cannot be added whole is not added (and the panel says why).
    if (!FileWriter::append(path, bytes))
        return false;
    if (line)
        *line = text;
    return true;
}

QString ModHistoryLog::automaticUser()
{
    return PanelState::userSignedIn() ? PanelState::currentUser : QStringLiteral("system");
}

bool ModHistoryLog::logWrite(Mivo::DataStore& store, int index, const std::function<bool()>& write,
                             const QString& folder, const QString& user)
{
    if (index < 0 || index >= int(store.getNVariables()))
        return write();
    const QString before = shownValue(store, index);
    const bool written = write();
    const QString after = shownValue(store, index);
    if (after != before) {
        const Mivo::VariableDescr& d = store.getDescription(index);
        append({QDateTime::currentDateTime(), user.isEmpty() ? automaticUser() : user, QString::fromStdString(d.name),
                QString::fromStdString(d.description), before, after},
               nullptr, folder);
    }
    return written;
}
