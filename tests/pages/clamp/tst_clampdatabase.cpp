// The shipped variable database holds every variable the clamp pages name, with the
// adjacent series and the value transforms they rely on.
#include "formtogglesetting.h"

#include "datastore.h"
#include "shippeddb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Reads only descriptions and indexes from the database, so it needs neither a page nor a
// controller.
class TestClampDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNamedVariableIsDeclared();
    void seriesAreAdjacent_data();
    void seriesAreAdjacent();
    void profilePositionsAreConverted();
    void openPositionFollowsLastSwitchPosition();
    void countChoicesFollowTheirIndex();

private:
    // Loaded once and shared by all tests. They only read it, so their order does not matter.
    std::shared_ptr<Mivo::DataStore> store;
};

void TestClampDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    // When initTestCase() fails, Qt Test runs none of the test functions, so they can use the
    // store without checking it for null.
    QVERIFY2(store, qPrintable(error));
}

void TestClampDatabase::everyNamedVariableIsDeclared()
{
    QStringList names;
    // Every binding of the clamp forms.
    const QDir forms(QStringLiteral(PRESSCON_SOURCE_DIR "/pages/clamp"));
    // The forms are listed from the source directory at run time, so a new .ui file is covered
    // without a change here.
    for (const QString& name : forms.entryList({QStringLiteral("*.ui")}, QDir::Files))
        names << PressconTest::formBindings(QStringLiteral("pages/clamp/") + name);
    // A wrong directory would give no names, hence none missing, and the test would pass without
    // checking anything; this lower bound prevents that.
    QVERIFY(names.size() > 100);
    // What the pages read and write by name.
    for (const char* n : formToggleSetting::kPresetNames)
        names << QString::fromLatin1(n);
    // The arrays are the page's own, so a name added there is checked here too.
    for (const char* n : formToggleSetting::kClampSequence)
        names << QString::fromLatin1(n);
    names << QStringLiteral("RActPosCl") << QStringLiteral("ClampMachineStroke") << QStringLiteral("RHMIPosEje")
          << QStringLiteral("PosSEjFw0") << QStringLiteral("PosSEjFw1") << QStringLiteral("PosEjFw")
          << QStringLiteral("NPTrqClOp");
    // Missing names are gathered before the check, so one run reports all of them and not just the
    // first.
    QStringList missing;
    for (const QString& n : names)
        if (!store->hasVariable(n.toStdString()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestClampDatabase::seriesAreAdjacent_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // First and last are both included: ten speeds, 0 to 9, but nine switch positions, 0 to 8, one
    // between each pair of neighbouring speeds.
    QTest::newRow("opening speeds") << "SpdClOp" << 0 << 9;
    QTest::newRow("opening switch positions") << "PosSClOp" << 0 << 8;
    QTest::newRow("opening torques") << "TrqClOp" << 0 << 9;
    QTest::newRow("opening torque positions") << "PosTClOp" << 0 << 8;
    QTest::newRow("closing speeds") << "SpdClCl" << 0 << 9;
    QTest::newRow("closing switch positions") << "PosSClCl" << 0 << 8;
    QTest::newRow("closing torques") << "TrqClCl" << 0 << 9;
    QTest::newRow("closing torque positions") << "PosTClCl" << 0 << 8;
    // This series starts at 1, so its base is the index of PVStG1.
    QTest::newRow("strain gauges") << "PVStG" << 1 << 4;
}

void TestClampDatabase::seriesAreAdjacent()
{
    QFETCH(QString, prefix);
    QFETCH(int, first);
    QFETCH(int, last);
    const int base = store->indexOf((prefix + QString::number(first)).toStdString());
    // The base must be valid before it is used, as the expected indexes below are counted from it.
    QVERIFY(base >= 0);
    // Element k must lie k - first places after the base: SpdClOp9 at base + 9, PVStG4 at base +
    // 3. A variable declared in between would shift the rest and fail here.
    for (int k = first + 1; k <= last; ++k)
        QCOMPARE(store->indexOf((prefix + QString::number(k)).toStdString()), base + k - first);
}

void TestClampDatabase::profilePositionsAreConverted()
{
    for (const char* n : formToggleSetting::kClampSequence) {
        const std::string name(n);
        const auto& d = store->getDescription(name);
        if (name == "PosClLimOp")
            continue; // the limit is raw
        // The name is given as the message, so a failure tells which variable of the sequence
        // lacks the transform.
        QVERIFY2(d.transformName == "mold-cross-head", n);
        QVERIFY2(d.isRemote(), n);
    }
    // The actual cross-head position must name the transform without conversion, unlike the
    // profile positions above.
    QCOMPARE(store->getDescription("RActPosCH").transformName, std::string("no_conversion"));
}

void TestClampDatabase::openPositionFollowsLastSwitchPosition()
{
    // Together with the adjacent series this puts PosClOp nine places after PosSClOp0, as if it
    // were the tenth position.
    QCOMPARE(store->indexOf("PosClOp"), store->indexOf("PosSClOp8") + 1);
    QCOMPARE(store->getDescription("PosClOp").transformName, std::string("mold-cross-head"));
}

void TestClampDatabase::countChoicesFollowTheirIndex()
{
    // Opening and torque counts: index = value; closing count: index + 2 = value; models 1-9.
    auto values = [this](const char* name) {
        QList<int> out;
        // The values are taken in the order of the choices, so the comparisons below check each
        // value's index as well as the set.
        for (const auto& c : store->getDescription(name).choices)
            out << c.value.asInt();
        return out;
    };
    QCOMPARE(values("NPSpdClOp"), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(values("NPTrqClCl"), (QList<int>{0, 1, 2}));
    // Index 0 stands for 2 and index 2 for 4, so an index taken as the count would be two too low.
    QCOMPARE(values("NPSpdClCl"), (QList<int>{2, 3, 4}));
    QCOMPARE(values("MachineModel"), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// No widget is used, so an application object without a display is enough.
QTEST_GUILESS_MAIN(TestClampDatabase)
#include "tst_clampdatabase.moc"
