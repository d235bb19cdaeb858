#include "systempaths.h"

#include "settingsfile.h"

#include <QSettings>

namespace {
struct Entry {
    const char* name;
    const char* path;
};

const Entry entries[SystemPaths::KeyCount] = {
    {"webFolder", "/var/www/html"},
    {"webJsonFolder", "/var/www/html/jsons/"},
    {"mtab", "/etc/mtab"},
    {"usbStorageProc", "/proc/scsi/usb-storage/"},
    {"mediaLargeModel", "/media/zp4000/"},
    {"mediaSmallModel", "/media/zp400/"},
    {"mediaDevelopment", "/media/mivo/"},
    {"mediaRoot", "/media/"},
    {"gnomeLogFolder", "/var/log/gdm3"},
    {"widgetLibrary", "/usr/local/lib/mivo/libMivoWidgets.so"},
    {"tunnelKeyFile", "/home/zp4000/.ssh/id_ecdsa"},
    {"telegramLog", "./telegram.log"},
    {"hwclock", "/sbin/hwclock"},
    {"homeFolder", "/home/"},
};

QString settingsKey(SystemPaths::Key key)
{
    return QStringLiteral("paths/") + QLatin1String(entries[key].name);
}
} // namespace

QString SystemPaths::get(Key key)
{
    QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    return s.value(settingsKey(key), defaultPath(key)).toString();
}

QString SystemPaths::defaultPath(Key key)
{
    return QString::fromLatin1(entries[key].path);
}

QString SystemPaths::keyName(Key key)
{
    return settingsKey(key);
}

void SystemPaths::set(Key key, const QString& path)
{
    SettingsFile::store(settingsKey(key), path);
}
