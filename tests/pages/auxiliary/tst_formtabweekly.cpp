// Weekly clock page on its variables and the controller stand-in, with a clock the test sets:
// the heater and auxiliary clocks through a day's minutes, catch-up and re-arming,
// the auxiliary button text, today's mark, the cold-screw counter colour, and pictures.
#include "formtabweekly.h"

#include "auxiliaryfixture.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/led.h>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The page with a clock the test sets.
class ClockedWeekly : public formTabWeekly {
public:
    using formTabWeekly::formTabWeekly;
    // The base constructor runs before this member exists, so the page cannot read it while being
    // built; build() sets it before the page is shown.
    QDateTime now = QDateTime(QDate(2024, 1, 1), QTime(0, 0)); // a Monday
    // Moves the clock and runs one tick at once, without waiting for the page's timer. The day
    // counts from Monday 1 January 2024, so at(1, "00:00") is the first minute of Tuesday.
    void at(int day, const QString& hhmm)
    {
        now = QDateTime(QDate(2024, 1, 1).addDays(day), QTime::fromString(hhmm, "hh:mm"));
        timer1min();
    }

protected:
    // The page's own timer keeps running during a test, but its ticks read this fixed time, so no
    // minute passes unless the test moves it.
    QDateTime currentDateTime() const override { return now; }
};

// The index is the offset in days from the starting Monday, and the text is the prefix of the
// variable names. Both uses need the order from Monday to Sunday.
const char* const kDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

} // namespace

// A test fills the store with setRow(), builds the page at a chosen minute and steps it with at().
// The first tick comes with build(), so the rows must be written before it.
class TestFormTabWeekly : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabsAndGrid();
    void heaterClock_data();
    void heaterClock();
    void runAcrossMidnight_data();
    void runAcrossMidnight();
    void rearmOnChange();
    void refusedTickDoesNotRearm();
    void clocksIndependent();
    void auxButtonFollowsState();
    void todayMarked();
    void counterColour();
    void pictures();

private:
    // The clock "H" selects the heater; any other text selects the auxiliary clock.
    void setRow(const char* clock, int day, int startH, int startM, int stopH, int stopM, bool startSel, bool stopSel);
    ClockedWeekly* build(int day, const QString& hhmm);
    // Reads the store and not the controller, so the request can be compared straight after a
    // tick, without waiting for it to travel.
    int heat() const { return h->store()->getValueAsInt("HMI_ReqClockHeat"); }

    std::unique_ptr<PageHarness> h;
};

void TestFormTabWeekly::init()
{
    h = AuxiliaryTest::makeHarness();
    // A failure here makes Qt Test skip the test function, so no test runs on a harness that did
    // not start.
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // Every selection off and every time 0 unless a test sets it.
    for (const char* d : kDays) {
        // Day and suffix join to names such as MonHOSel; 7 days with 4 suffixes give 28 flags, one
        // for each check box of the grid.
        for (const char* s : {"HSel", "HOSel", "AuxSel", "AuxOSel"})
            h->store()->setValue(std::string(d) + s, false);
    }
}

void TestFormTabWeekly::cleanup()
{
    // The harness goes after every test function and every data row, so no stored value or clock
    // state reaches the next one.
    h.reset();
}

void TestFormTabWeekly::setRow(const char* clock, int day, int startH, int startM, int stopH, int stopM, bool startSel,
                               bool stopSel)
{
    const std::string d = kDays[day];
    // The QByteArray compares the characters; two plain char pointers would compare addresses.
    const bool heater = QByteArray(clock) == "H";
    // Day 0 with "H" gives MonH and so MonHHRun for the start hour; with "A" it gives MonAux and
    // MonAuxHRun.
    const std::string p = d + (heater ? "H" : "Aux");
    h->store()->setValue(p + "HRun", startH);
    h->store()->setValue(p + "MRun", startM);
    h->store()->setValue(p + "HOff", stopH);
    h->store()->setValue(p + "MOff", stopM);
    h->store()->setValue(d + (heater ? "HSel" : "AuxSel"), startSel);
    h->store()->setValue(d + (heater ? "HOSel" : "AuxOSel"), stopSel);
}

ClockedWeekly* TestFormTabWeekly::build(int day, const QString& hhmm)
{
    auto* page = new ClockedWeekly(nullptr);
    // Must come before adopt(): the first tick would otherwise see Monday 00:00 and catch up from
    // the wrong minute.
    page->now = QDateTime(QDate(2024, 1, 1).addDays(day), QTime::fromString(hhmm, "hh:mm"));
    h->adopt(page); // the show runs the first tick
    return page;
}

void TestFormTabWeekly::tabsAndGrid()
{
    auto* page = build(0, "10:00");
    QCOMPARE(page->objectName(), QStringLiteral("formTabWeekly"));
    QCOMPARE(page->count(), 2);
    QCOMPARE(page->currentIndex(), 0);
    QCOMPARE(page->tabText(0), QStringLiteral("     Settings     "));
    QCOMPARE(page->tabText(1), QStringLiteral("     Reservation     "));
    // The grid rule: field n is day n / 8, role n % 8; heater half disabled, auxiliary half enabled.
    const char* roles[8] = {"HHRun", "HMRun", "HHOff", "HMOff", "AuxHRun", "AuxMRun", "AuxHOff", "AuxMOff"};
    // 7 days of 8 fields. Field 13 is day 13 / 8 = 1 and role 13 % 8 = 5, so it must be bound to
    // TueAuxMRun and be enabled.
    for (int n = 0; n < 56; ++n) {
        auto* e = page->findChild<Mivo::Widgets::EditInteger*>(QString("mivoEd%1").arg(n));
        QVERIFY(e);
        QCOMPARE(e->variableName(), QString(kDays[n / 8]) + roles[n % 8]);
        QCOMPARE(e->isEnabled(), n % 8 >= 4);
    }
    const char* sels[4] = {"HSel", "HOSel", "AuxSel", "AuxOSel"};
    // 7 days of 4 boxes. Box 6 is day 1, role 2: TueAuxSel, enabled. Boxes with role 0 or 1 belong
    // to the heater and are disabled.
    for (int n = 0; n < 28; ++n) {
        auto* c = page->findChild<Mivo::Widgets::CheckBox*>(QString("mivoCB%1").arg(n));
        QVERIFY(c);
        QCOMPARE(c->variableName(), QString(kDays[n / 4]) + sels[n % 4]);
        QCOMPARE(c->isEnabled(), n % 4 >= 2);
    }
    // The last box is 27, Sunday's AuxOSel; a box 28 would fall outside the day and role rule.
    QVERIFY(!page->findChild<QWidget*>("mivoCB28"));
    QVERIFY(!page->findChild<QCheckBox*>("mivoCheckBox_8")->isEnabled());
    QVERIFY(!page->findChild<QCheckBox*>("mivoCheckBox_6")->isEnabled());
    // Each choice is a value, a colon and a picture path under the harness directory. The lists
    // are compared whole, so the order counts too.
    const QStringList lamps{"0:" + h->dir() + "/image/led_circle_black.svg", "1:" + h->dir() + "/image/led_circle_lime.svg"};
    QCOMPARE(page->findChild<Mivo::Widgets::LED*>("mivoLED1")->choices(), lamps);
    QCOMPARE(page->findChild<Mivo::Widgets::LED*>("mivoLED2")->choices(), lamps);
    for (QWidget* child : page->findChildren<QWidget*>()) {
        // A widget without this property gives an empty string and is passed over, so the loop
        // needs no list of widget types.
        const QString var = child->property("variableName").toString();
        if (!var.isEmpty())
            QVERIFY2(h->store()->indexOf(var.toStdString()) >= 0, qPrintable(var));
    }
}

void TestFormTabWeekly::heaterClock_data()
{
    QTest::addColumn<QString>("row");      // "HH:MM-HH:MM"
    QTest::addColumn<bool>("startSel");
    QTest::addColumn<bool>("stopSel");
    QTest::addColumn<QStringList>("ticks"); // Monday times; the first is the start of the panel
    // Needs one entry per tick, because heaterClock() reads both lists with the same index.
    QTest::addColumn<QList<int>>("requests"); // the request after each tick
    // 10:00 lies after the 06:00 start, so the first tick catches up to 1; the request lasts
    // through 17:59 and falls in the minute of the stop.
    QTest::newRow("start at 10:00 in the day") << "06:00-18:00" << true << true
        << QStringList{"10:00", "17:59", "18:00", "18:01"} << QList<int>{1, 1, 0, 0};
    // Both times are past at 20:00. Catch-up applies the start and then the stop, which leaves 0.
    QTest::newRow("start at 20:00, stop selected") << "06:00-18:00" << true << true
        << QStringList{"20:00"} << QList<int>{0};
    // The same late start without a selected stop leaves nothing to clear the request, so it stays
    // 1.
    QTest::newRow("start at 20:00, stop not selected") << "06:00-18:00" << true << false
        << QStringList{"20:00", "20:01"} << QList<int>{1, 1};
    // At 05:59 there is nothing to catch up; the start acts in its own minute and the request then
    // holds.
    QTest::newRow("past start waits a week") << "06:00-18:00" << true << true
        << QStringList{"05:59", "06:00", "06:01"} << QList<int>{0, 1, 1};
    // When both fall in one minute the stop wins. The next row drops the stop and gets 1, which
    // shows that the 0 comes from the stop.
    QTest::newRow("equal start and stop") << "08:00-08:00" << true << true
        << QStringList{"07:59", "08:00"} << QList<int>{0, 0};
    QTest::newRow("equal start and stop, start only") << "08:00-08:00" << true << false
        << QStringList{"07:59", "08:00"} << QList<int>{0, 1};
    // The 06:00 stop finds the request already 0, and the later start at 22:00 still acts on the
    // same day.
    QTest::newRow("stop before start") << "22:00-06:00" << true << true
        << QStringList{"05:59", "06:00", "21:59", "22:00"} << QList<int>{0, 0, 0, 1};
    // Catch-up does not sort the two by time: the stop is applied last although 06:00 is earlier
    // than 22:00, so the result is 0.
    QTest::newRow("catch-up at 23:00, stop before start") << "22:00-06:00" << true << true
        << QStringList{"23:00"} << QList<int>{0};
    // A start equal to the current minute counts at the first tick, even in the first minute of
    // the day.
    QTest::newRow("start at midnight") << "00:00-23:00" << true << true
        << QStringList{"00:00"} << QList<int>{1};
    // The day's last minute is 23:59, so a time of 24:00 is never reached and never past.
    QTest::newRow("hour 24 never acts") << "24:00-25:00" << true << true
        << QStringList{"23:59"} << QList<int>{0};
    QTest::newRow("start not selected holds off") << "06:00-18:00" << false << false
        << QStringList{"10:00", "10:01"} << QList<int>{0, 0};
}

void TestFormTabWeekly::heaterClock()
{
    QFETCH(QString, row);
    QFETCH(bool, startSel);
    QFETCH(bool, stopSel);
    QFETCH(QStringList, ticks);
    QFETCH(QList<int>, requests);
    // The row is cut at fixed places, so every number needs two digits: "06:00-18:00" gives 06,
    // 00, 18 and 00 from places 0, 3, 6 and 9.
    const int startH = row.left(2).toInt(), startM = row.mid(3, 2).toInt();
    const int stopH = row.mid(6, 2).toInt(), stopM = row.mid(9, 2).toInt();
    setRow("H", 0, startH, startM, stopH, stopM, startSel, stopSel);
    // Building the page runs the first tick, which is why the loop below begins at 1.
    auto* page = build(0, ticks.first());
    QCOMPARE(heat(), requests.first());
    for (int i = 1; i < ticks.size(); ++i) {
        // Without this write the request would be 0 before and after the tick, and the check could
        // not show that the page writes it.
        if (!startSel)
            h->store()->setValue("HMI_ReqClockHeat", 1); // written 0 again at the next minute
        page->at(0, ticks[i]);
        QVERIFY2(heat() == requests[i], qPrintable(ticks[i]));
    }
    // A second tick within the same minute changes nothing.
    const int last = heat();
    // The value is turned round so that a repeated action would show. In the midnight row last is
    // 1 and 0 is stored; acting on 00:00 again would bring back the 1.
    h->store()->setValue("HMI_ReqClockHeat", last ? 0 : 1);
    page->at(0, ticks.last());
    QCOMPARE(heat(), last ? 0 : 1);
}

void TestFormTabWeekly::runAcrossMidnight_data()
{
    QTest::addColumn<bool>("tuesdayStart");
    QTest::addColumn<int>("atMidnight");
    // Tuesday's own start is not due until 23:00, but as it is selected it leaves Monday's run
    // alone at midnight.
    QTest::newRow("Tuesday's start selected") << true << 1;
    // An unselected start holds the request off for its day, so Monday's run ends with the first
    // minute of Tuesday.
    QTest::newRow("Tuesday's start not selected") << false << 0;
}

void TestFormTabWeekly::runAcrossMidnight()
{
    QFETCH(bool, tuesdayStart);
    QFETCH(int, atMidnight);
    // The 23:00 stop is not selected, so the run is still on when the day changes.
    setRow("H", 0, 22, 0, 23, 0, true, false);
    setRow("H", 1, 23, 0, 6, 0, tuesdayStart, true);
    auto* page = build(0, "21:59");
    QCOMPARE(heat(), 0);
    page->at(0, "22:00");
    QCOMPARE(heat(), 1);
    page->at(0, "23:59"); // Monday's stop is not selected
    QCOMPARE(heat(), 1);
    // The date changes with the time, so from this tick on Tuesday's row decides.
    page->at(1, "00:00");
    QCOMPARE(heat(), atMidnight);
    page->at(1, "05:59");
    QCOMPARE(heat(), atMidnight);
    // Tuesday's stop ends a run that Monday began; in the second data row the request is 0
    // already.
    page->at(1, "06:00");
    QCOMPARE(heat(), 0);
}

void TestFormTabWeekly::rearmOnChange()
{
    setRow("H", 0, 6, 0, 18, 0, true, true);
    auto* page = build(0, "10:00");
    QCOMPARE(heat(), 1);
    // Moving today's stop to a past time clears the request at the next tick, same minute.
    h->store()->setValue("MonHHOff", 9);
    // An unchanged week would do nothing in a repeated minute. Here the stop at 09:00 is past at
    // 10:00, so the re-armed clock catches it up.
    page->at(0, "10:00");
    QCOMPARE(heat(), 0);
    // A changed selection re-arms too: catch-up brings the start back, then the past stop clears.
    h->store()->setValue("MonHOSel", false);
    // With the stop no longer selected only the 06:00 start is caught up, and the request returns
    // to 1.
    page->at(0, "10:00");
    QCOMPARE(heat(), 1);
}

void TestFormTabWeekly::refusedTickDoesNotRearm()
{
    // The auxiliary output is on since today's start; the controller has cleared it since.
    setRow("A", 0, 6, 0, 18, 0, true, true);
    auto* page = build(0, "10:00");
    QTRY_COMPARE(h->controllerInt("HMI_ReqClockAux"), 1);
    QVERIFY(h->setControllerInt("HMI_ReqClockAux", 0));
    // The store must have taken over the 0 first; otherwise the final checks could be reading the
    // old 1.
    QVERIFY(h->waitForStoreInt("HMI_ReqClockAux", 0));
    // A guest's tick of today's stop is refused: the week is as it was, the clock not re-armed.
    h->store()->accessLevel(0);
    // By the grid rule box 3 is day 0, role 3: MonAuxOSel.
    auto* stop = page->findChild<Mivo::Widgets::CheckBox*>(QStringLiteral("mivoCB3"));
    // The box must be enabled and checked before the click, so that the refusal comes from the
    // access level and not from a disabled box.
    QVERIFY(stop && stop->isEnabled() && stop->isChecked());
    PageHarness::click(stop);
    QVERIFY(stop->isChecked());
    QVERIFY(h->store()->getValueAsBool("MonAuxOSel"));
    // Two new minutes are stepped. A re-armed clock would catch up the 06:00 start here and write
    // 1 again.
    page->at(0, "10:01");
    page->at(0, "10:02");
    // Gives an unwanted write time to reach the controller before both sides are compared.
    QTest::qWait(200);
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqClockAux"), 0);
    QCOMPARE(h->controllerInt("HMI_ReqClockAux"), 0);
}

void TestFormTabWeekly::clocksIndependent()
{
    setRow("H", 2, 6, 0, 18, 0, true, true);
    setRow("A", 2, 11, 0, 12, 0, true, true);
    // The enables are not read by the clock.
    h->store()->setValue("SEnbWklClk", false);
    h->store()->setValue("SEnbWklClkAux", false);
    // At 10:59 the heater has caught up its 06:00 start while the auxiliary start is still a
    // minute away, so the two requests differ.
    auto* page = build(2, "10:59");
    QCOMPARE(heat(), 1);
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqClockAux"), 0);
    page->at(2, "11:00");
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqClockAux"), 1);
    page->at(2, "11:59");
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqClockAux"), 1);
    page->at(2, "12:00");
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqClockAux"), 0);
    // The auxiliary stop at 12:00 must leave the heater's request alone, which runs until 18:00.
    QCOMPARE(heat(), 1);
}

void TestFormTabWeekly::auxButtonFollowsState()
{
    auto* page = build(0, "10:00");
    auto* button = page->findChild<QPushButton*>("mivoPushButton");
    QCOMPARE(button->text(), QStringLiteral("OFF"));
    h->store()->setValue("HMI_StsAux", true);
    page->hide();
    page->timer1min(); // hidden: the tick still runs
    QCOMPARE(button->text(), QStringLiteral("ON"));
    // And the page's own timer brings it within a second.
    h->store()->setValue("HMI_StsAux", false);
    // The clock still stands at 10:00, so the text is refreshed by ticks that bring no new minute.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("OFF"), 2500);
}

void TestFormTabWeekly::todayMarked()
{
    auto* page = build(3, "10:01");
    const QString mark = QStringLiteral(" * { background-color: rgb(241, 147, 147); }");
    // The style of a label that is no weekday serves as the unmarked reference.
    const QString plain = page->findChild<QLabel*>("label")->styleSheet();
    QCOMPARE(page->findChild<QLabel*>("labelTHU")->styleSheet(), mark);
    QCOMPARE(page->findChild<QLabel*>("labelWED")->styleSheet(), plain);
    // The first minute of Friday must both set the new mark and take the old one away.
    page->at(4, "00:00");
    QCOMPARE(page->findChild<QLabel*>("labelFRI")->styleSheet(), mark);
    QCOMPARE(page->findChild<QLabel*>("labelTHU")->styleSheet(), plain);
}

void TestFormTabWeekly::counterColour()
{
    auto* page = build(0, "10:00");
    auto* counter = page->findChild<QLabel*>("mivoLbCnt");
    const QString design = counter->styleSheet();
    h->store()->setValue("RvCOSCPR", 0); // a first 0 keeps the design style
    QCOMPARE(counter->styleSheet(), design);
    h->store()->setValue("RvCOSCPR", 5);
    // Compared without waiting, so the label has to change within setValue() itself and not at a
    // later tick.
    QCOMPARE(counter->styleSheet(), QStringLiteral("color: rgb(20, 125, 70);"));
    h->store()->setValue("RvCOSCPR", 7);
    QCOMPARE(counter->styleSheet(), QStringLiteral("color: rgb(20, 125, 70);"));
    h->store()->setValue("RvCOSCPR", 0);
    // The 0 that left the design style alone at the start sets this colour now that it follows a
    // 7; a negative count gets the same colour.
    QCOMPARE(counter->styleSheet(), QStringLiteral("color: rgb(75, 75, 75);"));
    h->store()->setValue("RvCOSCPR", -1);
    QCOMPARE(counter->styleSheet(), QStringLiteral("color: rgb(75, 75, 75);"));
}

void TestFormTabWeekly::pictures()
{
    setRow("H", 0, 6, 0, 18, 0, true, true);
    // Only the start is selected, so the picture shows a checked and an unchecked auxiliary box in
    // Monday's row.
    setRow("A", 0, 7, 30, 16, 45, true, false);
    h->store()->setValue("RvCOSCPR", 3);
    auto* page = build(0, "10:00");
    QVERIFY(!PageHarness::saveScreen(page, "formTabWeekly").isEmpty());
    // The second tab has to be brought to the front before it can be pictured.
    page->setCurrentIndex(1);
    QVERIFY(!PageHarness::saveScreen(page, "formTabWeekly_reservation").isEmpty());
}

QTEST_MAIN(TestFormTabWeekly)
#include "tst_formtabweekly.moc"
