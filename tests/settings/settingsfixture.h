#pragma once
// Shared pieces of the settings page tests: the settings store kept in a temporary folder,
// message boxes recorded and answered, and week files of the modification history.
#include "modalbox.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// Records every message box the pages run and answers it with its first button.
class BoxRecorder {
public:
    struct Box {
        QString text;
        QString informativeText;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowFlags flags;
    };
    BoxRecorder()
    {
        ModalBox::setHandler([this](QMessageBox& box) {
            m_boxes.append({box.text(), box.informativeText(), box.icon(), box.standardButtons(),
                            box.windowFlags()});
            return int(QMessageBox::Ok);
        });
    }
    ~BoxRecorder() { ModalBox::setHandler({}); }
    const QList<Box>& boxes() const { return m_boxes; }
    QString lastInformativeText() const
    {
        return m_boxes.isEmpty() ? QString() : m_boxes.last().informativeText;
    }
    void clear() { m_boxes.clear(); }

private:
    QList<Box> m_boxes;
};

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
