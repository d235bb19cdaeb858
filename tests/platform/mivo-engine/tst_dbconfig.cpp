// The variable database: what a valid file declares, and errors that name line and variable.
#include "configerror.h"
#include "datastore.h"
#include "displayunit.h"
#include "variableblock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Mivo;

namespace {

// The folder is fixed at compile time by the MIVO_TEST_DATA macro. Several tests below state exact
// names, counts and numbers from valid.cfg, so an edit to that file usually needs an edit here as
// well.
std::string validText()
{
    QFile f(QStringLiteral(MIVO_TEST_DATA "/valid.cfg"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// One broken text and the error it must raise. Lines count from 1, variable is empty when the
// error belongs to no variable, and message is only a part of the expected text, since malformed()
// looks for it with contains().
struct Malformed {
    const char* text;
    int line;
    const char* variable;
    const char* message;
};

} // namespace

// QTest runs the private slots one by one in the order of declaration. It pairs malformed_data
// with malformed by the suffix, so the two must be renamed together.
class TestDbConfig : public QObject {
    Q_OBJECT

private slots:
    void declaresEveryField();
    void seriesAndBlocks();
    void loadsFromFile();
    void byteOrderMarkIsSkipped();
    void differenceMark();
    void malformed_data();
    void malformed();
    void missingFileIsReported();
    void mangledInputNeverCrashes();
};

void TestDbConfig::declaresEveryField()
{
    const auto s = DataStore::fromText(validText(), "db.cfg");
    // Index 0 is an ordinary entry named Dummy, so real variables start at 1 and ConvUnitSel gets
    // that index.
    QCOMPARE(s->getDescription(0).name, std::string("Dummy"));
    QCOMPARE(s->getDescription("Dummy").index, 0);

    const VariableDescr& conv = s->getDescription("ConvUnitSel");
    QCOMPARE(conv.index, 1);
    QCOMPARE(conv.choices.size(), std::size_t(3));
    QCOMPARE(conv.choices[2].value.asInt(), 2);
    QCOMPARE(conv.choices[2].text, std::string("Metric Kg/cm2"));
    // A choice has both a number, its position in the list, and a value, which is what the
    // variable holds. Here they differ: position 0 stands for value 2 and position 2 for value 4,
    // so code must not use one for the other.
    const VariableDescr& np = s->getDescription("NPSpdClCl");
    QCOMPARE(np.choices[0].number, 0);
    QCOMPARE(np.choices[0].value.asInt(), 2);
    QCOMPARE(np.choices[2].value.asInt(), 4);

    const VariableDescr& pos = s->getDescription("PosClOp");
    QCOMPARE(pos.kind, PLC_INT32);
    QCOMPARE(pos.decimals, 2);
    QCOMPARE(pos.unit(), std::string("mm"));
    QCOMPARE(pos.unitKind(), 1);
    QVERIFY(pos.hasMin && pos.hasMax);
    // Limits and default are held as raw integers without the decimal point. With 2 decimals,
    // 60050 reads as 600.50 mm and 4500 as 45.00 mm.
    QCOMPARE(pos.minValue.asInt(), 0);
    QCOMPARE(pos.maxValue.asInt(), 60050);
    QCOMPARE(pos.defaultValue.asInt(), 4500);
    QCOMPARE(s->getValueAsInt("PosClOp"), 4500);
    QCOMPARE(pos.recipeTypes, (std::vector<std::string>{"MOULD", "SETUP"}));
    QCOMPARE(pos.levels[3], 2);
    QCOMPARE(pos.access, 3u);
    QCOMPARE(pos.helpText, std::string("Check the clamp"));
    QCOMPARE(pos.description, std::string("Clamp open position"));
    QVERIFY(pos.isRemote());
    // The description carries the host and port of the connection together with its own unit id
    // and register address, so a reader of remoteInfo needs no second lookup.
    QCOMPARE(pos.remoteInfo.connection(), std::string("127.0.0.1"));
    QCOMPARE(pos.remoteInfo.port(), 1502);
    QCOMPARE(pos.remoteInfo.unitId, 3);
    QCOMPARE(pos.remoteInfo.address(), 100);
    QVERIFY(!pos.block);

    const VariableDescr& set1 = s->getDescription("RTSETZ1");
    QCOMPARE(set1.maxRefName, std::string("RTMAXZ1"));
    // A limit taken from another variable is kept twice, as the name written in the file and as
    // the index it resolves to. The side without a reference stays at 0, which is Dummy's index.
    QCOMPARE(set1.maxRef, s->indexOf("RTMAXZ1"));
    QCOMPARE(set1.minRef, 0);
    QCOMPARE(s->getValueAsInt("RTMAXZ2"), 3000);

    const VariableDescr& mold = s->getDescription("MoldIDCode");
    QCOMPARE(mold.strKind, 2);
    QCOMPARE(mold.strKindStr(), std::string("2"));
    QVERIFY(mold.kind != PLC_BOOL && mold.kind != PLC_STRING);
    QCOMPARE(mold.cStringLength(), 16);
    // getCString gives the whole 16-byte field, here 7 characters and 9 zero bytes, while
    // getValueAsString ends at the first zero. The explicit 16 is needed because std::string would
    // otherwise stop at the first zero of the literal.
    QCOMPARE(s->getCString("MoldIDCode"), std::string("Mould A\0\0\0\0\0\0\0\0\0", 16));
    QCOMPARE(s->getValueAsString("MoldIDCode"), std::string("Mould A"));

    QCOMPARE(s->getValueAsString("Note"), std::string("hello \"world\""));
    QCOMPARE(s->getDescription("Note").kind, PLC_STRING);
    QCOMPARE(s->getValueAsFloat("Ratio"), 0.25f);
    QCOMPARE(s->getDescription("Ratio").minValue.asFloat(), -15.0f);

    const VariableDescr& gava = s->getDescription("Gava0269");
    QCOMPARE(gava.kind, PLC_UINT32);
    QCOMPARE(gava.access, 1u);
    QCOMPARE(gava.transformName, std::string("mold-cross-head"));
    QCOMPARE(gava.recipeTypes, std::vector<std::string>{"SETUP"});
    QVERIFY(!gava.isRemote());

    const VariableDescr& smod = s->getDescription("SModInj_Cl");
    QCOMPARE(smod.choices.size(), std::size_t(2));
    // The leading space belongs to the text: quoted choice texts must not be trimmed.
    QCOMPARE(smod.choices[1].text, std::string(" 50"));
    QCOMPARE(smod.choices[1].number, 1);

    // Section defaults that do not fit a kind are left out for it.
    QCOMPARE(s->getDescription("Flagged").decimals, 0);
    QVERIFY(!s->getDescription("Flagged").hasMin);
    QCOMPARE(s->getDescription("Txt").cStringLength(), 4);
    QCOMPARE(s->getDescription("Num").decimals, 2);
    // Num takes the decimals and limits that Flagged goes without, which shows that a section
    // default is judged for each variable and not dropped for the whole section.
    QCOMPARE(s->getDescription("Num").maxValue.asInt(), 500);
    QVERIFY(s->getDescription("Num").hasMin);
    QCOMPARE(s->getDescription("Num").remoteInfo.nRegisters, 1);

    QCOMPARE(s->getDescription("Counter").remoteInfo.port(), 502);
    // Counter sits on another connection than PosClOp, so host and port must follow the connection
    // a variable names and not the first one declared.
    QCOMPARE(s->getDescription("Counter").remoteInfo.connection(), std::string("127.0.0.2"));
    // The count includes Dummy, and indices have no gaps, so the last variable is at count - 1.
    QCOMPARE(s->getNVariables(), unsigned(s->getDescriptions().size()));
    QCOMPARE(s->getDescription(int(s->getNVariables()) - 1).name, std::string("Counter"));
}

void TestDbConfig::seriesAndBlocks()
{
    const auto s = DataStore::fromText(validText(), "db.cfg");
    // A series expands into neighbouring indices, so the index of its first member plus k reaches
    // member k. The loop and the check on PVTeZ13 rely on this.
    const int z0 = s->indexOf("PVTeZ0");
    for (int k = 0; k <= 13; ++k) {
        const VariableDescr& d = s->getDescription(z0 + k);
        QCOMPARE(d.name, "PVTeZ" + std::to_string(k));
        // Each zone moves on by two registers: zone 0 is at 1200, zone 3 at 1206 and zone 13 at
        // 1226. The zone number is also put into the description, at both places where it is asked
        // for.
        QCOMPARE(d.remoteInfo.address(), 1200 + 2 * k);
        QCOMPARE(d.description, "Temperature zone " + std::to_string(k) + " (" + std::to_string(k) + ")");
        QCOMPARE(d.unitKind(), 8);
    }
    QCOMPARE(s->indexOf("PVTeZ13"), z0 + 13);
    QVERIFY(!s->hasVariable("PVTeZ14"));

    const auto alarms = s->getDescriptionPtr("AlrPr1_X00")->getVariableBlock();
    QVERIFY(alarms);
    QCOMPARE(alarms->number(), 17);
    // A block can hold more than one series: 32 members from X00 to X1F and then AlrPr2_X00 make
    // 33.
    QCOMPARE(alarms->size(), std::size_t(33));
    QCOMPARE(alarms->first()->name, std::string("AlrPr1_X00"));
    QCOMPARE(alarms->getVariableDescriptions()[0x1F]->name, std::string("AlrPr1_X1F"));
    // The member number is hexadecimal in the name but plain arithmetic in the address: X1F is
    // member 31 and lies at 9031. Names keep two upper-case digits, so member 10 is X0A.
    QCOMPARE(alarms->getVariableDescriptions()[0x1F]->remoteInfo.address(), 9000 + 0x1F);
    QCOMPARE(alarms->getVariableDescriptions()[0x0A]->name, std::string("AlrPr1_X0A"));
    // A description on the variable itself wins over the shared one, which the first member still
    // shows.
    QCOMPARE(alarms->last()->description, std::string("AlrPr2_X00 overridden"));
    QCOMPARE(alarms->first()->description, std::string("alarm"));
    QCOMPARE(alarms->refresh(), 0);

    const auto heaters = s->getBlock(30);
    QCOMPARE(heaters->size(), std::size_t(5));
    // count() is a setting of the block and not the number of its variables: it is 16 here
    // although size() is 5.
    QCOMPARE(heaters->count(), 16);
    QCOMPARE(heaters->refresh(), 20);
    QCOMPARE(heaters->first()->name, std::string("I_ASSO05000"));
    QCOMPARE(heaters->last()->remoteInfo.address(), 5004);
    QCOMPARE(heaters->first()->recipeTypes, std::vector<std::string>{"SETUP"});
    QCOMPARE(heaters->first()->remoteInfo.nRegisters, 1);
    // Number 0 means that a variable is in no block. It is not listed by blocks(), which holds
    // just 17 and 30.
    QCOMPARE(s->getDescription("PosClOp").blockNumber(), 0);
    QCOMPARE(s->blocks().size(), std::size_t(2));

    // The remote variables become the link's points, in index order.
    const auto& points = s->remotePoints();
    QCOMPARE(points.front().index, s->indexOf("PosClOp"));
    QCOMPARE(points.front().address, 100);
    // A 32-bit integer fills two 16-bit registers.
    QCOMPARE(points.front().nRegisters, 2);
    const auto mold = std::find_if(points.begin(), points.end(),
                                   [&](const auto& p) { return p.index == s->indexOf("MoldIDCode"); });
    // This has to come before the next line, which reads through the iterator.
    QVERIFY(mold != points.end());
    // Two characters share a register, so the 16 bytes of MoldIDCode need 8.
    QCOMPARE(mold->nRegisters, 8);
}

void TestDbConfig::loadsFromFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("db.cfg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("var Dummy int\nvar A int default=5\n");
    // Closing writes out what QFile still buffers. Without it load() could read an empty or cut
    // file.
    f.close();
    const auto s = DataStore::load(path.toStdString());
    QCOMPARE(s->getValueAsInt("A"), 5);
    // The store keeps the path just as it was passed in, not in a resolved form.
    QCOMPARE(s->sourceFile(), path.toStdString());
}

void TestDbConfig::byteOrderMarkIsSkipped()
{
    // An editor's UTF-8 byte-order mark before the first statement; lines count as before.
    QTemporaryDir dir;
    const QString path = dir.filePath("db.cfg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first three bytes are the mark. The two bytes inside descr are a degree sign in UTF-8
    // and must come through unchanged, so skipping the mark may not touch other bytes above 127.
    f.write("\xEF\xBB\xBFvar A int default=5\nvar B int descr=\"Zone \xC2\xB0\"\n");
    f.close();
    const auto s = DataStore::load(path.toStdString());
    QCOMPARE(s->getValueAsInt("A"), 5);
    QCOMPARE(s->getDescriptionCopy("B").description, std::string("Zone \xC2\xB0"));
    try {
        // The duplicate on the second line shows that the mark takes up no line, and that fromText
        // skips it just as load does.
        DataStore::fromText("\xEF\xBB\xBFvar A int\nvar A int\n", "bom.cfg");
        // Reached only if the text was accepted. QFAIL records the failure and leaves the
        // function.
        QFAIL("no error");
    } catch (const ConfigError& e) {
        QCOMPARE(e.line(), 2);
        QCOMPARE(QString::fromStdString(e.variable()), QStringLiteral("A"));
    }
    // A mark anywhere else is no blank.
    try {
        // Later in the text the three bytes stick to the word after them, so the parser sees a
        // statement name it does not know instead of var.
        DataStore::fromText("var A int\n\xEF\xBB\xBFvar B int\n", "bom.cfg");
        QFAIL("no error");
    } catch (const ConfigError& e) {
        QCOMPARE(e.line(), 2);
        QVERIFY2(QString::fromStdString(e.message()).contains("unknown statement"), e.what());
    }
}

// diff=1 makes a variable's unit its difference unit; the unit text and kind stay; a
// section's mark passes over a variable without a unit; a file without marks has none.
void TestDbConfig::differenceMark()
{
    // The literals are split before C and F because both are hex digits: written in one piece,
    // they would be read as part of the \xB0 escape. Off switches the mark off by itself, Band
    // takes it from the section, and BandF sets it with the word form "on".
    const auto s = DataStore::fromText("var Dummy int\n"
                                       "var Temp int dec=1 unit=\xC2\xB0" "C\n"
                                       "var Off int dec=1 unit=\xC2\xB0" "C diff=0\n"
                                       "begin dec=1 diff=1\n"
                                       "var Band int unit=\xC2\xB0" "C\n"
                                       "var BandF int unit=\xC2\xB0" "F diff=on\n"
                                       "var Stroke int unit=mm\n"
                                       "var Count int\n"
                                       "var Lamp bool\n"
                                       "end\n",
                                       "db.cfg");
    const std::string degC = "\xC2\xB0" "C";
    for (const char* name : {"Temp", "Off"}) {
        const VariableDescr& d = s->getDescription(name);
        QVERIFY(d.nativeUnit);
        QVERIFY2(!d.nativeUnit->isDifference(), name);
    }
    const VariableDescr& band = s->getDescription("Band");
    // The pointer is tested first since a variable without a unit has a null nativeUnit, as Count
    // and Lamp show below.
    QVERIFY(band.nativeUnit && band.nativeUnit->isDifference());
    QCOMPARE(band.unit(), degC);
    QCOMPARE(band.nativeUnit->name(), degC);
    QCOMPARE(band.unitKind(), 8);
    QVERIFY(s->getDescription("BandF").nativeUnit->isDifference());
    QCOMPARE(s->getDescription("Stroke").unit(), std::string("mm"));
    // The section's mark is silently passed over here, while diff=1 written on a variable without
    // a unit is an error, as a row in malformed_data shows.
    QVERIFY(!s->getDescription("Count").nativeUnit);
    QVERIFY(!s->getDescription("Lamp").nativeUnit);
    // The shipped-style file of the test data carries no mark.
    const auto valid = DataStore::fromText(validText(), "db.cfg");
    QVERIFY(!valid->getDescription("PVTeZ3").nativeUnit->isDifference());
}

void TestDbConfig::malformed_data()
{
    // An error is reported at the line where the faulty statement starts. A field on a continued
    // line thus counts for the line of its var, and a begin that is never closed is reported at
    // the begin and not at the end of the text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("message");
    // Some rows depend on sizes. An int covers two registers, so A at 10 also takes 11 and
    // collides with B. 3000000000 is above the signed 32-bit limit of 2147483647. A cstring of
    // length 4 has room for three characters and a closing zero, so "abcd" is too long. In a clash
    // with a series the error names the single member, PVTeZ3, but a series that cannot be
    // expanded is named as written, such as A{3..1}.
    const Malformed cases[] = {
        {"var A int\nvar B int colour=red\n", 2, "B", "unknown field 'colour'"},
        {"var A int\n\nvar A uint\n", 3, "A", "duplicate variable (first declared at line 1)"},
        {"var PVTeZ3 int\nvar PVTeZ{0..5} int\n", 2, "PVTeZ3", "duplicate variable"},
        {"var A int dec=x\n", 1, "A", "bad number 'x'"},
        {"var A int dec=1 max=1.25\n", 1, "A", "at most 1 decimals"},
        {"var A int default=3000000000\n", 1, "A", "out of range"},
        {"var A uint default=-1\n", 1, "A", "out of range"},
        {"var A bool default=yes\n", 1, "A", "bad boolean"},
        {"block\n", 1, "", "missing block number"},
        {"block 2\nvar A int block=3\n", 2, "A", "undefined block 3"},
        {"var A int block=\n", 1, "A", "bad number ''"},
        {"block 1\nblock 1\n", 2, "", "duplicate block 1"},
        {"var A int\nvar B int descr=\"open\n", 2, "B", "unterminated string"},
        {"var A int descr=\"a\\q\"\n", 1, "A", "unknown escape"},
        {"var A int remote=plc addr=1\n", 1, "A", "undefined connection 'plc'"},
        {"var A int\nvar B int maxref=C\n", 2, "B", "undefined variable 'C' in maxref"},
        {"var A int minref=Nope\n", 1, "A", "undefined variable 'Nope' in minref"},
        {"variable A int\n", 1, "", "unknown statement 'variable'"},
        {"var A float\n", 1, "A", "unknown kind 'float'"},
        {"end\n", 1, "", "'end' without 'begin'"},
        {"begin recipe=MOULD\nvar A int\n", 1, "", "'begin' without 'end'"},
        {"begin colour=red\nend\n", 1, "", "unknown field 'colour'"},
        {"connection plc host=127.0.0.1\nvar A int remote=plc addr=10\nvar B int remote=plc addr=11\n",
         3, "B", "registers overlap those of 'A' (line 2)"},
        {"connection plc host=127.0.0.1\nvar A int remote=plc\n", 2, "A", "without addr="},
        {"var A int addr=4\n", 1, "A", "addr= or step= without remote="},
        {"connection plc host=plc.local\n", 1, "", "bad host"},
        {"connection plc port=502\n", 1, "", "needs host="},
        {"choice 0 \"x\"\n", 1, "", "choice without a preceding var"},
        {"var A int min=0 max=10 default=11\n", 1, "A", "default outside min..max"},
        {"var A int min=10 max=0\n", 1, "A", "min is above max"},
        {"var A int dec=1 dec=2\n", 1, "A", "given twice"},
        {"var S cstring len=4 default=\"abcd\"\n", 1, "S", "longer than len-1"},
        {"var A int descr=\"a <b>\"\n", 1, "A", "'<' or '>'"},
        {"var A{3..1} int\n", 1, "A{3..1}", "bad series range"},
        {"var A{1..2 int\n", 1, "A{1..2", "bad series"},
        {"connection plc host=127.0.0.1\nvar R real remote=plc addr=0 regs=1\n", 2, "R", "regs= on a real"},
        {"var S string remote=x\n", 1, "S", "undefined connection"},
        {"connection plc host=127.0.0.1\nvar S string remote=plc addr=1\n", 2, "S", "cannot be remote"},
        {"var A int len=8\n", 1, "A", "not a cstring"},
        {"var A int\nvar B int \\\n  dec=1 foo=2\n", 2, "B", "unknown field 'foo'"},
        {"var A int default=1\"2\"\n", 1, "A", "unexpected quote"},
        {"var A\n", 1, "A", "expected: var NAME KIND"},
        {"var A int dec=1 diff=1\n", 1, "A", "diff= without unit="},
        {"var A int unit=mm diff=maybe\n", 1, "A", "bad boolean 'maybe' for diff"},
    };
    // The counter keeps row names unique, because several rows expect the same message. New rows
    // are best added at the end, or the numbers of those after them shift.
    int n = 0;
    for (const Malformed& c : cases)
        QTest::addRow("%02d %s", ++n, c.message) << QString::fromUtf8(c.text) << c.line << c.variable << c.message;
}

void TestDbConfig::malformed()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, variable);
    QFETCH(QString, message);
    // Any exception of another type passes this handler and fails the test, so bad input must
    // surface as a ConfigError.
    try {
        DataStore::fromText(text.toStdString(), "bad.cfg");
        QFAIL("no error");
    } catch (const ConfigError& e) {
        QCOMPARE(e.file(), std::string("bad.cfg"));
        QCOMPARE(e.line(), line);
        QCOMPARE(QString::fromStdString(e.variable()), variable);
        QVERIFY2(QString::fromStdString(e.message()).contains(message), e.what());
        const QString what = QString::fromUtf8(e.what());
        // The text from what() begins with file, line and a colon, for example "bad.cfg:2: ", the
        // form many editors can jump to.
        QVERIFY2(what.startsWith(QStringLiteral("bad.cfg:%1: ").arg(line)), e.what());
        // Every string contains the empty one, so the check would say nothing for errors without a
        // variable.
        if (!variable.isEmpty())
            QVERIFY(what.contains(variable));
    }
}

void TestDbConfig::missingFileIsReported()
{
    QTemporaryDir dir;
    // The folder exists but the file is never created, so only the reading can fail.
    const std::string path = dir.filePath("nothing.cfg").toStdString();
    try {
        DataStore::load(path);
        QFAIL("no error");
    } catch (const ConfigError& e) {
        QCOMPARE(e.file(), path);
        QCOMPARE(e.line(), 0);
        QVERIFY(QString::fromUtf8(e.what()).contains("cannot read"));
    }
}

void TestDbConfig::mangledInputNeverCrashes()
{
    // Random damage to a valid file: every outcome is a store or a ConfigError.
    const std::string valid = validText();
    // An empty text would leave no position to damage and would make the rounds below meaningless.
    QVERIFY(!valid.empty());
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator rng(4711);
    // Mostly characters with a meaning in the syntax, such as quotes, braces, backslash and
    // newline, so that a single edit often changes the structure and not just a name.
    const std::string alphabet = "\"\\{}=.:#\n x0-9AZ_|";
    int errors = 0;
    for (int round = 0; round < 1500; ++round) {
        // Each round starts from the intact text, so damage does not pile up. One to four edits,
        // each removing at most 6 characters, cost a round no more than 24.
        std::string t = valid;
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const std::size_t pos = rng.bounded(quint32(t.size()));
            switch (rng.bounded(3)) {
            // erase stops at the end of the string, so a count that reaches past it does no harm.
            case 0: t.erase(pos, 1 + rng.bounded(6)); break;
            case 1: t.insert(pos, 1, alphabet[rng.bounded(quint32(alphabet.size()))]); break;
            default: t[pos] = alphabet[rng.bounded(quint32(alphabet.size()))]; break;
            }
        }
        try {
            DataStore::fromText(t, "x.cfg");
        } catch (const ConfigError& e) {
            ++errors;
            // However the text is damaged, the error must point at a real line, never at 0.
            QVERIFY(e.line() >= 1);
        }
    }
    // Guards the test itself: if nearly all 1500 texts were accepted, the error paths would hardly
    // have been exercised.
    QVERIFY(errors > 100);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbConfig)
#include "tst_dbconfig.moc"
