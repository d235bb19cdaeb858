/*
 * Stores the alarm history as text lines in the local 8-bit encoding and reads it back with the
 * same one.
 */
#include "alarmhistoryfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

int AlarmHistoryFile::save(const QStringList& lines, const QString& path)
{
    // A write-protected history stays protected: replacing it through a new file would
    // get around the protection.
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        qDebug() << "alarm history not writable:" << path;
        return -1;
    }
    // The data goes to a temporary file that replaces the old history only in commit(), so a
    // failed write leaves the old one whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "alarm history cannot be opened:" << path << file.errorString();
        return -1;
    }
    // No line break follows the last line, so load() gets no extra one.
    const QByteArray data = lines.join(QLatin1Char('\n')).toLocal8Bit();
    if (file.write(data) != data.size()) {
        qDebug() << "alarm history write failed:" << path << file.errorString();
        file.cancelWriting();
        return -1;
    }
    if (!file.commit()) {
        qDebug() << "alarm history not saved:" << path << file.errorString();
        return -1;
    }
    return 0;
}

QStringList AlarmHistoryFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString text = QString::fromLocal8Bit(file.readAll());
    // Splitting an empty text would give one empty line instead of no lines.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}
