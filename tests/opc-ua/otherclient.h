#pragma once
// What another (anonymous) client meets meanwhile: its reads of a node for a while, each timed
// from its request to its answer, and a new session every half second, timed until it is
// open. In a thread of its own while `events` runs in the caller's.
#include "uaclient.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

struct OtherClientTimes {
    std::vector<double> reads;    // ms, the reads answered Good
    std::vector<double> sessions; // ms, the sessions opened
    int failed = 0;               // reads and sessions that did not succeed

    static double max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

    static OtherClientTimes measure(int port, int ms, const std::function<void()>& events)
    {
        OtherClientTimes t;
        std::atomic<bool> done{false};
        std::thread other([&] {
            UaClient client;
            if (client.connect(port) != UA_STATUSCODE_GOOD) {
                ++t.failed;
                done = true;
                return;
            }
            QElapsedTimer window;
            window.start();
            qint64 nextSession = 0;
            while (window.elapsed() < ms) {
                UA_Variant v;
                UA_Variant_init(&v);
                QElapsedTimer one;
                one.start();
                const UA_StatusCode rc = UA_Client_readValueAttribute(client.handle(), UA_NODEID_NUMERIC(5, 6034), &v);
                const double took = one.nsecsElapsed() / 1e6;
                UA_Variant_clear(&v);
                if (rc == UA_STATUSCODE_GOOD)
                    t.reads.push_back(took);
                else
                    ++t.failed;
                if (window.elapsed() < nextSession)
                    continue;
                nextSession += 500;
                UaClient newcomer;
                QElapsedTimer open;
                open.start();
                if (newcomer.connect(port) == UA_STATUSCODE_GOOD)
                    t.sessions.push_back(open.nsecsElapsed() / 1e6);
                else
                    ++t.failed;
            }
            done = true;
        });
        while (!done)
            events();
        other.join();
        return t;
    }
};
