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
    if (m_ctx) {
        modbus_close(m_ctx);
        modbus_free(m_ctx);
        m_ctx = nullptr;
    }
    m_connected = false;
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
    disconnect();
    std::shared_ptr<Mivo::DataStore> store = m_store ? m_store : Mivo::Widgets::defaultDataStore();
    const auto descr = store ? store->getDescriptionPtr("RActSpdInj") : nullptr;
    if (!descr || descr->remoteInfo.connection().empty()) {
        qDebug("Connection failed: %s", "RActSpdInj has no remote connection");
        return false;
    }
    const std::string host = descr->remoteInfo.connection();
    m_ctx = modbus_new_tcp(host.c_str(), descr->remoteInfo.port());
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
    return true;
}

int DriveRegisterLink::readDriveRegisters(int address, int count, uint16_t* dest)
{
    if (!dest)
        return -2;
    if (!isConnected())
        btnConnectReleased();
    if (!isConnected())
        return -3;
    const int n = modbus_read_registers(m_ctx, address, count, dest);
    return n == count ? count : -1;
}
