// The SPC column catalogue: cell texts of every display form, the column number of a
// selection variable, and the cycle record's bytes.
#include "spccolumns.h"

#include <QtEndian>
#include <QtTest>

#include <cstring>

// Checks the column catalogue through its static functions alone, so it needs neither a database
// nor a window. Column numbers run from 1 to 50, and the tests feed them in to get back a cell
// text, a variable name, a title or a count of decimals. Each slot with a matching _data slot runs
// once for every row that slot adds. The record test stands apart: it writes a cycle record to
// bytes, looks at single offsets, and reads it back.
class TestSpcColumns : public QObject {
    Q_OBJECT

private slots:
    void cellText_data();
    void cellText();
    void catalogue();
    void columnOfVariable_data();
    void columnOfVariable();
    void recordBytes();
};

void TestSpcColumns::cellText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    // The float holds the date as YYMMDD: 240315 splits into 24, 03 and 15, and the year gets 2000
    // added.
    QTest::newRow("date 15 March 2024") << 49 << 240315.0f << "15/03/2024";
    QTest::newRow("date zero") << 49 << 0.0f << "00/00/2000";
    // Rounding would give 240316 and so the next day; the fraction has to be dropped.
    QTest::newRow("date cut toward zero") << 49 << 240315.9f << "15/03/2024";
    // HHMMSS without its leading zero: 93005 must be padded to 09, 30 and 05.
    QTest::newRow("time 09:30:05") << 50 << 93005.0f << "09:30:05";
    QTest::newRow("time zero") << 50 << 0.0f << "00:00:00";
    QTest::newRow("time 23:59:59") << 50 << 235959.0f << "23:59:59";
    QTest::newRow("cycle time, 3 decimals") << 3 << 12.3456f << "12.346";
    QTest::newRow("counter, no grouping") << 1 << 1234567.0f << "1234567";
    // Plain numbers round, unlike the date: 120.6 becomes 121.
    QTest::newRow("max dosing speed, no decimals") << 15 << 120.6f << "121";
    QTest::newRow("back-pressure, 1 decimal") << 16 << 8.26f << "8.3";
    QTest::newRow("position, 2 decimals") << 8 << 123.0f << "123.00";
    QTest::newRow("text 2, no decimals") << 41 << 7.0f << "7";
    QTest::newRow("clamp force") << 48 << 170.04f << "170.0";
}

void TestSpcColumns::cellText()
{
    QFETCH(int, column);
    QFETCH(float, value);
    QFETCH(QString, text);
    // formatValue() takes the column counted from 0 and decimals() counts from 1, hence the column
    // - 1 in one call only.
    QCOMPARE(SpcColumns::formatValue(column - 1, value, SpcColumns::decimals(column)), text);
}

void TestSpcColumns::catalogue()
{
    QCOMPARE(SpcColumns::selectionVariable(1), QStringLiteral("RSPCAddr01"));
    QCOMPARE(SpcColumns::selectionVariable(50), QStringLiteral("RSPCAddr50"));
    // The trailing blank belongs to the title and must stay.
    QCOMPARE(QString::fromLatin1(SpcColumns::titleSource(37)), QStringLiteral("Injection Pressure Before Dosing "));
    QCOMPARE(QString::fromLatin1(SpcColumns::titleSource(49)), QStringLiteral("Date "));
    // Title and panel text are separate sources: column 40 is "Text 1" in one and "Injection Max
    // Pressure" in the other.
    QCOMPARE(QString::fromLatin1(SpcColumns::titleSource(40)), QStringLiteral("Text 1"));
    QCOMPARE(QString::fromLatin1(SpcColumns::panelTextSource(40)), QStringLiteral("Injection Max Pressure"));
    QCOMPARE(QString::fromLatin1(SpcColumns::panelTextSource(47)), QStringLiteral("Basic Injection Pressure"));
    QCOMPARE(QString::fromLatin1(SpcColumns::panelTextSource(48)), QStringLiteral("Clamp Force"));
    QCOMPARE(QString::fromLatin1(SpcColumns::sourceVariable(1)), QStringLiteral("RvPrdPcs"));
    QCOMPARE(QString::fromLatin1(SpcColumns::sourceVariable(2)), QStringLiteral("RvPrdPcsW"));
    // Entry n - 1 belongs to column n; the last two zeros are the date and time columns.
    const int expected[50] = {0, 0, 3, 3, 3, 3, 3, 2, 2, 1, 2, 2, 2, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                              1, 1, 1, 1, 1, 3, 3, 1, 2, 2, 3, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};
    for (int n = 1; n <= 50; ++n)
        QVERIFY2(SpcColumns::decimals(n) == expected[n - 1], qPrintable(QString::number(n)));
}

void TestSpcColumns::columnOfVariable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::newRow("first") << "RSPCAddr01" << 1;
    QTest::newRow("seventh") << "RSPCAddr07" << 7;
    QTest::newRow("last") << "RSPCAddr50" << 50;
    QTest::newRow("other variable") << "NPieceHistory" << 0;
    // The prefix fits but no number follows it, so the answer is 0, which is no column.
    QTest::newRow("no number") << "RSPCAddrX1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestSpcColumns::columnOfVariable()
{
    QFETCH(QString, name);
    QFETCH(int, column);
    QCOMPARE(SpcColumns::columnOfVariable(name), column);
}

void TestSpcColumns::recordBytes()
{
    CycleRecord r;
    // Multiples of 1.5 this small are exact in a float, so the values can be compared for
    // equality.
    for (int i = 0; i < 50; ++i)
        r.values[i] = float(i) * 1.5f;
    r.values[48] = 240315.0f;
    unsigned char bytes[CycleRecord::kSize];
    // The filler shows up any byte that toBytes() leaves unwritten.
    std::memset(bytes, 0xAA, sizeof bytes);
    r.toBytes(bytes);
    QCOMPARE(qFromLittleEndian<float>(bytes + 4 * 3), 4.5f);
    QCOMPARE(qFromLittleEndian<float>(bytes + 4 * 48), 240315.0f);
    // The 50 floats fill bytes 0 to 199; the word behind them must be written as zero.
    QCOMPARE(qFromLittleEndian<quint32>(bytes + 200), 0u);
    // Exact bytes of 1.5 in little-endian single precision.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes + 4), 4), QByteArray::fromHex("0000c03f"));
    const CycleRecord back = CycleRecord::fromBytes(bytes);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(back.values[i], r.values[i]);
}

QTEST_GUILESS_MAIN(TestSpcColumns)
#include "tst_spccolumns.moc"
