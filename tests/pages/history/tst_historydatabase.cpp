// The shipped variable database holds every variable the two cycle history forms bind and
// every variable whose value the cycle capture records.
#include "shippeddb.h"
#include "spccolumns.h"

#include "datastore.h"

#include <QtTest>

// Loads the shipped database once and checks names against it without building a page. One test
// takes the names from the form files, the other from the SpcColumns table plus a few fixed names.
// Both only read the shared store.
class TestHistoryDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBoundVariableIsDeclared_data();
    void everyBoundVariableIsDeclared();
    void captureSourcesAreDeclared();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestHistoryDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    // A failure here makes Qt Test skip all the tests, so they can use the store without checking
    // it.
    QVERIFY2(store, qPrintable(error));
}

void TestHistoryDatabase::everyBoundVariableIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("bindings");
    QTest::newRow("cycle history") << "pages/history/formpiecehistory.ui" << 52;
    // 51 is the 50 column boxes plus the NPieceHistory field.
    QTest::newRow("SPC data setting") << "pages/history/formprocessdata.ui" << 51;
}

void TestHistoryDatabase::everyBoundVariableIsDeclared()
{
    QFETCH(QString, form);
    QFETCH(int, bindings);
    const QStringList names = PressconTest::formBindings(form);
    // Checked before the loop, since an empty list would pass the loop without testing anything.
    QCOMPARE(names.size(), bindings);
    for (const QString& name : names)
        QVERIFY2(store->hasVariable(name.toStdString()), qPrintable(name));
}

void TestHistoryDatabase::captureSourcesAreDeclared()
{
    for (int n = 1; n <= SpcColumns::kCount; ++n) {
        QVERIFY2(store->hasVariable(SpcColumns::sourceVariable(n)), SpcColumns::sourceVariable(n));
        QVERIFY(store->hasVariable(SpcColumns::selectionVariable(n).toStdString()));
    }
    // These names are checked separately from the column table.
    for (const char* name : {"RvPrdMCyCnt", "RvPrdPcsW", "NPieceHistory", "SUrlI40Addr"})
        QVERIFY2(store->hasVariable(name), name);
    // Date and time are whole numbers that a float holds exactly.
    QCOMPARE(store->getDescription(std::string(SpcColumns::sourceVariable(49))).decimals, 0);
    QCOMPARE(store->getDescription(std::string(SpcColumns::sourceVariable(50))).decimals, 0);
}

QTEST_GUILESS_MAIN(TestHistoryDatabase)
#include "tst_historydatabase.moc"
