// The shipped variable database holds every variable the mould heater boards page binds or
// reads, with the read-outs at controller registers 5000 + r in the two read-out blocks.
#include "datastore.h"
#include "shippeddb.h"

#include <QtTest>

// One store is loaded for the whole run and only read by the tests, so their order does not
// matter.
class TestHeaterBoardDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBoundVariableIsDeclared();
    void readoutBlocks();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

// A null store carries its reason in error. When initTestCase() fails, QtTest skips the remaining
// tests, so they can use the store unchecked.
void TestHeaterBoardDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestHeaterBoardDatabase::everyBoundVariableIsDeclared()
{
    QStringList names = PressconTest::formBindings(QStringLiteral("pages/heating/tformmhasso.ui"));
    // A fixed count keeps the test from passing on a form scan that found too few bindings.
    QCOMPARE(names.size(), 226);
    // These names are added by hand because they are not among the form's bindings.
    names << QStringLiteral("I_RSCCASSO") << QStringLiteral("HMI_Req34");
    for (int zone = 6; zone <= 13; ++zone)
        names << QStringLiteral("RSMTEZ%1").arg(zone);
    QStringList missing;
    for (const QString& n : names)
        if (!store->hasVariable(n.toStdString()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestHeaterBoardDatabase::readoutBlocks()
{
    const auto first = store->getDescription("I_ASSO05000").getVariableBlock();
    const auto second = store->getDescription("I_ASSO05125").getVariableBlock();
    QVERIFY(first && second && first != second);
    QCOMPARE(first->size(), std::size_t(125));
    QCOMPARE(second->size(), std::size_t(3));
    // Runs on across both blocks without a gap: the first ends at 5124 and the second holds 5125
    // to 5127, together 128 registers or four for each of 32 zones.
    int r = 0;
    for (const auto& block : {first, second})
        for (const auto& d : block->getVariableDescriptions()) {
            QCOMPARE(QString::fromStdString(d->name), QStringLiteral("I_ASSO%1").arg(5000 + r, 5, 10, QLatin1Char('0')));
            QCOMPARE(d->remoteInfo.address(), 5000 + r);
            ++r;
        }
    // The board settings from 10000 on lie outside the read-out blocks.
    QVERIFY(!store->getDescription("I_ASSO10000").getVariableBlock());
}

QTEST_MAIN(TestHeaterBoardDatabase)
#include "tst_tformmhassodatabase.moc"
