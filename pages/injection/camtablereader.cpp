#include "camtablereader.h"

#include <modbus.h>

#include <QMetaObject>
#include <QThread>

int CamTableReader::readBlocks(const BlockRead& read, uint16_t* dest, const std::function<void()>& blockDone)
{
    int offset = 0;
    int block = kBlock;
    int total = 0;
    while (offset <= kCount - 1) {
        const int r = read(kAddress + offset, block, dest + offset);
        if (r != block)
            break;
        total += r;
        if (blockDone)
            blockDone();
        offset += kBlock;
        if (offset + kBlock > kCount)
            block = kCount - offset;
    }
    return total;
}

CamTableReader::CamTableReader(QObject* parent)
    : QObject(parent)
{
}

CamTableReader::~CamTableReader()
{
    if (m_thread)
        m_thread->wait();
}

bool CamTableReader::start(const std::string& host, int port, int unit)
{
    if (m_reading)
        return false;
    if (m_thread)
        m_thread->wait(); // finished: its result has been delivered
    m_reading = true;
    m_thread.reset(QThread::create([this, host, port, unit] {
        Registers registers{};
        int total = 0;
        if (modbus_t* ctx = modbus_new_tcp(host.c_str(), port)) {
            modbus_set_slave(ctx, unit);
            if (modbus_connect(ctx) == 0) {
                total = readBlocks([ctx](int address, int count, uint16_t* dest) {
                    return modbus_read_registers(ctx, address, count, dest);
                }, registers.data());
                modbus_close(ctx);
            }
            modbus_free(ctx);
        }
        // Delivered in the reader's thread; dropped with the reader if it is gone by then.
        QMetaObject::invokeMethod(this, [this, registers, total] {
            m_reading = false;
            emit finished(registers, total);
        }, Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}
