// Descriptor copy rules, in-place changes, limits as the keypad reads them.
#include "datastore.h"
#include "displayunitmanager.h"
#include "stringtable.h"
#include "variableblock.h"
#include "variabledescr.h"

#include <QtTest>

using namespace Mivo;

namespace {

// Limits are written in display form and stored as scaled integers: max=50 with dec=1 becomes 500.
// Limit has no decimals, so its default stays 80, which reads as 8.0 when shown with the one
// decimal of Stroke.
const char* const kDb = R"(
connection plc host=127.0.0.1 port=1502
block 4 refresh=0
var Dummy int
var Limit int default=80
var Stroke int dec=1 unit=mm default=10 min=0 max=50 maxref=Limit minref=Dummy block=4
var Name string default="Stampo" recipe=MOULD
var Mode int default=1 choices="Off|On|Auto" descr="Mode of work"
var Remote int remote=plc addr=10
)";

} // namespace

// Checks what a descriptor owns, what it shares and how the store uses it. Each slot parses kDb
// into a store of its own, so a slot may change descriptors or values in place without affecting
// the next. Copies duplicate string entries but point to the same block and unit objects, while a
// reference from getDescription leads to the store's own descriptor. The limit tests build on
// that: they edit the descriptor and then ask the store for the resulting limit.
class TestVariableDescr : public QObject {
    Q_OBJECT

private slots:
    void copyDuplicatesStringsAndSharesBlockAndUnit();
    void assignmentCopiesEveryField();
    void changesInPlaceAreSeenByLaterReaders();
    void unitKindAndTexts();
    void limits_data();
    void limits();
    void limitsInDisplayUnit();
};

void TestVariableDescr::copyDuplicatesStringsAndSharesBlockAndUnit()
{
    const auto store = DataStore::fromText(kDb);
    const VariableDescr& name = store->getDescription("Name");
    const VariableDescr copy(name);
    QVERIFY(copy.defaultValue.str_id > 0);
    // Each value releases its own string entry, so two descriptors with the same id would release
    // it twice.
    QVERIFY(copy.defaultValue.str_id != name.defaultValue.str_id);
    QCOMPARE(copy.defaultValue.asString(), std::string("Stampo"));
    QCOMPARE(copy.recipeTypes, std::vector<std::string>{"MOULD"});

    const VariableDescr& stroke = store->getDescription("Stroke");
    const VariableDescr strokeCopy(stroke);
    QVERIFY(strokeCopy.block);
    // Compares addresses, not contents: the copy must refer to the very same block and unit.
    QCOMPARE(strokeCopy.block.get(), stroke.block.get());
    QCOMPARE(strokeCopy.nativeUnit.get(), stroke.nativeUnit.get());
    QCOMPARE(strokeCopy.getVariableBlock()->number(), 4);
    QCOMPARE(strokeCopy.getVariableBlock()->first()->name, std::string("Stroke"));

    const VariableDescr& mode = store->getDescription("Mode");
    const VariableDescr modeCopy(mode);
    QCOMPARE(modeCopy.choices.size(), std::size_t(3));
    // Choices listed without numbers count from 0: Off is 0, On is 1, Auto is 2.
    for (std::size_t i = 0; i < 3; ++i) {
        QCOMPARE(modeCopy.choices[i].number, int32_t(i));
        QCOMPARE(modeCopy.choices[i].value.asInt(), int(i));
    }
    QCOMPARE(modeCopy.choices[2].text, std::string("Auto"));
}

// One target takes a string, a scaled integer and a choice descriptor in turn, so anything left
// over from the previous assignment would show up.
void TestVariableDescr::assignmentCopiesEveryField()
{
    const auto store = DataStore::fromText(kDb);
    VariableDescr target; // empty descriptor, values of kind 0
    // The values change kind here, from 0 to string. A plain VariableValue assignment asserts
    // equal kinds, so descriptor assignment must not trip over that rule.
    target = store->getDescription("Name");
    QCOMPARE(target.name, std::string("Name"));
    QCOMPARE(target.kind, PLC_STRING);
    QCOMPARE(target.defaultValue.asString(), std::string("Stampo"));
    QVERIFY(target.defaultValue.str_id != store->getDescription("Name").defaultValue.str_id);

    target = store->getDescription("Stroke"); // a descriptor of another kind
    QCOMPARE(target.kind, PLC_INT32);
    QCOMPARE(target.decimals, 1);
    // max=50 at one decimal is held as 50 * 10 = 500.
    QCOMPARE(target.maxValue.asInt(), 500);
    QCOMPARE(target.maxRefName, std::string("Limit"));
    // The reference is held twice, as a name and as an index into the store. Both must be copied,
    // because the limit rules look at each of them.
    QCOMPARE(target.maxRef, store->indexOf("Limit"));
    QCOMPARE(target.unit(), std::string("mm"));
    QCOMPARE(target.getVariableBlock().get(), store->getDescription("Stroke").block.get());

    target = store->getDescription("Mode");
    QCOMPARE(target.choices.size(), std::size_t(3));
    QCOMPARE(target.trDescription(), QStringLiteral("Mode of work"));
}

void TestVariableDescr::changesInPlaceAreSeenByLaterReaders()
{
    const auto store = DataStore::fromText(kDb);
    VariableDescr& d = store->getDescription("Stroke");
    // set takes the scaled integer, so 1000 stands for 100.0 mm.
    d.maxValue.set(1000);
    d.maxRefName = "";
    // The same descriptor is read by name, by index, through the limit getter, from the whole list
    // and as a copy. A cached second descriptor behind one of these would still say 500.
    QCOMPARE(store->getDescription("Stroke").maxValue.asInt(), 1000);
    QCOMPARE(store->getDescription(d.index).maxRefName, std::string());
    QCOMPARE(store->getMaxValue("Stroke").asInt(), 1000);
    QCOMPARE(store->getDescriptions()[static_cast<std::size_t>(d.index)].maxValue.asInt(), 1000);
    QCOMPARE(store->getDescriptionCopy("Stroke").maxValue.asInt(), 1000);
}

void TestVariableDescr::unitKindAndTexts()
{
    const auto store = DataStore::fromText(kDb);
    QCOMPARE(store->getDescription("Dummy").unitKind(), 0);
    QCOMPARE(store->getDescription("Dummy").unit(), std::string());
    QVERIFY(!store->getDescription("Dummy").getVariableBlock());
    // A variable without a block has a null block pointer, and its number reads as 0.
    QCOMPARE(store->getDescription("Dummy").blockNumber(), 0);
    QCOMPARE(store->getDescription("Stroke").unitKind(), 1);
    QCOMPARE(store->getDescription("Stroke").strKindStr(), std::string("0"));
    QCOMPARE(store->getDescription("Name").kindStr(), std::string("STRING"));
    QVERIFY(!store->getDescription("Dummy").isRemote());
    QVERIFY(store->getDescription("Remote").isRemote());
    // This is the host of the connection, not the name plc under which the database refers to it.
    QCOMPARE(store->getDescription("Remote").remoteInfo.connection(), std::string("127.0.0.1"));
    QCOMPARE(store->getDescription("Dummy").remoteInfo.connection(), std::string());
    // A local variable answers with an empty host and port -1, so callers can ask without testing
    // isRemote first.
    QCOMPARE(store->getDescription("Dummy").remoteInfo.port(), -1);
    QCOMPARE(store->getDescription("Remote").remoteInfo.port(), 1502);
}

// The fixed maximum applies in just one of the four combinations: decimals set and the reference
// name empty. In the other three the value of Limit, 80, is the upper limit.
void TestVariableDescr::limits_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("clearRefName");
    QTest::addColumn<int>("upper");
    QTest::addColumn<QString>("upperText");
    QTest::newRow("decimals 1, reference named") << 1 << false << 80 << "8.0";
    QTest::newRow("decimals 1, reference name empty: fixed") << 1 << true << 500 << "50.0";
    QTest::newRow("decimals 0, reference name empty: reference") << 0 << true << 80 << "80";
    QTest::newRow("decimals 0, reference named") << 0 << false << 80 << "80";
}

void TestVariableDescr::limits()
{
    QFETCH(int, decimals);
    QFETCH(bool, clearRefName);
    QFETCH(int, upper);
    QFETCH(QString, upperText);
    const auto store = DataStore::fromText(kDb);
    const int i = store->indexOf("Stroke");
    VariableDescr& d = store->getDescription(i);
    // Changes how numbers are shown, not the stored ones: Limit stays 80 and reads 8.0 with one
    // decimal or 80 with none.
    d.decimals = decimals;
    if (clearRefName)
        d.maxRefName.clear();
    // Clearing the name leaves the index in place. This is why the row with no decimals and an
    // empty name can still follow the reference.
    QVERIFY(d.maxRef >= 0);
    QCOMPARE(store->upperLimit(i).asInt(), upper);
    QCOMPARE(QString::fromStdString(store->getMaxDecimalRepr(i)), upperText);
    // The lower limit follows its reference whatever the decimals.
    store->setValue("Dummy", 20);
    QCOMPARE(store->lowerLimit(i).asInt(), 20);
    QVERIFY(store->hasLowerLimit(i));
    QVERIFY(store->hasUpperLimit(i));
}

void TestVariableDescr::limitsInDisplayUnit()
{
    const auto store = DataStore::fromText(kDb);
    const int i = store->indexOf("Stroke");
    store->setValue("Limit", 2540); // 254.0 mm
    const auto inch = DisplayUnitManager::Instance()->unit("in");
    // The limit is converted after scaling: 2540 is 254.0 mm, and 254.0 / 25.4 = 10.0 in.
    QCOMPARE(QString::fromStdString(store->getMaxDecimalRepr(i, inch)), QStringLiteral("10.0"));
    QCOMPARE(QString::fromStdString(store->getMinDecimalRepr(i, inch)), QStringLiteral("0.0"));
    // 1270 is 127.0 mm, which gives 127.0 / 25.4 = 5.0 in. It lies below the limit raised to 2540
    // above.
    store->setValue(i, 1270);
    QCOMPARE(QString::fromStdString(store->getValueDecimalRepr(i, inch)), QStringLiteral("5.0"));
    QCOMPARE(QString::fromStdString(store->getValueDecimalRepr(i)), QStringLiteral("127.0"));
}

QTEST_GUILESS_MAIN(TestVariableDescr)
#include "tst_variabledescr.moc"
