#pragma once
// An on-disk ring of equal-size records: a 20-byte header of five signed 32-bit
// little-endian fields (itemSize, capacity, last, read, count) followed by the slots, slot i
// at byte 20 + i * itemSize. The newest record replaces the oldest once the ring is full.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

class FileQueue {
public:
    struct Header {
        int32_t itemSize = 0;
        int32_t capacity = 0;
        int32_t last = -1;
        int32_t read = -1;
        int32_t count = 0;
    };
    static constexpr int kHeaderSize = 20;

    // Opens `fileName` (created with the given item size and capacity when missing; an
    // existing ring keeps its own). A missing ring beside its backup fileName + ".bkp" (what
    // an older panel's resize left when it was ended between its renames) is put back first. A file whose header cannot be used (short, not positive,
    // cursors outside the ring, or an item size other than `itemSize`) is moved aside to
    // fileName + ".bad" and a new ring is started.
    FileQueue(const QString& fileName, int itemSize, int capacity);
    ~FileQueue();
    FileQueue(const FileQueue&) = delete;
    FileQueue& operator=(const FileQueue&) = delete;

    bool _open(int itemSize, int capacity);
    bool close();
    bool writeHeader();
    // Appends one record of itemSize bytes, synced before the header counts it; false (and
    // the ring as it was) when the queue is not open or the record or header could not be
    // written.
    bool push(const void* record);
    // Oldest record / the one after the record last read; false when there is none.
    bool readFirst(void* buffer);
    bool readNext(void* buffer);
    bool clear();
    // Told the header of the new ring, written whole, just before it takes the old one's
    // place; false stops the resize there.
    using BeforeReplace = std::function<bool(const Header& resized)>;
    // Rewrites the ring with a new capacity, keeping the newest records in their order: the
    // new ring is written whole as fileName + ".tmp", then takes the old one's place in one
    // rename, so the ring file is always there, old or new. With `keepBackup` the old ring
    // stays as fileName + ".bkp", replacing an older backup only once the new ring is in
    // place (until then it has the second name fileName + ".bkp.tmp"). A resize that cannot
    // be done whole (the new ring not written, no second name for the backup, as on a file
    // system without hard links) is refused: false, said through FileWriter::report, and the
    // ring and an older backup as they were.
    bool fileResize(int newCapacity, bool reopen, bool keepBackup, const BeforeReplace& beforeReplace = {});

    // The steps of a resize; tests end it at each as a kill would.
    enum class ResizeStep { Writing, Written, BackupKept, Replaced };
    using ResizeWatch = std::function<void(ResizeStep)>;
    static void setResizeWatch(ResizeWatch watch);
    // How the backup gets its second name (::link by default); tests make it fail as a file
    // system without hard links does. Returns 0 or -1 with errno set.
    using LinkOperation = std::function<int(const char* existing, const char* newName)>;
    static void setLinkOperation(LinkOperation link);

    bool isOpen() const { return fp != nullptr; }
    const Header& header() const { return head; }
    QString name() const { return fileName; }

private:
    bool readSlot(int slot, void* buffer);
    // Writes, flushes and syncs; a failure is reported and leaves the stream usable.
    bool writeAt(qint64 offset, const void* data, size_t size);
    bool headerUsable(int expectedItemSize) const;
    bool startNew(int itemSize, int capacity);
    bool putBackBackup();
    static void resizeStep(ResizeStep step);
    // A file of the ring not saved: logged and said through FileWriter::report.
    void sayNotSaved(const QByteArray& what, const QByteArray& file, const QString& why);
    // A resize refused: said, and false.
    bool refuseResize(const QByteArray& file, const QString& why);

    QString fileName;
    FILE* fp = nullptr;
    Header head;
    int expectedItemSize = 0; // the caller's record size: reads never write more
    bool syncEachWrite = true;
};
