#pragma once
// The I/O pages' test databases: the shipped diagnostics fragment, or the whole shipped
// database, behind the controller stand-in of the test.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace DiagnosticsFixture {

// The diagnostics fragment on its own behind a connection to the test's controller.
inline QString fragment()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/90-diagnostics.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(f.readAll());
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\nvar Dummy int\n") + text;
}

// The whole shipped database, its controller connection moved to the test's own.
inline QString shipped()
{
    // The fragments in file-name order, as the build assembles them.
    const QDir dir(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg"));
    QString text;
    for (const QString& name : dir.entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        text += QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }
    text.replace(QRegularExpression(QStringLiteral("(?m)^connection plc .*$")),
                 QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@"));
    return text;
}

// The variables a designer form binds (path relative to the source tree), in form order.
inline QStringList formBindings(const QString& uiPath)
{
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

// The LED page's lamps as bits of the test's controller, one register each.
inline QString lampPage()
{
    QString text = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\nvar Dummy int\n"
                                  "begin remote=plc regs=1\n");
    int addr = 100;
    for (const QString& name : formBindings(QStringLiteral("pages/diagnostics/formcrinout.ui")))
        text += QStringLiteral("var %1 bool addr=%2\n").arg(name).arg(addr++);
    return text + QStringLiteral("end\n");
}

// Copies the lamps' pictures into the working folder's image folder.
inline bool copyLampImages(const QString& workDir)
{
    QDir(workDir).mkpath(QStringLiteral("image"));
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg", "led_circle_blue.svg"}) {
        const QString to = workDir + QStringLiteral("/image/") + QLatin1String(n);
        if (!QFile::exists(to)
            && !QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n), to))
            return false;
    }
    return true;
}

} // namespace DiagnosticsFixture
