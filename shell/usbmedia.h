#pragma once
// USB media: finds a stick mounted under the media folder, mounts one the kernel reports
// but nobody has mounted, creates the panel's folders on it, tells the recipe page where
// its recipe folder is, releases it on request by its own mount entry, and hands a new
// stick to the update scan.
#include <QList>
#include <QObject>
#include <QString>

class QMessageBox;
class QProcess;
class UpdateArchives;

class UsbMedia : public QObject {
    Q_OBJECT
public:
    // A mount-table line, its fields decoded ("\040" is a blank...).
    struct MountEntry {
        QString device;
        QString mountPoint;
    };

    // `mediaRoot` ends in "/" (the media folder of the installation); `updates` scans the
    // stick for update archives (may be null).
    UsbMedia(const QString& mediaRoot, UpdateArchives* updates, QObject* parent = nullptr);

    void setMessageBox(QMessageBox* box) { m_box = box; }

    // Housekeeping step 13. False when the mount table cannot be read: the run ends here.
    bool step();
    // The USB button (formGeneral::umountUSB): unmounts the stick by its own mount entry.
    // `recipeUsbFolderExists` is the recipe page's flag; nothing happens when it is false or
    // while an unmount runs. True when the unmount was started: its end is told by
    // stickReleased() or releaseFailed().
    bool release(bool recipeUsbFolderExists);
    bool releasing() const { return m_releasing; }

    // The stick's folder followed by "/", or mediaRoot + "no_usb_insert" while none is known.
    QString usbFolder() const { return m_usbFolder; }
    bool stickKnown() const { return !m_usbFolder.contains(QLatin1String("no_usb_insert")); }
    QString usbDevice() const { return m_usbDevice; }
    int releaseState() const { return m_releaseState; }
    QString mediaRoot() const { return m_mediaRoot; }

    static QString decodeMountField(const QString& field);
    static QList<MountEntry> parseMountTable(const QByteArray& table);

signals:
    // The USB button's icon (":/usbON.png" or ":/usbOFF.png").
    void stickIconChanged(const QString& resource);
    // The recipe page's USB folder (the stick's "recipes" folder, or the no-stick text);
    // the main window sets it and calls Recipes::refreshUsbDisk.
    void recipeUsbFolderChanged(const QString& folder);
    void stickReleased();
    void releaseFailed(const QString& reason);

private:
    void forgetStick();
    void takeStick(const QString& path);
    void mount();
    void notice(const QString& text);
    void releaseDone(const QString& reason);

    QString m_mediaRoot;
    UpdateArchives* m_updates;
    QMessageBox* m_box = nullptr;
    QString m_usbFolder;
    QString m_usbDevice;
    int m_releaseState = 0;
    bool m_releasing = false;
    QProcess* m_mountProcess = nullptr;
};
