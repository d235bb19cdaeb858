/*
 * Saves and loads the alarm history and keeps a damaged file from being lost. load() remembers the
 * bytes of a damaged file in g_damaged and tries to copy them aside; save() looks there first and
 * tries the copy again if it failed before. The mutex guards that map, which both share.
 */
#include "alarmhistoryfile.h"

#include "filewriter.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextCodec>

#include <mutex>

namespace {

struct Damaged {
    QByteArray bytes;  // the file as found
    QString copy;      // where it was set aside; empty while that failed
};

std::mutex g_mutex;
QMap<QString, Damaged> g_damaged; // by absolute path

QString key(const QString& path)
{
    // The absolute path makes a relative and a full spelling of the same file meet in one entry.
    return QFileInfo(path).absoluteFilePath();
}

bool validUtf8(const QByteArray& data)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    return state.invalidChars == 0;
}

QString decodeLine(QByteArray line)
{
    // Zero bytes go first, so a line damaged only by them is still read as UTF-8.
    line.replace('\0', QByteArray());
    if (validUtf8(line))
        return QString::fromUtf8(line);
    return QTextCodec::codecForLocale()->toUnicode(line);
}

// Copies the damaged file beside itself; true when the copy exists.
bool setAside(const QString& path, Damaged& d)
{
    if (!d.copy.isEmpty())
        return true;
    const QString base = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString copy = base;
    // A second copy within the same second gets "~2" added, the next "~3", so an earlier copy is
    // not overwritten.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = base + QLatin1Char('~') + QString::number(n);
    if (!FileWriter::write(copy, d.bytes))
        return false;
    qWarning().noquote() << "alarm history" << path << "is not plain UTF-8 text: kept whole as" << copy;
    d.copy = copy;
    return true;
}

} // namespace

int AlarmHistoryFile::save(const QStringList& lines, const QString& path)
{
    // A write-protected history stays protected: replacing it through a new file would
    // get around the protection.
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        qDebug() << "alarm history not writable:" << path;
        return -1;
    }
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        const auto it = g_damaged.find(key(path));
        // Once the copy exists its name stays in the entry, and setAside returns at once on later
        // saves.
        if (it != g_damaged.end() && !setAside(path, it.value())) {
            qDebug() << "alarm history not saved: the damaged history could not be kept first";
            return -1;
        }
    }
    QString why;
    if (!FileWriter::write(path, lines.join(QLatin1Char('\n')).toUtf8(), &why)) {
        qDebug() << "alarm history not saved:" << path << why;
        return -1;
    }
    return 0;
}

QStringList AlarmHistoryFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // Splitting an empty text would give a list with one empty line, not an empty list.
    if (data.isEmpty())
        return {};
    if (!data.contains('\0') && validUtf8(data))
        return QString::fromUtf8(data).split(QLatin1Char('\n'));

    QStringList lines;
    // The raw bytes are split before decoding, so a line in another encoding does not affect how
    // its neighbours are read.
    for (const QByteArray& line : data.split('\n'))
        lines << decodeLine(line);
    std::lock_guard<std::mutex> lk(g_mutex);
    Damaged& d = g_damaged[key(path)];
    d.bytes = data;
    // A new load of a damaged file starts over: the old copy's name is cleared, so that the bytes
    // just read get a copy of their own.
    d.copy.clear();
    setAside(path, d);
    return lines;
}

QString AlarmHistoryFile::setAsidePath(const QString& path)
{
    std::lock_guard<std::mutex> lk(g_mutex);
    // value() gives an empty entry for an unknown path and adds nothing to the map.
    return g_damaged.value(key(path)).copy;
}
