#pragma once
// The injection drive's cam table: 771 holding registers from 9092, read in blocks of 120
// (the last 51), stopping at the first block that does not arrive whole.
//
// A CamTableReader reads the table in a thread of its own over a Modbus TCP connection of
// its own (so the GUI thread never waits on the drive and the shared drive link keeps its
// state) and reports the result in the thread it lives in. Its destructor waits for a
// read under way, which libmodbus's time-outs bound.
#include <QObject>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QThread;

class CamTableReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kAddress = 9092;
    static constexpr int kCount = 771;
    static constexpr int kBlock = 120;
    using Registers = std::array<uint16_t, kCount>;
    // One block: read count registers from address into dest; the number read or < 0.
    using BlockRead = std::function<int(int address, int count, uint16_t* dest)>;

    // Reads the blocks in order into dest, calling blockDone after each whole block; the
    // registers of the whole blocks read (kCount when the table arrived complete).
    static int readBlocks(const BlockRead& read, uint16_t* dest, const std::function<void()>& blockDone = {});

    explicit CamTableReader(QObject* parent = nullptr);
    ~CamTableReader() override;

    bool isReading() const { return m_reading; }
    // Starts reading unit's table from host:port; false (nothing started) while a read is
    // under way.
    bool start(const std::string& host, int port, int unit);

signals:
    // The registers as read (blocks after a failed one stay 0) and the count of whole
    // blocks' registers; in the reader's own thread.
    void finished(const CamTableReader::Registers& registers, int total);

private:
    std::unique_ptr<QThread> m_thread;
    bool m_reading = false;
};
