// The order in which a connection of the link sends what waits: one row per case, each a
// short script of what comes in and how the controller answers, and what went out in
// which order. The script drives a controller of its own (one register a point), so that a
// write it takes, a value it keeps or changes itself, is what the next read shows.
//
// Script words (separated by ';'):
//   w P V     a write of point P (value V), sent again for 10 s after a refusal
//   w0 P V    the same, not sent again (an OPC UA client's)
//   wj P V    a write made as one with the write just before (its point's registers follow)
//   o P V     a take-back of point P to V
//   f P       a fetch of point P
//   next      what the schedule sends now: "W1=5" a write ("W1=5,6" of points 1 and 2 as one),
//             "T1=0" a take-back, "F1" a fetch,
//             "R1" a read-back, "-" nothing
//   ok        the request under way is answered: a write is taken (the controller holds V)
//   keep      a write is answered as taken, but the controller keeps its value
//   busy      refused for a moment (exception 06);  bad  refused for good (exception 02)
//   fail      the request under way, or the read after the last request, gets no answer
//   down      the link is lost;  pass  the connection's first full pass ends
//   ctl P V   the controller sets P itself
//   read P    a poll read of P shows what the controller holds;  early P  the same, but
//             asked before the last take-back was owed
//   t MS      time goes by
#include "linkschedule.h"

#include <QtTest>

#include <map>

using namespace Mivo;
using Clock = LinkSchedule::Clock;
using Kind = LinkSchedule::Kind;
using WriteFate = ModbusConnector::WriteFate;

namespace {

const char* fateName(WriteFate f)
{
    switch (f) {
    case WriteFate::Taken: return "Taken";
    case WriteFate::Refused: return "Refused";
    case WriteFate::Busy: return "Busy";
    case WriteFate::Lost: return "Lost";
    case WriteFate::Replaced: return "Replaced";
    case WriteFate::Changed: return "Changed";
    }
    return "?";
}

struct Run {
    LinkSchedule schedule;
    Clock::time_point now = Clock::now();
    std::map<int, uint16_t> controller; // what it holds
    QStringList sent;
    QStringList fates;
    QStringList settled;
    uint64_t tickets = 0;
    LinkSchedule::Request onWire;
    Clock::time_point lastOwed{};
    int lastWritten = -1;

    void take(const std::vector<LinkSchedule::Fate>& told)
    {
        for (const auto& f : told)
            fates << QStringLiteral("%1:%2").arg(f.ticket).arg(fateName(f.fate));
    }
    void take(const LinkSchedule::Effects& e)
    {
        take(e.fates);
        for (int pos : e.settled)
            settled << QString::number(pos);
    }
    void shows(int pos, Clock::time_point askedAt)
    {
        take(schedule.readShows(pos, {controller[pos]}, askedAt, now));
    }
    // The request under way is answered: "ok", "keep", "busy" or "bad".
    void answer(const QString& how)
    {
        const LinkSchedule::Request r = onWire;
        onWire = LinkSchedule::Request();
        if (r.kind == Kind::None)
            QFAIL("nothing under way");
        if (r.kind == Kind::Fetch || r.kind == Kind::ReadBack) {
            schedule.readDone();
            if (how == "ok" || how == "keep")
                shows(r.pos, now);
            return;
        }
        const bool known = controller.count(r.pos) > 0;
        const LinkSchedule::Regs held{controller[r.pos]};
        const LinkSchedule::Answer a = how == "busy" ? LinkSchedule::Answer::refused(6)
            : how == "bad"                           ? LinkSchedule::Answer::refused(2)
                                                     : LinkSchedule::Answer::taken();
        take(schedule.answered(a, now, known ? &held : nullptr));
        for (size_t k = 0; how == "ok" && k < r.regs.size(); ++k)
            controller[r.pos + int(k)] = r.regs[k]; // points side by side, one register each
    }
    void script(const QString& text)
    {
        for (const QString& step : text.split(';', Qt::SkipEmptyParts)) {
            const QStringList w = step.simplified().split(' ');
            const QString& verb = w[0];
            auto arg = [&](int i) { return w.value(i).toInt(); };
            std::vector<LinkSchedule::Fate> told;
            if (verb == "w" || verb == "w0" || verb == "wj") {
                const int retry = verb == "w0" ? 0 : 10000;
                schedule.write(arg(1), {uint16_t(arg(2))}, ++tickets, now + std::chrono::milliseconds(retry), told,
                               verb == "wj" ? lastWritten : -1);
                lastWritten = arg(1);
            } else if (verb == "o") {
                lastOwed = now;
                schedule.owe(arg(1), {uint16_t(arg(2))}, now, told);
            } else if (verb == "f") {
                schedule.fetch(arg(1), std::make_shared<int>(arg(1)));
            } else if (verb == "next") {
                onWire = schedule.next(now, told);
                switch (onWire.kind) {
                case Kind::None: sent << "-"; break;
                case Kind::TakeBack: sent << QStringLiteral("T%1=%2").arg(onWire.pos).arg(onWire.regs[0]); break;
                case Kind::Write: {
                    QStringList values;
                    for (const uint16_t v : onWire.regs)
                        values << QString::number(v);
                    sent << QStringLiteral("W%1=%2").arg(onWire.pos).arg(values.join(','));
                    break;
                }
                case Kind::Fetch: sent << QStringLiteral("F%1").arg(onWire.pos); break;
                case Kind::ReadBack: sent << QStringLiteral("R%1").arg(onWire.pos); break;
                }
            } else if (verb == "ok" || verb == "keep" || verb == "busy" || verb == "bad") {
                answer(verb);
            } else if (verb == "fail") {
                onWire = LinkSchedule::Request();
                schedule.failed(true, now);
            } else if (verb == "down") {
                std::vector<std::shared_ptr<void>> fetches;
                take(schedule.linkDown(fetches));
            } else if (verb == "pass") {
                schedule.fullPassDone();
            } else if (verb == "ctl") {
                controller[arg(1)] = uint16_t(arg(2));
            } else if (verb == "read") {
                shows(arg(1), now);
            } else if (verb == "early") {
                shows(arg(1), lastOwed - std::chrono::seconds(1));
            } else if (verb == "t") {
                now += std::chrono::milliseconds(arg(1));
            } else {
                QFAIL(qPrintable("unknown word " + verb));
            }
            take(told);
        }
    }
};

} // namespace

class TestLinkSchedule : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void takeBackPausesStayShort();
};

void TestLinkSchedule::order_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("fates");
    QTest::addColumn<QString>("settled");

    // Take-backs replace every write of their point, and nothing of the point goes after them.
    QTest::newRow("take-back while the press is on the wire, refused")
        << "w 1 1; next; o 1 0; busy; next; ok; next; ok; t 2000; next"
        << "W1=1 T1=0 R1 -" << "1:Replaced" << "1";
    QTest::newRow("take-back while the press is on the wire, taken")
        << "w 1 1; next; o 1 0; ok; next; ok; next; ok; t 2000; next"
        << "W1=1 T1=0 R1 -" << "1:Taken" << "1";
    QTest::newRow("take-back of a write waiting to be sent again")
        << "w 1 1; next; busy; t 5; o 1 0; next; ok; next; ok; t 2000; next"
        << "W1=1 T1=0 R1 -" << "1:Replaced" << "1";
    QTest::newRow("take-back of a queued write")
        << "w 1 1; o 1 0; next; ok; next; ok; next"
        << "T1=0 R1 -" << "1:Replaced" << "1";
    QTest::newRow("a press after the release goes after its take-back")
        << "o 1 0; w 1 1; next; ok; next; ok; next"
        << "T1=0 W1=1 -" << "1:Taken" << "1";

    // Writes reach the controller in the order they were made.
    QTest::newRow("writes refused for a moment land in order")
        << "w 1 1; next; busy; w 2 2; w 3 3; next; t 100; next; ok; next; ok; next; ok; next"
        << "W1=1 - W1=1 W2=2 W3=3 -" << "1:Taken 2:Taken 3:Taken" << "";
    QTest::newRow("a later write of a point goes where it was made")
        << "w 1 1; w 2 2; w 1 5; next; ok; next; ok; next"
        << "W2=2 W1=5 -" << "1:Replaced 2:Taken 3:Taken" << "";
    QTest::newRow("a write refused for good does not hold the next")
        << "w 1 1; w 2 2; next; bad; next; ok; next"
        << "W1=1 W2=2 -" << "1:Refused 2:Taken" << "";

    // Writes made as one, of points side by side: one request.
    QTest::newRow("made as one: one request, taken together")
        << "w 1 1; wj 2 2; next; ok; next"
        << "W1=1,2 -" << "1:Taken 2:Taken" << "";
    QTest::newRow("made as one: refused together")
        << "w 1 1; wj 2 2; next; bad; next"
        << "W1=1,2 -" << "1:Refused 2:Refused" << "";
    QTest::newRow("made as one: sent again together")
        << "w 1 1; wj 2 2; next; busy; t 100; next; ok; next"
        << "W1=1,2 W1=1,2 -" << "1:Taken 2:Taken" << "";
    QTest::newRow("made as one, one of them replaced: each alone")
        << "w 1 1; wj 2 2; w 1 5; next; ok; next; ok; next"
        << "W2=2 W1=5 -" << "1:Replaced 2:Taken 3:Taken" << "";
    QTest::newRow("made one after the other: each alone")
        << "w 1 1; w 2 2; next; ok; next; ok"
        << "W1=1 W2=2" << "1:Taken 2:Taken" << "";

    // Kinds: take-backs, then writes, then fetches, then read-backs, then the pass.
    QTest::newRow("a take-back goes before writes made earlier")
        << "w 1 1; o 2 0; next; ok; next; ok; next; ok; next"
        << "T2=0 W1=1 R2 -" << "1:Taken" << "2";
    QTest::newRow("another key's press goes before the read-back")
        << "o 1 0; next; ok; w 2 1; next; ok; next; ok; next"
        << "T1=0 W2=1 R1 -" << "1:Taken" << "1";
    QTest::newRow("a fetch after the writes, before the read-backs")
        << "o 1 0; next; ok; f 3; w 2 1; next; ok; next; ok; next; ok; next"
        << "T1=0 W2=1 F3 R1 -" << "1:Taken" << "1";

    // A write's time.
    QTest::newRow("no time to be sent again: busy at the first refusal")
        << "w0 1 1; next; busy; next"
        << "W1=1 -" << "1:Busy" << "";
    QTest::newRow("no time, behind a write waiting out its pause")
        << "w 1 1; next; busy; w0 2 2; next; t 100; next; ok; next"
        << "W1=1 - W1=1 -" << "2:Busy 1:Taken" << "";
    QTest::newRow("its time ran out while refused")
        << "w 1 1; next; busy; t 6000; next; busy; t 5000; next"
        << "W1=1 W1=1 -" << "1:Busy" << "";

    // The controller's own changes.
    QTest::newRow("the controller changes a value whose write waits")
        << "ctl 1 7; w 1 1; next; busy; ctl 1 5; read 1; t 1000; next"
        << "W1=1 -" << "1:Changed" << "";
    QTest::newRow("a read of the old value keeps the write waiting")
        << "ctl 1 7; w 1 1; next; busy; read 1; t 1000; next; ok; next"
        << "W1=1 W1=1 -" << "1:Taken" << "";
    QTest::newRow("a read showing the take-back settles it, whoever wrote it")
        << "ctl 1 1; o 1 0; next; busy; ctl 1 0; read 1; t 2000; next"
        << "T1=0 -" << "" << "1";
    QTest::newRow("a read asked before the take-back settles nothing")
        << "ctl 1 0; o 1 0; early 1; next; ok; next; ok; next"
        << "T1=0 R1 -" << "" << "1";
    QTest::newRow("taken but not held: sent again after a pause")
        << "ctl 1 1; o 1 0; next; keep; next; ok; next; t 300; next; ok; next; ok"
        << "T1=0 R1 - T1=0 R1" << "" << "1";

    // Refusals and failures of a take-back.
    QTest::newRow("refused busy: again after a short pause, before the pass reads on")
        << "o 1 0; next; busy; next; t 60; next"
        << "T1=0 - T1=0" << "" << "";
    QTest::newRow("its read-back broke: a full pass first, then a short pause")
        << "ctl 1 1; o 1 0; next; ok; next; fail; down; next; pass; next; t 300; next"
        << "T1=0 R1 - - T1=0" << "" << "";
    QTest::newRow("the read after its write broke: a full pass first")
        << "ctl 1 1; o 1 0; next; ok; fail; down; next; pass; t 300; next"
        << "T1=0 - T1=0" << "" << "";
    QTest::newRow("a drop loses writes; take-backs go first when back")
        << "w 1 1; o 2 0; down; w 3 3; next; ok; next"
        << "T2=0 W3=3" << "1:Lost" << "";
}

void TestLinkSchedule::order()
{
    QFETCH(QString, script);
    QFETCH(QString, sent);
    QFETCH(QString, fates);
    QFETCH(QString, settled);
    Run run;
    run.script(script);
    QCOMPARE(run.sent.join(' '), sent);
    QCOMPARE(run.fates.join(' '), fates);
    QCOMPARE(run.settled.join(' '), settled);
}

void TestLinkSchedule::takeBackPausesStayShort()
{
    // However often its write costs the connection or is refused, a take-back goes again
    // within a few seconds once the connection is back.
    LinkSchedule::Timing timing;
    for (const char* how : {"fail", "bad", "keep"}) {
        Run run;
        run.script("ctl 1 1; o 1 0");
        for (int i = 0; i < 12; ++i) {
            run.script("t 100000; pass; next");
            QCOMPARE(run.sent.last(), QStringLiteral("T1=0"));
            if (QByteArray(how) == "fail")
                run.script("fail; down");
            else if (QByteArray(how) == "bad")
                run.script("bad");
            else
                run.script("keep; next; ok");
        }
        run.sent.clear();
        run.script(QStringLiteral("pass; t %1; next").arg(timing.takeBackMaxMs));
        QCOMPARE(run.sent.join(' '), QStringLiteral("T1=0"));
    }
}

QTEST_GUILESS_MAIN(TestLinkSchedule)
#include "tst_linkschedule.moc"
