// Description tables of the drive explorer and the drive alarm texts: the quoted entries,
// the entries without a description, the code that opens every entry, the ends of every
// table, and the translation in the explorer's context with the English text as the key.
#include "drivealarmtexts.h"
#include "driveparametertexts.h"
#include "formkevraexp.h"

#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

using LookUp = std::function<QString(int)>;
using Bare = QMap<int, QString>;

// One lookup table under test. lookUp takes a position from 0 to size - 1, and adding firstNumber
// gives the number printed in the entry: in the E100 table position 0 is E100 and position 801 is
// E901.
struct Table {
    const char* name;
    LookUp lookUp;
    int size;
    QChar letter;
    int firstNumber;
};

// The order counts: entriesWithoutDescription_data names the tables by their position here, from 0
// for P to 6 for O. A table inserted in between would shift those numbers. The alarm table stands
// last and has no list of bare entries.
const Table kTables[] = {
    {"P", DriveParameterTexts::parameterP, 200, 'P', 0},
    {"C", DriveParameterTexts::connectionC, 100, 'C', 0},
    {"D", DriveParameterTexts::internalValueD, 100, 'D', 0},
    {"E00", DriveParameterTexts::applicationParameterE, 100, 'E', 0},
    {"E100", DriveParameterTexts::extendedParameterE, 802, 'E', 100},
    {"I", DriveParameterTexts::logicalInput, 64, 'I', 0},
    {"O", DriveParameterTexts::logicalOutput, 64, 'O', 0},
    {"alarms", DriveAlarmTexts::text, 16, 'A', 0},
};

// Builds the code as the entries print it, padded to two digits below 100: 'P' with 7 gives P07,
// with 199 it gives P199.
QString code(QChar letter, int n)
{
    return n < 100 ? QStringLiteral("%1%2").arg(letter).arg(n, 2, 10, QLatin1Char('0'))
                   : QStringLiteral("%1%2").arg(letter).arg(n);
}

// Plays the part of a loaded translation file: a map from English text to translation, reached
// through Qt's normal lookup.
class MapTranslator : public QTranslator {
public:
    QHash<QString, QString> map;
    // The base class counts as empty while no file is loaded, and installTranslator then reports
    // failure and sends no language change event.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string tells Qt that there is no translation here, so texts of other contexts
        // keep their source text.
        if (qstrcmp(context, "formKevraExp") != 0)
            return QString();
        // A key missing from the map also yields a null string. The checks on untranslated entries
        // depend on this fallback.
        return map.value(QString::fromUtf8(source));
    }
};

} // namespace

// The quoted entries are fetched through the static functions of formKevraExp, the whole-table
// walks through kTables straight from the text classes, so both ways to a text are exercised.
class TestDriveTexts : public QObject {
    Q_OBJECT

private slots:
    void quotedEntries_data();
    void quotedEntries();
    void entriesWithoutDescription_data();
    void entriesWithoutDescription();
    void everyEntryOpensWithItsCode_data();
    void everyEntryOpensWithItsCode();
    void alarmTable();
    void translation();
};

// The texts are looked up while the rows are built, not in the test function, so each row carries
// a finished string and its expected value.
void TestDriveTexts::quotedEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("P00") << formKevraExp::describeParameterP(0) << "P00 - Quick start application digital speed reference";
    QTest::newRow("P01") << formKevraExp::describeParameterP(1) << "P01 - Corrective factor for analog reference 1 (AUX1)";
    QTest::newRow("P40") << formKevraExp::describeParameterP(40) << "P40 - Current limit";
    QTest::newRow("P199") << formKevraExp::describeParameterP(199) << "P199 - Minimum command pulse duration";
    QTest::newRow("C00") << formKevraExp::describeConnectionC(0) << "C00 - Speed sensor";
    QTest::newRow("C63") << formKevraExp::describeConnectionC(63) << "C63 - Save parameters in EEPROM";
    QTest::newRow("D00") << formKevraExp::describeInternalValueD(0) << "D00 - Software version";
    // The two blanks in "Status  Word" belong to the entry. They are also part of its translation
    // key, so tidying them would lose the translation.
    QTest::newRow("D64") << formKevraExp::describeInternalValueD(64) << "D64 - Status  Word";
    QTest::newRow("E01") << formKevraExp::describeApplicationParameterE(1) << "E01 - Modes of operation";
    QTest::newRow("E02") << formKevraExp::describeApplicationParameterE(2) << "E02 - Target velocity (Low) ";
    QTest::newRow("E99") << formKevraExp::describeApplicationParameterE(99)
                         << "E99 - Init Parameters From Master OK (0= Start-up)";
    // The argument is the position in the group, not the E number: 0 is E100, 256 is E356 and 801
    // is E901.
    QTest::newRow("E100") << formKevraExp::describeExtendedParameterE(0) << "E100 - Control Word";
    QTest::newRow("E102") << formKevraExp::describeExtendedParameterE(2) << "E102 - Application Revision History";
    QTest::newRow("E901") << formKevraExp::describeExtendedParameterE(801) << "E901 - Receiver CAN2 Address";
    QTest::newRow("E356") << formKevraExp::describeExtendedParameterE(256) << "E356 - 0 Positive Profile Position Target";
    QTest::newRow("E897") << formKevraExp::describeExtendedParameterE(797) << "E897 - 9 Profile PI Control Speed- Setpoint";
    QTest::newRow("I00") << formKevraExp::describeLogicalInput(0) << "I00 ID_RUN Run command";
    QTest::newRow("O00") << formKevraExp::describeLogicalOutput(0) << "O00 Drive ready";
    QTest::newRow("O32") << formKevraExp::describeLogicalOutput(32) << "O32 OD_bTgtReached Target Reached";
    // Past the ends: the empty text.
    QTest::newRow("P200") << formKevraExp::describeParameterP(200) << "";
    QTest::newRow("P-1") << formKevraExp::describeParameterP(-1) << "";
    QTest::newRow("C100") << formKevraExp::describeConnectionC(100) << "";
    QTest::newRow("D100") << formKevraExp::describeInternalValueD(100) << "";
    // The two E tables do not run into each other: position 100 of the first is empty, although an
    // entry E100 exists in the second.
    QTest::newRow("E00 100") << formKevraExp::describeApplicationParameterE(100) << "";
    // E100 to E901 are 802 entries, so 801 is the last position and 802 the first one past the
    // end.
    QTest::newRow("E100 802") << formKevraExp::describeExtendedParameterE(802) << "";
    QTest::newRow("I64") << formKevraExp::describeLogicalInput(64) << "";
    QTest::newRow("O64") << formKevraExp::describeLogicalOutput(64) << "";
    QTest::newRow("A16") << formKevraExp::driveAlarmText(16) << "";
    QTest::newRow("A-1") << formKevraExp::driveAlarmText(-1) << "";
}

// The comparison is exact, including trailing blanks such as the one after "(Low)". For the rows
// past the ends a null string passes too, since QString treats null and empty as equal.
void TestDriveTexts::quotedEntries()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Lists the entries that hold no more than their code and a tail, keyed by the printed number
// rather than the position. An entry that gains a description has to leave its list, or the exact
// comparison fails.
void TestDriveTexts::entriesWithoutDescription_data()
{
    // Per table: number -> the whole entry.
    QTest::addColumn<int>("table");
    QTest::addColumn<Bare>("bare");
    // Adds the numbers a to b, both included; a single entry is passed as n, n.
    auto add = [](Bare& m, QChar letter, int a, int b, const QString& tail) {
        for (int n = a; n <= b; ++n)
            m.insert(n, code(letter, n) + tail);
    };
    Bare p, c, d, e, x, i, o;
    for (int n : {28, 29, 35, 41, 52, 66, 72, 73, 121, 127, 133, 135, 137, 139, 141, 143, 145, 147, 149})
        add(p, 'P', n, n, " -");
    add(p, 'P', 191, 194, " -");
    for (int n : {26, 36, 40, 43, 99})
        add(c, 'C', n, n, " -");
    add(d, 'D', 6, 6, " -");
    // The tails differ within one table: D06 ends in " -", while D88 to D99 have a blank after the
    // dash.
    add(d, 'D', 88, 99, " - ");
    for (int n : {0, 19, 21, 23, 25, 27, 64, 69, 70, 76, 79, 82, 83, 84, 93, 94, 95, 98})
        add(e, 'E', n, n, " - ");
    add(e, 'E', 47, 53, " - ");
    add(e, 'E', 87, 91, " - ");
    // Printed numbers with both ends included: {103, 199} stands for E103 to E199, which are
    // positions 3 to 99.
    for (auto [a, b] : std::vector<std::pair<int, int>>{{103, 199}, {220, 355}, {376, 377}, {398, 399}, {420, 424},
                                                       {435, 446}, {452, 509}, {532, 611}, {632, 633}, {654, 655},
                                                       {678, 680}, {692, 702}, {708, 715}, {727, 735}, {746, 747},
                                                       {758, 765}, {792, 867}, {886, 887}})
        add(x, 'E', a, b, " - ");
    for (int n : {1, 3, 4, 9})
        add(i, 'I', n, n, " ");
    add(i, 'I', 13, 17, " ");
    add(i, 'I', 23, 27, " ");
    // I32 to I63 are the bare code without even a blank, which is why everyEntryOpensWithItsCode
    // accepts an empty rest.
    add(i, 'I', 32, 63, "");
    add(o, 'O', 40, 63, "");
    // These five carry neither the letter nor a blank: number 27 is "digOutput27".
    for (int n = 27; n <= 31; ++n)
        o.insert(n, QStringLiteral("digOutput%1").arg(n));
    // The first value of each row is the table's position in kTables.
    QTest::newRow("P") << 0 << p;
    QTest::newRow("C") << 1 << c;
    QTest::newRow("D") << 2 << d;
    QTest::newRow("E00") << 3 << e;
    QTest::newRow("E100") << 4 << x;
    QTest::newRow("I") << 5 << i;
    QTest::newRow("O") << 6 << o;
}

// Walks the whole table, so it works both ways: a listed entry must match exactly, and an unlisted
// one must be longer than a bare entry could be.
void TestDriveTexts::entriesWithoutDescription()
{
    QFETCH(int, table);
    QFETCH(Bare, bare);
    const Table& t = kTables[table];
    for (int k = 0; k < t.size; ++k) {
        const int n = k + t.firstNumber;
        const QString text = t.lookUp(k);
        // The margin of 3 is the length of " - ". "E50 - " has 6 characters against 3 + 3 and
        // would fail as a described entry, while "P40 - Current limit" has 19 and passes.
        if (bare.contains(n))
            QCOMPARE(text, bare.value(n));
        else // every other entry names its parameter, input or output
            QVERIFY2(text.size() > code(t.letter, n).size() + 3, qPrintable(text));
    }
}

void TestDriveTexts::everyEntryOpensWithItsCode_data()
{
    QTest::addColumn<int>("table");
    // The count comes from the array itself, so a table added to kTables is covered without a
    // change here.
    for (int k = 0; k < int(sizeof kTables / sizeof kTables[0]); ++k)
        QTest::newRow(kTables[k].name) << k;
}

void TestDriveTexts::everyEntryOpensWithItsCode()
{
    QFETCH(int, table);
    const Table& t = kTables[table];
    // P, C, D and E entries put a dash after the code; inputs, outputs and alarms put a blank
    // there or nothing.
    const bool dashed = QStringLiteral("PCDE").contains(t.letter);
    for (int i = 0; i < t.size; ++i) {
        const int n = i + t.firstNumber;
        const QString text = t.lookUp(i);
        // The digOutput entries have no code to open with, so they are compared whole and skip the
        // checks below.
        if (t.letter == 'O' && n >= 27 && n <= 31) {
            QCOMPARE(text, QStringLiteral("digOutput%1").arg(n));
            continue;
        }
        const QString c = code(t.letter, n);
        QVERIFY2(text.startsWith(c), qPrintable(text));
        const QString rest = text.mid(c.size());
        // " -" is the part that both tails share, so bare and described entries pass alike.
        if (dashed)
            QVERIFY2(rest.startsWith(QLatin1String(" -")), qPrintable(text));
        else
            QVERIFY2(rest.isEmpty() || rest.startsWith(QLatin1Char(' ')), qPrintable(text));
    }
    // size is the first position past the end, so this also fails if a table grows without its
    // size in kTables being raised.
    QCOMPARE(t.lookUp(t.size), QString());
}

// Bit 0 is A00 and bit 15 is A15. source gives the English key and text its translation; with no
// translator installed the two must agree.
void TestDriveTexts::alarmTable()
{
    const QStringList expected{"A00 MOTOR ANISOTROPY", "A01 EPROM ALARM", "A02 ABSOLUTE SENSOR ALARM",
                               "A03 POWER FAULT", "A04 APPLICATION ALARM", "A05 THERMAL ALARM",
                               "A06 MOTOR I^2 T THERMAL ALARM", "A07 AUTO-TUNING TEST UNFINISHED",
                               "A08 EXTERNAL ALARM", "A09 SPEED SENSOR", "A10 MINIMUM POWER CIRCUIT VOLTAGE",
                               "A11 POWER CIRCUIT OVERVOLTAGE", "A12 INTERNAL ALARM",
                               "A13 POWER SOFT START PROBLEM", "A14 CONNECTION U,V,W ERROR ALARM",
                               "A15 PARAMETER SETTING ERROR ALARM"};
    QCOMPARE(DriveAlarmTexts::kBitCount, 16);
    for (int bit = 0; bit < 16; ++bit) {
        QCOMPARE(DriveAlarmTexts::text(bit), expected[bit]);
        QCOMPARE(QString::fromLatin1(DriveAlarmTexts::source(bit)), expected[bit]);
    }
    // Out of range source gives a null pointer, whereas text gives an empty string, so callers of
    // source need a check before using the result.
    QVERIFY(DriveAlarmTexts::source(16) == nullptr);
    QVERIFY(DriveAlarmTexts::source(-1) == nullptr);
}

// Checks the translated, the untranslated and the restored texts in that order, with one
// translator installed for the first two.
void TestDriveTexts::translation()
{
    MapTranslator tr;
    tr.map.insert(QStringLiteral("A06 MOTOR I^2 T THERMAL ALARM"), QStringLiteral("A06 MOTOR-I2T"));
    tr.map.insert(QStringLiteral("D64 - Status  Word"), QStringLiteral("D64 - Statuswort"));
    QCoreApplication::installTranslator(&tr);
    QCOMPARE(DriveAlarmTexts::text(6), QStringLiteral("A06 MOTOR-I2T"));
    QCOMPARE(formKevraExp::driveAlarmText(6), QStringLiteral("A06 MOTOR-I2T"));
    QCOMPARE(formKevraExp::describeInternalValueD(64), QStringLiteral("D64 - Statuswort"));
    // Entries the translation lacks stay English.
    QCOMPARE(DriveAlarmTexts::text(5), QStringLiteral("A05 THERMAL ALARM"));
    QCOMPARE(formKevraExp::describeInternalValueD(0), QStringLiteral("D00 - Software version"));
    // Once the translator is gone the English text must return, which shows that the earlier
    // result was not kept but is looked up on each call.
    QCoreApplication::removeTranslator(&tr);
    QCOMPARE(DriveAlarmTexts::text(6), QStringLiteral("A06 MOTOR I^2 T THERMAL ALARM"));
}

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included after it; without
// that the meta-object would be missing at link time.
QTEST_MAIN(TestDriveTexts)
#include "tst_drivetexts.moc"
