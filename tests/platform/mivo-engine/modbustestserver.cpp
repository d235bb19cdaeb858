/*
 * Answers Modbus TCP requests for several clients from one register map in a single thread. The
 * constructor binds the socket and starts the thread, which waits on the listener and the clients
 * with select. The test's reads and writes of the map share m_mutex with the replies, so a reply
 * never mixes old and new registers of one call. The destructor stops and joins the thread before
 * it frees what the thread uses.
 */
#include "modbustestserver.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr int kRegisters = 20000;
}

ModbusTestServer::ModbusTestServer()
{
    m_ctx = modbus_new_tcp("127.0.0.1", 0);
    m_map = modbus_mapping_new(0, 0, kRegisters, 0);
    if (!m_ctx || !m_map)
        return;
    m_listenFd = modbus_tcp_listen(m_ctx, 8);
    if (m_listenFd < 0)
        return;
    // Port 0 above lets the system pick a free port, so the number has to be read back from the
    // bound socket.
    sockaddr_in addr {};
    socklen_t len = sizeof addr;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

ModbusTestServer::~ModbusTestServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_map)
        modbus_mapping_free(m_map);
    if (m_ctx)
        modbus_free(m_ctx);
}

void ModbusTestServer::setRegisters(int address, const std::vector<uint16_t>& values)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (std::size_t k = 0; k < values.size(); ++k)
        m_map->tab_registers[address + int(k)] = values[k];
}

std::vector<uint16_t> ModbusTestServer::registers(int address, int count) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return std::vector<uint16_t>(m_map->tab_registers + address, m_map->tab_registers + address + count);
}

void ModbusTestServer::run()
{
    std::vector<int> clients;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!m_stop) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_listenFd, &set);
        int maxFd = m_listenFd;
        for (int c : clients) {
            FD_SET(c, &set);
            maxFd = std::max(maxFd, c);
        }
        // The 20 ms timeout bounds how long a stop request waits when no client sends anything.
        timeval tv {0, 20000};
        if (select(maxFd + 1, &set, nullptr, nullptr, &tv) <= 0)
            continue;
        if (FD_ISSET(m_listenFd, &set)) {
            const int c = ::accept(m_listenFd, nullptr, nullptr);
            if (c >= 0)
                clients.push_back(c);
        }
        // A client accepted just above is not in this round's set, so its first request waits for
        // the next select.
        for (auto it = clients.begin(); it != clients.end();) {
            if (!FD_ISSET(*it, &set)) {
                ++it;
                continue;
            }
            // All clients share one context, so it must point at this client's socket before the
            // receive and the reply.
            modbus_set_socket(m_ctx, *it);
            const int rc = modbus_receive(m_ctx, query);
            if (rc > 0) {
                std::lock_guard<std::mutex> lk(m_mutex);
                modbus_reply(m_ctx, query, rc, m_map);
                ++it;
            } else if (rc == -1) {
                ::close(*it);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int c : clients)
        ::close(c);
}
