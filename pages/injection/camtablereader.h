#pragma once
// The injection drive's cam table: 771 holding registers from 9092, read in blocks of 120
// (the last 51), stopping at the first block that does not arrive whole.
//
// A CamTableReader reads the table over a Modbus TCP connection of its own (so the shared
// drive link keeps its state), in a worker thread (DriveModbusWorker): the GUI thread never
// waits on the drive, and the whole read ends by kDeadlineMs. It reports in the thread it
// lives in. Its destructor cuts a read under way.
#include "drivemodbusworker.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CamTableReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kAddress = 9092;
    static constexpr int kCount = 771;
    static constexpr int kBlock = 120;
    // Time the whole table may take, connection included.
    static constexpr int kDeadlineMs = 5000;
    using Registers = std::array<uint16_t, kCount>;

    // The table's reads in order: six blocks of 120 and one of 51, of unit `unit`.
    static std::vector<DriveModbusWorker::Read> blockReads(int unit);
    // The registers of the whole blocks of a result, from the start of the table, into
    // dest; their count (kCount when the table arrived complete).
    static int copyBlocks(const DriveModbusWorker::Result& result, uint16_t* dest);

    explicit CamTableReader(QObject* parent = nullptr);
    ~CamTableReader() override;

    bool isReading() const { return m_reading; }
    // Starts reading unit's table from host:port; false (nothing started) while a read is
    // under way.
    bool start(const std::string& host, int port, int unit);

signals:
    // The registers as read (blocks after a failed one stay 0) and the count of whole
    // blocks' registers.
    void finished(const CamTableReader::Registers& registers, int total);

private:
    std::unique_ptr<DriveModbusWorker> m_worker;
    bool m_reading = false;
};
