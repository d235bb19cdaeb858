/*
 * Changes values in the settings file by editing its text, so that lines it does not concern keep
 * their place and content. store() reads the whole file under a lock, edited() replaces or inserts
 * one line per value, and FileWriter writes the result. Keys are compared in their escaped form,
 * so the escaping here must match that of QSettings, or an existing key would be missed and added
 * a second time.
 */
#include "settingsfile.h"

#include "filewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>

#include <mutex>

namespace {

// QSettings' escaping of keys and section names in an INI file.
QByteArray escapedKey(const QString& key)
{
    // "a b" becomes a%20b, U+00E9 becomes %E9 and U+20AC becomes %U20AC. A slash turns into a
    // backslash, which marks a deeper group within the section.
    QByteArray out;
    for (const QChar qc : key) {
        const ushort ch = qc.unicode();
        if (ch == '/')
            out += '\\';
        else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                 || ch == '-' || ch == '.')
            out += char(ch);
        else if (ch <= 0xFF)
            out += '%' + QByteArray::number(ch, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(ch, 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

// QSettings' escaping of a text value (without a text codec, as the store is written).
QByteArray escapedString(const QString& str)
{
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar qc : str) {
        const ushort ch = qc.unicode();
        // Unquoted, a comma would split the value into a list and a semicolon could begin a
        // comment.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // A \x escape has no fixed length, so a hex digit after it would be read as part of it.
        // U+00E9 followed by "ab" is therefore written \xe9\x61\x62.
        if (escapeNextIfDigit
            && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            // Leaves escapeNextIfDigit set, since this character has itself become a hex escape.
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0': out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Keeps the output plain ASCII: U+20AC is written as \x20ac.
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    // Reading trims unquoted spaces at either end, so they need quotes to survive.
    if (needsQuotes || (!out.isEmpty() && (out.startsWith(' ') || out.endsWith(' '))))
        out = '"' + out + '"';
    return out;
}

QByteArray valueText(const QVariant& v)
{
    QString text;
    switch (v.userType()) {
    case QMetaType::Bool:
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        text = v.toString();
        break;
    default:
        text = v.toString();
        // A text starting with "@" is doubled, as QSettings keeps it apart from its types.
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        break;
    }
    return escapedString(text);
}

// Gives the name inside the brackets, still escaped, or nothing for any other line. An empty "[]"
// also gives nothing and so does not end the section before it.
QByteArray sectionOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2).trimmed();
    return QByteArray();
}

QByteArray keyOf(const QByteArray& line)
{
    const int eq = line.indexOf('=');
    // The first "=" is always the divider, because escapedKey() writes one inside a key as %3D.
    if (eq < 0)
        return QByteArray();
    return line.left(eq).trimmed();
}

// Covers reading, editing and writing as one step: two stores at once could otherwise start from
// the same text, and the later write would lose the other's value.
std::mutex g_storeMutex;

} // namespace

QString SettingsFile::path()
{
    // Asks QSettings for the name only, so that the location stays the one it uses itself.
    return QSettings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon")).fileName();
}

QByteArray SettingsFile::edited(const QByteArray& old, const QVariantMap& values)
{
    QList<QByteArray> lines = old.split('\n');
    // A final newline leaves an empty last element; kept, it would put a blank line before
    // appended entries.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString key = it.key();
        const int slash = key.indexOf(QLatin1Char('/'));
        QByteArray section;
        QByteArray name;
        // "lang" goes to [General] as lang; "net/wifi/ssid" goes to [net] as wifi\ssid, because
        // only the first slash separates the section.
        if (slash < 0) {
            section = "General";
            name = escapedKey(key);
        } else {
            const QString group = key.left(slash);
            // A group that is really called "General" is written apart from the root keys.
            section = group == QLatin1String("General") ? QByteArray("%General") : escapedKey(group);
            name = escapedKey(key.mid(slash + 1));
        }
        const QByteArray entry = name + '=' + valueText(it.value());

        int sectionStart = -1;
        int sectionEnd = -1; // the last line that belongs to the section
        int keyLine = -1;
        QByteArray current;
        // Scans afresh for each value, because earlier ones may have inserted lines; two new keys
        // of one new section thus share a single header.
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray s = sectionOf(lines.at(i));
            if (!s.isEmpty()) {
                current = s;
                if (current == section && sectionStart < 0)
                    sectionStart = sectionEnd = i;
                continue;
            }
            if (current != section || sectionStart < 0)
                continue;
            // Blank lines do not count, so a new key lands above the gap before the next section.
            // With [net], port=1, a blank line and [ui], sectionEnd is 1 and net/host is inserted
            // at index 2.
            if (!lines.at(i).trimmed().isEmpty())
                sectionEnd = i;
            if (keyLine < 0 && keyOf(lines.at(i)) == name)
                keyLine = i;
        }
        if (keyLine >= 0) {
            lines[keyLine] = entry;
        } else if (sectionStart >= 0) {
            // In a section without entries sectionEnd is the header itself, and the entry goes
            // right below it.
            lines.insert(sectionEnd + 1, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append('[' + section + ']');
            lines.append(entry);
        }
    }
    QByteArray out = lines.join('\n');
    if (!out.isEmpty())
        out += '\n';
    return out;
}

bool SettingsFile::store(const QVariantMap& values, QString* error)
{
    std::lock_guard<std::mutex> lk(g_storeMutex);
    const QString file = path();
    QByteArray old;
    QFile in(file);
    if (in.exists()) {
        // Stops here rather than going on with an empty text, which would replace the file and
        // lose its other settings.
        if (!in.open(QIODevice::ReadOnly)) {
            const QString why = in.errorString();
            FileWriter::report(file, why);
            if (error)
                *error = why;
            return false;
        }
        old = in.readAll();
        in.close();
    } else {
        QDir().mkpath(QFileInfo(file).absolutePath());
    }
    // The store holds secrets: it stays the owner's alone.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QByteArray text = edited(old, values);
    // Values the file holds already: nothing to write.
    if (in.exists() && text == old) {
        QFile::setPermissions(file, owner);
        return true;
    }
    // Taken before the write, which changes it; invalid when there was no file yet, and then no
    // later time is needed.
    const QDateTime before = QFileInfo(file).lastModified();
    if (!FileWriter::write(file, text, error, owner))
        return false;
    // QSettings takes a file of the same size and time as the one it read as unchanged: a
    // store within the same tick of the file system's clock gets a later time.
    if (before.isValid() && QFileInfo(file).lastModified() <= before) {
        // Opened for reading only, so the content is left alone. If both times are 10:00:00.500,
        // the file is set to 10:00:00.501.
        QFile touched(file);
        if (touched.open(QIODevice::ReadOnly))
            touched.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
    }
    return true;
}

bool SettingsFile::store(const QString& key, const QVariant& value, QString* error)
{
    return store(QVariantMap{{key, value}}, error);
}

QString SettingsFile::jobLabelKey(const QString& objectName)
{
    // The slash makes edited() put the label in the section [tabProducounter], under the object's
    // name.
    return QStringLiteral("tabProducounter/") + objectName;
}
