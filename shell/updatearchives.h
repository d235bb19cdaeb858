#pragma once
// Update files in the working folder and the controller update: the panel's own archives
// end the program (its environment unpacks them and starts it again), the controller
// archive "zephra.tar.gz" goes to the controller with scp and filepush, a new boot script
// "go.x2" is moved to the parent folder and a reboot offered. Archives on a USB stick are
// offered to a signed-in service user and copied into the working folder after a Yes.
// An archive is told from the installed or sent one by its SHA-256, which is also logged.
// The controller archive is sent in the background: the panel runs on meanwhile.
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>

class QProcess;

class UpdateArchives : public QObject {
    Q_OBJECT
public:
    // The four archives, in the order the USB copy handles them.
    enum Archive { PluginArchive, ProgramFile, ProgramPackage, ControllerArchive, ArchiveCount };
    static QString archiveName(Archive archive);

    // What the update needs of the main window.
    class Host {
    public:
        virtual ~Host() = default;
        virtual QMessageBox* messageBox() = 0;      // the shared message box
        virtual bool saveAlarmsHistory() = 0;       // formGeneral::saveAlarmsHistory() == 0
        virtual void closeGraphConnection() = 0;    // TGraphConn::disconnectFromHost, if any
        // Shuts the data store down, sleeps `sleepMs` and ends the event loop with 0.
        virtual void endProgram(int sleepMs) = 0;
        // A notice the panel shows without stopping while the controller archive is sent;
        // called again as the send progresses.
        virtual void showSendNotice(const QString& text) { Q_UNUSED(text) }
        virtual void hideSendNotice() {}
    };

    // Size and SHA-256 (lowercase hex) of a file; the digest is empty when it was not read.
    struct Fingerprint {
        qint64 size = 0;
        QString sha256;
        bool operator==(const Fingerprint& o) const { return size == o.size && sha256 == o.sha256; }
        bool operator!=(const Fingerprint& o) const { return !(*this == o); }
    };

    // Runs after a failed controller send before the next try (housekeeping runs).
    static const int kRetryRuns = 12;
    // Time allowed to filepush for one file.
    static const int kFilePushTimeoutMs = 600000;

    UpdateArchives(Host* host, const QString& plcHost, const QString& workDir = QStringLiteral("."),
                   QObject* parent = nullptr);
    ~UpdateArchives() override;

    // Sizes and SHA-256 of the installed archives, as StartupChecks::handleUpdateFiles gives
    // them (program file, plug-in archive, program package, controller archive). Without
    // digests an archive of an installed size counts as installed.
    void setInstalledSizes(const std::array<qint64, 4>& startupSizes,
                           const std::array<QString, 4>& startupDigests = {});

    // Housekeeping step 10. True when the program is ending: the run must stop. A controller
    // archive is only started here; controllerUpdateSent or controllerUpdateFailed follows.
    bool checkUpdateFiles();
    // Housekeeping step 11 (formGeneral::updTerminal): the question about the archives
    // found on the stick in `usbFolder` (ending in "/").
    void askUsbUpdate(const QString& usbFolder);
    // Scan of a mounted stick (UsbMedia, while usbScanDone() is false).
    void scanUsb(const QString& usbFolder);
    // No stick any more: a sent controller archive is moved to "../Downloads/" (or
    // "../Scaricati/") and may be sent again later.
    void putAwayControllerArchive();

    // The exit procedure of the housekeeping timer: saves the alarm history (nothing
    // happens when that fails: false), logs `text`, closes the graph connection when asked
    // and ends the program.
    bool runExitProcedure(const QString& text, bool closeGraphFirst, int sleepMs = 1000);

    // A controller update has been sent completely; the link watch of the refresh cycle
    // ends the program when the controller comes back online.
    bool controllerUpdatePending() const { return m_updatePending; }
    void clearControllerUpdatePending() { m_updatePending = false; }

    // The controller archive is on its way to the controller.
    bool sendInProgress() const { return m_step != SendStep::Idle; }
    qint64 sentControllerArchiveSize() const { return m_sent.size; }
    QString sentControllerArchiveSha256() const { return m_sent.sha256; }
    qint64 copiedSize(Archive archive) const { return m_copied[archive].size; }
    int usbUpdateState() const { return m_usbState; }
    QString usbUpdateList() const { return m_usbList; }
    bool usbScanDone() const { return m_usbScanDone; }
    void setUsbScanDone(bool done) { m_usbScanDone = done; }

    // Four decimal parts of 0..255, nothing else.
    static bool isDottedIPv4(const QString& host);
    // Lowercase hex SHA-256 of a file (empty when it cannot be read).
    static QString sha256(const QString& path);
    // Size and SHA-256 of a file, read again only when the file has changed.
    Fingerprint fingerprint(const QString& path);

signals:
    void controllerUpdateSent();
    void controllerUpdateFailed(const QString& reason);

private:
    enum class SendStep { Idle, Archive, Marker };
    struct CachedDigest {
        qint64 size = -1;
        qint64 inode = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds
        QString sha256;
    };

    QString path(const QString& name) const;
    void logArchive(const QString& what, const QString& filePath);
    bool differsFromInstalled(Archive archive, const QFileInfo& candidate);
    void startControllerSend(const Fingerprint& archive);
    void startPush(const QString& file);
    void pushEnded(bool ok, const QString& why);
    void sendFailed(const QString& failure);
    void sendSucceeded();
    void showNotice(const QString& text, QMessageBox::Icon icon);
    void startScp(const QStringList& files);
    void bootScript();
    int showBox(const QString& text, const QString& informative, QMessageBox::Icon icon,
                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);

    Host* m_host;
    QString m_plcHost;
    QString m_workDir;
    Fingerprint m_sent;      // size 0: nothing sent
    std::array<Fingerprint, ArchiveCount> m_copied;
    int m_usbState = 0;
    QString m_usbList;
    bool m_usbScanDone = false;
    bool m_updatePending = false;
    // The send under way: its step, the archive, the filepush run and its output.
    SendStep m_step = SendStep::Idle;
    Fingerprint m_sending;
    QPointer<QProcess> m_push;
    QByteArray m_pushOutput;
    // A failed archive waits kRetryRuns runs before it is tried again.
    int m_retryWait = 0;
    QString m_failedSha256;
    QString m_failedShownSha256;
    bool m_levelNoted = false;
    QSet<QString> m_logged;
    QHash<QString, CachedDigest> m_digests;
};
