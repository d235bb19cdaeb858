#pragma once
// Every file the panel writes goes through here, so that a full disk, a kill or a power cut
// leaves the old file or the new one, never a half file, and a failure is said on the panel
// instead of being swallowed.
//
// write(): the whole file atomically. A temporary file beside the target (QSaveFile), every
// write checked, flush() checked before commit() (Qt 5.15's commit() returns true although
// its own final flush failed, and would put a short file in place of the old one), then the
// rename and the folder synced. Any failure leaves the old file as it was.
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
#include <QObject>
#include <QSaveFile>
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

    // What saves ended midway (a kill, a power cut) left: QSaveFile writes "<file>.XXXXXX"
    // (six letters) beside the file it replaces. In `folder` (with `recursive`, its
    // sub-folders too) every regular file named like one of `ownFiles` (wildcards) followed by
    // "." and six letters, and not itself named like one of them, is removed. Other files,
    // links and folders stay. The paths removed are returned.
    static QStringList removeUnfinishedSaves(const QString& folder, const QStringList& ownFiles,
                                             bool recursive = false);

    // A QSaveFile whose commit() checks the flush and reports like write().
    class SaveFile : public QSaveFile {
    public:
        explicit SaveFile(const QString& path);
        bool open(OpenMode mode = QIODevice::WriteOnly) override;
        // Flushes (checked), then renames; on a failure the old file stays and false.
        bool commit();
        QString failure() const { return m_failure; }

    protected:
        qint64 writeData(const char* data, qint64 len) override;

    private:
        bool fail(const QString& reason);
        QString m_failure;
        bool m_writeFailed = false;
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
