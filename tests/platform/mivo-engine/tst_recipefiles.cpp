// Recipe files on disk: every kind of value comes back bit for bit, a file cut short or
// damaged anywhere is refused without changing a value, and older files still load.
#include "datastore.h"
#include "stderrcapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace Mivo;

namespace {

// The eight variables marked MOULD fix the numbers checked further down, such as "# end 8" and the
// eight entries read back. Short belongs to both types and Other to SETUP alone, so a MOULD file
// must neither carry nor change Other. A MOULD variable added here also needs a place in Values,
// put() and same(), and in the list of missing names.
const char* const kDb = R"(
var Dummy int
var IntLow int recipe=MOULD
var IntHigh int recipe=MOULD
var Count uint recipe=MOULD
var Flag bool recipe=MOULD
var Real real recipe=MOULD
var Text string recipe=MOULD
var Code cstring len=16 recipe=MOULD
var Short int recipe=MOULD,SETUP
var Other int recipe=SETUP
)";

// Reals are compared by bit pattern because QCOMPARE on floats is approximate: a value that lost
// its last digits in the file would still pass.
uint32_t bits(float f)
{
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// One field for each MOULD variable, in the order of kDb. The rows fill it by position, so moving
// a field silently changes their meaning. Other has no field; the tests that need it set it
// themselves.
struct Values {
    int low;
    int high;
    unsigned count;
    bool flag;
    float real;
    std::string text;
    std::string code;
    int shortValue;
};

// Code goes in through setCString(), unlike the std::string variable Text. Other is left as it
// was.
void put(DataStore& s, const Values& v)
{
    s.setValue("IntLow", v.low);
    s.setValue("IntHigh", v.high);
    s.setValue("Count", v.count);
    s.setValue("Flag", v.flag);
    s.setValue("Real", v.real);
    s.setValue("Text", v.text);
    s.setCString("Code", v.code);
    s.setValue("Short", v.shortValue);
}

// A failed QCOMPARE returns from this helper, not from the test that called it: the test is marked
// as failed but runs on.
void same(DataStore& s, const Values& v)
{
    QCOMPARE(s.getValueAsInt("IntLow"), v.low);
    QCOMPARE(s.getValueAsInt("IntHigh"), v.high);
    QCOMPARE(s.getValueAsUInt("Count"), v.count);
    QCOMPARE(s.getValueAsBool("Flag"), v.flag);
    QCOMPARE(bits(s.getValueAsFloat("Real")), bits(v.real));
    QCOMPARE(s.getValueAsString("Text"), v.text);
    QCOMPARE(s.getValueAsString("Code"), v.code);
    QCOMPARE(s.getValueAsInt("Short"), v.shortValue);
}

// Written before a load, so that a load which did nothing, or a refused one which changed
// something, shows. A field proves this just where the expected value differs from the one here.
const Values kScrambled{1, 2, 3, false, 4.5f, "zz", "zz", 9};

} // namespace

// Lets Values be a column type for addColumn and QFETCH. The macro has to stand at global scope,
// hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Values)

class TestRecipeFiles : public QObject {
    Q_OBJECT

private slots:
    void readingTellsWhatTheFileGives();
    void roundTripKeepsEveryValue_data();
    void roundTripKeepsEveryValue();
    void valuesGivenInsteadOfTheStoredOnes();
    void everyCutIsRefused();
    void damagedFiles_data();
    void damagedFiles();
    void olderFilesLoadLeniently();
};

void TestRecipeFiles::roundTripKeepsEveryValue_data()
{
    QTest::addColumn<Values>("values");
    const float inf = std::numeric_limits<float>::infinity();
    // The lowest int breaks a parser that reads the digits first and negates afterwards, as
    // 2147483648 does not fit an int. The count does not fit one either, so it has to be read as
    // unsigned.
    QTest::newRow("limits") << Values{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 4294967295u,
                                      true, std::numeric_limits<float>::max(), "", "", -1};
    // A conversion that flushes denormals to zero would lose this one.
    QTest::newRow("smallest real") << Values{0, -1, 0, false, std::numeric_limits<float>::denorm_min(), "a", "b", 0};
    QTest::newRow("tenths") << Values{-7, 7, 1, true, 0.1f, "x", "y", 32767};
    // The literal rounds to 16777216, and a third of it is stored as 5592405.5. Printed with six
    // digits it would come back as 5592410.
    QTest::newRow("odd float") << Values{0, 0, 0, false, 16777217.0f / 3.0f, "", "", 0};
    QTest::newRow("infinity") << Values{0, 0, 0, false, -inf, "", "", 0};
    // An entry is one line, so the line break in the text has to be escaped, as do the quotes
    // around "2" and the backslash. Code holds a "=" of its own, which must not be taken for the
    // one after the name.
    QTest::newRow("texts") << Values{1, 2, 3, true, 1.5f, "line 1\nline \"2\"\t\\ \x01\x7f end", "K\xC3\xA9y=\"1\"", 5};
    // 15 characters and the closing zero fill the 16 bytes of Code exactly.
    QTest::newRow("full C string") << Values{1, 2, 3, true, 1.5f, "Stampo \xE2\x82\xAC", "123456789012345", 5};
}

void TestRecipeFiles::roundTripKeepsEveryValue()
{
    QFETCH(Values, values);
    const auto store = DataStore::fromText(kDb);
    QTemporaryDir dir;
    const std::string path = dir.filePath("A B.MOULD").toStdString();
    put(*store, values);
    // Saved while 42 and set to 0 before the load: were Other in the file, the check at the end
    // would find 42.
    store->setValue("Other", 42);
    QVERIFY(store->saveRecipe(path, "MOULD"));
    put(*store, kScrambled);
    store->setValue("Other", 0);
    QVERIFY(store->loadRecipe(path, "MOULD", nullptr));
    same(*store, values);
    QCOMPARE(store->getValueAsInt("Other"), 0); // not a mould variable

    // NaN keeps being NaN.
    store->setValue("Real", std::numeric_limits<float>::quiet_NaN());
    QVERIFY(store->saveRecipe(path, "MOULD"));
    // Overwritten in between, so that the NaN found afterwards can come from the file alone.
    store->setValue("Real", 1.0f);
    QVERIFY(store->loadRecipe(path, "MOULD", nullptr));
    QVERIFY(std::isnan(store->getValueAsFloat("Real")));
}

// A value the caller writes once the file is saved is in the file; the store keeps its own.
void TestRecipeFiles::valuesGivenInsteadOfTheStoredOnes()
{
    const auto store = DataStore::fromText(kDb);
    QTemporaryDir dir;
    const std::string path = dir.filePath("T.MOULD").toStdString();
    const Values stored{10, 20, 30, true, 2.5f, "t", "c", 40};
    put(*store, stored);
    // Keyed by variable index. IntHigh and Real replace 20 and 2.5 in the file; Other is given
    // too, though its type is not the one saved, and has to be left out.
    const std::map<int, VariableValue> instead{{store->indexOf("IntHigh"), VariableValue::fromInt(-5)},
                                               {store->indexOf("Real"), VariableValue::fromFloat(0.25f)},
                                               {store->indexOf("Other"), VariableValue::fromInt(7)}};
    QVERIFY(store->saveRecipe(path, "MOULD", instead));
    same(*store, stored);
    QCOMPARE(store->getValueAsInt("Other"), 0);
    put(*store, kScrambled);
    QVERIFY(store->loadRecipe(path, "MOULD", nullptr));
    same(*store, Values{10, -5, 30, true, 0.25f, "t", "c", 40});
    QCOMPARE(store->getValueAsInt("Other"), 0); // not a mould variable: not in the file
}

// Tries each prefix of a good file, from the empty one to the one lacking its last byte. Ending in
// "# end 8" it is whole; ending in "# end " it has no count and is refused.
void TestRecipeFiles::everyCutIsRefused()
{
    const auto store = DataStore::fromText(kDb);
    QTemporaryDir dir;
    const QString full = dir.filePath("full.MOULD");
    const Values saved{-5, 6, 7, true, 2.25f, "descr", "C-7", 11};
    put(*store, saved);
    QVERIFY(store->saveRecipe(full.toStdString(), "MOULD"));
    QFile f(full);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("# presscon recipe 2\ntype=MOULD\n"));
    QVERIFY(bytes.endsWith("# end 8\n"));
    // A refused load writes to stderr; the capture spans the loop, which refuses a file in nearly
    // every round.
    StderrCapture quiet;
    for (int n = 0; n < bytes.size(); ++n) {
        const QString cut = dir.filePath(QStringLiteral("cut%1.MOULD").arg(n));
        QFile c(cut);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write(bytes.left(n));
        c.close();
        // Set anew for each cut, so that a changed value belongs to the cut just tried.
        put(*store, kScrambled);
        const bool loaded = store->loadRecipe(cut.toStdString(), "MOULD", nullptr);
        // Only the file without its last line break is whole.
        QVERIFY2(loaded == (n == bytes.size() - 1), qPrintable(QString::number(n)));
        // A cut file may hold many intact entries before the cut. None of them may reach the
        // store, so a load has to check the whole file before it sets the first value.
        if (loaded)
            same(*store, saved);
        else
            same(*store, kScrambled);
    }
}

void TestRecipeFiles::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("loads");
    const QByteArray head = "# presscon recipe 2\ntype=MOULD\n";
    QTest::newRow("whole") << head + "IntLow=3\nShort=4\n# end 2\n" << true;
    // The end line counts the entries in the file, not the values used: Gone is skipped but makes
    // the count 2.
    QTest::newRow("unknown variable is skipped") << head + "Gone=3\nShort=4\n# end 2\n" << true;
    QTest::newRow("variable of another type is skipped") << head + "Other=3\nShort=4\n# end 2\n" << true;
    QTest::newRow("no end line") << head + "IntLow=3\nShort=4\n" << false;
    QTest::newRow("end counts more") << head + "IntLow=3\nShort=4\n# end 3\n" << false;
    QTest::newRow("end counts less") << head + "IntLow=3\nShort=4\n# end 1\n" << false;
    QTest::newRow("bad end line") << head + "IntLow=3\nShort=4\n# end two\n" << false;
    QTest::newRow("text after the end") << head + "IntLow=3\n# end 1\nShort=4\n" << false;
    // The count agrees with the one well-formed entry, so it is the line without "=" that gets the
    // file refused.
    QTest::newRow("broken line") << head + "IntLow=3\nShort 4\n# end 1\n" << false;
    QTest::newRow("bad number") << head + "IntLow=3x\nShort=4\n# end 2\n" << false;
    // One more than the largest int.
    QTest::newRow("number too large") << head + "IntLow=2147483648\nShort=4\n# end 2\n" << false;
    QTest::newRow("open quote") << head + "Text=\"abc\nShort=4\n# end 2\n" << false;
    QTest::newRow("bad escape") << head + "Text=\"a\\qc\"\nShort=4\n# end 2\n" << false;
    QTest::newRow("bad bool") << head + "Flag=2\nShort=4\n# end 2\n" << false;
    // The length is given because the bytes hold zeros: without it the array would stop after the
    // first 8. The twelfth byte is the literal's own closing zero.
    QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 12) << false;
    // Short belongs to SETUP as well and the count is right, so the type line alone decides.
    QTest::newRow("another type") << QByteArray("# presscon recipe 2\ntype=SETUP\nShort=4\n# end 1\n") << false;
    QTest::newRow("CR LF lines") << QByteArray("# presscon recipe 2\r\ntype=MOULD\r\nIntLow=3\r\nShort=4\r\n# end 2\r\n")
                                 << true;
}

void TestRecipeFiles::damagedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, loads);
    const auto store = DataStore::fromText(kDb);
    QTemporaryDir dir;
    const QString path = dir.filePath("r.MOULD");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    put(*store, kScrambled);
    StderrCapture cap;
    QCOMPARE(store->loadRecipe(path.toStdString(), "MOULD", nullptr), loads);
    if (loads) {
        // Each row that loads sets Short to 4, where the scrambled store has 9.
        QCOMPARE(store->getValueAsInt("Short"), 4);
    } else {
        same(*store, kScrambled);
        QVERIFY(!cap.text().isEmpty());
    }
}

// A header without the number 2 asks for no end line, and a bad entry costs just itself: "abc" and
// "broken" are passed over and Short still loads. In the newer format either would refuse the
// file.
void TestRecipeFiles::olderFilesLoadLeniently()
{
    const auto store = DataStore::fromText(kDb);
    QTemporaryDir dir;
    const QString path = dir.filePath("old.MOULD");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# presscon recipe\ntype=MOULD\nIntLow=abc\nbroken\nShort=4\n");
    f.close();
    put(*store, kScrambled);
    StderrCapture cap;
    QVERIFY(store->loadRecipe(path.toStdString(), "MOULD", nullptr));
    QCOMPARE(store->getValueAsInt("Short"), 4);
    QCOMPARE(store->getValueAsInt("IntLow"), kScrambled.low);
}

void TestRecipeFiles::readingTellsWhatTheFileGives()
{
    // Read without writing: the values, what is unknown, of another type, unreadable or
    // missing, and the file's format.
    const auto store = DataStore::fromText(kDb);
    put(*store, kScrambled);
    QTemporaryDir dir;
    const QString path = dir.filePath("part.MOULD");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# presscon recipe\ntype=MOULD\nIntLow=5\nGone=1\nOther=2\nIntHigh=x\nCode=\"AB\"\n");
    f.close();
    DataStore::RecipeContents c;
    QVERIFY(store->readRecipe(path.toStdString(), "MOULD", c));
    QCOMPARE(c.version, 1);
    QCOMPARE(int(c.entries.size()), 2);
    QCOMPARE(c.entries[0].index, store->indexOf("IntLow"));
    QCOMPARE(c.entries[0].value.asInt(), 5);
    // The text of a string entry is in its text field, while a number is in value. Code comes
    // second because the three lines between it and IntLow give no entry.
    QCOMPARE(c.entries[1].text, std::string("AB"));
    QCOMPARE(c.unknown, std::vector<std::string>{"Gone"});
    QCOMPARE(c.otherType, std::vector<std::string>{"Other"});
    QCOMPARE(int(c.unreadable.size()), 1);
    // In the order of kDb. IntHigh is listed although the file names it, since "x" gave no value:
    // it counts as unreadable and as missing.
    QCOMPARE(c.missing, (std::vector<std::string>{"IntHigh", "Count", "Flag", "Real", "Text", "Short"}));
    same(*store, kScrambled); // nothing written

    // The current format, whole: version 2, nothing missing.
    const QString whole = dir.filePath("whole.MOULD");
    QVERIFY(store->saveRecipe(whole.toStdString(), "MOULD"));
    // The same contents object is used again, so a read has to clear what the last one left, or
    // the names from the first file would still be here.
    QVERIFY(store->readRecipe(whole.toStdString(), "MOULD", c));
    QCOMPARE(c.version, 2);
    QVERIFY(c.missing.empty() && c.unknown.empty() && c.unreadable.empty());
    QCOMPARE(int(c.entries.size()), 8);
    // Another type or no file: false with the reason.
    std::string why;
    QVERIFY(!store->readRecipe(whole.toStdString(), "SETUP", c, &why));
    QVERIFY(why.find("not of type SETUP") != std::string::npos);
    QVERIFY(!store->readRecipe(dir.filePath("none.MOULD").toStdString(), "MOULD", c, &why));
}

QTEST_GUILESS_MAIN(TestRecipeFiles)
#include "tst_recipefiles.moc"
