#pragma once
// The I/O pages' test databases: the shipped diagnostics fragment, or the whole shipped
// database, behind the controller stand-in of the test.
#include "shippeddb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace DiagnosticsFixture {

// The diagnostics fragment on its own behind a connection to the test's controller.
inline QString fragment()
{
    return PressconTest::fragmentFixture({QStringLiteral("90-diagnostics.cfg")});
}

// The whole shipped database, its controller connection moved to the test's own.
inline QString shipped()
{
    QString text = PressconTest::shippedDbText();
    text.replace(QRegularExpression(QStringLiteral("(?m)^connection plc .*$")),
                 QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@"));
    return text;
}

using PressconTest::formBindings;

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
