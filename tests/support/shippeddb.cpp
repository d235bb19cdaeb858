/*
 * Joins the .cfg fragments of the source tree into database text for tests, and lists the names a
 * form binds. shippedStore() loads the text of shippedDbText(), while the two fixture builders put
 * a connection with placeholders in front of the fragments they pick. Each reader gives up with an
 * empty result at the first file it cannot open, so a caller does not get part of the data.
 */
#include "shippeddb.h"

#include "datastore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace PressconTest {

QString shippedDbText()
{
    const QDir dir(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg"));
    QString text;
    for (const QString& name : dir.entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // The added line break keeps the last line of one fragment from running into the first
        // line of the next.
        text += QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }
    return text;
}

QString shippedDbForTestController()
{
    const QDir dir(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg"));
    QStringList fragments = dir.entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name);
    // A fragment 10-a.cfg stays and 00-a.cfg goes; the text below supplies the connection instead.
    fragments.erase(std::remove_if(fragments.begin(), fragments.end(),
                                   [](const QString& n) { return n.startsWith(QLatin1String("00-")); }),
                    fragments.end());
    QString text = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@ unit=1\n"
                                  "var Dummy int descr=\"Reserved\"\n");
    for (const QString& name : fragments) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        text += QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }
    return text;
}

QString fragmentFixture(const QStringList& fragments, const QString& head)
{
    QString text = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\nvar Dummy int\n") + head;
    const QDir dir(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg"));
    // The caller's order is kept here, unlike the sorted listings above.
    for (const QString& name : fragments) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        text += QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }
    return text;
}

std::shared_ptr<Mivo::DataStore> shippedStore(QString* error)
{
    const QString text = shippedDbText();
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("the database fragments cannot be read");
        return nullptr;
    }
    try {
        // An exception from loading becomes a null store, so that a test can report the reason
        // itself.
        return Mivo::DataStore::fromText(text.toStdString(), "db.cfg");
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return nullptr;
    }
}

QStringList formBindings(const QString& uiPath)
{
    // The notr attribute is optional. The name is captured as raw XML text, so entities stay
    // escaped, and a name bound twice is listed twice.
    static const QRegularExpression binding(QStringLiteral(
        "<property name=\"variableName\">\\s*<string(?: notr=\"true\")?>([^<]+)</string>"));
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/") + uiPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    auto it = binding.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

} // namespace PressconTest
