#include "filequeue.h"

#include "filewriter.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void encodeHeader(const FileQueue::Header& h, unsigned char* out)
{
    const int32_t fields[5] = {h.itemSize, h.capacity, h.last, h.read, h.count};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<qint32>(fields[i], out + 4 * i);
}

// Decodes the bytes read; fields beyond `got` stay zero.
FileQueue::Header decodeHeader(const unsigned char* in, size_t got)
{
    unsigned char buf[FileQueue::kHeaderSize] = {};
    std::memcpy(buf, in, got < sizeof buf ? got : sizeof buf);
    FileQueue::Header h;
    h.itemSize = qFromLittleEndian<qint32>(buf);
    h.capacity = qFromLittleEndian<qint32>(buf + 4);
    h.last = qFromLittleEndian<qint32>(buf + 8);
    h.read = qFromLittleEndian<qint32>(buf + 12);
    h.count = qFromLittleEndian<qint32>(buf + 16);
    return h;
}

bool seekTo(FILE* fp, qint64 offset)
{
    return fseeko(fp, static_cast<off_t>(offset), SEEK_SET) == 0;
}

FileQueue::ResizeWatch& resizeWatch()
{
    static FileQueue::ResizeWatch watch;
    return watch;
}

FileQueue::LinkOperation& linkOperation()
{
    static FileQueue::LinkOperation link;
    return link;
}

int secondName(const char* existing, const char* newName)
{
    return linkOperation() ? linkOperation()(existing, newName) : ::link(existing, newName);
}

QString systemText()
{
    return errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("not written whole");
}

} // namespace

FileQueue::FileQueue(const QString& fileName, int itemSize, int capacity)
    : fileName(fileName)
{
    _open(itemSize, capacity);
}

FileQueue::~FileQueue()
{
    close();
}

void FileQueue::setResizeWatch(ResizeWatch watch)
{
    resizeWatch() = std::move(watch);
}

void FileQueue::setLinkOperation(LinkOperation link)
{
    linkOperation() = std::move(link);
}

void FileQueue::resizeStep(ResizeStep step)
{
    if (resizeWatch())
        resizeWatch()(step);
}

void FileQueue::sayNotSaved(const QByteArray& what, const QByteArray& file, const QString& why)
{
    std::fprintf(stderr, "ERROR: %s: %s\n", what.constData(), why.toLocal8Bit().constData());
    FileWriter::report(QString::fromLatin1(file), why);
}

bool FileQueue::refuseResize(const QByteArray& file, const QString& why)
{
    sayNotSaved("resize of '" + fileName.toLatin1() + "' refused: '" + file + "'", file, why);
    return false;
}

bool FileQueue::putBackBackup()
{
    // Only a ring file of its own: no link, no folder.
    const QByteArray name = fileName.toLatin1();
    const QByteArray bkp = name + ".bkp";
    struct stat st;
    if (::lstat(bkp.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (std::rename(bkp.constData(), name.constData()) != 0)
        return false;
    std::fprintf(stderr, "WARNING: '%s' was missing, the ring kept in '%s' put back\n", name.constData(),
                 bkp.constData());
    return true;
}

bool FileQueue::headerUsable(int expected) const
{
    if (head.itemSize <= 0 || head.capacity <= 0)
        return false;
    if (expected > 0 && head.itemSize != expected)
        return false;
    if (head.count < 0 || head.count > head.capacity)
        return false;
    if (head.count == 0)
        return head.last == -1;
    if (head.last < 0 || head.last >= head.capacity)
        return false;
    // Until the ring wraps the records fill slots 0 .. count - 1.
    return head.count == head.capacity || head.last == head.count - 1;
}

bool FileQueue::startNew(int itemSize, int capacity)
{
    const QByteArray name = fileName.toLatin1();
    fp = std::fopen(name.constData(), "w+b");
    if (fp)
        std::setvbuf(fp, nullptr, _IONBF, 0);
    if (!fp) {
        head = Header();
        head.last = head.read = 0;
        return false;
    }
    head.itemSize = itemSize;
    head.capacity = capacity < 1 ? 1 : capacity;
    head.last = -1;
    head.read = -1;
    head.count = 0;
    return writeHeader();
}

bool FileQueue::_open(int itemSize, int capacity)
{
    if (fp)
        return false;
    head = Header();
    head.last = head.read = 0;
    if (itemSize > 0)
        expectedItemSize = itemSize;
    const QByteArray name = fileName.toLatin1();
    fp = std::fopen(name.constData(), "r+b");
    // A resize of an older panel, ended between its two renames, left the ring only as the
    // backup.
    if (!fp && errno == ENOENT && putBackBackup())
        fp = std::fopen(name.constData(), "r+b");
    if (fp) {
        // Unbuffered: a write that fails fails at once, and no failed bytes wait in a buffer
        // for a later flush.
        std::setvbuf(fp, nullptr, _IONBF, 0);
        unsigned char buf[kHeaderSize];
        const size_t got = std::fread(buf, 1, sizeof buf, fp);
        head = decodeHeader(buf, got);
        if (got == sizeof buf && headerUsable(expectedItemSize))
            return true;
        // A ring we cannot trust: keep its bytes for inspection and start over.
        const QByteArray bad = name + ".bad";
        std::fprintf(stderr, "ERROR: unusable header in '%s', moved to '%s'\n", name.constData(),
                     bad.constData());
        std::fclose(fp);
        fp = nullptr;
        std::rename(name.constData(), bad.constData());
    }
    if (itemSize <= 0) {
        head = Header();
        return false;
    }
    return startNew(itemSize, capacity);
}

bool FileQueue::close()
{
    if (fp)
        std::fclose(fp);
    fp = nullptr;
    head = Header();
    head.last = head.read = 0;
    return true;
}

bool FileQueue::writeAt(qint64 offset, const void* data, size_t size)
{
    errno = 0;
    const bool ok = fp && seekTo(fp, offset) && std::fwrite(data, 1, size, fp) == size && std::fflush(fp) == 0
        && (!syncEachWrite || ::fdatasync(::fileno(fp)) == 0);
    if (!ok) {
        const QString why = errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("write failed");
        if (fp)
            std::clearerr(fp);
        FileWriter::report(fileName, why);
    }
    return ok;
}

bool FileQueue::writeHeader()
{
    unsigned char buf[kHeaderSize];
    encodeHeader(head, buf);
    return writeAt(0, buf, sizeof buf);
}

bool FileQueue::push(const void* record)
{
    if (!fp || head.itemSize <= 0 || head.capacity <= 0)
        return false;
    Header next = head;
    next.last += 1;
    if (next.last >= next.capacity)
        next.last = 0;
    if (next.count < next.capacity)
        next.count += 1;
    // The record is on the disk before the header counts it: a full disk or a power cut
    // never leaves a counted slot without its record. A record that is not written is not
    // counted, and its slot takes the next one.
    if (!writeAt(kHeaderSize + qint64(next.last) * next.itemSize, record, size_t(next.itemSize)))
        return false;
    const Header before = head;
    head = next;
    if (!writeHeader()) {
        head = before;
        return false;
    }
    return true;
}

bool FileQueue::readSlot(int slot, void* buffer)
{
    if (!fp || head.itemSize <= 0)
        return false;
    if (!seekTo(fp, kHeaderSize + qint64(slot) * head.itemSize))
        return false;
    return std::fread(buffer, 1, size_t(head.itemSize), fp) == size_t(head.itemSize);
}

bool FileQueue::readFirst(void* buffer)
{
    if (!fp || head.count <= 0)
        return false;
    int slot = 0;
    if (head.count >= head.capacity) {
        slot = head.last + 1;
        if (slot >= head.capacity)
            slot = 0;
    }
    head.read = slot;
    return readSlot(slot, buffer);
}

bool FileQueue::readNext(void* buffer)
{
    if (!fp || head.count <= 0 || head.read == head.last)
        return false;
    if (head.read < -1 || head.read >= head.count)
        return false;
    head.read += 1;
    if (head.read >= head.count)
        head.read = 0;
    return readSlot(head.read, buffer);
}

bool FileQueue::clear()
{
    head.count = 0;
    head.last = -1;
    head.read = -1;
    return writeHeader();
}

bool FileQueue::fileResize(int newCapacity, bool reopen, bool keepBackup, const BeforeReplace& beforeReplace)
{
    if (!fp || head.itemSize <= 0 || newCapacity < 1)
        return false;
    const int itemSize = head.itemSize;
    const QByteArray name = fileName.toLatin1();
    const QByteArray tmpName = name + ".tmp";
    const QByteArray bkpName = name + ".bkp";
    const QByteArray bkpNew = bkpName + ".tmp";

    // What an earlier resize left unfinished must not seed the new ring or its backup.
    std::remove(tmpName.constData());
    std::remove(bkpNew.constData());
    bool copied = true;
    Header resized;
    {
        FileQueue tmp(fileName + QStringLiteral(".tmp"), itemSize, newCapacity);
        if (!tmp.isOpen())
            return refuseResize(tmpName, systemText());
        resizeStep(ResizeStep::Writing);
        // The new ring is synced once, whole, before it takes the old one's place.
        tmp.syncEachWrite = false;
        std::vector<char> buffer(size_t(itemSize) + 1);
        bool more = readFirst(buffer.data());
        while (more && copied) {
            copied = tmp.push(buffer.data());
            more = readNext(buffer.data());
        }
        copied = copied && ::fsync(::fileno(tmp.fp)) == 0;
        resized = tmp.head;
    }
    if (!copied) {
        const QString why = systemText();
        std::remove(tmpName.constData());
        return refuseResize(tmpName, why);
    }
    resizeStep(ResizeStep::Written);
    // The previous ring gets a second name first; it becomes the backup, in place of an older
    // one, only once the new ring is in place. The ring itself keeps its name throughout.
    if (keepBackup) {
        // Only a ring file of its own is replaced by the backup: no folder, no link.
        struct stat st;
        if (::lstat(bkpName.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
            const QString why = systemText();
            std::remove(tmpName.constData());
            return refuseResize(bkpName, why);
        }
        if (secondName(name.constData(), bkpNew.constData()) != 0) {
            const QString why = systemText();
            std::remove(tmpName.constData());
            return refuseResize(bkpName, why);
        }
        resizeStep(ResizeStep::BackupKept);
    }
    const auto dropUnfinished = [&] {
        std::remove(tmpName.constData());
        if (keepBackup)
            std::remove(bkpNew.constData());
    };
    if (beforeReplace && !beforeReplace(resized)) {
        dropUnfinished();
        return false;
    }
    // One replacement: the ring file is the old ring or the new one whenever it is ended.
    if (std::rename(tmpName.constData(), name.constData()) != 0) {
        const QString why = systemText();
        dropUnfinished();
        return refuseResize(name, why);
    }
    resizeStep(ResizeStep::Replaced);
    if (keepBackup && std::rename(bkpNew.constData(), bkpName.constData()) != 0) {
        // The ring is resized; its predecessor stays under the second name.
        const QString why = systemText();
        sayNotSaved("can't rename '" + bkpNew + "' to '" + bkpName + "'", bkpName, why);
    }
    if (!reopen)
        return true;
    const int capacity = head.capacity;
    close();
    return _open(itemSize, capacity);
}
