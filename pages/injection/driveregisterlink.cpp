#include "driveregisterlink.h"

#include "datastore.h"

#include <mivo/widgets/defaultstore.h>

#include <modbus.h>

#include <QDebug>

#include <cerrno>

DriveRegisterLink& DriveRegisterLink::shared()
{
    static DriveRegisterLink link;
    return link;
}

DriveRegisterLink::DriveRegisterLink() = default;

DriveRegisterLink::~DriveRegisterLink()
{
    disconnect();
}

void DriveRegisterLink::disconnect()
{
    const bool was = isConnected();
    if (m_ctx) {
        modbus_close(m_ctx);
        modbus_free(m_ctx);
        m_ctx = nullptr;
    }
    m_connected = false;
    if (was && m_observer)
        m_observer(false);
}

void DriveRegisterLink::setUnit(int unit)
{
    if (m_ctx)
        modbus_set_slave(m_ctx, unit);
}

bool DriveRegisterLink::btnConnectReleased()
{
    if (isConnected()) {
        disconnect();
        return false;
    }
    return connectLink();
}

bool DriveRegisterLink::connectLink()
{
    if (isConnected())
        return true;
    disconnect();
    std::string host;
    int port = 0;
    if (!address(host, port)) {
        qDebug("Connection failed: %s", "RActSpdInj has no remote connection");
        return false;
    }
    m_ctx = modbus_new_tcp(host.c_str(), port);
    if (!m_ctx) {
        qDebug("Connection failed: %s", modbus_strerror(errno));
        return false;
    }
    modbus_set_slave(m_ctx, 2);
    if (modbus_connect(m_ctx) == -1) {
        qDebug("Connection failed: %s", modbus_strerror(errno));
        disconnect();
        return false;
    }
    m_connected = true;
    if (m_observer)
        m_observer(true);
    return true;
}

bool DriveRegisterLink::address(std::string& host, int& port) const
{
    std::shared_ptr<Mivo::DataStore> store = m_store ? m_store : Mivo::Widgets::defaultDataStore();
    const auto descr = store ? store->getDescriptionPtr("RActSpdInj") : nullptr;
    if (!descr || descr->remoteInfo.connection().empty())
        return false;
    host = descr->remoteInfo.connection();
    port = descr->remoteInfo.port();
    return true;
}

int DriveRegisterLink::readDriveRegisters(int address, int count, uint16_t* dest)
{
    return readDriveRegistersFromSlave(address, kInjectionDriveUnit, count, dest);
}

int DriveRegisterLink::readDriveRegistersFromSlave(int address, int unit, int count, uint16_t* dest)
{
    if (!dest)
        return -2;
    if (!connectLink())
        return -3;
    setUnit(unit);
    const int n = readRegisters(address, count, dest);
    return n == count ? count : -1;
}

int DriveRegisterLink::readRegisters(int address, int count, uint16_t* dest)
{
    if (!isConnected() || !dest || count < 1 || count > MODBUS_MAX_READ_REGISTERS)
        return -1;
    return modbus_read_registers(m_ctx, address, count, dest);
}

int DriveRegisterLink::readCoils(int address, int count, uint8_t* dest)
{
    if (!isConnected() || !dest || count < 1 || count > MODBUS_MAX_READ_BITS)
        return -1;
    return modbus_read_bits(m_ctx, address, count, dest);
}
