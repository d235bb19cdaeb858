#pragma once
// The writes a thread makes while a scope lives: the store gives each write of a controller
// variable a ticket (writeticket.h) and keeps the last one here, and a write refused for a
// moment is sent again for the scope's time at most. The write gate opens one around each
// write it makes; without one a write is sent again for ModbusConnector::kWriteRetryMs.
//
//   Mivo::WriteScope scope;
//   store.setValue(index, value);
//   const Mivo::WriteTicketPtr ticket = scope.last(); // null: no write was made
#include "writeticket.h"

#include <vector>

namespace Mivo {

class WriteScope {
public:
    // retryMs < 0: the link's default.
    explicit WriteScope(int retryMs = -1);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    WriteTicketPtr last() const { return m_last; }
    // Every write made in the scope, in the order made.
    const std::vector<WriteTicketPtr>& all() const { return m_all; }
    int retryMs() const { return m_retryMs; }

    // The scope of the calling thread (the innermost), or null.
    static WriteScope* current();
    // The store keeps the ticket of a write made in the scope.
    void keep(WriteTicketPtr ticket)
    {
        m_all.push_back(ticket);
        m_last = std::move(ticket);
    }

private:
    int m_retryMs;
    WriteScope* m_outer;
    WriteTicketPtr m_last;
    std::vector<WriteTicketPtr> m_all;
};

} // namespace Mivo
