// Value type: string ownership, assignment rules, text forms and decimal representation.
#include "displayunitmanager.h"
#include "stringtable.h"
#include "variabledescr.h"
#include "variablevalue.h"

#include <QProcess>
#include <QtTest>

#include <thread>
#include <vector>

using namespace Mivo;

// Checks the value type together with the string table behind it. A string value holds only an id,
// and the text lives in the process-wide table, so many slots compare the table's size before and
// after an operation to find leaked or wrongly shared entries. Those comparisons are relative
// because the table outlives each slot. The remaining slots cover conversion between kinds, the
// scaled and unit-converted text, and the assertions, which run in a helper process.
class TestVariableValue : public QObject {
    Q_OBJECT

private slots:
    void copyOfEmptyStringMakesNoEntry();
    void copyOfStringOwnsItsOwnEntry();
    void assignmentReleasesOwnEntryFirst();
    void selfAssignmentKeepsText();
    void discardLeavesEmptyText();
    void assertionsAbortWithTheirText_data();
    void assertionsAbortWithTheirText();
    void textForms_data();
    void textForms();
    void integerReadsTruncate();
    void setKeepsKind();
    void reprDecimal_data();
    void reprDecimal();
    void stringTableIsThreadSafe();
};

void TestVariableValue::copyOfEmptyStringMakesNoEntry()
{
    const auto table = StringTable::Instance();
    VariableValue v(PLC_STRING);
    QCOMPARE(v.str_id, 0);
    // Taken once v exists, so a difference later can come only from copying.
    const std::size_t before = table->size();
    const VariableValue copy(v);
    QCOMPARE(copy.str_id, 0);
    QCOMPARE(table->size(), before);
    QCOMPARE(copy.asString(), std::string());

    v.str_id = -7; // ids <= 0 own nothing and read as the empty text
    const VariableValue copy2(v);
    QCOMPARE(copy2.str_id, -7);
    QCOMPARE(table->size(), before);
    QCOMPARE(StringTable::Instance()->get(-7), std::string());
}

// Deletes the copy first and then an original whose second copy lives on, so that releasing either
// side is shown not to touch the other's text. Heap objects make that order of destruction
// possible.
void TestVariableValue::copyOfStringOwnsItsOwnEntry()
{
    const auto table = StringTable::Instance();
    const std::size_t before = table->size();
    auto* original = new VariableValue(VariableValue::fromString("Stampo A"));
    QVERIFY(original->str_id > 0);
    auto* copy = new VariableValue(*original);
    QVERIFY(copy->str_id > 0);
    QVERIFY(copy->str_id != original->str_id);
    QCOMPARE(copy->asString(), std::string("Stampo A"));
    // One entry for the original and one for the copy, though the text is the same: the table does
    // not merge equal strings.
    QCOMPARE(table->size(), before + 2);

    delete copy;
    QCOMPARE(original->asString(), std::string("Stampo A"));
    QCOMPARE(table->size(), before + 1);
    const VariableValue second(*original);
    delete original;
    QCOMPARE(second.asString(), std::string("Stampo A"));
}

void TestVariableValue::assignmentReleasesOwnEntryFirst()
{
    const auto table = StringTable::Instance();
    VariableValue a = VariableValue::fromString("old");
    const VariableValue b = VariableValue::fromString("new");
    const int32_t oldId = a.str_id;
    // Counts the entries of both a and b. The assignment frees one and adds one, so the size must
    // end where it started.
    const std::size_t before = table->size();
    a = b;
    // This also shows that the freed id is not handed straight to the new entry; otherwise the
    // table would still contain it.
    QVERIFY(!table->contains(oldId));
    QVERIFY(a.str_id > 0);
    QVERIFY(a.str_id != b.str_id);
    QCOMPARE(a.asString(), std::string("new"));
    QCOMPARE(table->size(), before);

    VariableValue x = VariableValue::fromInt(3);
    x = VariableValue::fromInt(9);
    QCOMPARE(x.asInt(), 9);
    QCOMPARE(x.kind, PLC_INT32);
}

// The operator receives its own object as the source. Releasing the old entry before copying would
// destroy the very text to be copied, so this case needs separate handling.
void TestVariableValue::selfAssignmentKeepsText()
{
    VariableValue a = VariableValue::fromString("keep me");
    VariableValue& alias = a;
    a = alias;
    QCOMPARE(a.asString(), std::string("keep me"));
}

void TestVariableValue::discardLeavesEmptyText()
{
    const auto table = StringTable::Instance();
    VariableValue a = VariableValue::fromString("gone");
    const int32_t id = a.str_id;
    a._discardIdString();
    // After a discard the id is -1, which owns nothing and reads as empty. That makes the second
    // discard below harmless.
    QCOMPARE(a.str_id, -1);
    QCOMPARE(a.asString(), std::string());
    QVERIFY(!table->contains(id));
    a._discardIdString(); // nothing left to release
    QCOMPARE(a.str_id, -1);
}

// The text column holds the asserted expression as it is spelled in the code, because assert
// prints it literally. Rewording the condition there means changing the row here.
void TestVariableValue::assertionsAbortWithTheirText_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("aborts");
    QTest::addColumn<QString>("text");
    QTest::newRow("assign across kinds") << "assign" << true << "kind == other.kind";
    QTest::newRow("discard a number") << "discard" << true << "kind == PLC_STRING";
    QTest::newRow("same kind is fine") << "same-kind" << false << "";
}

void TestVariableValue::assertionsAbortWithTheirText()
{
    QFETCH(QString, mode);
    QFETCH(bool, aborts);
    QFETCH(QString, text);
    QProcess p;
    // A failed assertion ends the whole process, so each case runs in a separate program and the
    // test looks at how that ended.
    p.start(QStringLiteral(MIVO_ASSERT_PROBE), {mode});
    QVERIFY(p.waitForFinished(10000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (aborts) {
        // Ending by the abort signal is reported as a crash, while the harmless mode must exit
        // with 0 and print nothing.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY2(err.contains(QStringLiteral("Assertion `%1' failed").arg(text)), qPrintable(err));
    } else {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(err.isEmpty());
    }
}

// The which column is an index into the list built in textForms, so rows and list have to stay in
// the same order.
void TestVariableValue::textForms_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << 0 << "-1250";
    // Above 2147483647, the largest signed 32-bit number, so printing it through a signed type
    // would give a negative text.
    QTest::newRow("uint") << 1 << "4000000000";
    QTest::newRow("float") << 2 << "1.5";
    // One third as a float, cut to seven significant digits.
    QTest::newRow("float 7 digits") << 3 << "0.3333333";
    QTest::newRow("bool true") << 4 << "1";
    QTest::newRow("bool false") << 5 << "0";
    QTest::newRow("string") << 6 << QString::fromUtf8("Stampo \xC3\xA8");
}

void TestVariableValue::textForms()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    // An initializer list copies its elements into the vector, so the string row reads a copied
    // value whose source is already destroyed.
    const std::vector<VariableValue> values = {
        VariableValue::fromInt(-1250), VariableValue::fromUInt(4000000000u),
        VariableValue::fromFloat(1.5f), VariableValue::fromFloat(1.0f / 3.0f),
        VariableValue::fromBool(true),  VariableValue::fromBool(false),
        VariableValue::fromString("Stampo \xC3\xA8"),
    };
    const VariableValue& v = values[static_cast<std::size_t>(which)];
    QCOMPARE(QString::fromStdString(v.asString()), text);
    QCOMPARE(v.repr(), v.asString());
}

void TestVariableValue::integerReadsTruncate()
{
    // The fraction is dropped towards zero, so -2.9 gives -2 and not -3.
    QCOMPARE(VariableValue::fromFloat(2.9f).asInt(), 2);
    QCOMPARE(VariableValue::fromFloat(-2.9f).asI32(), -2);
    QCOMPARE(VariableValue::fromBool(true).asInt(), 1);
    // The 32 bits are kept and read as signed, so the largest unsigned value becomes -1.
    QCOMPARE(VariableValue::fromUInt(4294967295u).asInt(), -1);
    // A float beyond the range stops at the largest int. A bare C++ cast would be undefined
    // behaviour here.
    QCOMPARE(VariableValue::fromFloat(1e12f).asInt(), 2147483647);
    QCOMPARE(VariableValue::fromInt(-3).asFloat(), -3.0f);
    QVERIFY(!VariableValue::fromInt(0).asBool());
    QVERIFY(VariableValue::fromInt(-1).asBool());
}

// set takes an integer but stores it in the form of the value's existing kind: 1000 becomes
// 1000.0, 4 becomes true, and a string value receives the digits 12.
void TestVariableValue::setKeepsKind()
{
    VariableValue f = VariableValue::fromFloat(0.5f);
    f.set(1000);
    QCOMPARE(f.kind, PLC_REAL);
    QCOMPARE(f.asFloat(), 1000.0f);
    VariableValue b = VariableValue::fromBool(false);
    b.set(4);
    QCOMPARE(b.kind, PLC_BOOL);
    QVERIFY(b.asBool());
    VariableValue i = VariableValue::fromInt(0);
    i.set(-7);
    QCOMPARE(i.asInt(), -7);
    VariableValue s = VariableValue::fromString("a");
    s.set(12);
    QCOMPARE(s.kind, PLC_STRING);
    QCOMPARE(s.asString(), std::string("12"));
}

// An integer raw value is first divided by ten to the power of decimals, then converted from
// native to display unit, then rounded to that many decimals.
void TestVariableValue::reprDecimal_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("native");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("text");
    // The literal is split because C and F are hex digits: written together, they would be read as
    // part of the escape before them.
    const QString degC = QString::fromUtf8("\xC2\xB0" "C");
    const QString degF = QString::fromUtf8("\xC2\xB0" "F");
    QTest::newRow("decimals 1") << int(PLC_INT32) << 2505.0 << 1 << "mm" << "" << "250.5";
    // 2505 is 250.5 mm; 250.5 / 25.4 = 9.862, rounded to 9.9.
    QTest::newRow("mm to in") << int(PLC_INT32) << 2505.0 << 1 << "mm" << "in" << "9.9";
    QTest::newRow("mm to in, 3 decimals") << int(PLC_INT32) << 254000.0 << 3 << "mm" << "in" << "10.000";
    QTest::newRow("plain integer") << int(PLC_INT32) << 12.0 << 0 << "" << "" << "12";
    QTest::newRow("negative hundredths") << int(PLC_INT32) << -4.0 << 2 << "" << "" << "-0.04";
    // -0.01 mm is about -0.0004 in, which rounds to zero, and the minus sign has to go with it.
    QTest::newRow("no negative zero") << int(PLC_INT32) << -1.0 << 2 << "mm" << "in" << "0.00";
    // Temperatures need an offset as well as a factor: 100.0 * 1.8 + 32 = 212.0.
    QTest::newRow("degC to degF offset") << int(PLC_INT32) << 1000.0 << 1 << degC << degF << "212.0";
    QTest::newRow("degC 0 to degF") << int(PLC_INT32) << 0.0 << 1 << degC << degF << "32.0";
    QTest::newRow("MPa to Kg/cm2") << int(PLC_INT32) << 100.0 << 1 << "MPa" << "Kg/cm2" << "102.0";
    QTest::newRow("uint") << int(PLC_UINT32) << 123456.0 << 3 << "" << "" << "123.456";
    // A float is not cut to zero decimals; its own digits are shown.
    QTest::newRow("float, no decimals") << int(PLC_REAL) << 0.125 << 0 << "" << "" << "0.125";
    // Floats are not scaled by the decimals, which only set the rounding: 2.0 / 25.4 = 0.0787,
    // shown as 0.08.
    QTest::newRow("float, decimals 2") << int(PLC_REAL) << 2.0 << 2 << "mm" << "in" << "0.08";
    // Without a usable conversion the scaling still applies, so 55 reads as 5.5 in both of the
    // last rows.
    QTest::newRow("unknown unit is not converted") << int(PLC_INT32) << 55.0 << 1 << "%" << "mm" << "5.5";
    QTest::newRow("other kind is not converted") << int(PLC_INT32) << 55.0 << 1 << "mm" << "psi" << "5.5";
}

void TestVariableValue::reprDecimal()
{
    QFETCH(int, kind);
    QFETCH(double, raw);
    QFETCH(int, decimals);
    QFETCH(QString, native);
    QFETCH(QString, display);
    QFETCH(QString, text);
    VariableDescr d;
    d.kind = kind;
    d.decimals = decimals;
    const auto units = DisplayUnitManager::Instance();
    const VariableValue v = VariableValue::fromNumber(kind, raw);
    const QString got = QString::fromStdString(
        v.reprDecimal(d, units->unit(native.toStdString()), units->unit(display.toStdString())));
    QCOMPARE(got, text);
    bool ok = false;
    // Each text must also parse as a number, so no unit name or group separator may appear in it.
    got.toFloat(&ok);
    QVERIFY(ok);
}

// Four threads run 5000 rounds each against the one shared table, and every round adds and frees
// entries while reading the text of the common source.
void TestVariableValue::stringTableIsThreadSafe()
{
    const auto table = StringTable::Instance();
    const std::size_t before = table->size();
    const VariableValue source = VariableValue::fromString("shared text");
    std::vector<std::thread> threads;
    // The threads only count, and the comparison is made by the main thread once they have all
    // finished.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int k = 0; k < 5000; ++k) {
                VariableValue copy(source);
                VariableValue other = VariableValue::fromString("x");
                // Frees the entry for x and takes a new one of its own, so freeing and adding
                // overlap between threads.
                other = copy;
                if (other.asString() != "shared text")
                    ++mismatches;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    QCOMPARE(mismatches.load(), 0);
    // Only the entry of source, still alive here, may remain; more would mean that a round leaked.
    QCOMPARE(table->size(), before + 1);
}

QTEST_GUILESS_MAIN(TestVariableValue)
#include "tst_variablevalue.moc"
