/*
 * Splits the cam table into block reads, hands them to the worker in one request and joins the
 * returned blocks into one register array. The m_reading flag spans the time from start to the
 * result and keeps reads from overlapping.
 */
#include "camtablereader.h"

std::vector<DriveModbusWorker::Read> CamTableReader::blockReads(int unit)
{
    std::vector<DriveModbusWorker::Read> reads;
    for (int offset = 0; offset < kCount; offset += kBlock)
        reads.push_back({false, unit, kAddress + offset, std::min(kBlock, kCount - offset)});
    return reads;
}

// Packs the blocks end to end, so dest must have room for their sum: two whole blocks fill
// registers 0 to 239 and return 240.
int CamTableReader::copyBlocks(const DriveModbusWorker::Result& result, uint16_t* dest)
{
    int total = 0;
    for (const std::vector<uint16_t>& block : result.data) {
        std::copy(block.begin(), block.end(), dest + total);
        total += int(block.size());
    }
    return total;
}

CamTableReader::CamTableReader(QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<DriveModbusWorker>())
{
}

CamTableReader::~CamTableReader() = default;

bool CamTableReader::start(const std::string& host, int port, int unit)
{
    if (m_reading)
        return false;
    m_reading = true;
    m_worker->request(host, port, blockReads(unit), kDeadlineMs, this, {},
                      [this](const DriveModbusWorker::Result& result) {
                          // Each read on a connection of its own: the drive is left as found.
                          m_worker->release();
                          Registers registers{};
                          const int total = copyBlocks(result, registers.data());
                          // Cleared before the signal, so a directly connected slot can call start
                          // again.
                          m_reading = false;
                          emit finished(registers, total);
                      });
    return true;
}
