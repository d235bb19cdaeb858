/*
 * Looks up the drives' server in the description of a PLC variable and passes read requests for it
 * to the Modbus worker. The lookup is repeated for each request, so a changed host or port takes
 * effect with the next one, when the worker reconnects.
 */
#include "driveregisterlink.h"

#include "datastore.h"

#include <mivo/widgets/defaultstore.h>

#include <QDebug>

// Created on first use; the worker object then belongs to the calling thread, where its callbacks
// run.
DriveRegisterLink& DriveRegisterLink::shared()
{
    static DriveRegisterLink link;
    return link;
}

DriveRegisterLink::DriveRegisterLink()
    : m_worker(std::make_unique<DriveModbusWorker>())
{
    QObject::connect(m_worker.get(), &DriveModbusWorker::connectionChanged, m_worker.get(), [this](bool up) {
        if (m_observer)
            m_observer(up);
    });
}

DriveRegisterLink::~DriveRegisterLink() = default;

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

bool DriveRegisterLink::request(std::vector<Read> reads, int deadlineMs, QObject* context, Progress progress,
                                Finished finished)
{
    std::string host;
    int port = 0;
    if (!address(host, port)) {
        qDebug("Connection failed: %s", "RActSpdInj has no remote connection");
        return false;
    }
    m_worker->request(host, port, std::move(reads), deadlineMs, context, std::move(progress), std::move(finished));
    return true;
}

// An empty read list makes the worker connect, or report a connection already open. When this
// returns false, nothing was queued and `done` is not called.
bool DriveRegisterLink::connectLink(QObject* context, std::function<void(bool)> done)
{
    return request({}, kConnectMs, context, {}, [done](const Result& r) {
        if (!r.connected)
            qDebug() << "Connection failed:" << r.error;
        if (done)
            done(r.connected);
    });
}

void DriveRegisterLink::disconnect()
{
    m_worker->release();
}

bool DriveRegisterLink::isConnected() const
{
    return m_worker->isConnected();
}

bool DriveRegisterLink::busy() const
{
    return m_worker->busy();
}
