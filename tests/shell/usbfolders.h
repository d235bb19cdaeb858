#pragma once
// The system folders a main-window test gives the panel for USB sticks, in a temporary folder
// of its own: the media folders, the mount table and the USB storage folder. A stick is
// "plugged in" by a folder under media() and a line of the mount table naming it.
#include "systempaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace ShellTest {

class UsbFolders {
public:
    bool isValid() const { return m_system.isValid(); }
    QString media() const { return m_system.filePath(QStringLiteral("media")) + QLatin1Char('/'); }

    // No stick and an empty media folder.
    void clear()
    {
        writeMtab(QString());
        QDir(media()).removeRecursively();
        QVERIFY(QDir().mkpath(media()));
        QVERIFY(QDir().mkpath(m_system.filePath(QStringLiteral("usb-storage"))));
    }

    // The mount table holds `mountPoint` (none when empty).
    void writeMtab(const QString& mountPoint)
    {
        QFile mtab(m_system.filePath(QStringLiteral("mtab")));
        QVERIFY(mtab.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!mountPoint.isEmpty())
            mtab.write(("/dev/sdc1 " + mountPoint + " vfat rw 0 0\n").toUtf8());
    }

    // The panel's settings point at these folders (run where the fixture's settings live).
    void pointPanelHere() const
    {
        for (auto key : {SystemPaths::MediaDevelopment, SystemPaths::MediaLargeModel, SystemPaths::MediaSmallModel})
            SystemPaths::set(key, media());
        SystemPaths::set(SystemPaths::Mtab, m_system.filePath(QStringLiteral("mtab")));
        SystemPaths::set(SystemPaths::UsbStorageProc, m_system.filePath(QStringLiteral("usb-storage")) + '/');
    }

private:
    QTemporaryDir m_system;
};

} // namespace ShellTest
