/*
 * Turns one parameter change into a line of text and adds it to the file of its week. append()
 * drives the rest: the entry's own time, not the clock, picks the file, and FileWriter adds the
 * bytes.
 */
#include "modhistorylog.h"

#include "filewriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QString cleanField(QString field)
{
    // A CR LF pair becomes two blanks, since each character is replaced on its own.
    field.replace(QLatin1Char('\t'), QLatin1Char(' '));
    field.replace(QLatin1Char('\n'), QLatin1Char(' '));
    field.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return field;
}

} // namespace

QString ModHistoryLog::defaultFolder()
{
    return QStringLiteral("./history/");
}

QString ModHistoryLog::fileName(const QDate& date)
{
    // 8 January 2025 falls in ISO week 2, so its lines go to "2025-2.txt".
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
    // Reached only after the write succeeded, so a failed append leaves the caller's string
    // untouched.
    if (line)
        *line = text;
    return true;
}
