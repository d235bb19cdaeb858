/*
 * Saves files whole through a temporary file and a rename, and appends to logs with a cut back on
 * failure. write() is a short run of SaveFile: open, permissions, the data, commit, where each
 * failing step drops the temporary file and reports the reason. Before the steps that touch the
 * disk, failsAt() consults a shared, mutex-guarded list of points, so a test can stall or fail a
 * chosen step. Failures from any thread end in report(), which logs them and emits through the one
 * events() object. The engine's file output is routed into write() while the program's static
 * objects are set up.
 */
#include "filewriter.h"

#include "fileoutput.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One live FailurePoint or HoldPoint. The public objects keep just the id, since entries move
// inside the vector when others are added or removed.
struct Point {
    int id;
    FileWriter::Step step;
    QString pathPart;
    int hits;
    bool hold;     // a hold point: writes wait until released
    bool released;
};

// Guards the list and the id counter; g_released waits on the same mutex.
std::mutex g_pointsMutex;
std::condition_variable g_released;
std::vector<Point> g_points;
int g_nextPoint = 1;

int addPoint(FileWriter::Step step, const QString& pathPart, bool hold)
{
    std::lock_guard<std::mutex> lk(g_pointsMutex);
    const int id = g_nextPoint++;
    g_points.push_back({id, step, pathPart, 0, hold, false});
    return id;
}

void removePoint(int id)
{
    {
        std::lock_guard<std::mutex> lk(g_pointsMutex);
        for (auto it = g_points.begin(); it != g_points.end(); ++it) {
            if (it->id == id) {
                g_points.erase(it);
                break;
            }
        }
    }
    // Wakes writers held at the removed point: their wait no longer finds the id and takes that as
    // released.
    g_released.notify_all();
}

int hitsOf(int id)
{
    std::lock_guard<std::mutex> lk(g_pointsMutex);
    for (const Point& p : g_points)
        if (p.id == id)
            return p.hits;
    return 0;
}

QString stepName(FileWriter::Step step)
{
    switch (step) {
    case FileWriter::Step::Open: return QStringLiteral("open");
    case FileWriter::Step::Write: return QStringLiteral("write");
    case FileWriter::Step::Flush: return QStringLiteral("flush");
    case FileWriter::Step::Commit: return QStringLiteral("commit");
    }
    return QString();
}

QString injected(FileWriter::Step step)
{
    return QStringLiteral("No space left on device (%1)").arg(stepName(step));
}

// The rename of a new file is made durable by syncing its folder.
void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Qt's text for a failed flush is often "Unknown error": the system's reason says more.
QString systemReason(const QString& qtText)
{
    // Read before anything else here can change it. Callers set errno to 0 before the operation,
    // so a nonzero value belongs to that operation and not to an older failure.
    const int e = errno;
    if (e != 0 && (qtText.isEmpty() || qtText == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(e));
    return qtText;
}

bool failWith(const QString& path, const QString& reason, QString* error)
{
    FileWriter::report(path, reason);
    if (error)
        *error = reason;
    return false;
}

// The engine's files (recipes, the users file) go through the panel's writer as well.
const bool g_engineWritesHere = [] {
    Mivo::setFileOutput([](const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error) {
        QString why;
        // Without ownerOnly the empty set makes write() leave the permissions alone, so an
        // existing file keeps its own.
        const QFileDevice::Permissions mode = ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        : QFileDevice::Permissions();
        const bool ok = FileWriter::write(QString::fromStdString(path),
                                          QByteArray(bytes.data(), int(bytes.size())), &why, mode);
        if (!ok)
            error = why.toStdString();
        return ok;
    });
    return true;
}();

} // namespace

// Hold points come first, then failure points, so one step can be made to wait and then fail. An
// empty pathPart matches every path. Only the first match of each kind counts a hit.
bool FileWriter::failsAt(Step step, const QString& path)
{
    std::unique_lock<std::mutex> lk(g_pointsMutex);
    auto matches = [&](const Point& p) {
        return p.step == step && (p.pathPart.isEmpty() || path.contains(p.pathPart));
    };
    for (Point& p : g_points) {
        if (p.hold && !p.released && matches(p)) {
            ++p.hits;
            // The id is copied because the wait gives up the mutex: the list may change meanwhile
            // and leave `p` dangling.
            const int id = p.id;
            // Until released or gone (a test that ends never leaves a writer waiting).
            g_released.wait_for(lk, std::chrono::seconds(60), [&] {
                for (const Point& q : g_points)
                    if (q.id == id)
                        return q.released;
                return true;
            });
            // The loop cannot go on after the wait, as its iterators may no longer be valid; the
            // search for failure points starts afresh.
            break;
        }
    }
    for (Point& p : g_points) {
        if (!p.hold && matches(p)) {
            ++p.hits;
            return true;
        }
    }
    return false;
}

FileWriter::FailurePoint::FailurePoint(Step step, const QString& pathPart)
    : m_id(addPoint(step, pathPart, false))
{
}

FileWriter::FailurePoint::~FailurePoint()
{
    removePoint(m_id);
}

int FileWriter::FailurePoint::hits() const
{
    return hitsOf(m_id);
}

FileWriter::HoldPoint::HoldPoint(Step step, const QString& pathPart)
    : m_id(addPoint(step, pathPart, true))
{
}

FileWriter::HoldPoint::~HoldPoint()
{
    removePoint(m_id);
}

void FileWriter::HoldPoint::release()
{
    {
        std::lock_guard<std::mutex> lk(g_pointsMutex);
        for (Point& p : g_points)
            if (p.id == m_id)
                p.released = true;
    }
    g_released.notify_all();
}

int FileWriter::HoldPoint::hits() const
{
    return hitsOf(m_id);
}

FileWriterEvents* FileWriter::events()
{
    static std::mutex mutex;
    static FileWriterEvents* events = nullptr;
    std::lock_guard<std::mutex> lk(mutex);
    if (!events) {
        // Created on first use and kept until the process ends. If that first use is in a worker,
        // the object is moved at once, which Qt permits only from the thread it currently belongs
        // to.
        events = new FileWriterEvents;
        // Receivers of the GUI thread get the failures of any thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            if (events->thread() != app->thread())
                events->moveToThread(app->thread());
    }
    return events;
}

void FileWriter::report(const QString& path, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("file %1 not written: %2").arg(path, reason);
    emit events()->failed(path, reason);
}

// ---- SaveFile ---------------------------------------------------------------------------

namespace {

// The panel's mark on the temporary file of a save: what a kill leaves is known as its own.
const QString kTemporaryMark = QStringLiteral(".presscon-save-");

// Makes the temporary file of a save of `target` (a new name each time, never an existing
// file): its descriptor, -1 with errno set.
int createTemporary(const QString& target, mode_t mode, QString& name)
{
    // 62 characters plus the closing zero: sizeof gives 63, and bounded(62) picks an index from 0
    // to 61, so the zero is never drawn.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + kTemporaryMark;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        // O_EXCL makes the check and the creation one step, so two writers cannot get the same
        // file. Only a taken name is tried again; any other error goes straight back to the
        // caller.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

FileWriter::SaveFile::SaveFile(const QString& path)
    : m_path(path)
{
}

// After a successful commit this removes nothing, since commit() has already cleared the temporary
// name.
FileWriter::SaveFile::~SaveFile()
{
    cancelWriting();
}

bool FileWriter::SaveFile::fail(const QString& reason)
{
    // Kept apart from the device's error string, because QIODevice::close(), reached through
    // cancelWriting(), resets that one. Callers read failure() afterwards.
    m_failure = reason;
    setErrorString(reason);
    cancelWriting();
    report(m_path, reason);
    return false;
}

void FileWriter::SaveFile::cancelWriting()
{
    m_file.close();
    if (isOpen())
        QIODevice::close();
    // An empty name means there is no temporary file: not opened yet, already committed, or
    // written in place.
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    m_temporary.clear();
}

bool FileWriter::SaveFile::open(OpenMode mode)
{
    m_failure.clear();
    m_writeFailed = false;
    if (isOpen())
        return false;
    // ReadWrite contains the ReadOnly bit and is refused too.
    if ((mode & (ReadOnly | Append)) || !(mode & WriteOnly))
        return fail(QStringLiteral("a file saved whole is opened once, for writing only"));
    if (failsAt(Step::Open, m_path))
        return fail(injected(Step::Open));
    QFileInfo target(m_path);
    // The rename must replace the file behind a link, not the link itself. The limit of 40 ends a
    // circle of links.
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    m_target = target.filePath();
    if (target.isDir())
        return fail(QStringLiteral("Filename refers to a directory"));
    struct stat old;
    const bool exists = ::stat(QFile::encodeName(m_target).constData(), &old) == 0;
    // A rename needs rights on the folder only, so without this check a write-protected file would
    // be replaced.
    if (exists && !target.isWritable())
        return fail(QStringLiteral("Existing file %1 is not writable").arg(m_path));
    // Nobody else reads the new file before it has the old one's permissions.
    const int fd = createTemporary(m_target, exists ? 0600 : 0666, m_temporary);
    if (fd >= 0) {
        if (exists)
            ::fchmod(fd, old.st_mode & 07777);
        // From here m_file owns the descriptor and closes it; only when the open fails is it
        // closed by hand.
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(m_file.errorString());
        }
    } else {
        const int error = errno;
        // createTemporary() fills in a name even when it fails. Left in place, cancelWriting()
        // would unlink a file this save did not make, and commit() would try to rename it.
        m_temporary.clear();
        // Only a refused permission leads to writing in place; a full disk, for example, still
        // fails.
        if (!m_directFallback || error != EACCES)
            return fail(QString::fromLocal8Bit(std::strerror(error)));
        m_file.setFileName(m_target);
        if (!m_file.open(QIODevice::WriteOnly))
            return fail(m_file.errorString());
    }
    // The file buffers; this device passes every write on at once.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

bool FileWriter::SaveFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (!isOpen())
        return false;
    if (m_file.setPermissions(permissions))
        return true;
    setErrorString(m_file.errorString());
    return false;
}

qint64 FileWriter::SaveFile::readData(char*, qint64)
{
    return -1;
}

qint64 FileWriter::SaveFile::writeData(const char* data, qint64 len)
{
    // One failed write spoils the whole save: a later piece that fitted would leave a gap in the
    // content.
    if (m_writeFailed)
        return -1;
    if (failsAt(Step::Write, m_path)) {
        m_writeFailed = true;
        m_failure = injected(Step::Write);
        setErrorString(m_failure);
        return -1;
    }
    errno = 0;
    const qint64 n = m_file.write(data, len);
    // A short count is a failure as well. It is remembered because a text stream's user may not
    // look at each result; commit() then refuses.
    if (n != len) {
        m_writeFailed = true;
        m_failure = systemReason(m_file.errorString());
        setErrorString(m_failure);
    }
    return n;
}

// The order carries the guarantee: buffer to the system, system to disk, rename, folder. Renaming
// before the sync could leave an incomplete file under the real name after a power cut.
bool FileWriter::SaveFile::commit()
{
    if (!isOpen())
        return fail(m_failure.isEmpty() ? QStringLiteral("not open") : m_failure);
    if (m_writeFailed)
        return fail(m_failure);
    // Everything must be on disk before the new file takes the old one's place.
    if (failsAt(Step::Flush, m_path))
        return fail(injected(Step::Flush));
    errno = 0;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail(systemReason(m_file.errorString()));
    // A file system that cannot sync (EINVAL) has nothing more to write.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (failsAt(Step::Commit, m_path))
        return fail(injected(Step::Commit));
    if (!m_temporary.isEmpty()
        && ::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The name now belongs to the finished file, so it is forgotten before anything could unlink
    // it. The open descriptor is unaffected by the rename.
    m_temporary.clear();
    m_file.close();
    QIODevice::close();
    syncFolder(m_target);
    return true;
}

// ---- what unfinished saves left --------------------------------------------------------

QStringList FileWriter::removeUnfinishedSaves(const QString& folder, const QStringList& ownFiles, bool recursive)
{
    // The wildcards are matched against the whole name before the mark: with "*.json",
    // "a.json.presscon-save-Ab3xY9" yields "a.json" and qualifies. An empty list matches nothing,
    // so nothing is removed.
    QList<QRegularExpression> own;
    for (const QString& pattern : ownFiles)
        own << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern));
    const auto isOwn = [&own](const QString& name) {
        for (const QRegularExpression& re : own)
            if (re.match(name).hasMatch())
                return true;
        return false;
    };
    static const QRegularExpression temporary(QStringLiteral("^(.+)")
                                              + QRegularExpression::escape(kTemporaryMark)
                                              + QStringLiteral("[A-Za-z0-9]{6}$"));
    QStringList removed;
    // Hidden files are included because the temporary file of a target starting with a dot starts
    // with a dot too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        const QRegularExpressionMatch m = temporary.match(info.fileName());
        if (!m.hasMatch() || !isOwn(m.captured(1)))
            continue;
        if (QFile::remove(path)) {
            qWarning().noquote() << "removed the temporary file of a save that did not end:" << path;
            removed << path;
        } else {
            qWarning().noquote() << "the temporary file of a save that did not end cannot be removed:" << path;
        }
    }
    return removed;
}

// ---- whole files and appends -----------------------------------------------------------

bool FileWriter::write(const QString& path, const QByteArray& data, QString* error,
                       QFileDevice::Permissions permissions)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.failure();
        return false;
    }
    if (permissions && !file.setPermissions(permissions)) {
        // Taken before cancelWriting(), which resets the error string. SaveFile has not reported
        // this failure, so failWith() does it here; failures of open() and commit() are already
        // reported.
        const QString reason = file.errorString();
        file.cancelWriting();
        return failWith(path, reason, error);
    }
    // The result needs no check here: writeData() remembers a failure and commit() returns it.
    file.write(data);
    if (!file.commit()) {
        if (error)
            *error = file.failure();
        return false;
    }
    return true;
}

bool FileWriter::append(const QString& path, const QByteArray& data, QString* error)
{
    if (failsAt(Step::Open, path))
        return failWith(path, injected(Step::Open), error);
    // Unbuffered: a write that does not fit fails here, not in a later flush, and the file
    // can be cut back at once.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return failWith(path, file.errorString(), error);
    // The length to return to: if a log of 1200 bytes takes only 30 of 80 new ones, it is cut back
    // to 1200.
    const qint64 before = file.size();
    QString reason;
    // The steps run in order until one sets a reason, so data is synced only after it was written
    // whole.
    if (failsAt(Step::Write, path))
        reason = injected(Step::Write);
    else if ((errno = 0, file.write(data)) != data.size())
        reason = systemReason(file.errorString());
    else if (failsAt(Step::Flush, path))
        reason = injected(Step::Flush);
    else if (::fdatasync(file.handle()) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (reason.isEmpty())
        return true;
    // A failed sync comes here as well, so even a completely written piece is taken out again:
    // false means the caller's data was not kept. If the cut fails too, the reason says so.
    if (::ftruncate(file.handle(), before) != 0)
        reason += QStringLiteral("; the file could not be cut back to %1 bytes").arg(before);
    return failWith(path, reason, error);
}
