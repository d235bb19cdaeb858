/*
 * Tracks a USB stick through repeated calls of step(), which compares the folders under the media
 * root with the mount table and takes or forgets the stick. m_usbFolder holds either the stick's
 * path or a placeholder text, and the other methods read from it whether a stick is known.
 * m_releaseState goes from 0 to 1 when release() has unmounted, to 2 when step() finds the stick
 * gone, and back to 0 once the kernel lists none. Mounting is tried only at 0, so a released stick
 * still plugged in is not mounted again.
 */
#include "usbmedia.h"

#include "modalbox.h"
#include "processlauncher.h"
#include "programstart.h"
#include "systempaths.h"
#include "updatearchives.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSet>

namespace {

// The texts are marked in the class's own context.
QString tr(const char* text)
{
    return QCoreApplication::translate("UsbMedia", text);
}

const int kUnmountTimeoutMs = 30000;

// Works on bytes, not characters, because one UTF-8 character may arrive as several escapes:
// "\303\274" becomes the two bytes C3 BC, which only together give "ü".
QByteArray decodeOctal(const QByteArray& field)
{
    auto octal = [](char x) { return x >= '0' && x <= '7'; };
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // A backslash without three octal digits after it is kept as it stands.
        if (c == '\\' && i + 3 < field.size() && octal(field.at(i + 1)) && octal(field.at(i + 2))
            && octal(field.at(i + 3))) {
            // Each digit carries three bits: "\040" gives 0 << 6 | 4 << 3 | 0 = 32, a blank.
            out.append(char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3)
                            | (field.at(i + 3) - '0')));
            i += 3;
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace

// The starting text "no_usb_inserted" contains "no_usb_insert", the part stickKnown() looks for,
// so no stick is known until step() takes one. The device is a default for mount() until release()
// replaces it with the one from the mount table.
UsbMedia::UsbMedia(const QString& mediaRoot, UpdateArchives* updates, QObject* parent)
    : QObject(parent),
      m_mediaRoot(mediaRoot),
      m_updates(updates),
      m_usbFolder(mediaRoot + QStringLiteral("no_usb_inserted")),
      m_usbDevice(QStringLiteral("/dev/sdb1"))
{
}

QString UsbMedia::decodeMountField(const QString& field)
{
    return QString::fromUtf8(decodeOctal(field.toUtf8()));
}

// Fields are split first and decoded afterwards, since a decoded blank in a mount point would
// otherwise cut it in two: "/dev/sdb1 /media/A\040B vfat" gives the mount point "/media/A B".
// Empty lines and lines with a single field are skipped.
QList<UsbMedia::MountEntry> UsbMedia::parseMountTable(const QByteArray& table)
{
    QList<MountEntry> entries;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        entries.append({QString::fromUtf8(decodeOctal(fields.at(0))),
                        QString::fromUtf8(decodeOctal(fields.at(1)))});
    }
    return entries;
}

void UsbMedia::notice(const QString& text)
{
    if (!m_box)
        return;
    m_box->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    m_box->setText(text);
    m_box->setInformativeText(tr("Press OK to proceed."));
    m_box->setIcon(QMessageBox::Information);
    m_box->setStandardButtons(QMessageBox::Ok);
    m_box->setDefaultButton(QMessageBox::Ok);
    ModalBox::exec(*m_box);
}

// The notice comes last because it is modal: by then the folder is reset, the recipe page told and
// the state already 2, so a further call does not show it again.
void UsbMedia::forgetStick()
{
    m_usbFolder = m_mediaRoot + QStringLiteral("no_usb_insert");
    emit recipeUsbFolderChanged(m_usbFolder);
    if (m_releaseState == 1) {
        m_releaseState = 2;
        notice(tr("USB safely removed. You can disconnected!"));
    }
}

void UsbMedia::takeStick(const QString& path)
{
    m_usbFolder = path + QLatin1Char('/');
    QDir stick(path);
    for (const char* folder : {"recipes", "screen_capture"})
        if (!stick.exists(QLatin1String(folder)))
            stick.mkdir(QLatin1String(folder));
    // A save to the stick that was ended midway (a kill, a power cut) left its temporary.
    ProgramStart::removeUnfinishedSavesOnStick(path);
    emit recipeUsbFolderChanged(m_usbFolder + QStringLiteral("recipes"));
}

// Called on each step() while the stick stays unmounted, so a run still under way is left alone
// and a finished one is disposed of before the next starts.
void UsbMedia::mount()
{
    if (m_mountProcess && m_mountProcess->state() != QProcess::NotRunning)
        return;
    if (m_mountProcess)
        m_mountProcess->deleteLater();
    m_mountProcess = ProcessLauncher::instance().start(
        QStringLiteral("udisksctl"), {QStringLiteral("mount"), QStringLiteral("-b"), m_usbDevice}, this);
}

bool UsbMedia::step()
{
    const QFileInfoList entries =
        QDir(m_mediaRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty() && stickKnown()) {
        forgetStick();
    } else if (!entries.isEmpty()) {
        // Without the table nothing can be said about the stick, so the run ends with the known
        // folder, icon and release state unchanged.
        QFile mtab(SystemPaths::get(SystemPaths::Mtab));
        if (!mtab.open(QIODevice::ReadOnly))
            return false;
        QSet<QString> mounted;
        for (const MountEntry& e : parseMountTable(mtab.readAll()))
            mounted.insert(QDir::cleanPath(e.mountPoint));
        const bool known = stickKnown();
        for (int i = 0; i < entries.size(); ++i) {
            const QString p = QDir::cleanPath(entries.at(i).absoluteFilePath());
            const bool isMounted = mounted.contains(p) && !p.contains(QLatin1String("VBOXADDITIONS"));
            if (known) {
                if (isMounted)
                    break;
                // A folder may remain without a mount, so the stick counts as gone only when the
                // last entry is reached and none was mounted.
                if (i == entries.size() - 1)
                    forgetStick();
            } else if (isMounted && !p.contains(QLatin1String("VBox_GAs"))) {
                takeStick(p);
                break;
            }
        }
    }

    const QFileInfo folder(m_usbFolder);
    const bool absent = !folder.isDir() || folder.absoluteFilePath().contains(QLatin1String("no_usb_insert"));
    // Clearing the scan flag on each run without a stick makes the next one get scanned.
    if (absent) {
        emit stickIconChanged(QStringLiteral(":/usbOFF.png"));
        if (m_updates) {
            m_updates->setUsbScanDone(false);
            m_updates->putAwayControllerArchive();
        }
        const bool kernelHasStick = !QDir(SystemPaths::get(SystemPaths::UsbStorageProc))
                                         .entryList(QDir::Files | QDir::NoDotAndDotDot)
                                         .isEmpty();
        if (kernelHasStick && !stickKnown() && m_releaseState == 0)
            mount();
        else if (!kernelHasStick && m_releaseState == 2)
            m_releaseState = 0;
    } else if (m_updates && !m_updates->usbScanDone()) {
        emit stickIconChanged(QStringLiteral(":/usbON.png"));
        m_updates->scanUsb(m_usbFolder);
    }
    return true;
}

bool UsbMedia::release(bool recipeUsbFolderExists)
{
    if (!recipeUsbFolderExists || m_releasing)
        return false;
    QString reason;
    QFile mtab(SystemPaths::get(SystemPaths::Mtab));
    QString device;
    if (!mtab.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("mount table not readable");
    } else {
        // The stick's own entry: the line whose mount point is the stick's folder.
        const QString target = QDir::cleanPath(m_usbFolder);
        // cleanPath drops the "/" that ends m_usbFolder, which the table's mount points lack. With
        // several matches the last line wins.
        for (const MountEntry& e : parseMountTable(mtab.readAll()))
            if (QDir::cleanPath(e.mountPoint) == target)
                device = e.device;
        if (device.isEmpty())
            reason = QStringLiteral("no mount entry for ") + target;
        else if (!device.startsWith(QLatin1String("/dev/")))
            reason = QStringLiteral("not a block device: ") + device;
    }
    if (!reason.isEmpty()) {
        releaseDone(reason);
        return false;
    }
    m_usbDevice = device;
    m_releasing = true;
    ProcessLauncher::instance().runAsync(
        QStringLiteral("udisksctl"), {QStringLiteral("unmount"), QStringLiteral("-b"), device},
        QByteArray(), kUnmountTimeoutMs, this, [this](const ProcessLauncher::Result& r) {
            // Cleared before the result is reported, so slots of stickReleased or releaseFailed
            // already see releasing() as false.
            m_releasing = false;
            releaseDone(r.ok() ? QString()
                               : QStringLiteral("udisksctl unmount failed: ")
                                     + QString::fromLocal8Bit(r.standardError).trimmed());
        });
    return true;
}

void UsbMedia::releaseDone(const QString& reason)
{
    if (!reason.isEmpty()) {
        qDebug().noquote() << "USB release:" << reason;
        emit releaseFailed(reason);
        notice(tr("USB stick NOT released! Close what uses it and try again."));
        return;
    }
    // The user is not told here: forgetStick() shows the removal notice once step() no longer
    // finds the mount.
    m_releaseState = 1;
    emit stickReleased();
}
