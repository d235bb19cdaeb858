// plcsim: the controller stand-in. Serves, over Modbus TCP, the holding registers of the
// remote variables of a variable database with their default values, and keeps what
// clients write, until it gets SIGINT or SIGTERM.
//
//   plcsim [--address A] [--port P] [--connection NAME] [--strict] [--churn MS]
//          [--busy-share PERCENT] [--answer-delay MS] DB.CFG
//
// --address   address to listen on (default 127.0.0.1)
// --port      port to listen on; 0 picks a free one. Default: the port the selected
//             variables declare (they must agree on one).
// --connection serve only the variables of that db.cfg connection (its name or host);
//             without it, every remote variable on the listening port (every remote
//             variable when the port is picked freely).
// --strict    answer requests for registers no variable declares with an exception.
// --churn MS  every MS milliseconds the values the controller measures change: every
//             read-only 32-bit number served counts one up (for soak runs).
// --busy-share PERCENT  the share of reads SIGRTMIN answers "busy" (default 5).
// --answer-delay MS  every request is answered MS milliseconds late, as a controller that
//             serves Modbus once per cycle answers (default 0: at once).
//
// The first line on standard output is "plcsim listening on ADDRESS:PORT". SIGUSR1 prints
// one line of the requests served so far:
//   "plcsim requests read=N write=N other=N exceptions=N connections=N maxread=N".
// SIGUSR2 turns busy on and off: while busy, every read is answered with the exception
// "server device busy", as a busy or rebooting controller does; it prints "plcsim busy" or
// "plcsim not busy". SIGRTMIN turns on and off a controller that answers that share of the
// reads, at random, with "server device busy"; it prints "plcsim some reads busy" or
// "plcsim no reads busy".
#include "dbregisterloader.h"
#include "plcsimserver.h"

#include <configerror.h>
#include <datastore.h>

#include <QCoreApplication>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "plcsim: %s\n", why);
    std::fprintf(stderr,
                 "usage: plcsim [--address A] [--port P] [--connection NAME] [--strict] [--churn MS] "
                 "[--busy-share PERCENT] [--answer-delay MS] DB.CFG\n");
    return 2;
}

bool parsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 65535)
        return false;
    port = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string address = "127.0.0.1";
    std::string dbPath;
    int port = -1;
    bool strict = false;
    int churnMs = 0;
    int busyPercent = 5;
    int answerDelayMs = 0;
    ControllerSim::DbRegisterLoader::Selection sel;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "plcsim: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--address") {
            const char* v = value("--address");
            if (!v)
                return usage(nullptr);
            address = v;
        } else if (a == "--port") {
            const char* v = value("--port");
            if (!v || !parsePort(v, port))
                return usage("bad port");
        } else if (a == "--connection") {
            const char* v = value("--connection");
            if (!v)
                return usage(nullptr);
            sel.connection = v;
        } else if (a == "--churn") {
            const char* v = value("--churn");
            if (!v || !parsePort(v, churnMs) || churnMs == 0)
                return usage("bad churn period");
        } else if (a == "--busy-share") {
            const char* v = value("--busy-share");
            if (!v || !parsePort(v, busyPercent) || busyPercent > 100)
                return usage("bad busy share");
        } else if (a == "--answer-delay") {
            const char* v = value("--answer-delay");
            if (!v || !parsePort(v, answerDelayMs) || answerDelayMs > 10000)
                return usage("bad answer delay");
        } else if (a == "--strict") {
            strict = true;
        } else if (a == "-h" || a == "--help") {
            usage(nullptr);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (dbPath.empty()) {
            dbPath = a;
        } else {
            return usage("one database only");
        }
    }
    if (dbPath.empty())
        return usage("no database given");

    // SIGINT and SIGTERM are taken by sigwait below: blocked before any thread starts, so
    // that every thread inherits the mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigaddset(&set, SIGRTMIN);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    QCoreApplication app(argc, argv); // the store's notifier is a QObject

    std::shared_ptr<Mivo::DataStore> store;
    try {
        store = Mivo::DataStore::load(dbPath);
    } catch (const Mivo::ConfigError& e) {
        std::fprintf(stderr, "plcsim: %s\n", e.what());
        return 1;
    }

    if (port < 0) {
        port = ControllerSim::DbRegisterLoader::portOf(*store, sel);
        if (port == 0) {
            std::fprintf(stderr, "plcsim: the database gives no single port for the selected "
                                 "variables; use --port or --connection\n");
            return 2;
        }
    }
    sel.port = port; // port 0: picked freely, every selected variable is served

    ControllerSim::PlcSimServer server(address, port);
    server.setStrict(strict);
    server.setAnswerDelay(answerDelayMs);
    const ControllerSim::DbRegisterLoader::Result res =
        ControllerSim::DbRegisterLoader::load(server, *store, sel, &std::cerr);

    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "plcsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("plcsim listening on %s:%d\n", address.c_str(), server.port());
    std::printf("plcsim serving %d variables in %d registers from %s\n", res.variables,
                res.registers, dbPath.c_str());
    std::fflush(stdout);

    // Measured values that change: the first registers of the read-only 32-bit numbers.
    std::vector<int> measured;
    if (churnMs > 0) {
        for (const Mivo::ModbusConnector::Point& p : store->remotePoints()) {
            const Mivo::VariableDescr d = store->getDescriptionCopy(p.index);
            if (p.nRegisters == 2 && d.access == 1 && !d.isCString() && !d.isStringKind() && d.kind != Mivo::PLC_BOOL)
                measured.push_back(p.address);
        }
        std::printf("plcsim changes %zu measured values every %d ms\n", measured.size(), churnMs);
        std::fflush(stdout);
    }
    std::atomic<bool> stopping{false};
    std::thread churn;
    if (!measured.empty()) {
        churn = std::thread([&] {
            uint32_t step = 0;
            while (!stopping.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(churnMs));
                ++step;
                for (int a : measured)
                    server.setRegisters(a, {uint16_t(step >> 16), uint16_t(step & 0xffff)});
            }
        });
    }

    int sig = 0;
    int someBusy = -1; // the refusal rule while some reads are answered busy
    for (;;) {
        sigwait(&set, &sig);
        if (sig == SIGRTMIN) {
            if (someBusy < 0) {
                ControllerSim::PlcSimServer::Refusal busy;
                busy.exception = 6;
                busy.share = busyPercent / 100.0;
                someBusy = server.addRefusal(busy);
            } else {
                server.removeRefusal(someBusy);
                someBusy = -1;
            }
            std::printf(someBusy >= 0 ? "plcsim some reads busy\n" : "plcsim no reads busy\n");
            std::fflush(stdout);
            continue;
        }
        if (sig == SIGUSR2) {
            const bool busy = server.mode() != ControllerSim::PlcSimServer::Mode::Busy;
            server.setMode(busy ? ControllerSim::PlcSimServer::Mode::Busy : ControllerSim::PlcSimServer::Mode::Serve);
            std::printf(busy ? "plcsim busy\n" : "plcsim not busy\n");
            std::fflush(stdout);
            continue;
        }
        if (sig != SIGUSR1)
            break;
        const ControllerSim::PlcSimServer::Stats st = server.stats();
        std::printf("plcsim requests read=%ld write=%ld other=%ld exceptions=%ld connections=%ld maxread=%d\n",
                    st.readRequests, st.writeRequests, st.otherRequests, st.exceptions, st.connections,
                    st.maxReadCount);
        std::fflush(stdout);
    }
    stopping = true;
    if (churn.joinable())
        churn.join();
    server.stop();
    store->shutdown();
    return 0;
}
