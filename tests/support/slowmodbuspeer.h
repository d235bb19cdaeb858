/*
 * Runs a small Modbus server whose replies can be stretched out or withheld, to exercise a
 * client's time-outs. start() opens the listener and a wake pipe, then an accept thread hands each
 * connection to a client thread. These threads sleep in select() on their socket and the pipe, or
 * in pause() between bytes, so stop() has to signal both the pipe and the condition variable. The
 * register map is shared by all clients and the test, under its own mutex.
 */
#pragma once
// A Modbus TCP peer on loopback that is slow or silent, as a drive or controller may be:
//   Drip:   answers every request correctly (libmodbus builds the reply from its registers),
//           one byte at a time with a pause between bytes shorter than a per-byte time-out;
//   Silent: accepts the connection and reads the requests, answers nothing.
// Each client is served by a thread of its own; the port is chosen at start().
#include "modbuslisten.h"

#include <modbus.h>

#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace PressconTest {

// Good for one run: stop() frees the register map, and a later start() then returns false. A
// second stop() finds nothing left to release.
class SlowModbusPeer {
public:
    enum class Mode { Drip, Silent };

    explicit SlowModbusPeer(Mode mode = Mode::Drip, int byteDelayMs = 150)
        : m_mode(mode)
        , m_delayMs(byteDelayMs)
        , m_map(modbus_mapping_new(2000, 0, 10000, 0))
    {
    }
    ~SlowModbusPeer() { stop(); }

    bool start()
    {
        if (!m_map)
            return false;
        m_listen = listenOnLoopback(m_ctx, 4, m_port);
        if (m_listen < 0)
            return false;
        // One byte written here wakes every thread: nobody reads it, so the pipe stays readable
        // for all the select() calls.
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        // Started last, because serve() uses the listener and the pipe without a lock.
        m_thread = std::thread([this] { serve(); });
        return true;
    }

    void stop()
    {
        // The flag is set before the wake-up, so a woken thread finds it and ends. The accept
        // thread is joined first; after that m_clients can no longer grow while its threads are
        // joined.
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lk(m_m);
                m_stop = true;
            }
            m_cv.notify_all();
            const char c = 1;
            (void)!::write(m_wake[1], &c, 1);
            m_thread.join();
            for (std::thread& t : m_clients)
                t.join();
            m_clients.clear();
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
        // Closed only after the join, since the accept thread selects on this descriptor.
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        if (m_map)
            modbus_mapping_free(m_map);
        m_map = nullptr;
        if (m_ctx)
            modbus_free(m_ctx);
        m_ctx = nullptr;
    }

    int port() const { return m_port; }
    // The address is not checked: it must be 0 to 9999, and the map must still exist, so call this
    // before stop().
    void setRegister(int address, uint16_t value)
    {
        std::lock_guard<std::mutex> lk(m_mapMutex);
        m_map->tab_registers[address] = value;
    }
    long requests() const { return m_requests.load(); }
    long bytesSent() const { return m_bytes.load(); }

private:
    // Waits `ms`, false when stopped meanwhile.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> lk(m_m);
        // wait_for() gives the value of m_stop at the end: still false after the full time, so the
        // result is true. Spurious wake-ups do not shorten the pause.
        return !m_cv.wait_for(lk, std::chrono::milliseconds(ms), [this] { return m_stop; });
    }
    bool stopping()
    {
        std::lock_guard<std::mutex> lk(m_m);
        return m_stop;
    }

    void serve()
    {
        while (!stopping()) {
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(m_wake[0], &rd);
            FD_SET(m_listen, &rd);
            // After a wake-up the loop condition sees m_stop and ends the thread.
            if (::select(std::max(m_wake[0], m_listen) + 1, &rd, nullptr, nullptr, nullptr) < 0
                || FD_ISSET(m_wake[0], &rd))
                continue;
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0)
                m_clients.emplace_back([this, c] { client(c); });
        }
    }

    void client(int fd)
    {
        // Never connected: this context only parses requests and builds replies on the sockets it
        // is given.
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
        std::vector<uint8_t> query(MODBUS_TCP_MAX_ADU_LENGTH);
        while (ctx && !stopping()) {
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(m_wake[0], &rd);
            FD_SET(fd, &rd);
            if (::select(std::max(m_wake[0], fd) + 1, &rd, nullptr, nullptr, nullptr) < 0 || FD_ISSET(m_wake[0], &rd))
                continue;
            // Set again for each request, because a dripped reply leaves the context on a socket
            // pair that is closed by now.
            modbus_set_socket(ctx, fd);
            const int rc = modbus_receive(ctx, query.data());
            if (rc <= 0)
                break;
            // Counted before the mode is looked at, so requests that Silent ignores count too.
            ++m_requests;
            if (m_mode == Mode::Silent)
                continue;
            // The reply as libmodbus builds it, then out one byte at a time.
            int pair[2];
            // libmodbus writes a reply straight to its socket; the pair catches it so that the
            // bytes can be sent on singly.
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                continue;
            modbus_set_socket(ctx, pair[0]);
            {
                // Held while the reply is built, so setRegister() cannot change a value halfway
                // through.
                std::lock_guard<std::mutex> lk(m_mapMutex);
                modbus_reply(ctx, query.data(), rc, m_map);
            }
            ::shutdown(pair[0], SHUT_WR);
            std::vector<uint8_t> reply;
            uint8_t buf[512];
            ssize_t n;
            // Ends at the end of file that the shutdown of the writing side produces; without it
            // this read would block.
            while ((n = ::read(pair[1], buf, sizeof buf)) > 0)
                reply.insert(reply.end(), buf, buf + n);
            ::close(pair[0]);
            ::close(pair[1]);
            bool gone = false;
            for (uint8_t byte : reply) {
                // The pause comes before each byte, the first included. A reply with one register
                // has 11 bytes and takes about 1650 ms at the default 150 ms.
                if (m_delayMs > 0 && !pause(m_delayMs)) {
                    gone = true;
                    break;
                }
                if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
                    gone = true;
                    break;
                }
                ++m_bytes;
            }
            if (gone)
                break;
        }
        ::close(fd);
        if (ctx)
            modbus_free(ctx);
    }

    Mode m_mode;
    int m_delayMs;
    modbus_t* m_ctx = nullptr;
    modbus_mapping_t* m_map = nullptr;
    int m_listen = -1;
    // Filled by the accept thread alone; threads of closed connections stay here until stop()
    // joins them.
    std::vector<std::thread> m_clients;
    std::mutex m_mapMutex;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
    std::atomic<long> m_requests{0};
    std::atomic<long> m_bytes{0};
};

} // namespace PressconTest
