#pragma once
// Method calls of several signed-in clients, each client sending its calls at once without
// waiting for their answers (an MES with several requests under way): in turn a job with
// values of its own, the counter reset, another job and the stop at the cycle's end. Each
// client's events run in a thread of its own while the calls live.
#include "jobcall.h"
#include "uaclient.h"

#include <open62541/client_highlevel_async.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class WaitingCalls {
public:
    // A status not yet answered.
    static constexpr UA_StatusCode kWaiting = UA_STATUSCODE_GOODCOMPLETESASYNCHRONOUSLY;

    WaitingCalls(const std::vector<std::unique_ptr<UaClient>>& clients, int callsEach)
    {
        const int n = int(clients.size()) * callsEach;
        for (int i = 0; i < n; ++i) {
            auto call = std::make_unique<Call>();
            call->object = i % 2 ? 5016 : 5015;
            call->method = i % 4 == 1 ? 7009 : i % 4 == 3 ? 7011 : 7006;
            if (call->method == 7006)
                call->args = jobArgs(Job{QStringLiteral("WAITING-%1").arg(i), "D", "C", "R", "PD", {"PP"}, {"X"},
                                         {"Y"}, false, quint64(1000 + i), 10, 0.0, "M", quint32(2 + i)});
            m_calls.push_back(std::move(call));
        }
        for (size_t c = 0; c < clients.size(); ++c) {
            UA_Client* client = clients[c]->handle();
            // The calls are answered one after the other: the last ones wait long.
            UA_Client_getConfig(client)->timeout = 600000;
            m_pumps.emplace_back([this, client, c, callsEach] {
                for (int k = 0; k < callsEach; ++k) {
                    Call& call = *m_calls[c * size_t(callsEach) + size_t(k)];
                    UA_Client_call_async(client, UA_NODEID_NUMERIC(5, call.object), UA_NODEID_NUMERIC(5, call.method),
                                         call.args.size(), call.args.data(), onCalled, &call, nullptr);
                }
                ++m_sent;
                while (m_pumping)
                    UA_Client_run_iterate(client, 5);
            });
        }
    }
    ~WaitingCalls()
    {
        m_pumping = false;
        for (std::thread& t : m_pumps)
            t.join();
        for (auto& c : m_calls)
            clearArgs(c->args);
    }
    WaitingCalls(const WaitingCalls&) = delete;
    WaitingCalls& operator=(const WaitingCalls&) = delete;

    int size() const { return int(m_calls.size()); }
    bool allSent() const { return m_sent == int(m_pumps.size()); }
    int unanswered() const
    {
        return int(std::count_if(m_calls.begin(), m_calls.end(),
                                 [](const std::unique_ptr<Call>& c) { return c->status == kWaiting; }));
    }
    std::vector<UA_StatusCode> statuses() const
    {
        std::vector<UA_StatusCode> out;
        for (const auto& c : m_calls)
            out.push_back(c->status);
        return out;
    }

private:
    struct Call {
        UA_UInt32 object = 0;
        UA_UInt32 method = 0;
        std::vector<UA_Variant> args;
        std::atomic<UA_StatusCode> status{kWaiting};
    };
    static void onCalled(UA_Client*, void* userdata, UA_UInt32, UA_CallResponse* response)
    {
        UA_StatusCode rc = response->responseHeader.serviceResult;
        if (rc == UA_STATUSCODE_GOOD && response->resultsSize == 1)
            rc = response->results[0].statusCode;
        static_cast<Call*>(userdata)->status = rc;
    }

    std::vector<std::unique_ptr<Call>> m_calls;
    std::vector<std::thread> m_pumps;
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_pumping{true};
};
