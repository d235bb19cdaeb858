// Benchmark of the controller link: full poll passes of 2,000 remote 32-bit variables
// over loopback against the controller stand-in's server. Prints the median time of a
// full pass (target: under 10 ms) and, as the reference, the time of raw libmodbus reads
// of the same registers in blocks of up to 125 on one connection. Prints
// BENCH|<figure>|<measured>|<goal>|<reference> lines.
//
//   bench_link [cycles]
#include "plcsimserver.h"

#include <modbusconnector.h>

#include <modbus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;
using ControllerSim::PlcSimServer;
using Mivo::ModbusConnector;

namespace {

constexpr int kVariables = 2000;

struct Figures {
    double median, min, p90;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms[(ms.size() * 9) / 10]};
}

// Runs `cycles` passes; when `changeAll` is set, every variable changes before each pass,
// so each pass also reports 2,000 changed values.
// Raw libmodbus: the registers of `addresses` (two each) read in blocks of up to 125
// registers, a block spanning the gaps between them; median time of a pass.
double rawPass(const std::vector<int>& addresses, int port, int cycles)
{
    std::vector<int> sorted = addresses;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<int, int>> blocks;
    for (int a : sorted) {
        if (!blocks.empty() && a + 2 - blocks.back().first <= 125)
            blocks.back().second = a + 2 - blocks.back().first;
        else
            blocks.push_back({a, 2});
    }
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "bench_link: raw connection failed\n");
        std::exit(1);
    }
    uint16_t regs[125];
    std::vector<double> ms;
    for (int c = 0; c < cycles + 3; ++c) {
        const Clock::time_point start = Clock::now();
        for (const auto& b : blocks)
            modbus_read_registers(ctx, b.first, b.second, regs);
        if (c >= 3)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return figures(ms).median;
}

Figures run(const char* title, const std::vector<int>& addresses, int cycles, bool changeAll,
            double* raw = nullptr)
{
    PlcSimServer server;
    for (int i = 0; i < kVariables; ++i)
        server.addRegisters(addresses[size_t(i)], {0, uint16_t(i)});
    std::string err;
    if (!server.start(&err)) {
        std::fprintf(stderr, "bench_link: %s\n", err.c_str());
        std::exit(1);
    }

    std::vector<ModbusConnector::Point> points;
    for (int i = 0; i < kVariables; ++i) {
        ModbusConnector::Point p;
        p.index = i;
        p.host = "127.0.0.1";
        p.port = server.port();
        p.address = addresses[size_t(i)];
        p.nRegisters = 2;
        points.push_back(p);
    }

    std::mutex m;
    std::condition_variable cv;
    std::vector<double> passMs;
    const int warmUp = 3;
    int passes = 0;
    uint16_t generation = 1;
    std::atomic<long> reports{0};
    Clock::time_point passStart;

    ModbusConnector link;
    link.setPollInterval(0);
    link.setReadHandler([&](int, const std::vector<uint16_t>&) { ++reports; });
    link.setPassHandler([&] {
        const Clock::time_point end = Clock::now();
        std::lock_guard<std::mutex> lk(m);
        if (passes >= warmUp && int(passMs.size()) < cycles)
            passMs.push_back(std::chrono::duration<double, std::milli>(end - passStart).count());
        ++passes;
        if (changeAll) {
            ++generation;
            for (int i = 0; i < kVariables; ++i)
                server.setRegisters(addresses[size_t(i)], {generation, uint16_t(i)});
        }
        passStart = Clock::now();
        cv.notify_all();
    });
    link.setPoints(points);
    {
        std::lock_guard<std::mutex> lk(m);
        passStart = Clock::now();
    }
    link.start();
    {
        std::unique_lock<std::mutex> lk(m);
        if (!cv.wait_for(lk, std::chrono::seconds(60), [&] { return int(passMs.size()) >= cycles; })) {
            std::fprintf(stderr, "bench_link: the link made no progress (errors %d)\n",
                         link.nErrors.load());
            std::exit(1);
        }
    }
    link.stop();
    if (raw)
        *raw = rawPass(addresses, server.port(), cycles);
    const PlcSimServer::Stats s = server.stats();
    const Figures f = figures(passMs);
    std::printf("%-34s median %6.2f ms  min %6.2f ms  p90 %6.2f ms  (%d passes, %ld requests/pass, "
                "errors %d, reports %ld)\n",
                title, f.median, f.min, f.p90, cycles, s.readRequests / std::max(1, passes),
                link.nErrors.load(), reports.load());
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const int cycles = argc > 1 ? std::max(5, std::atoi(argv[1])) : 50;

    std::vector<int> adjacent;
    for (int i = 0; i < kVariables; ++i)
        adjacent.push_back(2 * i);

    // As a real database: variables in runs with small gaps and a few jumps.
    std::vector<int> spread;
    std::mt19937 rng(7);
    int a = 100;
    for (int i = 0; i < kVariables; ++i) {
        spread.push_back(a);
        const int r = int(rng() % 100);
        a += 2 + (r < 70 ? 0 : r < 95 ? int(rng() % 6) : 100 + int(rng() % 400));
    }

    std::printf("full poll of %d remote 32-bit variables over loopback, %d passes each\n",
                kVariables, cycles);
    double raw1 = 0, raw2 = 0;
    const Figures f1 = run("adjacent registers", adjacent, cycles, false, &raw1);
    const Figures f2 = run("spread registers", spread, cycles, false, &raw2);
    const Figures f3 = run("adjacent, every value changing", adjacent, cycles, true);
    const double worst = std::max({f1.median, f2.median, f3.median});
    std::printf("median full cycle: %.2f ms (target < 10 ms): %s\n", worst,
                worst < 10.0 ? "met" : "NOT met");
    std::printf("BENCH|link: full poll of 2,000 variables, adjacent registers (median)|%.2f ms|< 10 ms|raw libmodbus, same registers: %.2f ms\n",
                f1.median, raw1);
    std::printf("BENCH|link: full poll of 2,000 variables, spread registers (median)|%.2f ms|< 10 ms|raw libmodbus, same registers: %.2f ms\n",
                f2.median, raw2);
    std::printf("BENCH|link: full poll, every value changing (median)|%.2f ms|< 10 ms|-\n", f3.median);
    return 0;
}
