#pragma once
// Every file the panel writes goes through here, so that a full disk, a kill or a power cut
// leaves the old file or the new one, never a half file, and a failure is said on the panel
// instead of being swallowed.
//
// write(): the whole file atomically. A temporary file beside the target, under a name of the
// panel's own making ("<file>.presscon-save-" and six letters or digits; QSaveFile's own
// "<file>.XXXXXX" cannot be told from a person's "<file>.backup"), every write checked, the
// flush and the sync checked, then the rename and the folder synced. Any failure leaves the
// old file as it was and takes the temporary away.
// append(): one piece at the end of a log (history, CSV, production log): written whole,
// flushed and synced; a failure cuts the file back to its old length, so no half line stays.
// SaveFile: the same rules for content written in pieces (text streams, exports).
//
// Every failure is logged and announced by FileWriter::events()->failed(path, reason), in the
// thread that wrote; the main window shows it. Callers also get false and the reason, so a
// page never reports a save that did not happen.
//
// Thread-safe: the OPC UA worker writes job files through here too.
#include <QByteArray>
#include <QFileDevice>
#include <QFile>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>

class FileWriterEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void failed(const QString& path, const QString& reason);
};

class FileWriter {
public:
    // Where a write can fail; tests make a step fail on purpose (FailurePoint).
    enum class Step { Open, Write, Flush, Commit };

    // Writes `data` as the whole content of `path`. `permissions` (when not 0) are set on
    // the new file before it takes the old one's place. False, with the reason in `error`,
    // when anything failed: the old file is then unchanged.
    static bool write(const QString& path, const QByteArray& data, QString* error = nullptr,
                      QFileDevice::Permissions permissions = {});
    // Adds `data` at the end of `path` (created when missing). False, with the reason,
    // when it could not be added whole; the file then keeps its old length.
    static bool append(const QString& path, const QByteArray& data, QString* error = nullptr);
    // Puts the failure on record: logged and announced through events(). The writers call
    // it; code that writes a file through another library (a PDF printer) calls it too.
    static void report(const QString& path, const QString& reason);
    static FileWriterEvents* events();

    // What saves ended midway (a kill, a power cut) left: only the temporary files of the
    // panel's writers (and of the engine's), "<file>.presscon-save-XXXXXX". In `folder` (with
    // `recursive`, its sub-folders too) every regular file of that name whose "<file>" is
    // named like one of `ownFiles` (wildcards) is removed. Every other file stays: a person's
    // copy ("<file>.backup", "<file>.before"), what another program or an older panel left
    // (QSaveFile's "<file>.XXXXXX"); so do links and folders. The paths removed are returned.
    static QStringList removeUnfinishedSaves(const QString& folder, const QStringList& ownFiles,
                                             bool recursive = false);

    // Content written in pieces (text streams, exports), put in place of `path` whole by
    // commit(). The pieces go to the panel's temporary file beside it; a link is followed to
    // the file it names, and an existing file's permissions are kept. Destroyed or cancelled
    // before its commit, it leaves the old file and no temporary.
    class SaveFile : public QIODevice {
    public:
        explicit SaveFile(const QString& path);
        ~SaveFile() override;
        QString fileName() const { return m_path; }
        // Where the folder takes no new file (no permission), the file itself is rewritten
        // in place, not atomically (as QSaveFile's fallback of that name).
        void setDirectWriteFallback(bool enabled) { m_directFallback = enabled; }
        bool open(OpenMode mode = QIODevice::WriteOnly) override;
        // Of the new file; set before the commit.
        bool setPermissions(QFileDevice::Permissions permissions);
        // Flushes and syncs (checked), then renames and syncs the folder; on a failure the
        // old file stays and false.
        bool commit();
        // Drops what was written: the old file stays.
        void cancelWriting();
        QString failure() const { return m_failure; }

    protected:
        qint64 readData(char* data, qint64 maxlen) override;
        qint64 writeData(const char* data, qint64 len) override;

    private:
        bool fail(const QString& reason);
        QString m_path;
        QString m_target;    // the file replaced: `path` with links followed
        QString m_temporary; // empty when the file is written in place
        QFile m_file;
        QString m_failure;
        bool m_writeFailed = false;
        bool m_directFallback = false;
    };

    // While one lives, every write of a file whose path contains `pathPart` (all files when
    // empty) fails at `step`, as a full disk would make it fail.
    class FailurePoint {
    public:
        explicit FailurePoint(Step step, const QString& pathPart = QString());
        ~FailurePoint();
        FailurePoint(const FailurePoint&) = delete;
        FailurePoint& operator=(const FailurePoint&) = delete;
        // Writes that failed here.
        int hits() const;

    private:
        int m_id;
    };

    // While one lives, writes of files whose path contains `pathPart` wait at `step` until
    // release() (a slow disk or USB stick, for tests of who waits for it).
    class HoldPoint {
    public:
        explicit HoldPoint(Step step, const QString& pathPart = QString());
        ~HoldPoint(); // releases
        HoldPoint(const HoldPoint&) = delete;
        HoldPoint& operator=(const HoldPoint&) = delete;
        void release();
        // Writes that have come to the point (waiting or let through).
        int hits() const;

    private:
        int m_id;
    };

    // Internal: waits at a hold point of `step` of `path`, then true when a failure point
    // asks the step to fail.
    static bool failsAt(Step step, const QString& path);
};
