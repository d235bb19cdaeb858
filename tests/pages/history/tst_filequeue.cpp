// The cycle ring file on real files: header layout, order of a read pass before and after
// the ring wraps, resize to fewer and more slots, a resize ended at each of its steps, files
// that cannot be trusted and a backup that cannot be kept during a resize (the resize refused
// with nothing changed).
#include "filequeue.h"
#include "filesystemfull.h"
#include "filewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <vector>

Q_DECLARE_METATYPE(FileQueue::ResizeStep)

namespace {

constexpr int kItem = 204;

std::vector<unsigned char> record(int tag)
{
    std::vector<unsigned char> r(kItem, 0);
    std::memcpy(r.data(), &tag, sizeof tag);
    r[kItem - 1] = static_cast<unsigned char>(tag);
    return r;
}

int tagOf(const std::vector<unsigned char>& r)
{
    int tag = 0;
    std::memcpy(&tag, r.data(), sizeof tag);
    return tag;
}

QList<int> readPass(FileQueue& q)
{
    QList<int> tags;
    std::vector<unsigned char> buf(kItem);
    for (bool more = q.readFirst(buf.data()); more; more = q.readNext(buf.data()))
        tags << tagOf(buf);
    return tags;
}

QList<int> headerOnDisk(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(20);
    QList<int> fields;
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        fields << qFromLittleEndian<qint32>(bytes.constData() + i);
    return fields;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray header(int itemSize, int capacity, int last, int read, int count)
{
    QByteArray b(20, '\0');
    const int fields[5] = {itemSize, capacity, last, read, count};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<qint32>(fields[i], b.data() + 4 * i);
    return b;
}

} // namespace

class TestFileQueue : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); path = dir.filePath(QStringLiteral("QHISTORY")); }
    void cleanup() { QDir(dir.path()).removeRecursively(); QDir().mkpath(dir.path()); }
    void newFileAndWrap();
    void emptyAndSingleSlot();
    void existingRingKeepsItsCapacity();
    void resize_data();
    void resize();
    void leftoverTemporaryFileIsNotCarried();
    void killAtEachResizeStep_data();
    void killAtEachResizeStep();
    void untrustedHeader_data();
    void untrustedHeader();
    void failedBackupKeepsTheRing();
    void refusedResizeChangesNothing_data();
    void refusedResizeChangesNothing();
    void fullDiskCountsNoMissingRecord();

private:
    QTemporaryDir dir;
    QString path;
};

void TestFileQueue::newFileAndWrap()
{
    FileQueue q(path, kItem, 3);
    QVERIFY(q.isOpen());
    QCOMPARE(QFileInfo(path).size(), 20);
    QCOMPARE(headerOnDisk(path), (QList<int>{204, 3, -1, -1, 0}));

    QVERIFY(q.push(record(1).data()));
    QVERIFY(q.push(record(2).data()));
    QCOMPARE(headerOnDisk(path), (QList<int>{204, 3, 1, -1, 2}));
    QCOMPARE(QFileInfo(path).size(), 20 + 2 * kItem);
    QCOMPARE(readPass(q), (QList<int>{1, 2}));
    std::vector<unsigned char> buf(kItem);
    QVERIFY(!q.readNext(buf.data()));

    q.push(record(3).data());
    q.push(record(4).data()); // replaces the oldest, in slot 0
    QCOMPARE(q.header().last, 0);
    QCOMPARE(q.header().count, 3);
    QCOMPARE(readPass(q), (QList<int>{2, 3, 4}));
    QCOMPARE(QFileInfo(path).size(), 20 + 3 * kItem);

    // The file on disk is complete: a second queue on it reads the same.
    q.close();
    FileQueue again(path, kItem, 99);
    QCOMPARE(again.header().capacity, 3);
    QCOMPARE(readPass(again), (QList<int>{2, 3, 4}));
}

void TestFileQueue::emptyAndSingleSlot()
{
    FileQueue empty(path, kItem, 5);
    std::vector<unsigned char> buf(kItem);
    QVERIFY(!empty.readFirst(buf.data()));
    QVERIFY(!empty.readNext(buf.data()));
    empty.close();
    QFile::remove(path);

    FileQueue one(path, kItem, 1);
    for (int tag = 7; tag < 11; ++tag) {
        one.push(record(tag).data());
        QCOMPARE(one.header().count, 1);
        QCOMPARE(one.header().last, 0);
        QCOMPARE(readPass(one), QList<int>{tag});
    }
}

void TestFileQueue::existingRingKeepsItsCapacity()
{
    {
        FileQueue q(path, kItem, 500);
        q.push(record(1).data());
    }
    FileQueue q(path, kItem, 1000);
    QCOMPARE(q.header().capacity, 500);
    QCOMPARE(readPass(q), QList<int>{1});
}

void TestFileQueue::resize_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("newCapacity");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("full ring of 5 to 3") << 5 << 5 << 3 << QList<int>{3, 4, 5};
    QTest::newRow("full ring of 5 to 10") << 5 << 5 << 10 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("wrapped ring to 4") << 8 << 5 << 4 << QList<int>{5, 6, 7, 8};
    QTest::newRow("wrapped ring to 7") << 8 << 5 << 7 << QList<int>{4, 5, 6, 7, 8};
    QTest::newRow("empty ring") << 0 << 5 << 2 << QList<int>{};
}

void TestFileQueue::resize()
{
    QFETCH(int, stored);
    QFETCH(int, capacity);
    QFETCH(int, newCapacity);
    QFETCH(QList<int>, expected);
    FileQueue q(path, kItem, capacity);
    for (int tag = 1; tag <= stored; ++tag)
        q.push(record(tag).data());
    const QList<int> before = readPass(q);

    QVERIFY(q.fileResize(newCapacity, true, true));
    QCOMPARE(q.header().capacity, newCapacity);
    QCOMPARE(readPass(q), expected);
    QCOMPARE(QFileInfo(path).size(), 20 + qint64(expected.size()) * kItem);
    if (stored <= newCapacity && stored > 0)
        QCOMPARE(q.header().last, stored - 1);
    // The previous file is kept beside it, untouched.
    FileQueue backup(path + QStringLiteral(".bkp"), kItem, 1);
    QCOMPARE(backup.header().capacity, capacity);
    QCOMPARE(readPass(backup), before);
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    // The resized ring goes on recording.
    q.push(record(100).data());
    QCOMPARE(readPass(q).last(), 100);
}

void TestFileQueue::leftoverTemporaryFileIsNotCarried()
{
    // A temporary ring of an earlier failed resize, with records and a capacity of its own.
    {
        FileQueue stale(path + QStringLiteral(".tmp"), kItem, 50);
        for (int tag = 90; tag < 95; ++tag)
            stale.push(record(tag).data());
    }
    FileQueue q(path, kItem, 4);
    q.push(record(1).data());
    q.push(record(2).data());
    QVERIFY(q.fileResize(6, true, false));
    QCOMPARE(q.header().capacity, 6);
    QCOMPARE(readPass(q), (QList<int>{1, 2}));
    QVERIFY(!QFile::exists(path + QStringLiteral(".bkp")));
}

// The panel ended (a kill) at each step of a resize, then started again: the ring holds every
// cycle, and the next resize keeps them as its backup (nothing the ring kept is overwritten by
// an empty one). An older panel renamed the ring to the backup before it put the new one in
// place: ended between the two, it left no ring at all, and the start puts the backup back.
void TestFileQueue::killAtEachResizeStep_data()
{
    QTest::addColumn<FileQueue::ResizeStep>("step");
    QTest::addColumn<bool>("keepBackup");
    QTest::addColumn<bool>("olderPanel"); // the ring moved to the backup by hand at the step
    using Step = FileQueue::ResizeStep;
    QTest::newRow("new ring being written") << Step::Writing << true << false;
    QTest::newRow("new ring written") << Step::Written << true << false;
    QTest::newRow("backup kept") << Step::BackupKept << true << false;
    QTest::newRow("new ring in place") << Step::Replaced << true << false;
    QTest::newRow("no backup: new ring written") << Step::Written << false << false;
    QTest::newRow("no backup: new ring in place") << Step::Replaced << false << false;
    QTest::newRow("older panel: ring moved to the backup") << Step::Written << true << true;
}

void TestFileQueue::killAtEachResizeStep()
{
    QFETCH(FileQueue::ResizeStep, step);
    QFETCH(bool, keepBackup);
    QFETCH(bool, olderPanel);
    const QList<int> cycles{4, 5, 6, 7, 8};
    FileQueue q(path, kItem, 5);
    for (int tag = 1; tag <= 8; ++tag)
        QVERIFY(q.push(record(tag).data()));
    QCOMPARE(readPass(q), cycles);

    // What a kill at the step leaves: the folder's files as they stand then.
    QTemporaryDir killed;
    QVERIFY(killed.isValid());
    int taken = 0;
    FileQueue::setResizeWatch([&](FileQueue::ResizeStep now) {
        if (now != step)
            return;
        ++taken;
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::copy(f.filePath(), QDir(killed.path()).filePath(f.fileName())));
    });
    const bool resized = q.fileResize(7, true, keepBackup);
    FileQueue::setResizeWatch({});
    QVERIFY(resized);
    QCOMPARE(taken, 1);
    const QString ring = QDir(killed.path()).filePath(QStringLiteral("QHISTORY"));
    if (olderPanel)
        QVERIFY(QFile::rename(ring, ring + QStringLiteral(".bkp")));

    // The next start, with the capacity the controller holds by default.
    FileQueue again(ring, kItem, 1000);
    QVERIFY(again.isOpen());
    QCOMPARE(readPass(again), cycles);
    QVERIFY(again.fileResize(3, true, true));
    QCOMPARE(readPass(again), (QList<int>{6, 7, 8}));
    FileQueue backup(ring + QStringLiteral(".bkp"), kItem, 1);
    QCOMPARE(readPass(backup), cycles);
}

void TestFileQueue::untrustedHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("short header") << header(204, 3, 0, 0, 1).left(12);
    QTest::newRow("zero item size") << header(0, 3, -1, -1, 0);
    QTest::newRow("other item size") << header(400, 3, -1, -1, 0);
    QTest::newRow("negative capacity") << header(204, -2, -1, -1, 0);
    QTest::newRow("count above capacity") << header(204, 3, 1, 1, 9);
    QTest::newRow("last outside the ring") << header(204, 3, 7, 0, 3);
}

void TestFileQueue::untrustedHeader()
{
    QFETCH(QByteArray, bytes);
    writeFile(path, bytes + QByteArray(3 * kItem, 'x'));
    FileQueue q(path, kItem, 4);
    QVERIFY(q.isOpen());
    // The untrusted file is kept aside and a new ring is started.
    QVERIFY(QFile::exists(path + QStringLiteral(".bad")));
    QCOMPARE(headerOnDisk(path), (QList<int>{204, 4, -1, -1, 0}));
    std::vector<unsigned char> buf(kItem + 1, 0xEE);
    QVERIFY(!q.readFirst(buf.data()));
    QCOMPARE(buf[kItem], static_cast<unsigned char>(0xEE));
    QVERIFY(q.push(record(5).data()));
    QCOMPARE(readPass(q), QList<int>{5});
    QCOMPARE(QFileInfo(path).size(), 20 + kItem);
}

void TestFileQueue::failedBackupKeepsTheRing()
{
    FileQueue q(path, kItem, 3);
    q.push(record(1).data());
    q.push(record(2).data());
    // A folder with content under the backup's name: the backup cannot be kept.
    QVERIFY(QDir().mkpath(path + QStringLiteral(".bkp/keep")));
    QVERIFY(!q.fileResize(2, true, true));
    QCOMPARE(q.header().capacity, 3);
    QVERIFY(q.push(record(3).data()));
    QCOMPARE(readPass(q), (QList<int>{1, 2, 3}));
    const QList<int> onDisk = headerOnDisk(path);
    QCOMPARE(onDisk.value(1), 3);
    QCOMPARE(onDisk.value(4), 3);
}

// A resize that cannot keep the previous ring as the backup (a file system without hard
// links, a folder under the backup's name) is refused before anything changes: the ring and
// an older backup stay as they were, nothing of the resize is left, and the refusal is said
// with its reason.
void TestFileQueue::refusedResizeChangesNothing_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no hard links") << "no hard links" << QString::fromLocal8Bit(std::strerror(EPERM));
    QTest::newRow("a folder under the backup's name") << "folder" << QString::fromLocal8Bit(std::strerror(EISDIR));
}

void TestFileQueue::refusedResizeChangesNothing()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    const QString bkp = path + QStringLiteral(".bkp");
    FileQueue q(path, kItem, 3);
    for (int tag = 1; tag <= 4; ++tag)
        QVERIFY(q.push(record(tag).data()));
    {
        FileQueue older(bkp, kItem, 9);
        QVERIFY(older.push(record(77).data()));
    }
    QFile ringFile(path);
    QVERIFY(ringFile.open(QIODevice::ReadOnly));
    const QByteArray ring = ringFile.readAll();
    ringFile.close();
    if (cause == QLatin1String("folder")) {
        QVERIFY(QFile::remove(bkp));
        QVERIFY(QDir().mkpath(bkp));
    } else {
        FileQueue::setLinkOperation([](const char*, const char*) {
            errno = EPERM;
            return -1;
        });
    }
    QFile bkpFile(bkp);
    QByteArray older;
    if (bkpFile.open(QIODevice::ReadOnly))
        older = bkpFile.readAll();
    bkpFile.close();
    QSignalSpy said(FileWriter::events(), &FileWriterEvents::failed);
    const bool resized = q.fileResize(2, true, true);
    FileQueue::setLinkOperation({});
    QVERIFY(!resized);
    QCOMPARE(q.header().capacity, 3);
    QCOMPARE(readPass(q), (QList<int>{2, 3, 4}));
    QVERIFY(ringFile.open(QIODevice::ReadOnly));
    QCOMPARE(ringFile.readAll(), ring);
    ringFile.close();
    if (cause == QLatin1String("folder")) {
        QVERIFY(QFileInfo(bkp).isDir());
    } else {
        QVERIFY(bkpFile.open(QIODevice::ReadOnly));
        QCOMPARE(bkpFile.readAll(), older);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"QHISTORY"}
                                                                          + (cause == QLatin1String("folder")
                                                                                 ? QStringList()
                                                                                 : QStringList{"QHISTORY.bkp"}));
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().at(0).toString(), bkp);
    QCOMPARE(said.first().at(1).toString(), reason);
}

// The file system runs full while the ring grows: a record that did not reach the disk is
// not counted (no all-zero record read back as a cycle), and the ring goes on once there is
// room again.
void TestFileQueue::fullDiskCountsNoMissingRecord()
{
    {
        FileQueue q(path, kItem, 100);
        QVERIFY(q.isOpen());
        for (int tag = 1; tag <= 4; ++tag)
            QVERIFY(q.push(record(tag).data()));
        {
            // Room for the header and the records so far: the file cannot grow further.
            PressconTest::FileSystemFull full(FileQueue::kHeaderSize + 4 * kItem);
            QVERIFY(full.isActive());
            QVERIFY(!q.push(record(5).data()));
            QVERIFY(!q.push(record(6).data()));
            QCOMPARE(q.header().count, 4);
            QCOMPARE(q.header().last, 3);
        }
        QVERIFY(q.push(record(7).data()));
        QCOMPARE(readPass(q), (QList<int>{1, 2, 3, 4, 7}));
    }
    FileQueue again(path, kItem, 100);
    QCOMPARE(again.header().count, 5);
    QCOMPARE(readPass(again), (QList<int>{1, 2, 3, 4, 7}));
}

QTEST_GUILESS_MAIN(TestFileQueue)
#include "tst_filequeue.moc"
