#pragma once
// Shared pieces of the settings page tests: the settings store kept in a temporary folder,
// message boxes recorded and answered, and week files of the modification history.
#include "boxrecorder.h"
#include "shippeddb.h"
#include "modalbox.h"

#include <mivo/widgets/boundwidget.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

namespace SettingsTest {

// Keeps the settings store of this process in a temporary folder.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    bool isValid() const { return m_dir.isValid(); }
    static void set(const QString& key, const QVariant& value)
    {
        QSettings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon")).setValue(key, value);
    }

private:
    QTemporaryDir m_dir;
};

using BoxRecorder = PressconTest::BoxRecorder;

// The shipped variable database: every fragment after the connection's, behind a connection
// to the test's controller (for PageHarness::WithController).
inline QString shippedDb()
{
    return PressconTest::shippedDbForTestController();
}

// True when every bound widget of the page found its variable; `unbound` names the others.
inline bool allBound(QWidget* page, QStringList* unbound)
{
    int bound = 0;
    for (QWidget* child : page->findChildren<QWidget*>()) {
        auto* b = dynamic_cast<Mivo::Widgets::BoundWidget*>(child);
        if (!b)
            continue;
        if (b->isBound())
            ++bound;
        else
            unbound->append(child->objectName() + QLatin1Char(' ') + b->variableName());
    }
    return bound > 0 && unbound->isEmpty();
}

// Writes lines (LF-terminated) to "<dir>/history/<name>", creating the folder.
inline bool writeWeekFile(const QString& dir, const QString& name, const QStringList& lines)
{
    if (!QDir(dir).mkpath(QStringLiteral("history")))
        return false;
    QFile f(dir + QStringLiteral("/history/") + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& line : lines)
        f.write(line.toUtf8() + '\n');
    return true;
}

} // namespace SettingsTest
