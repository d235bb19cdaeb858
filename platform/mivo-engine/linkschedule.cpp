#include "linkschedule.h"

#include <modbus.h>

#include <algorithm>
#include <random>

namespace Mivo {

namespace {

// Modbus exception codes that say the request itself is wrong: the controller answers the
// same whenever asked.
bool wrongRequest(int code)
{
    return code == MODBUS_EXCEPTION_ILLEGAL_FUNCTION || code == MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS
        || code == MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
}

std::string refusalText(int code)
{
    return code == MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY ? std::string("busy")
                                                         : "exception " + std::to_string(code);
}

} // namespace

LinkSchedule::LinkSchedule() : m_random(std::random_device{}())
{
}

LinkSchedule::TakeBack* LinkSchedule::find(int pos)
{
    for (TakeBack& t : m_owed)
        if (t.pos == pos)
            return &t;
    return nullptr;
}

const LinkSchedule::TakeBack* LinkSchedule::find(int pos) const
{
    return const_cast<LinkSchedule*>(this)->find(pos);
}

LinkSchedule::Clock::duration LinkSchedule::pause(int& pauseMs, int firstMs, int maxMs, bool jitter)
{
    pauseMs = pauseMs > 0 ? std::min(2 * pauseMs, maxMs) : std::min(firstMs, maxMs);
    if (!jitter)
        return std::chrono::milliseconds(pauseMs);
    // From half of the pause to all of it.
    m_random = m_random * 1103515245u + 12345u;
    const int spread = pauseMs / 2;
    const int ms = pauseMs - spread + (spread > 0 ? int((m_random >> 8) % unsigned(spread + 1)) : 0);
    return std::chrono::milliseconds(ms);
}

// ---- what comes in ---------------------------------------------------------------------

void LinkSchedule::write(int pos, Regs regs, uint64_t ticket, Clock::time_point deadline, std::vector<Fate>& fates,
                         int joins)
{
    for (auto it = m_writes.begin(); it != m_writes.end();) {
        if (it->pos != pos) {
            ++it;
        } else if (m_onWire.has(*it)) {
            it->replaced = true; // its answer tells: taken, or replaced
            ++it;
        } else {
            fates.push_back({pos, it->ticket, WriteFate::Replaced, it->exception});
            it = m_writes.erase(it);
        }
    }
    Write w;
    w.pos = pos;
    w.regs = std::move(regs);
    w.seq = ++m_seq;
    w.ticket = ticket;
    w.deadline = deadline;
    w.joins = joins;
    m_writes.push_back(std::move(w));
    recount();
}

void LinkSchedule::owe(int pos, Regs regs, Clock::time_point now, std::vector<Fate>& fates)
{
    for (auto it = m_writes.begin(); it != m_writes.end();) {
        if (it->pos != pos) {
            ++it;
        } else if (m_onWire.has(*it)) {
            it->replaced = true; // refused, it is not sent again
            ++it;
        } else {
            fates.push_back({pos, it->ticket, WriteFate::Replaced, it->exception});
            it = m_writes.erase(it);
        }
    }
    TakeBack* t = find(pos);
    if (!t) {
        m_owed.emplace_back();
        t = &m_owed.back();
    }
    *t = TakeBack();
    t->pos = pos;
    t->regs = std::move(regs);
    t->seq = ++m_seq;
    t->owedAt = now;
    if (m_lastTakeBackPos == pos)
        m_lastTakeBackPos = -1; // a failure after this one's write is not laid to the new one
    recount();
}

void LinkSchedule::fetch(int pos, std::shared_ptr<void> handle)
{
    m_fetches.push_back({pos, std::move(handle)});
    recount();
}

// ---- the next request ------------------------------------------------------------------

bool LinkSchedule::takeBackDue(const TakeBack& t, Clock::time_point now) const
{
    if (t.taken)
        return false;
    if (t.costLink && !m_fullPassDone)
        return false; // the rest of the connection is read first
    if (m_flushing)
        return !t.flushed;
    return now >= t.notBefore && (!t.costLink || now >= t.linkNotBefore);
}

bool LinkSchedule::writeHeadDue(Clock::time_point now) const
{
    return !m_writes.empty() && (m_flushing || now >= m_writes.front().notBefore);
}

void LinkSchedule::expire(Clock::time_point now, std::vector<Fate>& fates)
{
    if (m_writes.empty())
        return;
    // A write goes at least once; its time runs out only once the controller refused it, or
    // while it waits behind one the controller refused and that waits out its pause.
    const Write& head = m_writes.front();
    const bool headOut = m_onWire.has(head);
    const bool headWaits = !headOut && head.exception != 0 && now < head.notBefore;
    const int heldBy = head.exception;
    for (auto it = m_writes.begin(); it != m_writes.end();) {
        const bool out = m_onWire.has(*it);
        const bool refused = it->exception != 0;
        if (out || now < it->deadline || !(refused || headWaits)) {
            ++it;
            continue;
        }
        fates.push_back({it->pos, it->ticket, WriteFate::Busy, refused ? it->exception : heldBy});
        it = m_writes.erase(it);
    }
    recount();
}

LinkSchedule::Request LinkSchedule::next(Clock::time_point now, std::vector<Fate>& fates)
{
    if (m_onWire.kind != Kind::None)
        return {}; // one request at a time
    expire(now, fates);
    Request r;
    // 1. Take-backs, in the order owed.
    for (TakeBack& t : m_owed) {
        if (!takeBackDue(t, now))
            continue;
        if (m_flushing)
            t.flushed = true;
        m_onWire = {Kind::TakeBack, t.pos, t.seq, {}};
        r.kind = Kind::TakeBack;
        r.pos = t.pos;
        r.regs = t.regs;
        return r;
    }
    // 2. Writes, in the order made: the ones after a refused write wait for it.
    if (writeHeadDue(now)) {
        const Write& w = m_writes.front();
        m_onWire = {Kind::Write, w.pos, w.seq, {}};
        r.kind = Kind::Write;
        r.pos = w.pos;
        r.regs = w.regs;
        // With it the writes made as one with it, while they follow each other.
        for (size_t k = 1; k < m_writes.size() && m_writes[k].joins == m_writes[k - 1].pos; ++k) {
            m_onWire.joined.push_back(m_writes[k].seq);
            r.regs.insert(r.regs.end(), m_writes[k].regs.begin(), m_writes[k].regs.end());
        }
        return r;
    }
    // 3. Fetches, in the order asked.
    if (!m_fetches.empty()) {
        Fetch f = std::move(m_fetches.front());
        m_fetches.pop_front();
        recount();
        m_onWire = {Kind::Fetch, f.pos, 0, {}};
        r.kind = Kind::Fetch;
        r.pos = f.pos;
        r.fetch = std::move(f.handle);
        return r;
    }
    // 4. Read-backs of take-backs the controller took.
    if (!m_flushing) {
        for (TakeBack& t : m_owed) {
            if (!t.readBackDue)
                continue;
            t.readBackDue = false;
            m_onWire = {Kind::ReadBack, t.pos, t.seq, {}};
            r.kind = Kind::ReadBack;
            r.pos = t.pos;
            return r;
        }
    }
    return r;
}

LinkSchedule::Clock::time_point LinkSchedule::wakeAt() const
{
    Clock::time_point at = Clock::time_point::max();
    if (m_onWire.kind != Kind::None)
        return at;
    for (const TakeBack& t : m_owed) {
        if (t.readBackDue && !m_flushing)
            return Clock::time_point::min();
        if (t.taken || (t.costLink && !m_fullPassDone) || (m_flushing && t.flushed))
            continue;
        at = std::min(at, m_flushing ? Clock::time_point::min() : std::max(t.notBefore, t.costLink ? t.linkNotBefore
                                                                                                   : t.notBefore));
    }
    if (!m_fetches.empty())
        return Clock::time_point::min();
    if (!m_writes.empty()) {
        const Write& head = m_writes.front();
        at = std::min(at, m_flushing ? Clock::time_point::min() : head.notBefore);
        for (const Write& w : m_writes)
            if (w.exception != 0 || head.exception != 0)
                at = std::min(at, w.deadline);
    }
    return at;
}

// ---- answers ---------------------------------------------------------------------------

void LinkSchedule::settle(std::vector<TakeBack>::iterator it, Effects& e)
{
    e.settled.push_back(it->pos);
    m_owed.erase(it);
}

LinkSchedule::Effects LinkSchedule::answered(const Answer& answer, Clock::time_point now, const Regs* held)
{
    Effects e;
    if (m_onWire.kind == Kind::TakeBack)
        e = answeredTakeBack(answer, now);
    else if (m_onWire.kind == Kind::Write)
        e = answeredWrite(answer, now, held);
    m_onWire = OnWire();
    recount();
    return e;
}

LinkSchedule::Effects LinkSchedule::answeredTakeBack(const Answer& answer, Clock::time_point now)
{
    Effects e;
    m_lastTakeBackPos = m_onWire.pos;
    TakeBack* t = find(m_onWire.pos);
    if (!t || t->seq != m_onWire.seq)
        return e; // owed anew meanwhile: that one goes
    if (answer.result == Answer::Taken) {
        t->taken = true;
        t->takenAt = now;
        t->readBackDue = true;
        t->costLink = false; // its pause keeps growing should its read-back cost the link again
        t->refusal.clear();
        return e;
    }
    if (answer.result != Answer::Refused)
        return e;
    t->refusal = refusalText(answer.exception);
    if (m_flushing)
        return e;
    if (wrongRequest(answer.exception)) {
        t->notBefore = now + pause(t->pauseMs, m_timing.forGoodFirstMs, m_timing.takeBackMaxMs, false);
        if (!t->toldRefused) {
            t->toldRefused = true;
            e.note = Effects::Note::TakeBackRefused;
            e.exception = answer.exception;
        }
    } else {
        // Refused for a moment: again after about a poll interval, for as long as it lasts.
        int first = 0;
        t->notBefore = now + pause(first, m_timing.refusedFirstMs, m_timing.refusedFirstMs, true);
    }
    return e;
}

LinkSchedule::Effects LinkSchedule::answeredWrite(const Answer& answer, Clock::time_point now, const Regs* held)
{
    Effects e;
    m_lastTakeBackPos = -1;
    if (answer.result == Answer::Failed)
        return e; // a failure loses every write with the link (linkDown)
    // Every write the request carried has the same answer.
    std::vector<uint64_t> seqs{m_onWire.seq};
    seqs.insert(seqs.end(), m_onWire.joined.begin(), m_onWire.joined.end());
    for (const uint64_t seq : seqs) {
        const auto it = std::find_if(m_writes.begin(), m_writes.end(), [&](const Write& w) { return w.seq == seq; });
        if (it != m_writes.end())
            answeredPart(it, answer, now, seq == m_onWire.seq ? held : nullptr, e);
    }
    return e;
}

void LinkSchedule::answeredPart(std::deque<Write>::iterator it, const Answer& answer, Clock::time_point now,
                                const Regs* held, Effects& e)
{
    Write& w = *it;
    if (answer.result == Answer::Taken) {
        e.fates.push_back({w.pos, w.ticket, WriteFate::Taken, 0});
        // A later write of the point that the controller took ends what was owed before it.
        const auto owed = std::find_if(m_owed.begin(), m_owed.end(),
                                       [&](const TakeBack& t) { return t.pos == w.pos && t.seq < w.seq; });
        if (owed != m_owed.end())
            settle(owed, e);
        m_writes.erase(it);
        return;
    }
    const int code = answer.exception;
    if (wrongRequest(code)) {
        e.fates.push_back({w.pos, w.ticket, WriteFate::Refused, code});
        e.note = Effects::Note::WriteRefused;
        e.exception = code;
        m_writes.erase(it);
        return;
    }
    if (w.replaced || m_flushing || now >= w.deadline) {
        e.fates.push_back({w.pos, w.ticket, w.replaced ? WriteFate::Replaced : WriteFate::Busy, code});
        m_writes.erase(it);
        return;
    }
    // Refused for a moment: it keeps its place, and goes again after a pause.
    w.exception = code;
    if (!w.before && held)
        w.before = *held;
    w.notBefore = now + pause(w.pauseMs, m_timing.refusedFirstMs, m_timing.refusedMaxMs, true);
    e.note = Effects::Note::WriteRefusedAWhile;
    e.exception = code;
}

void LinkSchedule::readDone()
{
    m_onWire = OnWire();
    m_lastTakeBackPos = -1;
}

LinkSchedule::Effects LinkSchedule::readShows(int pos, const Regs& regs, Clock::time_point askedAt,
                                              Clock::time_point now)
{
    Effects e;
    const auto owed = std::find_if(m_owed.begin(), m_owed.end(), [&](const TakeBack& t) { return t.pos == pos; });
    if (owed != m_owed.end() && askedAt >= owed->owedAt) {
        if (regs == owed->regs) {
            settle(owed, e); // the controller holds it, whoever wrote it
        } else if (owed->taken && askedAt >= owed->takenAt) {
            // Taken but not held: sent again after a pause that grows.
            owed->taken = false;
            owed->readBackDue = false;
            owed->notBefore = now + pause(owed->pauseMs, m_timing.keptFirstMs, m_timing.takeBackMaxMs, false);
            owed->refusal = "the controller keeps its value";
            if (!owed->toldKept) {
                owed->toldKept = true;
                e.note = Effects::Note::TakeBackKept;
            }
        }
    }
    // A write waiting to be sent again whose value the controller changed itself meanwhile.
    for (auto it = m_writes.begin(); it != m_writes.end(); ++it) {
        if (it->pos != pos || m_onWire.has(*it) || !it->before || regs == *it->before || regs == it->regs)
            continue;
        e.fates.push_back({pos, it->ticket, WriteFate::Changed, it->exception});
        m_writes.erase(it);
        break;
    }
    recount();
    return e;
}

void LinkSchedule::failed(bool unanswered, Clock::time_point now)
{
    int pos = -1;
    if (m_onWire.kind == Kind::TakeBack || m_onWire.kind == Kind::ReadBack)
        pos = m_onWire.pos;
    else
        pos = m_lastTakeBackPos;
    m_onWire = OnWire();
    m_lastTakeBackPos = -1;
    TakeBack* t = pos >= 0 && unanswered ? find(pos) : nullptr;
    if (!t)
        return;
    t->costLink = true;
    t->linkNotBefore = now + pause(t->linkPauseMs, m_timing.costLinkFirstMs, m_timing.takeBackMaxMs, false);
    t->refusal = "no answer";
}

// ---- the connection --------------------------------------------------------------------

std::vector<LinkSchedule::Fate> LinkSchedule::linkDown(std::vector<std::shared_ptr<void>>& fetches)
{
    std::vector<Fate> lost;
    for (const Write& w : m_writes)
        lost.push_back({w.pos, w.ticket, WriteFate::Lost, w.exception});
    m_writes.clear();
    for (Fetch& f : m_fetches)
        fetches.push_back(std::move(f.handle));
    m_fetches.clear();
    // What is owed waits for the link and goes first when it is back, taken or not: the
    // controller may have lost it. (One that cost the connection waits for a full pass.)
    for (TakeBack& t : m_owed) {
        t.taken = false;
        t.readBackDue = false;
        t.notBefore = Clock::time_point();
        t.pauseMs = 0;
        t.refusal = t.costLink ? "no answer" : "the link is down";
    }
    m_onWire = OnWire();
    m_lastTakeBackPos = -1;
    m_fullPassDone = false;
    recount();
    return lost;
}

// ---- questions -------------------------------------------------------------------------

bool LinkSchedule::owedTaken(int pos) const
{
    const TakeBack* t = find(pos);
    return !t || t->taken;
}

std::string LinkSchedule::owedRefusal(int pos) const
{
    const TakeBack* t = find(pos);
    return t ? t->refusal : std::string();
}

std::vector<int> LinkSchedule::owedPoints() const
{
    std::vector<int> out;
    for (const TakeBack& t : m_owed)
        out.push_back(t.pos);
    return out;
}

bool LinkSchedule::writeWaiting(int pos) const
{
    return std::any_of(m_writes.begin(), m_writes.end(), [pos](const Write& w) { return w.pos == pos; });
}

} // namespace Mivo
