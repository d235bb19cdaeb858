// A page's own writes on a real store: written only when the value differs, one history
// line each with the value as the fields show it, the user of the line, and the keypad's
// checks for entries made outside the keypad.
#include "pagewrite.h"
#include "panelstate.h"

#include "pageharness.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Runs page writes against a store built from this small variable database and reads back the
// stored values and history lines. Each test and data row gets a new harness, while user, access
// level and display units are global and are put back afterwards. Values passed to the store are
// raw integers: with dec=1, 2500 means 250.0. The description of Count holds a real tab, to show
// that it cannot break a history line.
const char* const kDb = R"(
var Dummy int
var RMAXTEM int dec=1 unit=°C default=300.0 descr="Maximum temperature"
var RTSET int dec=1 unit=°C min=0 maxref=RMAXTEM default=220.0 descr="Set temperature"
var Count int min=-5 max=100 default=7 descr="Plain	count"
var Guarded int min=0 max=100 default=1 level=3 descr="Needs level 3"
)";

}

class TestPageWrite : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesAndRecords();
    void nothingForTheSameValue();
    void users();
    void entryChecks_data();
    void entryChecks();
    void withinLimits();

private:
    std::unique_ptr<PageHarness> h;
};

void TestPageWrite::init()
{
    // Built anew before each data row as well, so the defaults above hold at the start of every
    // case.
    h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
}

void TestPageWrite::cleanup()
{
    h.reset();
    // These outlive the harness: a user or the Fahrenheit units left set here would change the
    // users and figures the next test sees.
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
    Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

void TestPageWrite::writesAndRecords()
{
    auto& s = *h->store();
    const int set = s.indexOf("RTSET");
    // Written while the unit is still °C, so its history line reads 220.0 to 250.0.
    QVERIFY(PageWrite::setValue(s, set, 2500, QStringLiteral("system")));
    QCOMPARE(s.getValueAsInt(set), 2500);
    // In the unit the fields show: °F when that is the default.
    Mivo::DisplayUnitManager::setDefaultsForSystem(1);
    QVERIFY(PageWrite::setValue(s, s.indexOf("Count"), -5, QStringLiteral("anna")));
    // Now recorded in °F: the old 250.0 °C becomes 250 * 1.8 + 32 = 482.0 and the new 100.0 °C
    // becomes 212.0. Count has no unit and keeps its plain figures.
    QVERIFY(PageWrite::setValue(s, set, 1000, QStringLiteral("anna")));
    const QStringList lines = PageHarness::historyLines();
    QCOMPARE(lines.size(), 3);
    // The time of writing varies, so the first column is only checked for its format and then
    // dropped by mid(1) in the comparisons.
    QVERIFY(QDateTime::fromString(lines[0].section('\t', 0, 0), "dd.MM.yyyy hh:mm:ss").isValid());
    QCOMPARE(lines[0].split('\t').mid(1), (QStringList{"system", "RTSET", "Set temperature", "220.0", "250.0"}));
    QCOMPARE(lines[1].split('\t').mid(1), (QStringList{"anna", "Count", "Plain count", "7", "-5"}));
    QCOMPARE(lines[2].split('\t').mid(1), (QStringList{"anna", "RTSET", "Set temperature", "482.0", "212.0"}));
}

void TestPageWrite::nothingForTheSameValue()
{
    auto& s = *h->store();
    // 7 is already the default of Count, so nothing is written and the call returns false. An
    // index below or beyond the variables gives false too, and none of the three leaves a history
    // line.
    QVERIFY(!PageWrite::setValue(s, s.indexOf("Count"), 7, QStringLiteral("system")));
    QVERIFY(!PageWrite::setValue(s, -1, 7, QStringLiteral("system")));
    QVERIFY(!PageWrite::setValue(s, 999, 7, QStringLiteral("system")));
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestPageWrite::users()
{
    // With nobody logged in the two differ: a page's own write falls back to "system", an
    // operator's keeps the no-user name. Once anna is logged in both give her name, while
    // systemUser stays "system".
    QCOMPARE(PageWrite::ownUser(), QStringLiteral("system"));
    QCOMPARE(PageWrite::operatorUser(), PanelState::noUser());
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 2;
    QCOMPARE(PageWrite::ownUser(), QStringLiteral("anna"));
    QCOMPARE(PageWrite::operatorUser(), QStringLiteral("anna"));
    QCOMPARE(PageWrite::systemUser(), QStringLiteral("system"));
}

void TestPageWrite::entryChecks_data()
{
    // Both ends of a range are allowed. RTSET takes its maximum from the current value of RMAXTEM,
    // 300.0, so raw 3000 passes and 3001 does not. Guarded needs level 3: the value 5 is within
    // its limits, so only the level decides.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("within") << "Count" << 100 << 0 << true;
    QTest::newRow("minimum") << "Count" << -5 << 0 << true;
    QTest::newRow("below") << "Count" << -6 << 0 << false;
    QTest::newRow("above") << "Count" << 101 << 0 << false;
    QTest::newRow("bounded by another variable") << "RTSET" << 3000 << 0 << true;
    QTest::newRow("above the bounding variable") << "RTSET" << 3001 << 0 << false;
    QTest::newRow("edit level not reached") << "Guarded" << 5 << 2 << false;
    QTest::newRow("edit level reached") << "Guarded" << 5 << 3 << true;
}

void TestPageWrite::entryChecks()
{
    QFETCH(QString, variable);
    QFETCH(int, value);
    QFETCH(int, level);
    QFETCH(bool, allowed);
    auto& s = *h->store();
    // The level is set on the store itself, not through PanelState.
    s.accessLevel(level);
    QString why;
    QCOMPARE(PageWrite::entryAllowed(s, s.indexOf(variable.toStdString()), value, &why), allowed);
    // The reason is filled in exactly when the entry is refused, and then it names the variable.
    QCOMPARE(why.isEmpty(), allowed);
    if (!allowed)
        QVERIFY2(why.contains(variable), qPrintable(why));
}

void TestPageWrite::withinLimits()
{
    auto& s = *h->store();
    const int count = s.indexOf("Count");
    // Unlike entryAllowed, this does not refuse: a value outside the range moves to the nearer
    // limit, -6 to -5 and 101 to 100.
    QCOMPARE(PageWrite::withinLimits(s, count, -6), -5);
    QCOMPARE(PageWrite::withinLimits(s, count, 101), 100);
    QCOMPARE(PageWrite::withinLimits(s, count, 50), 50);
    // A maximum bounded by another variable, and none at all.
    QCOMPARE(PageWrite::withinLimits(s, s.indexOf("RTSET"), 3500), 3000);
    // RMAXTEM declares neither min nor max, so even -3500 comes back unchanged.
    QCOMPARE(PageWrite::withinLimits(s, s.indexOf("RMAXTEM"), -3500), -3500);
}

QTEST_MAIN(TestPageWrite)
#include "tst_pagewrite.moc"
