// The shipped variable database declares every variable the drive pages bind; the monitor's
// eight words lie adjacent in row order as 16-bit registers, and the watch page's address
// variables are 16-bit unsigned controller registers in the drive pages' register range.
#include "shippeddb.h"

#include "datastore.h"
#include "variabledescr.h"

#include <QtTest>

class TestDrivesDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBindingIsDeclared_data();
    void everyBindingIsDeclared();
    void monitorWordsAreAdjacent();
    void watchAddresses();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestDrivesDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestDrivesDatabase::everyBindingIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("count");
    QTest::newRow("explorer") << "pages/drives/formkevraexp.ui" << 1;
    QTest::newRow("monitor") << "pages/drives/formcrmonitor.ui" << 8;
    QTest::newRow("watch page") << "pages/drives/formcheckcr.ui" << 80;
}

void TestDrivesDatabase::everyBindingIsDeclared()
{
    QFETCH(QString, form);
    QFETCH(int, count);
    const QStringList names = PressconTest::formBindings(form);
    QCOMPARE(names.size(), count);
    for (const QString& name : names)
        QVERIFY2(store->hasVariable(name.toStdString()), qPrintable(name));
    // The drives' Modbus server is found through RActSpdInj's connection.
    QVERIFY(store->getDescription("RActSpdInj").isRemote());
}

void TestDrivesDatabase::monitorWordsAreAdjacent()
{
    const char* words[8] = {"OCCtrWInj", "ICStsWInj", "OCCtrWDos", "ICStsWDos",
                            "OCCtrWCl", "ICStsWCl", "OCCtrWEj", "ICStsWEj"};
    const int first = store->indexOf(words[0]);
    QVERIFY(first > 0);
    for (int r = 0; r < 8; ++r) {
        QCOMPARE(store->indexOf(words[r]), first + r);
        const Mivo::VariableDescr& d = store->getDescription(words[r]);
        QVERIFY(d.isRemote());
        QCOMPARE(d.remoteInfo.nRegisters, 1);
        QVERIFY(d.remoteInfo.address() >= 38000 && d.remoteInfo.address() <= 39999);
    }
}

void TestDrivesDatabase::watchAddresses()
{
    QStringList names;
    for (int n = 1; n <= 24; ++n)
        names << QStringLiteral("DbgAddCoil%1").arg(n, 2, 10, QLatin1Char('0'));
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("DbgAddReg%1").arg(n, 2, 10, QLatin1Char('0'));
    const int first = store->indexOf("DbgAddCoil01");
    for (int k = 0; k < names.size(); ++k) {
        QCOMPARE(store->indexOf(names[k].toStdString()), first + k);
        const Mivo::VariableDescr& d = store->getDescription(names[k].toStdString());
        QVERIFY(d.isRemote());
        QCOMPARE(d.kind, 4); // uint: addresses up to 65535 read back unchanged
        QCOMPARE(d.remoteInfo.nRegisters, 1);
        QVERIFY(d.remoteInfo.address() >= 38000 && d.remoteInfo.address() <= 39999);
    }
}

QTEST_MAIN(TestDrivesDatabase)
#include "tst_drivesdatabase.moc"
