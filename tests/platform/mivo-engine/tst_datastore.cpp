// The store: access level, reads and writes, keypad entries, notification, recipes,
// transforms and register coding.
#include "datastore.h"
#include "displayunitmanager.h"
#include "stderrcapture.h"
#include "storenotifier.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Mivo;

namespace {

// Limits are written in shown units and kept as scaled integers: Stroke has dec=1, so max=50 is
// stored as 500. MaxRef has no decimals, and its raw 400 serves as the maximum of Speed, which has
// dec=2, so Speed ends at 4.00. Press belongs to two recipes, Temp to SETUP alone, and Kept to
// DRIVES; the recipe tests rely on that split.
const char* const kDb = R"(
connection plc host=127.0.0.1 port=1502
var Dummy int
var Count int
var Flag bool
var Big uint
var Energy real recipe=MOULD
var Name string default="abc" recipe=MOULD
var Code cstring len=8 recipe=MOULD
var Stroke int dec=1 unit=mm min=0 max=50 recipe=MOULD
var Plain int dec=1
var Plain2 int dec=2
var MaxRef int default=400
var Speed int dec=2 unit=mm/s min=-10 maxref=MaxRef
var Temp int dec=1 unit=°C min=0 max=400 recipe=SETUP
var Press int dec=1 unit=MPa min=0 max=250 recipe=MOULD,SETUP
var Level int level=3
var Kept int recipe=DRIVES
var RemoteX int remote=plc addr=0 transform=double
var RemoteC cstring len=6 remote=plc addr=10
var Short int regs=1 remote=plc addr=20
)";

// Temperature differences (bands) beside a temperature.
const char* const kBandDb = R"(
var Dummy int
var Band int dec=1 unit=°C diff=1 min=0 max=100.0 default=10.0
var BandF int dec=1 unit=°F diff=1 min=0 max=90.0 default=18.0
var Temp int dec=1 unit=°C min=0 max=400.0 default=10.0
)";

// No test calls start() on a store from here. The variables marked remote are exercised through
// valueFromController and controllerRegisters instead of over a connection.
std::shared_ptr<DataStore> makeStore()
{
    return DataStore::fromText(kDb, "test.cfg");
}

} // namespace

// Each slot builds its own store, so values, access level and transforms do not carry over between
// tests. A slot ending in _data supplies the rows for the slot of the same name, which then runs
// once per row.
class TestDataStore : public QObject {
    Q_OBJECT

private slots:
    void accessLevelLogsAndCallsBack();
    void unknownVariablesAreLoggedNeverSilent();
    void writesConvertToTheKind();
    void cStrings();
    void setValueFromRepr_data();
    void setValueFromRepr();
    void temperatureDifferences_data();
    void temperatureDifferences();
    void editLevelGatesKeypadWrites();
    void changesNotifySynchronouslyOnlyWhenTheValueChanges();
    void dirtyFlagsAndRedisplay();
    void writeFromAnotherThreadIsQueued();
    void storeMadeInAWorkerNotifiesTheGuiThread();
    void concurrentReadersAndWriters();
    void recipesRoundTrip();
    void recipeFailuresChangeNothing();
    void transformsApplyInBothDirections();
    void reappliedTransformConvertsTheControllersValue();
    void valueFromReprWritesNothing();
    void unknownTransformIsLogged();
    void registerCoding_data();
    void registerCoding();
    void storeWithoutLinkIsOffline();
};

// Setting the level returns the previous one and logs on each call, but the callback runs only
// when the level differs. The sequence 0, 4, 4, -1 from a starting level of 0 returns 0, 0, 4, 4
// and gives two calls: (0, 4) and (4, -1).
void TestDataStore::accessLevelLogsAndCallsBack()
{
    const auto store = makeStore();
    QList<QPair<int, int>> calls;
    store->setAccessLevelCallback([&](DataStore& s, int o, int n) {
        QCOMPARE(&s, store.get());
        calls.append({o, n});
    });
    {
        StderrCapture cap;
        QCOMPARE(store->accessLevel(0), 0);
        QCOMPARE(cap.text(), QByteArray("ENGINE: setting current access level to 0\n"));
    }
    QVERIFY(calls.isEmpty());
    {
        StderrCapture cap;
        QCOMPARE(store->accessLevel(4), 0);
        QCOMPARE(cap.text(), QByteArray("ENGINE: setting current access level to 4\n"));
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0], qMakePair(0, 4));
    QCOMPARE(store->accessLevel(), 4);
    {
        StderrCapture cap;
        QCOMPARE(store->accessLevel(4), 4);
        QCOMPARE(cap.text(), QByteArray("ENGINE: setting current access level to 4\n"));
    }
    QCOMPARE(calls.size(), 1);
    {
        StderrCapture cap;
        // A negative level is stored as given, not raised to 0, and counts as a change.
        QCOMPARE(store->accessLevel(-1), 4);
        QCOMPARE(cap.text(), QByteArray("ENGINE: setting current access level to -1\n"));
    }
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1], qMakePair(4, -1));
}

// Description lookups and checkVariable throw for an unknown name, while the value calls fall back
// to 0 or false and the pointer lookup to null. A repeated unknown name is logged once: NoSuchVar
// is asked for twice and Ghost in several ways, yet each must appear in one line.
void TestDataStore::unknownVariablesAreLoggedNeverSilent()
{
    const auto store = makeStore();
    StderrCapture cap;
    QVERIFY_EXCEPTION_THROWN(store->getDescription("NoSuchVar"), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(store->getDescription("NoSuchVar"), std::out_of_range);
    // The number of variables is the first index past the end, so this and -1 test both borders of
    // the valid range.
    QVERIFY_EXCEPTION_THROWN(store->getDescription(int(store->getNVariables())), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(store->getDescription(-1), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(store->checkVariable("Other"), std::out_of_range);
    QCOMPARE(store->getValueAsInt("Ghost"), 0);
    QVERIFY(!store->getValueAsBool("Ghost"));
    QVERIFY(!store->setValue("Ghost", 3));
    QVERIFY(!store->getDescriptionPtr("Ghost"));
    QVERIFY(!store->hasVariable("Ghost"));
    QCOMPARE(store->indexOf("Ghost"), -1);
    const QByteArray err = cap.text();
    QCOMPARE(err.count("ENGINE: unknown variable NoSuchVar\n"), 1);
    QCOMPARE(err.count("ENGINE: unknown variable Ghost\n"), 1);
    QVERIFY(err.contains("ENGINE: unknown variable Other\n"));
    QVERIFY(err.contains("ENGINE: unknown variable index -1\n"));
    try {
        store->getDescription("Missing");
    } catch (const std::out_of_range& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("Missing"));
    }
}

// A write is converted to the kind of the variable, whatever type the caller passes, and the
// variable keeps its kind. The return value tells whether the value could be converted.
void TestDataStore::writesConvertToTheKind()
{
    const auto store = makeStore();
    QVERIFY(store->setValue("Flag", 5));
    QVERIFY(store->getValueAsBool("Flag"));
    QCOMPARE(store->getValue("Flag").kind, PLC_BOOL);
    QVERIFY(store->setValue("Energy", 2.5f));
    QCOMPARE(store->getValueAsFloat("Energy"), 2.5f);
    // Reading a real as an integer truncates, 2.5 to 2, whereas writing 2.5 to an integer variable
    // further down rounds to 3.
    QCOMPARE(store->getValueAsInt("Energy"), 2);
    QVERIFY(store->setValue("Energy", 3));
    QCOMPARE(store->getValueAsFloat("Energy"), 3.0f);
    QVERIFY(store->setValue("Big", 4000000000u));
    QCOMPARE(store->getValueAsUInt("Big"), 4000000000u);
    // A program write of -1 wraps to the largest unsigned value, 4294967295. The keypad path
    // differs: setValueFromRepr refuses "-1" for the same variable.
    QVERIFY(store->setValue(store->indexOf("Big"), -1));
    QCOMPARE(store->getValueAsUInt("Big"), 4294967295u);
    QVERIFY(store->setValue("Count", true));
    QCOMPARE(store->getValueAsInt("Count"), 1);
    // Halves round away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
    QVERIFY(store->setValue("Count", 2.5f));
    QCOMPARE(store->getValueAsInt("Count"), 3);
    QVERIFY(store->setValue("Count", VariableValue::fromFloat(-2.5f)));
    QCOMPARE(store->getValueAsInt("Count"), -3);
    QVERIFY(store->setValue("Count", "12"));
    QCOMPARE(store->getValueAsInt("Count"), 12);
    // Text that is not a number is refused and the earlier 12 must survive.
    QVERIFY(!store->setValue("Count", "twelve"));
    QCOMPARE(store->getValueAsInt("Count"), 12);
    QVERIFY(store->setValue("Name", "xyz"));
    QCOMPARE(store->getValueAsString("Name"), std::string("xyz"));
    QVERIFY(store->setValue(store->indexOf("Name"), std::string("\xC3\xA8 utf8")));
    QCOMPARE(store->getValueAsString("Name"), std::string("\xC3\xA8 utf8"));
    QCOMPARE(store->getCString("Name"), std::string("\xC3\xA8 utf8"));
    QCOMPARE(store->getValueAsString("Count"), std::string("12"));
    QCOMPARE(store->getValueAsString("Flag"), std::string("1"));

    // A copy belongs to the caller.
    VariableValue v = store->getValue("Name");
    v.setText("changed");
    QCOMPARE(store->getValueAsString("Name"), std::string("\xC3\xA8 utf8"));
    QCOMPARE(store->getDefaultValue("Name").asString(), std::string("abc"));
    // Limits come back in the stored scale: 50 mm with one decimal is 500.
    QCOMPARE(store->getMaxValue("Stroke").asInt(), 500);
    QCOMPARE(store->getMinValue("Stroke").asInt(), 0);
}

// The declared length includes the terminating null, so Code with len=8 holds at most seven bytes
// of text. getCString returns the whole buffer with its null padding, while getValueAsString ends
// at the first null.
void TestDataStore::cStrings()
{
    const auto store = makeStore();
    QCOMPARE(store->getCString("Code"), std::string(8, '\0'));
    QVERIFY(store->setCString("Code", "ABCDEFGHIJ"));
    // The length is passed to std::string because the expected text holds nulls; without it the
    // string would end at the first one and the padding would go unchecked.
    QCOMPARE(store->getCString("Code"), std::string("ABCDEFG\0", 8));
    QCOMPARE(store->getValueAsString("Code"), std::string("ABCDEFG"));
    // "é" is two bytes; it fits exactly, or is dropped whole.
    QVERIFY(store->setCString("Code", "abcde\xC3\xA9"));
    QCOMPARE(store->getCString("Code"), std::string("abcde\xC3\xA9\0", 8));
    // Seven bytes are usable. "abcde" plus the two-byte letter needs seven and fits, but "abcdef"
    // plus that letter needs eight, so both of its bytes go and two nulls remain. Keeping only its
    // first byte would leave invalid UTF-8.
    QVERIFY(store->setCString("Code", "abcdef\xC3\xA9"));
    QCOMPARE(store->getCString("Code"), std::string("abcdef\0\0", 8));
    QVERIFY(store->setValue(store->indexOf("Code"), std::string("xy")));
    QCOMPARE(store->getCString(store->indexOf("Code")), std::string("xy\0\0\0\0\0\0", 8));
    QVERIFY(store->setCString("Name", "string kind"));
    QCOMPARE(store->getValueAsString("Name"), std::string("string kind"));
    StderrCapture cap;
    // setCString also takes a variable of string kind, as above, but refuses an integer one, and
    // an integer write to a C string is refused too. The buffer must be the same afterwards.
    QVERIFY(!store->setCString("Count", "x"));
    QVERIFY(!store->setValue("Code", 5));
    QCOMPARE(store->getCString("Code"), std::string("xy\0\0\0\0\0\0", 8));
}

// The stored column is the raw value, so "12.5" with one decimal is 125. Refused rows expect 7,
// the value the test writes before the entry, which shows that a refusal leaves the variable
// alone.
void TestDataStore::setValueFromRepr_data()
{
    QTest::addColumn<QString>("var");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stored");
    const QString degF = QString::fromUtf8("\xC2\xB0" "F");
    QTest::newRow("decimals 1") << "Stroke" << "12.5" << "" << true << 125.0;
    // 12.55 scaled by 10 is 125.5, which rounds to 126.
    QTest::newRow("half away from zero") << "Stroke" << "12.55" << "" << true << 126.0;
    QTest::newRow("negative half away") << "Plain" << "-0.05" << "" << true << -1.0;
    QTest::newRow("below half") << "Plain" << "0.04" << "" << true << 0.0;
    // 2.675 has no exact double; the nearest one lies slightly below it. The result has to follow
    // the typed digits: 267.5 rounds to 268, not down to 267.
    QTest::newRow("decimal text, binary double") << "Plain2" << "2.675" << "" << true << 268.0;
    QTest::newRow("blanks around") << "Stroke" << " 7 " << "" << true << 70.0;
    QTest::newRow("exponent") << "Stroke" << "1e1" << "" << true << 100.0;
    // 1 inch is 25.4 mm, stored as 254.
    QTest::newRow("inch to mm") << "Stroke" << "1" << "in" << true << 254.0;
    QTest::newRow("native unit named") << "Stroke" << "3.3" << "mm" << true << 33.0;
    // A unit that is unknown, or that measures something else such as pressure for a length, does
    // not make the entry fail. The number is taken as already being in the variable's own unit.
    QTest::newRow("unknown unit: unconverted") << "Stroke" << "12" << "%" << true << 120.0;
    QTest::newRow("other kind: unconverted") << "Stroke" << "12" << "psi" << true << 120.0;
    // The limit is checked after rounding to the stored scale. 50.04 becomes 500.4, then 500,
    // which equals the maximum; 50.05 becomes 500.5, then 501, and is refused.
    QTest::newRow("rounds onto the maximum") << "Stroke" << "50.04" << "" << true << 500.0;
    QTest::newRow("above maximum") << "Stroke" << "50.05" << "" << false << 7.0;
    // 2 inches are 50.8 mm, raw 508, so the limit of 500 applies to the converted value and not to
    // the typed 2.
    QTest::newRow("above maximum in inch") << "Stroke" << "2" << "in" << false << 7.0;
    QTest::newRow("below minimum") << "Stroke" << "-0.1" << "" << false << 7.0;
    QTest::newRow("not a number") << "Stroke" << "abc" << "" << false << 7.0;
    QTest::newRow("comma decimal") << "Stroke" << "12,5" << "" << false << 7.0;
    QTest::newRow("number and text") << "Stroke" << "12mm" << "" << false << 7.0;
    QTest::newRow("empty") << "Stroke" << "" << "" << false << 7.0;
    QTest::newRow("nan") << "Plain" << "nan" << "" << false << 7.0;
    QTest::newRow("inf") << "Plain" << "inf" << "" << false << 7.0;
    // (212 - 32) / 1.8 is 100.0 degrees, raw 1000. In the row for 31 the result is about -0.56
    // degrees, raw -6, which is below the minimum of 0.
    QTest::newRow("degF to degC") << "Temp" << "212" << degF << true << 1000.0;
    QTest::newRow("degF freezing") << "Temp" << "32" << degF << true << 0.0;
    QTest::newRow("degF below minimum") << "Temp" << "31" << degF << false << 7.0;
    // 145.0377 psi is about 1.0 MPa, raw 10. In the next row 1000 Kg/cm2 is 98.0665 MPa, which
    // scales to 980.665 and rounds to 981.
    QTest::newRow("psi to MPa") << "Press" << "145.0377" << "psi" << true << 10.0;
    QTest::newRow("Kg/cm2 to MPa") << "Press" << "1000" << "Kg/cm2" << true << 981.0;
    // The limit is the raw value of MaxRef, 400, compared with the raw entry: "4" gives 400 and
    // passes, "4.01" gives 401 and does not.
    QTest::newRow("reference maximum") << "Speed" << "4" << "" << true << 400.0;
    QTest::newRow("above reference maximum") << "Speed" << "4.01" << "" << false << 7.0;
    QTest::newRow("negative within minimum") << "Speed" << "-0.1" << "" << true << -10.0;
    QTest::newRow("uint negative") << "Big" << "-1" << "" << false << 7.0;
    // 3e9 parses as a number but exceeds 2147483647, the largest 32-bit signed integer, so it is
    // refused instead of wrapping.
    QTest::newRow("int overflow") << "Count" << "3e9" << "" << false << 7.0;
    QTest::newRow("real") << "Energy" << "2.25" << "" << true << 2.25;
    QTest::newRow("bool") << "Flag" << "1" << "" << true << 1.0;
}

void TestDataStore::setValueFromRepr()
{
    QFETCH(QString, var);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(bool, accepted);
    QFETCH(double, stored);
    const auto store = makeStore();
    const int i = store->indexOf(var.toStdString());
    QVERIFY(i > 0);
    // Flag is left at false. Writing 7 would turn it true, which is also the result its row
    // expects, and the entry would then prove nothing.
    if (var != "Flag")
        QVERIFY(store->setValue(i, 7));
    StderrCapture cap;
    const bool ok = store->setValueFromRepr(i, text.toStdString(),
                                            DisplayUnitManager::Instance()->unit(unit.toStdString()));
    const QByteArray err = cap.text();
    QCOMPARE(ok, accepted);
    QCOMPARE(store->getValue(i).asDouble(), stored);
    // A refused entry must leave a log line that names the variable, so the operator's failed
    // input can be traced.
    if (!accepted) {
        QVERIFY(err.contains("ENGINE: "));
        QVERIFY(err.contains(var.toUtf8()));
    }
}

// A band is shown, limited and entered in another temperature unit by the factor alone;
// what is stored is in its own unit.
void TestDataStore::temperatureDifferences_data()
{
    // The start column is a raw value written by the program before any entry. The shown, min and
    // max columns are texts in the display unit, and they are checked for refused entries as well.
    QTest::addColumn<QString>("var");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("text"); // entered in `unit`; empty: nothing entered
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    const QString c = QString::fromUtf8("\xC2\xB0" "C");
    const QString f = QString::fromUtf8("\xC2\xB0" "F");
    // A band of 10.0 degC is 10.0 * 1.8 = 18.0 degF. The row for Temp shows the same raw 100 as
    // 50.0, because an actual temperature also gets the offset of 32; a band must not.
    QTest::newRow("band shown in degF") << "Band" << f << 100 << "" << true << 100 << "18.0" << "0.0" << "180.0";
    QTest::newRow("band shown in degC") << "Band" << c << 100 << "" << true << 100 << "10.0" << "0.0" << "100.0";
    // Program writes are not held to the limits, so a negative band can be stored and must still
    // be shown: -5.0 * 1.8 = -9.0.
    QTest::newRow("negative band in degF") << "Band" << f << -50 << "" << true << -50 << "-9.0" << "0.0" << "180.0";
    QTest::newRow("band entered in degF") << "Band" << f << 7 << "18" << true << 100 << "18.0" << "0.0" << "180.0";
    // Entry divides by the factor: 9 / 1.8 = 5.0, raw 50.
    QTest::newRow("band of 9 degF") << "Band" << f << 7 << "9" << true << 50 << "9.0" << "0.0" << "180.0";
    QTest::newRow("band at its maximum in degF") << "Band" << f << 7 << "180" << true << 1000 << "180.0" << "0.0"
                                                 << "180.0";
    // 180.1 / 1.8 is about 100.06, raw 1001 after rounding, one step over the maximum of 1000. The
    // earlier raw 7 stays and is shown as 0.7 * 1.8 = 1.26, rounded to 1.3.
    QTest::newRow("band above its maximum in degF") << "Band" << f << 7 << "180.1" << false << 7 << "1.3" << "0.0"
                                                    << "180.0";
    QTest::newRow("band below its minimum in degF") << "Band" << f << 7 << "-0.1" << false << 7 << "1.3" << "0.0"
                                                    << "180.0";
    // The same rule in the other direction: 10 degC is a band of 18.0 degF, raw 180, and the
    // maximum of 90.0 degF is shown as 50.0.
    QTest::newRow("degF band entered in degC") << "BandF" << c << 7 << "10" << true << 180 << "10.0" << "0.0"
                                               << "50.0";
    QTest::newRow("temperature shown in degF") << "Temp" << f << 100 << "" << true << 100 << "50.0" << "32.0"
                                               << "752.0";
    QTest::newRow("temperature entered in degF") << "Temp" << f << 7 << "50" << true << 100 << "50.0" << "32.0"
                                                 << "752.0";
}

void TestDataStore::temperatureDifferences()
{
    QFETCH(QString, var);
    QFETCH(QString, unit);
    QFETCH(int, start);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(QString, min);
    QFETCH(QString, max);
    const auto store = DataStore::fromText(kBandDb, "bands.cfg");
    const int i = store->indexOf(var.toStdString());
    QVERIFY(i > 0);
    // A difference keeps the temperature kind; only its diff mark decides that the offset is left
    // out.
    QCOMPARE(store->getDescription(i).unitKind(), int(UNIT_TEMPERATURE));
    const auto u = DisplayUnitManager::Instance()->unit(unit.toStdString());
    QVERIFY(store->setValue(i, start));
    if (!text.isEmpty()) {
        StderrCapture cap;
        QCOMPARE(store->setValueFromRepr(i, text.toStdString(), u), accepted);
    }
    QCOMPARE(store->getValueAsInt(i), stored);
    QCOMPARE(QString::fromStdString(store->getValueDecimalRepr(i, u)), shown);
    QCOMPARE(QString::fromStdString(store->getMinDecimalRepr(i, u)), min);
    QCOMPARE(QString::fromStdString(store->getMaxDecimalRepr(i, u)), max);
}

// The edit level applies to entries through setValueFromRepr and not to setValue. With level=3 in
// the description, access level 2 is refused and 3 is enough, so the comparison includes the level
// itself.
void TestDataStore::editLevelGatesKeypadWrites()
{
    const auto store = makeStore();
    const int i = store->indexOf("Level");
    QCOMPARE(store->getDescription(i).levels[3], 3);
    StderrCapture cap;
    store->accessLevel(2);
    QVERIFY(!store->setValueFromRepr(i, "5", nullptr));
    QCOMPARE(store->getValueAsInt(i), 0);
    QVERIFY(store->setValue(i, 6)); // program writes are not gated
    QCOMPARE(store->getValueAsInt(i), 6);
    store->accessLevel(3);
    QVERIFY(store->setValueFromRepr(i, "5", nullptr));
    QCOMPARE(store->getValueAsInt(i), 5);
    QVERIFY(cap.text().contains("edit level 3"));
}

// A notification is delivered inside the write when the writer runs in the notifier's thread.
// Equality is judged on the stored value after conversion, so the same value reached by another
// route or type stays silent.
void TestDataStore::changesNotifySynchronouslyOnlyWhenTheValueChanges()
{
    const auto store = makeStore();
    QSignalSpy spy(store->notifier(), &StoreNotifier::valueChanged);
    const int count = store->indexOf("Count");
    int seenInsideSlot = -1;
    // The slot reads the store while the write is still in progress. It must see the new value, so
    // the store has to assign before it notifies and must not hold a lock that this read would
    // wait for.
    connect(store->notifier(), &StoreNotifier::valueChanged, store->notifier(),
            [&](int index) { seenInsideSlot = store->getValueAsInt(index); });

    store->setValue("Count", 5);
    QCOMPARE(spy.count(), 1); // before setValue returned
    QCOMPARE(spy.at(0).at(0).toInt(), count);
    QCOMPARE(seenInsideSlot, 5);
    // Four routes to the same stored 5, by name, by index, as a float and as keypad text, must add
    // no signal.
    store->setValue("Count", 5);
    store->setValue(count, 5);
    store->setValue("Count", 5.0f);
    QVERIFY(store->setValueFromRepr(count, "5", nullptr));
    QCOMPARE(spy.count(), 1);

    store->setCString("Code", "same");
    QCOMPARE(spy.count(), 2);
    store->setCString("Code", "same");
    store->setValue("Name", "abc"); // the default: unchanged
    QCOMPARE(spy.count(), 2);
    store->setValue("Name", "abcd");
    QCOMPARE(spy.count(), 3);
    // Energy has no default and starts at 0, so this write changes nothing.
    store->setValue("Energy", 0.0f);
    QCOMPARE(spy.count(), 3);
    QVERIFY(store->setValueFromRepr(store->indexOf("Stroke"), "1.5", nullptr));
    QCOMPARE(spy.count(), 4);
}

// Raising the flag emits dirtied with the index, while lowering it is silent. A write that changes
// the value raises the flag by itself, and one that repeats the value does not raise it again.
void TestDataStore::dirtyFlagsAndRedisplay()
{
    const auto store = makeStore();
    QSignalSpy dirtied(store->notifier(), &StoreNotifier::dirtied);
    QSignalSpy all(store->notifier(), &StoreNotifier::redisplayAll);
    const int i = store->indexOf("Count");
    QVERIFY(!store->isDirty(i));
    // setDirty returns the store itself, which allows chained calls.
    QCOMPARE(&store->setDirty(i, true), store.get());
    QVERIFY(store->isDirty(i));
    QCOMPARE(dirtied.count(), 1);
    QCOMPARE(dirtied.at(0).at(0).toInt(), i);
    store->setDirty(i, false);
    QVERIFY(!store->isDirty(i));
    QCOMPARE(dirtied.count(), 1);
    store->setDirty(-1, true); // ignored
    store->setDirty(int(store->getNVariables()) + 100, true);
    QCOMPARE(dirtied.count(), 1);

    store->setValue(i, 77); // a real change marks the variable dirty
    // takeDirty reports the flag and clears it in one call, as the next check shows.
    QVERIFY(store->takeDirty(i));
    QVERIFY(!store->isDirty(i));
    store->setValue(i, 77);
    QVERIFY(!store->isDirty(i));
    store->setDirty(i, true);
    store->clearDirty(i);
    QVERIFY(!store->isDirty(i));

    store->redisplayAll();
    QCOMPARE(all.count(), 1);
}

// Writes from a foreign thread take effect in the store at once, but their notifications wait for
// the event loop of the thread that owns the notifier.
void TestDataStore::writeFromAnotherThreadIsQueued()
{
    const auto store = makeStore();
    QThread* gui = QThread::currentThread();
    std::atomic<int> wrongThread{0};
    QList<int> seen;
    // A direct connection runs the slot in whichever thread emits. With the default type Qt itself
    // would queue the call across threads, and a signal emitted in the worker would go unnoticed.
    connect(store->notifier(), &StoreNotifier::valueChanged, store->notifier(), [&](int index) {
        if (QThread::currentThread() != gui)
            ++wrongThread;
        seen.append(index);
    }, Qt::DirectConnection);
    std::thread worker([&] {
        store->setValue("Count", 42);
        store->setValue("Count", 42); // unchanged: nothing
        store->setValue(store->indexOf("Flag"), true);
        store->setCString("Code", "opc");
    });
    // The join blocks this thread without running its event loop, so no queued notification can
    // arrive before the check that the list is still empty.
    worker.join();
    QCOMPARE(store->getValueAsInt("Count"), 42); // stored at once
    QCOMPARE(store->getValueAsString("Code"), std::string("opc"));
    QVERIFY(seen.isEmpty()); // nothing delivered in the worker thread
    // Four writes give three notifications because the second one repeats 42. QTRY_COMPARE runs
    // the event loop until they arrive, and they must keep the order of the writes.
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, (QList<int>{store->indexOf("Count"), store->indexOf("Flag"), store->indexOf("Code")}));
    QCOMPARE(wrongThread.load(), 0);
}

// The thread that creates the store may end long before the store does. The notifier therefore has
// to belong to the main thread; tied to the finished one, it would have no event loop to deliver
// queued signals.
void TestDataStore::storeMadeInAWorkerNotifiesTheGuiThread()
{
    std::shared_ptr<DataStore> store;
    std::thread maker([&] { store = makeStore(); });
    maker.join();
    QCOMPARE(store->notifier()->thread(), QThread::currentThread());
    QSignalSpy spy(store->notifier(), &StoreNotifier::valueChanged);
    store->setValue("Count", 3);
    QCOMPARE(spy.count(), 1);
}

// Three workers and the main thread use one store for about 300 ms. Faults are counted in an
// atomic and checked after the join, since QVERIFY inside a worker's lambda would merely return
// from that lambda.
void TestDataStore::concurrentReadersAndWriters()
{
    const auto store = makeStore();
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            int k = 0;
            while (!stop.load()) {
                store->setValue("Count", k + t);
                store->setValue(store->indexOf("Name"), std::string(k % 2 ? "odd" : "even"));
                store->setCString("Code", k % 2 ? "x" : "yy");
                const std::string n = store->getValueAsString("Name");
                // The writers store "odd" or "even", and "abc" is the default before the first
                // write. Other text would mean that a read caught a string half changed.
                if (n != "odd" && n != "even" && n != "abc")
                    ++faults;
                const VariableDescr d = store->getDescriptionCopy("Name");
                if (d.name != "Name")
                    ++faults;
                // Fetching the complete list of descriptions is the heavy call here, so it runs in
                // one round out of fifty.
                if (k % 50 == 0 && store->getDescriptions().size() != store->getNVariables())
                    ++faults;
                ++k;
            }
        });
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        // The workers' writes queue notifications for this thread; running the loop here delivers
        // them while the writing goes on.
        QCoreApplication::processEvents();
        store->getValueAsString("Code");
        store->setValue("Flag", timer.elapsed() % 2 == 0);
    }
    // The flag has to be set before the joins, as the workers loop until they see it.
    stop = true;
    for (auto& w : workers)
        w.join();
    QCoreApplication::processEvents();
    QCOMPARE(faults.load(), 0);
}

// Saves a recipe, overwrites its variables, loads it and expects the saved values back. Variables
// of other recipes stay out of the file and keep their current values on load.
void TestDataStore::recipesRoundTrip()
{
    const auto store = makeStore();
    // DRIVES is not listed although Kept names it, yet saving and loading that type works at the
    // end of this test.
    QCOMPARE(store->recipes(), (std::set<std::string>{"MOULD", "SETUP"}));
    QTemporaryDir dir;
    const std::string path = dir.filePath("Stampo A.MOULD").toStdString();
    store->setValue("Energy", 12.345678f);
    // The text holds a line break, quotes, a tab and a backslash. The file has one name=value line
    // per variable, so these characters must be escaped on saving and restored on loading.
    store->setValue("Name", "line 1\nline \"2\"\t\\");
    store->setCString("Code", "K\xC3\xA9y");
    store->setValue("Stroke", 321);
    store->setValue("Press", 99);
    store->setValue("Temp", 250);
    QVERIFY(store->saveRecipe(path, "MOULD"));

    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("type=MOULD\n"));
    QVERIFY(text.contains("Stroke=321\n"));
    QVERIFY(!text.contains("Temp="));
    QVERIFY(!text.contains("Kept="));

    // Each value is changed after the save, so a value that matches later must come from the file.
    // Temp gets 3 and has to keep it, as it belongs to SETUP alone.
    store->setValue("Energy", 0.0f);
    store->setValue("Name", "x");
    store->setCString("Code", "");
    store->setValue("Stroke", 1);
    store->setValue("Press", 2);
    store->setValue("Temp", 3);
    QSignalSpy changed(store->notifier(), &StoreNotifier::valueChanged);
    QList<double> progress;
    QThread* caller = QThread::currentThread();
    bool otherThread = false;
    QVERIFY(store->loadRecipe(path, "MOULD",
                              [&](const DataStore&, const std::string&, const std::string& type, double p) {
                                  QCOMPARE(type, std::string("MOULD"));
                                  // The result is accumulated over all progress calls, so a single
                                  // call from another thread is enough to fail the test.
                                  otherThread |= QThread::currentThread() != caller;
                                  progress.append(p);
                              }));
    QCOMPARE(store->getValueAsFloat("Energy"), 12.345678f);
    QCOMPARE(store->getValueAsString("Name"), std::string("line 1\nline \"2\"\t\\"));
    QCOMPARE(store->getValueAsString("Code"), std::string("K\xC3\xA9y"));
    QCOMPARE(store->getValueAsInt("Stroke"), 321);
    QCOMPARE(store->getValueAsInt("Press"), 99);
    QCOMPARE(store->getValueAsInt("Temp"), 3); // SETUP only
    // The five changes are Energy, Name, Code, Stroke and Press, one signal for each restored
    // variable.
    QCOMPARE(changed.count(), 5);
    QVERIFY(!otherThread);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 100.0);
    // Progress may repeat a value but must not go back, and it has to end at 100.
    for (int k = 1; k < progress.size(); ++k)
        QVERIFY(progress[k] >= progress[k - 1]);

    // "DRIVES" is accepted for the all-save.
    const std::string drives = dir.filePath("Stampo A.DRIVES").toStdString();
    store->setValue("Kept", 9);
    QVERIFY(store->saveRecipe(drives, "DRIVES"));
    store->setValue("Kept", 0);
    QVERIFY(store->loadRecipe(drives, "DRIVES", nullptr));
    QCOMPARE(store->getValueAsInt("Kept"), 9);
}

// A missing file or one of another type is refused as a whole. In a file of the right type each
// bad line is skipped by itself, and the load still succeeds with the remaining lines.
void TestDataStore::recipeFailuresChangeNothing()
{
    const auto store = makeStore();
    QTemporaryDir dir;
    store->setValue("Stroke", 11);
    StderrCapture cap;
    QVERIFY(!store->loadRecipe(dir.filePath("none.MOULD").toStdString(), "MOULD", nullptr));
    QCOMPARE(store->getValueAsInt("Stroke"), 11);

    const QString setup = dir.filePath("a.SETUP");
    QFile f(setup);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# presscon recipe\ntype=SETUP\nPress=55\n");
    f.close();
    // Press belongs to MOULD as well, so it is the type line in the file, not the variable, that
    // makes the load fail.
    QVERIFY(!store->loadRecipe(setup.toStdString(), "MOULD", nullptr)); // another type
    QCOMPARE(store->getValueAsInt("Press"), 0);

    const QString mixed = dir.filePath("b.MOULD");
    QFile g(mixed);
    QVERIFY(g.open(QIODevice::WriteOnly));
    // The bad lines are an unknown name, a variable of another recipe, a value that is no number
    // and a line without an equals sign. The good lines come after them, which shows that reading
    // goes on past each one.
    g.write("# presscon recipe\ntype=MOULD\nGone=1\nTemp=9\nStroke=abc\nbroken line\nPress=44\nName=\"ok\"\n");
    g.close();
    QVERIFY(store->loadRecipe(mixed.toStdString(), "MOULD", nullptr));
    QCOMPARE(store->getValueAsInt("Press"), 44);
    QCOMPARE(store->getValueAsInt("Temp"), 0);   // not a MOULD variable
    QCOMPARE(store->getValueAsInt("Stroke"), 11); // bad value skipped
    QCOMPARE(store->getValueAsString("Name"), std::string("ok"));
    const QByteArray err = cap.text();
    QVERIFY(err.contains("unknown variable Gone"));
    QVERIFY(err.contains("bad value for Stroke"));
}

// A transform is a pair: the first function converts what the controller sends, the second what is
// sent to it. The store keeps the converted value, and the program reads and writes that one.
void TestDataStore::transformsApplyInBothDirections()
{
    const auto store = makeStore();
    const int x = store->indexOf("RemoteX");
    QVERIFY(store->registerSimpleTransformers("double", [](int v) { return v / 2; },
                                              [](int v) { return v * 2; }));
    QVERIFY(store->hasTransform("double"));
    // A transform without a name is refused.
    QVERIFY(!store->registerSimpleTransformers("", [](int v) { return v; }, [](int v) { return v; }));
    QSignalSpy spy(store->notifier(), &StoreNotifier::valueChanged);

    // From the controller: first (x/2).
    QVERIFY(store->valueFromController(x, {0x0000, 200}));
    QCOMPARE(store->getValueAsInt(x), 100);
    QCOMPARE(spy.count(), 1);
    QVERIFY(store->isDirty(x));
    // The return value tells whether the stored value changed, not whether the registers were
    // accepted. Integer division gives 100 for 201 as for 200, so there is no change and no
    // signal.
    QVERIFY(!store->valueFromController(x, {0x0000, 201})); // 201/2 = 100: unchanged
    QCOMPARE(spy.count(), 1);
    // The two registers form 0xFFFFFF38, which is -200 as a signed 32-bit number; halved, it is
    // -100.
    QVERIFY(store->valueFromController(x, {0xFFFF, 0xFF38})); // -200
    QCOMPARE(store->getValueAsInt(x), -100);

    // To the controller: second (x*2).
    store->setValue(x, 150);
    QCOMPARE(store->controllerRegisters(x), (std::vector<uint16_t>{0x0000, 300}));
    store->setValue(x, -50);
    // -50 doubled is -100, or 0xFFFFFF9C, sent with the high word first.
    QCOMPARE(store->controllerRegisters(x), (std::vector<uint16_t>{0xFFFF, 0xFF9C}));
    QCOMPARE(store->getValueAsInt(x), -50); // reads give the stored value

    // Local variables never pass through a transform.
    store->setValue("Count", 8);
    QCOMPARE(store->controllerRegisters(store->indexOf("Count")), (std::vector<uint16_t>{0, 8}));

    // A later registration under the same name is bound at once as well.
    QVERIFY(store->registerSimpleTransformers("double", [](int v) { return v / 4; },
                                              [](int v) { return v * 4; }));
    // With the new pair 400 / 4 gives 100, and on the way out 100 * 4 gives 400 again.
    QVERIFY(store->valueFromController(x, {0, 400}));
    QCOMPARE(store->getValueAsInt(x), 100);
    QCOMPARE(store->controllerRegisters(x), (std::vector<uint16_t>{0, 400}));
}

void TestDataStore::reappliedTransformConvertsTheControllersValue()
{
    // A transform whose parameter changes: the controller's last registers are converted
    // again, as a value from the controller (nothing goes back to it).
    const auto store = makeStore();
    const int x = store->indexOf("RemoteX");
    int factor = 2;
    // The functions capture factor by reference, so changing it alters the conversion without a
    // new registration. The store cannot notice that, which is why reapplyTransform has to be
    // called.
    QVERIFY(store->registerSimpleTransformers("double", [&factor](int v) { return v / factor; },
                                              [&factor](int v) { return v * factor; }));
    QVERIFY(store->valueFromController(x, {0, 400}));
    QCOMPARE(store->getValueAsInt(x), 200);
    factor = 4;
    QSignalSpy spy(store->notifier(), &StoreNotifier::valueChanged);
    // The result counts the variables whose value changed. The last registers held 400, so with
    // factor 4 the value goes from 200 to 100; a second call finds 100 already stored and returns
    // 0.
    QCOMPARE(store->reapplyTransform("double"), 1);
    QCOMPARE(store->getValueAsInt(x), 100);
    QCOMPARE(spy.count(), 1);
    // Unchanged, or a name nothing is bound to: nothing to convert.
    QCOMPARE(store->reapplyTransform("double"), 0);
    QCOMPARE(store->reapplyTransform("other"), 0);
    // A variable the controller never reported keeps its value.
    const auto fresh = makeStore();
    QVERIFY(fresh->registerSimpleTransformers("double", [](int v) { return v / 2; }, [](int v) { return v * 2; }));
    // A program write does not count as a report from the controller, so there are no registers to
    // convert again and 7 stays.
    fresh->setValue("RemoteX", 7);
    QCOMPARE(fresh->reapplyTransform("double"), 0);
    QCOMPARE(fresh->getValueAsInt("RemoteX"), 7);
}

// valueFromRepr does the parsing, scaling and rounding of a keypad entry without storing the
// result. Here "12.35" scales to 123.5 and gives 124, while the variable itself stays at 0.
void TestDataStore::valueFromReprWritesNothing()
{
    const auto store = makeStore();
    const int stroke = store->indexOf("Stroke");
    VariableValue v(store->getDescription(stroke).kind);
    std::string why;
    QVERIFY(store->valueFromRepr(stroke, "12.35", {}, v, &why));
    QCOMPARE(v.asInt(), 124); // rounded half away from zero, in tenths
    QCOMPARE(store->getValueAsInt(stroke), 0);
    // Beyond the limits it still converts: the caller checks them.
    QVERIFY(store->valueFromRepr(stroke, "99", {}, v, &why));
    QCOMPARE(v.asInt(), 990);
    QVERIFY(!store->valueFromRepr(stroke, "abc", {}, v, &why));
    QVERIFY(why.find("not a number") != std::string::npos);
}

void TestDataStore::unknownTransformIsLogged()
{
    // Names are bound at start(), after the caller registered its transforms.
    const auto store = DataStore::fromText("var Dummy int\nvar Lost int transform=missing\n"
                                           "var Kept int transform=known\n");
    // Registration comes before start(), which looks up the names and logs those it cannot find. A
    // variable with an unknown transform still works and takes the controller's value unconverted:
    // Lost gets 77, and Kept gets 77 + 1 = 78.
    store->registerSimpleTransformers("known", [](int v) { return v + 1; }, [](int v) { return v - 1; });
    StderrCapture cap;
    store->start();
    const QByteArray err = cap.text();
    QVERIFY(err.contains("unknown transform 'missing' of Lost"));
    QVERIFY(!err.contains("Kept"));
    const int lost = store->indexOf("Lost");
    QVERIFY(store->valueFromController(lost, {0, 77}));
    QCOMPARE(store->getValueAsInt(lost), 77);
    QVERIFY(store->valueFromController(store->indexOf("Kept"), {0, 77}));
    QCOMPARE(store->getValueAsInt("Kept"), 78);
    store->shutdown();
}

// A 32-bit value takes two registers with the high word first: 305419896 is 0x12345678, sent as
// 0x1234 and 0x5678. A real is sent as its IEEE 754 bits, so 1.0 is 0x3F800000. With regs=1 only
// the low 16 bits go out.
void TestDataStore::registerCoding_data()
{
    QTest::addColumn<QString>("var");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVector<int>>("regs");
    QTest::newRow("int negative") << "Count" << "-2" << QVector<int>{0xFFFF, 0xFFFE};
    QTest::newRow("int high word first") << "Count" << "305419896" << QVector<int>{0x1234, 0x5678};
    QTest::newRow("uint") << "Big" << "4294967295" << QVector<int>{0xFFFF, 0xFFFF};
    QTest::newRow("real bits") << "Energy" << "1" << QVector<int>{0x3F80, 0x0000};
    QTest::newRow("real negative") << "Energy" << "-2.5" << QVector<int>{0xC020, 0x0000};
    QTest::newRow("bool") << "Flag" << "1" << QVector<int>{0, 1};
    QTest::newRow("16-bit negative") << "Short" << "-2" << QVector<int>{0xFFFE};
    QTest::newRow("16-bit") << "Short" << "300" << QVector<int>{300};
    // Two characters share a register, the first in the high byte. len=6 gives three registers,
    // and after "ABCDE" the last low byte is the terminating null.
    QTest::newRow("c string") << "RemoteC" << "ABCDE" << QVector<int>{0x4142, 0x4344, 0x4500};
    QTest::newRow("c string short") << "RemoteC" << "A" << QVector<int>{0x4100, 0, 0};
}

void TestDataStore::registerCoding()
{
    QFETCH(QString, var);
    QFETCH(QString, value);
    QFETCH(QVector<int>, regs);
    const auto store = makeStore();
    const int i = store->indexOf(var.toStdString());
    QVERIFY(store->setValue(i, value.toStdString()));
    std::vector<uint16_t> expected;
    for (int r : regs)
        expected.push_back(static_cast<uint16_t>(r));
    QCOMPARE(store->controllerRegisters(i), expected);

    // And back: a second store decodes the same registers to the same value.
    const auto other = makeStore();
    // The index is valid in both stores because they are built from the same text. For Short the
    // single register 0xFFFE has to be sign-extended to read back as -2 and not as 65534.
    other->valueFromController(i, expected);
    QCOMPARE(other->getValueAsString(i), store->getValueAsString(i));
    QCOMPARE(other->getCString(i), store->getCString(i));
}

// Without a connection line the store still returns a connection object, so callers need no null
// check here; it just reports that it is offline. Starting, stopping and shutting down must all
// work without a link, and shutdown may be called twice.
void TestDataStore::storeWithoutLinkIsOffline()
{
    const auto store = DataStore::fromText("var Dummy int\nvar A int\n");
    const auto conn = store->getModbusConnection(1, 3, false);
    QVERIFY(conn);
    QVERIFY(!conn->connected());
    QVERIFY(!conn->online());
    QVERIFY(!store->isOnline());
    QVERIFY(!store->modbusOnline());
    QCOMPARE(store->modbusErrorCount(), 0);
    QVERIFY(!store->hasRemoteVariables());
    QVERIFY(!store->fetchRemoteVariable(1));
    store->start();
    QVERIFY(store->isStarted());
    store->stopUpdateObserver();
    store->stopRemoteUpdate();
    store->shutdown();
    store->shutdown();
    QVERIFY(store->isShutDown());
    QVERIFY(store->setValue("A", 3)); // still a working local store
    QCOMPARE(store->getValueAsInt("A"), 3);
}

// The guiless main creates a QCoreApplication, which provides the event loop that the queued
// notifications need, without requiring a display.
QTEST_GUILESS_MAIN(TestDataStore)
#include "tst_datastore.moc"
