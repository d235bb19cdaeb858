#pragma once
// What one connection of the controller link sends next. The link asks it before every
// request and tells it every answer; it holds what waits to go out and decides by one rule
// per kind, in this order:
//   1. take-backs (the 0 that ends a command, ModbusConnector::owe), in the order owed, each
//      once its pause is over; a take-back replaces every write of its point (queued, waiting
//      to be sent again, or on the wire: a refusal of that one ends it);
//   2. writes, in the order they were made: the oldest goes first, and while it waits out a
//      refusal the ones after it wait too, so that they reach the controller in order; writes
//      made as one, of points side by side, go as one request (taken or refused together);
//   3. fresh reads a caller waits for (fetches);
//   4. read-backs of take-backs the controller took;
//   5. nothing: the poll pass reads its next block (the connection's own plan).
// One request is under way at a time. The schedule does no I/O and takes no lock: the link
// guards it with its connection's lock and passes the time in.
#include "modbusconnector.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Mivo {

class LinkSchedule {
public:
    using Clock = std::chrono::steady_clock;
    using Regs = std::vector<uint16_t>;
    using WriteFate = ModbusConnector::WriteFate;

    // Pauses, in ms.
    struct Timing {
        int refusedFirstMs = 50;     // refused for a moment: a write sent again after this, doubling,
                                     // a take-back after this each time
        int refusedMaxMs = 500;      // ... up to this
        int forGoodFirstMs = 1000;   // a take-back refused as a wrong request
        int keptFirstMs = 250;       // a take-back taken but not held
        int costLinkFirstMs = 200;   // a take-back that cost the connection
        int takeBackMaxMs = 2000;    // every pause of a take-back stays within this
    };

    enum class Kind { None, TakeBack, Write, Fetch, ReadBack };
    struct Request {
        Kind kind = Kind::None;
        int pos = -1;                  // the point's position on the connection
        Regs regs;                     // what a write sends (of every point it writes, side by side)
        std::shared_ptr<void> fetch;   // the caller's fetch (Kind::Fetch)
    };
    // A write whose fate is known, to be told.
    struct Fate {
        int pos;
        uint64_t ticket;
        WriteFate fate;
        int exception;
    };
    // What an answer settled besides fates: take-backs held (their points), and what is
    // worth a line in the log.
    struct Effects {
        enum class Note {
            None,
            TakeBackRefused,     // a take-back refused as a wrong request (once until taken)
            TakeBackKept,        // a take-back taken but not held (once)
            WriteRefused,        // a write refused for good
            WriteRefusedAWhile,  // a write refused for a moment (the link logs an episode once)
        };
        std::vector<Fate> fates;
        std::vector<int> settled; // take-backs the controller holds
        Note note = Note::None;
        int exception = 0;        // of the refusal noted
    };

    // How the controller answered a write: taken, refused (its Modbus exception code), or
    // no answer (the link failed).
    struct Answer {
        enum Result { Taken, Refused, Failed } result = Taken;
        int exception = 0;
        static Answer taken() { return {Taken, 0}; }
        static Answer refused(int code) { return {Refused, code}; }
        static Answer failed(bool unanswered) { return {Failed, unanswered ? 1 : 0}; }
    };

    LinkSchedule();

    // ---- what comes in (any thread, under the link's lock) ------------------------------
    // A write of the point: replaces a queued one of it (told Replaced) and goes after every
    // write made before it. `deadline`: until when it is sent again after a refusal.
    // `joins`: the position of the point whose registers end where this one's begin, written
    // as one with it (made just before); -1 for a write of its own.
    void write(int pos, Regs regs, uint64_t ticket, Clock::time_point deadline, std::vector<Fate>& fates,
               int joins = -1);
    // A take-back of the point: replaces its queued writes (told Replaced) and the one on the
    // wire (told Replaced when refused, Taken when taken), and any take-back of it owed before.
    void owe(int pos, Regs regs, Clock::time_point now, std::vector<Fate>& fates);
    void fetch(int pos, std::shared_ptr<void> handle);

    // ---- the next request (the link's worker) -------------------------------------------
    // The next request by the rules above, marked under way; Kind::None when nothing waits
    // that is due now. Writes whose time ran out are told first.
    Request next(Clock::time_point now, std::vector<Fate>& fates);
    // When the next thing waiting will be due (max when nothing waits).
    Clock::time_point wakeAt() const;

    // ---- answers (the link's worker) ----------------------------------------------------
    // The take-back or write under way was answered. `held`: the registers the controller
    // held before it, when known (a write refused for a moment ends when a read shows the
    // controller changed them itself).
    Effects answered(const Answer& answer, Clock::time_point now, const Regs* held = nullptr);
    // The fetch or read-back under way is done; a read-back that could not read (refused, or
    // the link failed) is left to the passes.
    void readDone();
    // A read of the point, asked at `askedAt`, shows regs: settles a take-back that shows,
    // finds one taken but not held, or ends a write waiting to be sent again whose value the
    // controller changed itself meanwhile (told Changed).
    Effects readShows(int pos, const Regs& regs, Clock::time_point askedAt, Clock::time_point now);
    // The request under way failed and the link is lost (unanswered: no answer in time, or a
    // reply that could not be taken). A take-back whose write or read-back it was, or whose
    // write came just before it, waits after the reconnect for a full pass and a pause.
    void failed(bool unanswered, Clock::time_point now);
    // A read of the poll pass was answered (a failure after it is no take-back's).
    void passReadAnswered() { m_lastTakeBackPos = -1; }

    // ---- the connection ------------------------------------------------------------------
    // The link is lost: every write is told Lost, every fetch handed back (to be failed);
    // take-backs wait, and go first when the connection is back.
    std::vector<Fate> linkDown(std::vector<std::shared_ptr<void>>& fetches);
    // The connection's first full poll pass ended (a take-back that cost the connection may go).
    void fullPassDone() { m_fullPassDone = true; }
    // The link stops: everything due is sent once, pauses aside; a refusal for a moment is final.
    void flush() { m_flushing = true; }
    // The link starts (again), with these pauses.
    void resume(Timing timing)
    {
        m_timing = timing;
        m_flushing = false;
        for (TakeBack& t : m_owed)
            t.flushed = false;
        recount();
    }

    // ---- questions ----------------------------------------------------------------------
    bool owes(int pos) const { return find(pos) != nullptr; }
    bool owedTaken(int pos) const;
    std::string owedRefusal(int pos) const;
    int owedCount() const { return int(m_owed.size()); }
    std::vector<int> owedPoints() const;
    // A write of the point waits (queued or under way): its reads are not reported, the
    // store holds the value written.
    bool writeWaiting(int pos) const;
    // Nothing waits at all (no take-back, write or fetch): may be asked without the link's
    // lock, between two requests of the worker, to spare the lock at every read.
    bool nothingWaits() const { return m_waiting.load(std::memory_order_acquire) == 0; }

private:
    struct TakeBack {
        int pos = -1;
        Regs regs;
        uint64_t seq = 0;
        Clock::time_point owedAt{};
        bool taken = false;          // the controller took it; read back next
        Clock::time_point takenAt{};
        bool readBackDue = false;
        Clock::time_point notBefore{};
        int pauseMs = 0;             // a wrong request, or taken but not held
        bool toldRefused = false;    // logged once: refused as a wrong request
        bool toldKept = false;       // logged once: taken but not held
        bool costLink = false;       // its write or read-back cost the connection
        int linkPauseMs = 0;
        Clock::time_point linkNotBefore{};
        bool flushed = false;        // sent once while the link stops
        std::string refusal;
    };
    struct Write {
        int pos = -1;
        Regs regs;
        uint64_t seq = 0;
        uint64_t ticket = 0;
        Clock::time_point deadline{};
        Clock::time_point notBefore{};
        int pauseMs = 0;
        int exception = 0;           // the last refusal's
        bool replaced = false;       // under way when a later write or a take-back came
        std::optional<Regs> before;  // what the controller held when it first refused it
        int joins = -1;              // goes in one request with the write of this point before it
    };
    struct Fetch {
        int pos;
        std::shared_ptr<void> handle;
    };
    struct OnWire {
        Kind kind = Kind::None;
        int pos = -1;
        uint64_t seq = 0;
        std::vector<uint64_t> joined; // further writes of the same request
        bool has(const Write& w) const
        {
            return kind == Kind::Write && (w.seq == seq || std::find(joined.begin(), joined.end(), w.seq) != joined.end());
        }
    };

    TakeBack* find(int pos);
    const TakeBack* find(int pos) const;
    bool takeBackDue(const TakeBack& t, Clock::time_point now) const;
    bool writeHeadDue(Clock::time_point now) const;
    void expire(Clock::time_point now, std::vector<Fate>& fates);
    Effects answeredTakeBack(const Answer& answer, Clock::time_point now);
    Effects answeredWrite(const Answer& answer, Clock::time_point now, const Regs* held);
    void answeredPart(std::deque<Write>::iterator it, const Answer& answer, Clock::time_point now, const Regs* held,
                      Effects& e);
    // The pause grown from pauseMs (firstMs the first time), up to maxMs; with a random part
    // (busy answers), so that the tries do not fall into step with a controller busy at
    // regular times.
    Clock::duration pause(int& pauseMs, int firstMs, int maxMs, bool jitter);
    void settle(std::vector<TakeBack>::iterator it, Effects& e);
    // After every change of what waits.
    void recount()
    {
        m_waiting.store(int(m_owed.size() + m_writes.size() + m_fetches.size()), std::memory_order_release);
    }

    Timing m_timing;
    std::vector<TakeBack> m_owed;    // in the order owed
    std::deque<Write> m_writes;      // in the order made
    std::deque<Fetch> m_fetches;
    OnWire m_onWire;
    // The take-back whose write was the last request answered: a failure of the request
    // after it is laid to it (a reply with bytes to spare breaks the next one).
    int m_lastTakeBackPos = -1;
    uint64_t m_seq = 0;
    bool m_fullPassDone = false;
    bool m_flushing = false;
    uint32_t m_random;
    std::atomic<int> m_waiting{0};
};

} // namespace Mivo
