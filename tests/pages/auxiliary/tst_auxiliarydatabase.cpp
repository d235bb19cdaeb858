// The shipped variable database holds every variable the core-pull, air-blow and unscrewing,
// weekly clock and maintenance pages bind, and the core-pull variables of all four cores.
#include "shippeddb.h"

#include "datastore.h"

#include <QtTest>

// Needs neither a page nor a controller: it compares the names bound in the .ui files with the
// store built from the shipped database.
class TestAuxiliaryDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBoundVariableIsDeclared_data();
    void everyBoundVariableIsDeclared();
    void everyCorePullIsDeclared();

private:
    // Loaded once in initTestCase() and only queried afterwards, so the tests do not depend on
    // their order.
    std::shared_ptr<Mivo::DataStore> store;
};

// When a check fails here, Qt Test skips the test functions, so none of them meets a null store.
void TestAuxiliaryDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestAuxiliaryDatabase::everyBoundVariableIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("core pull") << "pages/auxiliary/formcorepull.ui";
    QTest::newRow("air blows and unscrewing") << "pages/auxiliary/formtabairunscrew.ui";
    QTest::newRow("weekly clock") << "pages/auxiliary/formtabweekly.ui";
    QTest::newRow("maintenance") << "pages/auxiliary/formtabmaintenance.ui";
}

void TestAuxiliaryDatabase::everyBoundVariableIsDeclared()
{
    QFETCH(QString, form);
    const QStringList names = PressconTest::formBindings(form);
    // A form that yields no names would otherwise pass, because the loop below would have nothing
    // to check.
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QVERIFY2(store->hasVariable(name.toStdString()), qPrintable(name));
}

void TestAuxiliaryDatabase::everyCorePullIsDeclared()
{
    // The core-pull page rebinds its columns from "Cor1" to the other cores.
    for (const QString& name : PressconTest::formBindings("pages/auxiliary/formcorepull.ui")) {
        // Names without "Cor1" are the same on the four pages and are already covered by
        // everyBoundVariableIsDeclared().
        if (!name.contains("Cor1"))
            continue;
        for (const char* tag : {"Cor2", "Cor3", "Cor4"}) {
            // replace() changes the string in place, so it works on a copy and the next tag starts
            // from the core 1 name again: PosClCor1Fw gives PosClCor2Fw, then PosClCor3Fw.
            const QString other = QString(name).replace("Cor1", tag);
            QVERIFY2(store->hasVariable(other.toStdString()), qPrintable(other));
        }
    }
    // Names the replacement above cannot be relied on to produce. The form's In button is bound to
    // HMI_MCmdCor3Fw, for example, which has no "Cor1" in it, so the core 4 commands are listed by
    // hand.
    for (const char* n : {"HMI_MCmdCor4Fw", "HMI_MCmdCor4Bw", "MSTableCP1", "HMI_ReqSbpUScr1", "HMI_ReqSbpUScr2",
                          "HMI_StsAux", "HwCfgGrLbrInj", "HwCfgOilLbr"})
        QVERIFY2(store->hasVariable(n), n);
}

QTEST_MAIN(TestAuxiliaryDatabase)
#include "tst_auxiliarydatabase.moc"
