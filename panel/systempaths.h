#pragma once
// Every fixed system path the panel touches has one settings key (group "paths" of the
// settings store "Solvane Soft"/presscon) whose default is the path itself, so that an
// installation can move it and tests can point it into a temporary folder.
#include <QString>

class SystemPaths {
public:
    enum Key {
        WebFolder,          // "/var/www/html"
        WebJsonFolder,      // "/var/www/html/jsons/"
        Mtab,               // "/etc/mtab"
        UsbStorageProc,     // "/proc/scsi/usb-storage/"
        MediaLargeModel,    // "/media/zp4000/"
        MediaSmallModel,    // "/media/zp400/"
        MediaDevelopment,   // "/media/mivo/"
        MediaRoot,          // "/media/"
        GnomeLogFolder,     // "/var/log/gdm3"
        WidgetLibrary,      // "/usr/local/lib/mivo/libMivoWidgets.so"
        TunnelKeyFile,      // "/home/zp4000/.ssh/id_ecdsa"
        TelegramLog,        // "./telegram.log" (the working folder, not the shared temporary one)
        HwClock,            // "/sbin/hwclock"
        HomeFolder,         // "/home/"
        KeyCount
    };

    // The configured path (the default when the key is not set).
    static QString get(Key key);
    static QString defaultPath(Key key);
    static QString keyName(Key key);
    // Writes the key to the settings store.
    static void set(Key key, const QString& path);
};
